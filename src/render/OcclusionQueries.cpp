#include "render/VertexStorage.h"  // GLEW first
#include "render/OcclusionQueries.h"

namespace tov {

const unsigned OcclusionQueries::kCaps[kSavedCaps] = {GL_TEXTURE_2D, GL_ALPHA_TEST, GL_BLEND, GL_CULL_FACE,
                                                      GL_POLYGON_OFFSET_FILL};

OcclusionQueries::~OcclusionQueries() {
    if (!ids_.empty()) glDeleteQueriesARB(static_cast<GLsizei>(ids_.size()), ids_.data());
}

bool OcclusionQueries::available() {
    if (checked_ < 0) {
        checked_ = GLEW_ARB_occlusion_query && glGenQueriesARB && glBeginQueryARB && glEndQueryARB &&
                          glGetQueryObjectuivARB && glDeleteQueriesARB
                      ? 1
                      : 0;
        if (checked_) {
            ids_.assign(static_cast<size_t>(slots_), 0u);
            glGenQueriesARB(static_cast<GLsizei>(slots_), ids_.data());
        }
    }
    return checked_ == 1;
}

void OcclusionQueries::beginBoxes() {
    // The state the boxes change, kept here rather than on the attribute stack: the driver's
    // first glPushAttrib makes room for a copy of all of its state, megabytes never given back.
    Saved& k = saved_;
    glGetBooleanv(GL_COLOR_WRITEMASK, k.colourMask);
    glGetBooleanv(GL_DEPTH_WRITEMASK, &k.depthMask);
    for (int i = 0; i < kSavedCaps; ++i) k.enabled[i] = glIsEnabled(kCaps[i]);
    glGetFloatv(GL_POLYGON_OFFSET_FACTOR, &k.offsetFactor);
    glGetFloatv(GL_POLYGON_OFFSET_UNITS, &k.offsetUnits);

    glColorMask(GL_FALSE, GL_FALSE, GL_FALSE, GL_FALSE);
    glDepthMask(GL_FALSE);
    glDisable(GL_TEXTURE_2D);
    glDisable(GL_ALPHA_TEST);
    glDisable(GL_BLEND);
    glDisable(GL_CULL_FACE);  // only the sides facing the eye are sent
    glEnable(GL_POLYGON_OFFSET_FILL);
    // Toward the eye by the slope of the side and four steps of depth.
    glPolygonOffset(-1.0f, -4.0f);
}

void OcclusionQueries::endBoxes() {
    const Saved& k = saved_;
    glColorMask(k.colourMask[0], k.colourMask[1], k.colourMask[2], k.colourMask[3]);
    glDepthMask(k.depthMask);
    for (int i = 0; i < kSavedCaps; ++i) {
        if (k.enabled[i]) glEnable(kCaps[i]);
        else glDisable(kCaps[i]);
    }
    glPolygonOffset(k.offsetFactor, k.offsetUnits);
}

void OcclusionQueries::queryBox(int slot, const float b[6], const Vec3& eye) { queryBoxes(slot, b, 1, eye); }

void OcclusionQueries::queryBoxes(int slot, const float* boxes, int count, const Vec3& eye) {
    const float e[3] = {eye.x, eye.y, eye.z};
    glBeginQueryARB(GL_SAMPLES_PASSED_ARB, ids_[static_cast<size_t>(slot)]);
    glBegin(GL_QUADS);
    for (int k = 0; k < count; ++k) {
        const float* b = boxes + 6 * k;
        for (int axis = 0; axis < 3; ++axis) {
            float plane;
            if (e[axis] < b[axis]) plane = b[axis];
            else if (e[axis] > b[axis + 3]) plane = b[axis + 3];
            else continue;  // neither side on this axis faces the eye
            const int u = (axis + 1) % 3, v = (axis + 2) % 3;
            const float corners[4][2] = {{b[u], b[v]}, {b[u + 3], b[v]}, {b[u + 3], b[v + 3]}, {b[u], b[v + 3]}};
            for (const auto& c : corners) {
                float p[3];
                p[axis] = plane;
                p[u] = c[0];
                p[v] = c[1];
                glVertex3f(p[0], p[1], p[2]);
            }
        }
    }
    glEnd();
    glEndQueryARB(GL_SAMPLES_PASSED_ARB);
}

unsigned OcclusionQueries::samples(int slot) {
    GLuint n = 0;
    glGetQueryObjectuivARB(ids_[static_cast<size_t>(slot)], GL_QUERY_RESULT_ARB, &n);
    return n;
}

}  // namespace tov
