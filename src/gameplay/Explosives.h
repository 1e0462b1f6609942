#pragma once
// Primed explosive blocks (block 47): each goes off more than 1000 ms after it was primed,
// never within 500 ms of the previous detonation, at most one per update; a blast clears a
// 7 x 7 x 7 cube at random and primes the explosives it catches, so chains run on their own.
#include <cstdint>
#include <vector>

#include "world/BlockPos.h"

namespace tov {

class Terrain;
class WorldEffects;

struct PrimedExplosive {
    int x = 0;
    int y = 0;
    int z = 0;
    uint32_t primedAt = 0;  // ticks
};

class ExplosiveList {
public:
    // effects hears of every cell a detonation clears; it may be null.
    ExplosiveList(WorldEffects* effects, Terrain* terrain);

    // Primes every explosive block of the 3 x 3 x 3 cube around the cell, centre included.
    void ignite(const BlockPos& cell);
    // Detonates what is due (one at most), then flushes the terrain's pending notifications.
    void update();
    // Destroys and primes around a detonated cell (one rand() per visited cell).
    void blast(const BlockPos& centre);

    // Time that did not pass for the world (a pause): every fuse and the spacing wait it out.
    void delay(uint32_t ms);

    const std::vector<PrimedExplosive>& primed() const { return primed_; }
    uint32_t lastExplosionAt = 0;

private:
    WorldEffects* effects_;
    Terrain* terrain_;
    std::vector<PrimedExplosive> primed_;  // insertion order, one entry per cell at most
};

}  // namespace tov
