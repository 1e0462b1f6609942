#include "gameplay/Explosives.h"

#include <cstdlib>

#include "core/Clock.h"
#include "core/Sound.h"
#include "gameplay/WorldEffects.h"
#include "world/BlockCatalogue.h"
#include "world/Terrain.h"
#include "world/TerrainEntity.h"

namespace tov {

namespace {
constexpr int kExplosiveItem = kBlockExplosive - 1;  // the explosive's own tile
constexpr uint32_t kFuseMs = 1000;
constexpr uint32_t kSpacingMs = 500;
}  // namespace

ExplosiveList::ExplosiveList(WorldEffects* effects, Terrain* terrain) : effects_(effects), terrain_(terrain) {}

void ExplosiveList::ignite(const BlockPos& cell) {
    const int x = cell.x, y = cell.y, z = cell.z;
    const uint32_t now = ticks();
    for (int i = x - 1; i <= x + 1; ++i) {
        for (int j = y - 1; j <= y + 1; ++j) {
            for (int k = z - 1; k <= z + 1; ++k) {
                if (!Terrain::inside(i, j, k) || terrain_->getBlock({i, j, k}) != kBlockExplosive) continue;
                bool already = false;
                for (const PrimedExplosive& p : primed_) {
                    if (p.x == i && p.y == j && p.z == k) {
                        already = true;
                        break;
                    }
                }
                if (!already) primed_.push_back({i, j, k, now});
            }
        }
    }
}

void ExplosiveList::update() {
    // blast() may append to the list while it is walked, so walk it by index.
    for (size_t n = 0; n < primed_.size();) {
        const uint32_t now = ticks();
        const PrimedExplosive e = primed_[n];
        if (now - lastExplosionAt <= kSpacingMs || now - e.primedAt <= kFuseMs) {
            ++n;
            continue;
        }
        // The cell goes off whatever it holds now: the player may have dug it out meanwhile.
        terrain_->setBlock({e.x, e.y, e.z}, 0);
        terrain_->queuePending(BlockPos{e.x, e.y, e.z});
        if (effects_) effects_->cellCleared(BlockPos{e.x, e.y, e.z}, kExplosiveItem, e.y - 4);
        terrain_->removeEntities({e.x, e.y, e.z}, kAnyEntity);
        playSound(SoundDig);
        lastExplosionAt = now;
        primed_.erase(primed_.begin() + static_cast<std::ptrdiff_t>(n));
        blast(BlockPos{e.x, e.y, e.z});
        // n now names the entry that followed e.
    }
    terrain_->flushPending();
}

void ExplosiveList::blast(const BlockPos& centre) {
    const int cx = centre.x, cy = centre.y, cz = centre.z;
    for (int i = cx - 3; i <= cx + 3; ++i) {
        for (int j = cy - 3; j <= cy + 3; ++j) {
            for (int k = cz - 3; k <= cz + 3; ++k) {
                if (i == cx && j == cy && k == cz) continue;
                if (std::rand() % 4 == 0) continue;  // spared by chance
                const uint8_t b = Terrain::inside(i, j, k) ? terrain_->getBlock({i, j, k}) : 0;
                if (b == 0 || j == 0) continue;  // air and the bottom row are spared
                if (b == kBlockExplosive) {
                    ignite(BlockPos{i, j, k});  // caught explosives are primed, not destroyed
                    continue;
                }
                terrain_->setBlock({i, j, k}, 0);
                terrain_->queuePending(BlockPos{i, j, k});
                if (effects_) effects_->cellCleared(BlockPos{i, j, k}, b - 1, cy - 4);
                terrain_->removeEntities({i, j, k}, kAnyEntity);
            }
        }
    }
}

void ExplosiveList::delay(uint32_t ms) {
    for (PrimedExplosive& e : primed_) e.primedAt += ms;
    lastExplosionAt += ms;
}

}  // namespace tov
