#pragma once
// Asking the depth buffer whether anything inside a box could still show: the box's sides that
// face the eye are rasterised with colour and depth writes off, and the samples that pass the
// depth test are counted. A box none of whose samples pass lies wholly behind what is drawn,
// and so does everything inside it. One query object per slot; drawing resumes unchanged
// after endBoxes.
//
// Include after render/VertexStorage.h or render/Mesh.h (GLEW first).
#include <vector>

#include "core/Vec3.h"

namespace tov {

class OcclusionQueries {
public:
    explicit OcclusionQueries(int slots) : slots_(slots) {}
    ~OcclusionQueries();

    OcclusionQueries(const OcclusionQueries&) = delete;
    OcclusionQueries& operator=(const OcclusionQueries&) = delete;

    // Whether the driver counts samples (asked once, on the GL thread, with the context current).
    bool available();

    // Around a run of queryBox calls: saves the drawing state and turns the writes off.
    void beginBoxes();
    void endBoxes();

    // Counts the samples of the box x0..x1, y0..y1, z0..z1 seen from `eye` into slot's query.
    // The box is pulled toward the eye by a few steps of the depth buffer, so that rounding
    // can never let it count fewer samples than a face inside it would pass. The eye must lie
    // outside the box, and far enough that the near plane does not cut it.
    void queryBox(int slot, const float box[6], const Vec3& eye);

    // The same for `count` boxes together (box k at boxes + 6k): the slot's samples are those
    // of all of them, so none counts means every one of them lies behind what is drawn.
    void queryBoxes(int slot, const float* boxes, int count, const Vec3& eye);

    // The samples the slot's last box passed; waits for the driver when it has not finished.
    unsigned samples(int slot);

private:
    // What beginBoxes changes, as it found it.
    static constexpr int kSavedCaps = 5;
    static const unsigned kCaps[kSavedCaps];  // the switches it turns
    struct Saved {
        unsigned char colourMask[4] = {1, 1, 1, 1};
        unsigned char depthMask = 1;
        unsigned char enabled[kSavedCaps] = {};
        float offsetFactor = 0.0f, offsetUnits = 0.0f;
    } saved_;

    const int slots_;
    std::vector<unsigned> ids_;  // made on first use
    int checked_ = -1;           // -1 not asked yet, then 0 or 1
};

}  // namespace tov
