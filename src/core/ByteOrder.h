#pragma once
// The byte order of every file the game stores and every message it sends: little-endian,
// integers low byte first, floats as their IEEE single-precision bits.
#include <cstdint>
#include <cstring>

namespace tov {

inline void putUint32(uint8_t* at, uint32_t v) {
    at[0] = static_cast<uint8_t>(v);
    at[1] = static_cast<uint8_t>(v >> 8);
    at[2] = static_cast<uint8_t>(v >> 16);
    at[3] = static_cast<uint8_t>(v >> 24);
}

inline uint32_t getUint32(const uint8_t* at) {
    return static_cast<uint32_t>(at[0]) | static_cast<uint32_t>(at[1]) << 8 | static_cast<uint32_t>(at[2]) << 16 |
           static_cast<uint32_t>(at[3]) << 24;
}

inline void putInt32(uint8_t* at, int32_t v) { putUint32(at, static_cast<uint32_t>(v)); }
inline int32_t getInt32(const uint8_t* at) { return static_cast<int32_t>(getUint32(at)); }

inline void putFloat32(uint8_t* at, float f) {
    uint32_t bits;
    std::memcpy(&bits, &f, 4);
    putUint32(at, bits);
}

inline float getFloat32(const uint8_t* at) {
    const uint32_t bits = getUint32(at);
    float f;
    std::memcpy(&f, &bits, 4);
    return f;
}

}  // namespace tov
