#pragma once
// Which sections of the chunk pass are drawn at once and which are first asked about against
// the depth buffer, and when the answers are asked for. A section that showed at the end of the
// frame before, or lies near the eye, is drawn at once; every other section in view is asked
// about before it is left out, against what this frame has drawn so far (a box that passes no
// sample hides everything inside it, so nothing left out could have shown). While little shows
// they are asked about by blocks of 2 x 2 chunks, all boxes of a block in one query; otherwise
// section by section, nearest first, in batches. After the pass a share of the sections drawn
// at once is asked about again, and the answers say what the next frame draws at once.
// Where the driver has no occlusion queries every section is drawn at once.
//
// Include after render/VertexStorage.h or render/Mesh.h (GLEW first).
#include <array>
#include <cstddef>
#include <functional>
#include <memory>
#include <vector>

#include "core/Vec3.h"

namespace tov {

class OcclusionQueries;

// What the occlusion test of the last chunk pass did: sections asked about before being left out
// (their boxes showed no sample at the end of the frame before, or they have not been drawn
// yet), of them the ones left out and the ones drawn after all, in how many batches they were
// asked about and with how many queries (one a group, then one a section of each group that
// showed); and the drawn sections asked about again after the pass (a query each).
struct OcclusionCounts {
    int asked = 0;
    int hidden = 0;
    int revealed = 0;
    int batches = 0;
    int queriesBefore = 0;
    int askedAfter = 0;
    int entityBatchesHidden = 0;  // of the drawn chunks, entity batches left out (keepShown)
};

class OcclusionScheduler {
public:
    // Sections are numbered chunk index * sectionsPerChunk + s; `box` gives the cells that make a
    // section's quads (x0, y0, z0, x1, y1, z1: FaceGroups::box).
    using BoxOf = std::function<const int*(int section)>;
    OcclusionScheduler(int chunks, int sectionsPerChunk, BoxOf box);
    ~OcclusionScheduler();

    OcclusionScheduler(const OcclusionScheduler&) = delete;
    OcclusionScheduler& operator=(const OcclusionScheduler&) = delete;

    // Starts a pass: takes the answers the last pass asked for after it.
    void beginPass();
    // A built section with quads in view: true when it is drawn at once (the caller draws it
    // now); otherwise it is asked about in resolve().
    bool drawAtOnce(int section, const Vec3& eye);
    // Asks about the sections drawAtOnce kept back and calls draw(section) for each that shows,
    // in the order they are found.
    void resolve(const Vec3& eye, const std::function<void(int section)>& draw);
    // Ends the pass: asks again about this pass's share of the sections drawn at once.
    void endPass(const Vec3& eye);

    // After the pass, of other geometry drawn over the finished blocks (the entity batches, one a
    // chunk: its index and the box of its vertices, in drawing order), the chunks whose box may
    // show, in the same order, into `shown`: boxes near the eye without asking, the others asked
    // about together (one wait). A box that passes no sample hides all of its geometry.
    struct ChunkBox {
        int chunk;
        const float* box;
    };
    void keepShown(const std::vector<ChunkBox>& boxes, const Vec3& eye, std::vector<int>& shown);

    const OcclusionCounts& counts() const { return counts_; }

    // Sections whose quads' box comes within this many cells of the eye on every axis are drawn
    // without asking.
    static constexpr float kAlwaysDrawnWithin = 16.0f;
    // A section drawn at once is asked about again after every this many passes.
    static constexpr unsigned kAskAgainEvery = 4;
    // The sections asked about before drawing go in batches, nearest first: the first this
    // large, the next twice the one before while a batch reveals at least this many, then the
    // rest; all in one batch when the last pass revealed fewer than that.
    static constexpr size_t kFirstAskedBatch = 48;
    static constexpr int kRevealedForAnotherBatch = 12;

private:
    static bool nearBox(const int box[6], const Vec3& eye);
    static bool nearBox(const float box[6], const Vec3& eye);
    const int chunkSlots_;  // the queries' slots of keepShown follow the sections' ones
    std::array<float, 6> queryBox(int section) const;
    // Asks the depth buffer about the boxes of these sections (read with queries_->samples).
    void askAbout(const int* sections, int count, const Vec3& eye);
    // The sections asked about before drawing go in groups, one query each: while little
    // shows, those of a block of 2 x 2 chunks together (nearly all of them are hidden), and the
    // sections of a group that shows are then asked about one by one.
    struct SectionGroup {
        int first;  // into `grouped_`
        int count;
    };
    // byBlock false: every section a group of its own.
    void groupSections(const int* sections, int count, bool byBlock);
    void askAboutGroups(const Vec3& eye);

    const int sectionsPerChunk_;
    BoxOf boxOf_;
    std::unique_ptr<OcclusionQueries> queries_;
    bool available_ = false;                 // asked at the start of every pass
    std::vector<unsigned char> shownLastFrame_;  // per section: draw without asking; none at first
    std::vector<int> checkNextFrame_;        // sections whose boxes were asked about after the pass
    std::vector<int> doubtful_;              // this pass's sections to ask about before drawing
    std::vector<int> grouped_;               // a batch of them, group by group
    std::vector<SectionGroup> groups_;
    std::vector<int> retry_;                 // the sections of the groups that showed
    std::vector<float> boxes_;               // a group's boxes, 6 floats each
    unsigned passNumber_ = 0;
    int revealedLastPass_;  // more than enough at first: a new world's first pass asks in batches
    OcclusionCounts counts_;
};

}  // namespace tov
