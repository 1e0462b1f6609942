#include "render/VertexPacking.h"

#include <cstdint>
#include <cstring>

namespace tov {

namespace {

// v as a GLshort when it is one exactly (sign of zero included), else false.
bool exactShort(float v, int16_t& out) {
    if (!(v >= -32768.0f && v <= 32767.0f)) return false;  // NaN too
    out = static_cast<int16_t>(v);
    const float back = static_cast<float>(out);
    return std::memcmp(&back, &v, sizeof v) == 0;
}

}  // namespace

bool packCompact(const float* full, int vertices, float* out) {
    for (int i = 0; i < vertices; ++i) {
        float v[9];
        std::memcpy(v, full + 9 * i, sizeof v);
        int16_t p[4] = {0, 0, 0, 1};  // w = 1, as for three coordinates
        if (!exactShort(v[0], p[0]) || !exactShort(v[1], p[1]) || !exactShort(v[2], p[2])) return false;
        const float one = 1.0f;
        if (std::memcmp(&v[8], &one, sizeof one) != 0) return false;
        float* o = out + 7 * i;
        std::memcpy(o, p, sizeof p);  // two words: x, y, z, w
        std::memcpy(o + 2, v + 3, 5 * sizeof(float));  // u, v, r, g, b
    }
    return true;
}

void unpackCompact(const float* compact, int vertices, float* full) {
    for (int i = 0; i < vertices; ++i) {
        const float* c = compact + 7 * i;
        int16_t p[4];
        std::memcpy(p, c, sizeof p);
        float* o = full + 9 * i;
        o[0] = p[0];
        o[1] = p[1];
        o[2] = p[2];
        std::memcpy(o + 3, c + 2, 5 * sizeof(float));
        o[8] = 1.0f;
    }
}

}  // namespace tov
