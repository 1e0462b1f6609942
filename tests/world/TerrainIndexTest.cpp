// The indexed meshing queries (isShaded, nearestLightDistance) against their plain definitions,
// on random worlds under random edits of every kind that can change them.
#include <gtest/gtest.h>

#include <random>

#include "world/BlockCatalogue.h"
#include "world/Terrain.h"
#include "world/TerrainGenerator.h"
#include "world/WorldTestSupport.h"

namespace tov {
namespace {

using test::entity;

// A run of columns' shade is isShaded bit by bit, and a chunk is empty from a height up when
// every one of its cells there is air: at the edited area's chunks and at random places,
// partly outside the world.
void expectRunsAndEmptyChunksAgree(const Terrain& t, std::mt19937& rng) {
    auto uniform = [&](int lo, int hi) { return std::uniform_int_distribution<int>(lo, hi)(rng); };
    int runMismatches = 0;
    for (int i = 0; i < 2000; ++i) {
        const int x = uniform(-2, 257), y = uniform(-2, 65), z = uniform(-20, 257), count = uniform(1, 32);
        uint32_t expected = 0;
        for (int k = 0; k < count; ++k) expected |= static_cast<uint32_t>(t.isShadedByScan(x, y, z + k)) << k;
        if (t.shadedRun(x, y, z, count) != expected) ++runMismatches;
    }
    EXPECT_EQ(runMismatches, 0);
    int emptyMismatches = 0;
    for (int cx = 0; cx < 16; ++cx)
        for (int cz = 0; cz < 16; ++cz) {
            if ((cx < 3 || cx > 4 || cz < 3 || cz > 4) && uniform(0, 15)) continue;
            bool empty = true;
            for (int y = 63; y >= 0; --y) {
                for (int x = cx * 16; x < cx * 16 + 16 && empty; ++x)
                    for (int z = cz * 16; z < cz * 16 + 16 && empty; ++z) empty = t.getBlock({x, y, z}) == kBlockEmpty;
                if (t.chunkEmptyFrom(cx * 16, cz * 16, y) != empty) ++emptyMismatches;
            }
        }
    EXPECT_EQ(emptyMismatches, 0);
}

class IndexedQueries : public ::testing::TestWithParam<int> {
protected:
    std::mt19937 rng{static_cast<unsigned>(GetParam()) * 7919u + 1u};
    int uniform(int lo, int hi) { return std::uniform_int_distribution<int>(lo, hi)(rng); }
    float uniformF(float lo, float hi) { return std::uniform_real_distribution<float>(lo, hi)(rng); }

    uint8_t randomId() {
        // Half from the ids next to the see-through ones, half any byte at all.
        static const uint8_t ids[] = {0, 0, 0, 1, 127, 128, 201, 203, 253, kBlockPost, kBlockEntityCell, kBlockDoorCell};
        if (uniform(0, 1)) return static_cast<uint8_t>(uniform(0, 255));
        return ids[uniform(0, sizeof ids - 1)];
    }

    void expectAgree(const Terrain& t, const char* stage) {
        SCOPED_TRACE(stage);
        int mismatches = 0;
        for (int i = 0; i < 4000; ++i) {
            const int x = uniform(-2, 257), y = uniform(-2, 65), z = uniform(-2, 257);
            if (t.isShaded(x, y, z) != t.isShadedByScan(x, y, z)) ++mismatches;
        }
        // Whole columns around the edited area, every height.
        for (int x = 60; x < 70; ++x)
            for (int z = 60; z < 70; ++z)
                for (int y = 0; y < 64; ++y)
                    if (t.isShaded(x, y, z) != t.isShadedByScan(x, y, z)) ++mismatches;
        EXPECT_EQ(mismatches, 0);
        expectRunsAndEmptyChunksAgree(t, rng);

        int lightMismatches = 0;
        for (int i = 0; i < 3000; ++i) {
            Vec3 p;
            if (i % 3 == 0)  // mesh corners lie on whole numbers
                p = Vec3(float(uniform(0, 256)), float(uniform(0, 64)), float(uniform(0, 256)));
            else if (i % 3 == 1)  // near the lights
                p = Vec3(uniformF(55, 75), uniformF(0, 64), uniformF(55, 75));
            else  // anywhere, including a little outside the world
                p = Vec3(uniformF(-40, 300), uniformF(-10, 80), uniformF(-40, 300));
            const float a = t.nearestLightDistance(p), b = t.nearestLightDistanceByScan(p);
            if (a != b) {
                if (++lightMismatches < 5) ADD_FAILURE() << p.x << "," << p.y << "," << p.z << ": " << a << " vs " << b;
            }
        }
        EXPECT_EQ(lightMismatches, 0);
    }
};

TEST_P(IndexedQueries, AgreeWithTheScansUnderRandomEdits) {
    Terrain t(GetParam() % 2 ? kSourceLandscape : kSourceSphere, GetParam());
    expectAgree(t, "generated");

    for (int round = 0; round < 6; ++round) {
        // Block edits, biased toward a few columns so columns are emptied and refilled.
        for (int i = 0; i < 3000; ++i) {
            const bool local = i % 2 == 0;
            const int x = local ? uniform(60, 69) : uniform(0, 255);
            const int z = local ? uniform(60, 69) : uniform(0, 255);
            t.setBlock({x, uniform(0, 63), z}, randomId());
        }
        // Lights and other records, added and removed; some far off, some outside the world.
        const int adds = round == 0 ? 1 : uniform(1, 60);
        for (int i = 0; i < adds; ++i) {
            const bool far = i % 4 == 0;
            const int x = far ? uniform(-20, 275) : uniform(55, 75);
            const int z = far ? uniform(-20, 275) : uniform(55, 75);
            t.addEntity(entity(x, uniform(0, 63), z, uniform(0, 3) ? kKindLight : uniform(0, 9), uniform(0, 5)));
        }
        expectAgree(t, "after adds");
        for (int i = 0; i < 20 && !t.entities().empty(); ++i) {
            const TerrainEntity e = t.entities()[uniform(0, int(t.entities().size()) - 1)];
            t.removeEntities({e.x, e.y, e.z}, uniform(0, 1) ? kAnyEntity : e.face);
        }
        expectAgree(t, "after removals");
    }

    // Cells written in bulk, as a loader does: indexed when the writer ends.
    {
        Terrain::CellWriter writer = t.writeCells();
        for (int i = 0; i < 20000; ++i) writer.cells()[uniform(0, Terrain::kCellCount - 1)] = randomId();
    }
    t.addEntity(entity(64, 30, 64, kKindLight, 3));
    expectAgree(t, "after a bulk write");

    // Whole slabs written as they arrive over the network, reported complete part by part.
    {
        Terrain::CellWriter writer = t.writeSlabs(58, 72);
        for (int x = 58; x < 72; ++x) {
            if (x == 65) {  // indexed at once, before the writer ends
                writer.slabsComplete(65);
                expectAgree(t, "slabs 58 to 64 reported complete");
            }
            for (int i = 0; i < 3000; ++i) writer.at(x, uniform(0, 63), uniform(0, 255)) = randomId();
        }
    }
    expectAgree(t, "after a slab write");

    // A list emptied and refilled (as a loader does).
    t.clearEntities();
    expectAgree(t, "after clear");
    t.addEntity(entity(66, 20, 61, kKindLight, 0));
    t.addEntity(entity(250, 3, 2, kKindLight, 5));
    expectAgree(t, "after refill");
}

// The landscape indexes its slabs as it fills them, while trees still reach two slabs back: every
// cell of the world must agree with the scan, the edge slabs and the trees' leaves included.
TEST(IndexedQueries, EveryCellOfAGeneratedLandscapeAgreesWithTheScan) {
    for (int seed : {3, 2024}) {
        SCOPED_TRACE(seed);
        const Terrain t(kSourceLandscape, seed);
        int mismatches = 0;
        for (int x = 0; x < Terrain::kSizeX; ++x)
            for (int z = 0; z < Terrain::kSizeZ; ++z)
                for (int y = 0; y < Terrain::kSizeY; ++y)
                    if (t.isShaded(x, y, z) != t.isShadedByScan(x, y, z)) ++mismatches;
        EXPECT_EQ(mismatches, 0);
        std::mt19937 rng(seed);
        expectRunsAndEmptyChunksAgree(t, rng);
    }
}

// A chunk is empty from the height above its highest cell that is not air, whatever the cell
// is; removing that cell lowers it to the next one down the column, or to another column's.
TEST(IndexedQueries, ChunkEmptyFromFollowsTheHighestCell) {
    struct Step {
        BlockPos cell;
        uint8_t id;
        int emptyFrom;  // of the chunk at (16, 32)
    };
    const Step steps[] = {
        {{20, 10, 40}, 1, 11},
        {{20, 11, 40}, 1, 12},  // on top of it
        {{20, 40, 40}, kBlockPost, 41},
        {{31, 30, 47}, kBlockEntityCell, 41},
        {{32, 60, 40}, 1, 41},  // the next chunk's
        {{20, 40, 40}, 0, 31},
        {{31, 30, 47}, 0, 12},
        {{20, 10, 40}, 0, 12},  // below the highest
        {{20, 11, 40}, 0, 0},
        {{16, 63, 32}, 2, 64},
    };
    Terrain t(0, 0);
    for (const Step& s : steps) {
        t.setBlock(s.cell, s.id);
        SCOPED_TRACE(s.emptyFrom);
        for (int y = 0; y < Terrain::kSizeY; ++y) EXPECT_EQ(t.chunkEmptyFrom(16, 32, y), y >= s.emptyFrom) << y;
    }
}

INSTANTIATE_TEST_SUITE_P(Seeds, IndexedQueries, ::testing::Values(1, 2, 3, 4));

}  // namespace
}  // namespace tov
