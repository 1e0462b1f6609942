#include "render/Mesh.h"  // GLEW first
#include "worldrender/OcclusionScheduler.h"

#include <algorithm>

#include "render/OcclusionQueries.h"

namespace tov {

namespace {
constexpr int kChunksPerRow = 16;  // chunk index cx * 16 + cz
}

OcclusionScheduler::OcclusionScheduler(int chunks, int sectionsPerChunk_, BoxOf box)
    : chunkSlots(chunks * sectionsPerChunk_),
      sectionsPerChunk(sectionsPerChunk_),
      boxOf(std::move(box)),
      queries(std::make_unique<OcclusionQueries>(chunks * sectionsPerChunk_ + chunks)),
      shownLastFrame(static_cast<size_t>(chunks * sectionsPerChunk_), 0),
      revealedLastPass(chunks) {}

OcclusionScheduler::~OcclusionScheduler() = default;

void OcclusionScheduler::beginPass() {
    available = queries->available();
    for (int i : checkNextFrame) shownLastFrame[i] = queries->samples(i) > 0;
    checkNextFrame.clear();
    doubtful.clear();
    counts_ = OcclusionCounts();
    ++passNumber;
}

bool OcclusionScheduler::drawAtOnce(int section, const Vec3& eye) {
    if (!available || nearBox(boxOf(section), eye)) return true;
    if (shownLastFrame[section]) {
        // Each pass asks again about a share of them, in turn; the others keep being drawn at
        // once meanwhile. Drawing a hidden section costs only its vertices.
        if ((static_cast<unsigned>(section) + passNumber) % kAskAgainEvery == 0) checkNextFrame.push_back(section);
        return true;
    }
    doubtful.push_back(section);
    return false;
}

void OcclusionScheduler::resolve(const Vec3& eye, const std::function<void(int)>& draw) {
    // Asked about nearest first, in batches: when a batch reveals many sections (the first frame
    // of a world, a quick turn), what they draw may hide much of the rest, so the next batch is
    // asked after them; otherwise the rest go in one batch (each batch waits for the driver).
    // While the last pass revealed few, this one starts with them all in one batch, asked
    // about by blocks; otherwise (many may show) each section is asked about on its own.
    const bool steady = revealedLastPass < kRevealedForAnotherBatch;
    size_t next = 0, batch = steady ? doubtful.size() : kFirstAskedBatch;
    while (next < doubtful.size()) {
        const size_t end = std::min(doubtful.size(), next + batch);
        groupSections(doubtful.data() + next, static_cast<int>(end - next), steady);
        askAboutGroups(eye);
        ++counts_.batches;
        counts_.asked += static_cast<int>(end - next);
        counts_.queriesBefore += static_cast<int>(groups.size());
        int revealed = 0;
        retry.clear();
        auto reveal = [&](int i) {
            ++revealed;
            shownLastFrame[i] = 1;
            draw(i);
        };
        for (const SectionGroup& g : groups) {
            if (queries->samples(grouped[g.first]) == 0) {
                counts_.hidden += g.count;
                continue;
            }
            if (g.count == 1) reveal(grouped[g.first]);
            else retry.insert(retry.end(), grouped.begin() + g.first, grouped.begin() + g.first + g.count);
        }
        // A group of several that shows: its sections are asked about one by one (most of them
        // are still hidden), after what has just been drawn.
        if (!retry.empty()) {
            askAbout(retry.data(), static_cast<int>(retry.size()), eye);
            ++counts_.batches;
            counts_.queriesBefore += static_cast<int>(retry.size());
            for (int i : retry) {
                if (queries->samples(i) == 0) ++counts_.hidden;
                else reveal(i);
            }
        }
        counts_.revealed += revealed;
        next = end;
        batch = revealed >= kRevealedForAnotherBatch ? 2 * batch : doubtful.size();
    }
    revealedLastPass = counts_.revealed;
}

void OcclusionScheduler::endPass(const Vec3& eye) {
    // What the next frame should draw at once: the drawn sections that still show now that
    // the whole pass is in the depth buffer (read when the next frame begins).
    counts_.askedAfter = static_cast<int>(checkNextFrame.size());
    askAbout(checkNextFrame.data(), static_cast<int>(checkNextFrame.size()), eye);
}

void OcclusionScheduler::keepShown(const std::vector<ChunkBox>& boxes, const Vec3& eye, std::vector<int>& shown) {
    shown.clear();
    counts_.entityBatchesHidden = 0;
    bool asked = false;
    for (const ChunkBox& b : boxes) {
        if (!available || nearBox(b.box, eye)) continue;
        if (!asked) queries->beginBoxes();
        asked = true;
        constexpr float kWider = 1.0f / 64.0f;
        const float wide[6] = {b.box[0] - kWider, b.box[1] - kWider, b.box[2] - kWider,
                               b.box[3] + kWider, b.box[4] + kWider, b.box[5] + kWider};
        queries->queryBox(chunkSlots + b.chunk, wide, eye);
    }
    if (asked) queries->endBoxes();
    for (const ChunkBox& b : boxes) {
        if (available && !nearBox(b.box, eye) && queries->samples(chunkSlots + b.chunk) == 0) {
            ++counts_.entityBatchesHidden;
            continue;
        }
        shown.push_back(b.chunk);
    }
}

void OcclusionScheduler::askAbout(const int* sections, int count, const Vec3& eye) {
    if (count == 0) return;
    queries->beginBoxes();
    for (int k = 0; k < count; ++k) queries->queryBox(sections[k], queryBox(sections[k]).data(), eye);
    queries->endBoxes();
}

void OcclusionScheduler::groupSections(const int* sections, int count, bool byBlock) {
    // Blocks of 2 x 2 chunks; within a block the sections keep their order. A group is asked
    // about in one query under its first section.
    auto blockOf = [this](int section) {
        const int c = section / sectionsPerChunk;
        return (c / kChunksPerRow) / 2 * (kChunksPerRow / 2) + (c % kChunksPerRow) / 2;
    };
    grouped.assign(sections, sections + count);
    groups.clear();
    if (byBlock)
        std::stable_sort(grouped.begin(), grouped.end(), [&](int a, int b) { return blockOf(a) < blockOf(b); });
    for (int k = 0; k < count;) {
        int end = k + 1;
        while (byBlock && end < count && blockOf(grouped[end]) == blockOf(grouped[k])) ++end;
        groups.push_back({k, end - k});
        k = end;
    }
}

void OcclusionScheduler::askAboutGroups(const Vec3& eye) {
    if (groups.empty()) return;
    queries->beginBoxes();
    for (const SectionGroup& g : groups) {
        boxes.clear();
        for (int k = g.first; k < g.first + g.count; ++k) {
            const std::array<float, 6> b = queryBox(grouped[k]);
            boxes.insert(boxes.end(), b.begin(), b.end());
        }
        queries->queryBoxes(grouped[g.first], boxes.data(), g.count, eye);
    }
    queries->endBoxes();
}

bool OcclusionScheduler::nearBox(const int box[6], const Vec3& eye) {
    // The near plane must not cut a box that is asked about, and near sections nearly always
    // show: asking would only cost their large boxes' pixels.
    const float e[3] = {eye.x, eye.y, eye.z};
    for (int a = 0; a < 3; ++a) {
        const float gap = std::max(static_cast<float>(box[a]) - e[a], e[a] - static_cast<float>(box[a + 3]));
        if (gap >= kAlwaysDrawnWithin) return false;
    }
    return true;
}

bool OcclusionScheduler::nearBox(const float box[6], const Vec3& eye) {
    const float e[3] = {eye.x, eye.y, eye.z};
    for (int a = 0; a < 3; ++a)
        if (std::max(box[a] - e[a], e[a] - box[a + 3]) >= kAlwaysDrawnWithin) return false;
    return true;
}

std::array<float, 6> OcclusionScheduler::queryBox(int section) const {
    // The cells that make the section's quads, a little wider so that no pixel a face on the
    // box's edge covers can fall outside it.
    const int* b = boxOf(section);
    constexpr float kWider = 1.0f / 64.0f;
    return {b[0] - kWider, b[1] - kWider, b[2] - kWider, b[3] + kWider, b[4] + kWider, b[5] + kWider};
}

}  // namespace tov
