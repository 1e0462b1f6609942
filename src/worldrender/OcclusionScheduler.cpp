#include "render/Mesh.h"  // GLEW first
#include "worldrender/OcclusionScheduler.h"

#include <algorithm>

#include "render/OcclusionQueries.h"

namespace tov {

namespace {
constexpr int kChunksPerRow = 16;  // chunk index cx * 16 + cz
}

OcclusionScheduler::OcclusionScheduler(int chunks, int sectionsPerChunk, BoxOf box)
    : chunkSlots_(chunks * sectionsPerChunk),
      sectionsPerChunk_(sectionsPerChunk),
      boxOf_(std::move(box)),
      queries_(std::make_unique<OcclusionQueries>(chunks * sectionsPerChunk + chunks)),
      shownLastFrame_(static_cast<size_t>(chunks * sectionsPerChunk), 0),
      revealedLastPass_(chunks) {}

OcclusionScheduler::~OcclusionScheduler() = default;

void OcclusionScheduler::beginPass() {
    available_ = queries_->available();
    for (int i : checkNextFrame_) shownLastFrame_[i] = queries_->samples(i) > 0;
    checkNextFrame_.clear();
    doubtful_.clear();
    counts_ = OcclusionCounts();
    ++passNumber_;
}

bool OcclusionScheduler::drawAtOnce(int section, const Vec3& eye) {
    if (!available_ || nearBox(boxOf_(section), eye)) return true;
    if (shownLastFrame_[section]) {
        // Each pass asks again about a share of them, in turn; the others keep being drawn at
        // once meanwhile. Drawing a hidden section costs only its vertices.
        if ((static_cast<unsigned>(section) + passNumber_) % kAskAgainEvery == 0) checkNextFrame_.push_back(section);
        return true;
    }
    doubtful_.push_back(section);
    return false;
}

void OcclusionScheduler::resolve(const Vec3& eye, const std::function<void(int)>& draw) {
    // Asked about nearest first, in batches: when a batch reveals many sections (the first frame
    // of a world, a quick turn), what they draw may hide much of the rest, so the next batch is
    // asked after them; otherwise the rest go in one batch (each batch waits for the driver).
    // While the last pass revealed few, this one starts with them all in one batch, asked
    // about by blocks; otherwise (many may show) each section is asked about on its own.
    const bool steady = revealedLastPass_ < kRevealedForAnotherBatch;
    size_t next = 0, batch = steady ? doubtful_.size() : kFirstAskedBatch;
    while (next < doubtful_.size()) {
        const size_t end = std::min(doubtful_.size(), next + batch);
        groupSections(doubtful_.data() + next, static_cast<int>(end - next), steady);
        askAboutGroups(eye);
        ++counts_.batches;
        counts_.asked += static_cast<int>(end - next);
        counts_.queriesBefore += static_cast<int>(groups_.size());
        int revealed = 0;
        retry_.clear();
        auto reveal = [&](int i) {
            ++revealed;
            shownLastFrame_[i] = 1;
            draw(i);
        };
        for (const SectionGroup& g : groups_) {
            if (queries_->samples(grouped_[g.first]) == 0) {
                counts_.hidden += g.count;
                continue;
            }
            if (g.count == 1) reveal(grouped_[g.first]);
            else retry_.insert(retry_.end(), grouped_.begin() + g.first, grouped_.begin() + g.first + g.count);
        }
        // A group of several that shows: its sections are asked about one by one (most of them
        // are still hidden), after what has just been drawn.
        if (!retry_.empty()) {
            askAbout(retry_.data(), static_cast<int>(retry_.size()), eye);
            ++counts_.batches;
            counts_.queriesBefore += static_cast<int>(retry_.size());
            for (int i : retry_) {
                if (queries_->samples(i) == 0) ++counts_.hidden;
                else reveal(i);
            }
        }
        counts_.revealed += revealed;
        next = end;
        batch = revealed >= kRevealedForAnotherBatch ? 2 * batch : doubtful_.size();
    }
    revealedLastPass_ = counts_.revealed;
}

void OcclusionScheduler::endPass(const Vec3& eye) {
    // What the next frame should draw at once: the drawn sections that still show now that
    // the whole pass is in the depth buffer (read when the next frame begins).
    counts_.askedAfter = static_cast<int>(checkNextFrame_.size());
    askAbout(checkNextFrame_.data(), static_cast<int>(checkNextFrame_.size()), eye);
}

void OcclusionScheduler::keepShown(const std::vector<ChunkBox>& boxes, const Vec3& eye, std::vector<int>& shown) {
    shown.clear();
    counts_.entityBatchesHidden = 0;
    bool asked = false;
    for (const ChunkBox& b : boxes) {
        if (!available_ || nearBox(b.box, eye)) continue;
        if (!asked) queries_->beginBoxes();
        asked = true;
        constexpr float kWider = 1.0f / 64.0f;
        const float wide[6] = {b.box[0] - kWider, b.box[1] - kWider, b.box[2] - kWider,
                               b.box[3] + kWider, b.box[4] + kWider, b.box[5] + kWider};
        queries_->queryBox(chunkSlots_ + b.chunk, wide, eye);
    }
    if (asked) queries_->endBoxes();
    for (const ChunkBox& b : boxes) {
        if (available_ && !nearBox(b.box, eye) && queries_->samples(chunkSlots_ + b.chunk) == 0) {
            ++counts_.entityBatchesHidden;
            continue;
        }
        shown.push_back(b.chunk);
    }
}

void OcclusionScheduler::askAbout(const int* sections, int count, const Vec3& eye) {
    if (count == 0) return;
    queries_->beginBoxes();
    for (int k = 0; k < count; ++k) queries_->queryBox(sections[k], queryBox(sections[k]).data(), eye);
    queries_->endBoxes();
}

void OcclusionScheduler::groupSections(const int* sections, int count, bool byBlock) {
    // Blocks of 2 x 2 chunks; within a block the sections keep their order. A group is asked
    // about in one query under its first section.
    auto blockOf = [this](int section) {
        const int c = section / sectionsPerChunk_;
        return (c / kChunksPerRow) / 2 * (kChunksPerRow / 2) + (c % kChunksPerRow) / 2;
    };
    grouped_.assign(sections, sections + count);
    groups_.clear();
    if (byBlock)
        std::stable_sort(grouped_.begin(), grouped_.end(), [&](int a, int b) { return blockOf(a) < blockOf(b); });
    for (int k = 0; k < count;) {
        int end = k + 1;
        while (byBlock && end < count && blockOf(grouped_[end]) == blockOf(grouped_[k])) ++end;
        groups_.push_back({k, end - k});
        k = end;
    }
}

void OcclusionScheduler::askAboutGroups(const Vec3& eye) {
    if (groups_.empty()) return;
    queries_->beginBoxes();
    for (const SectionGroup& g : groups_) {
        boxes_.clear();
        for (int k = g.first; k < g.first + g.count; ++k) {
            const std::array<float, 6> b = queryBox(grouped_[k]);
            boxes_.insert(boxes_.end(), b.begin(), b.end());
        }
        queries_->queryBoxes(grouped_[g.first], boxes_.data(), g.count, eye);
    }
    queries_->endBoxes();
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
    const int* b = boxOf_(section);
    constexpr float kWider = 1.0f / 64.0f;
    return {b[0] - kWider, b[1] - kWider, b[2] - kWider, b[3] + kWider, b[4] + kWider, b[5] + kWider};
}

}  // namespace tov
