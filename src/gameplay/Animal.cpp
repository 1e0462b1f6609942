#include "gameplay/Animal.h"

#include <cstring>

namespace tov {

namespace {

void putU32(uint8_t* p, uint32_t v) {
    p[0] = static_cast<uint8_t>(v);
    p[1] = static_cast<uint8_t>(v >> 8);
    p[2] = static_cast<uint8_t>(v >> 16);
    p[3] = static_cast<uint8_t>(v >> 24);
}

uint32_t getU32(const uint8_t* p) {
    return static_cast<uint32_t>(p[0]) | static_cast<uint32_t>(p[1]) << 8 |
           static_cast<uint32_t>(p[2]) << 16 | static_cast<uint32_t>(p[3]) << 24;
}

void putF32(uint8_t* p, float f) {
    uint32_t v;
    std::memcpy(&v, &f, 4);
    putU32(p, v);
}

float getF32(const uint8_t* p) {
    const uint32_t v = getU32(p);
    float f;
    std::memcpy(&f, &v, 4);
    return f;
}

}  // namespace

// The animal record, 76 bytes, little-endian, floats IEEE single precision:
//
//   offset  size  field
//        0     4  x              float
//        4     4  y              float (the cube's centre is at y - 0.25)
//        8     4  z              float
//       12     4  heading        float, degrees
//       16     4  targetHeading  float, degrees
//       20     4  fallSpeed      float, units per frame
//       24     4  lastTurnTime   uint32, ticks
//       28     1  animalFalling  byte
//       29     3  padding        zero
//       32     4  kind           int32, 0 or 1
//       36     2  health         int16
//       38    32  name           chars, NUL-terminated
//       70     1  labelVisible   byte
//       71     1  dying          byte
//       72     4  fallOverAngle  float, degrees
//
void packAnimal(const Animal& a, uint8_t out[kAnimalRecordSize]) {
    std::memset(out, 0, kAnimalRecordSize);
    putF32(out + 0, a.x);
    putF32(out + 4, a.y);
    putF32(out + 8, a.z);
    putF32(out + 12, a.heading);
    putF32(out + 16, a.targetHeading);
    putF32(out + 20, a.fallSpeed);
    putU32(out + 24, a.lastTurnTime);
    out[28] = a.animalFalling;
    putU32(out + 32, static_cast<uint32_t>(a.kind));
    const uint16_t h = static_cast<uint16_t>(a.health);
    out[36] = static_cast<uint8_t>(h);
    out[37] = static_cast<uint8_t>(h >> 8);
    size_t len = strnlen(a.name, sizeof a.name);
    if (len > 31) len = 31;  // always leave the terminator
    std::memcpy(out + 38, a.name, len);
    out[70] = a.labelVisible;
    out[71] = a.dying;
    putF32(out + 72, a.fallOverAngle);
}

bool unpackAnimal(const uint8_t in[kAnimalRecordSize], Animal& a) {
    const int32_t kind = static_cast<int32_t>(getU32(in + 32));
    if (kind != 0 && kind != 1) return false;  // the kind picks the model and the name list
    a.x = getF32(in + 0);
    a.y = getF32(in + 4);
    a.z = getF32(in + 8);
    a.heading = getF32(in + 12);
    a.targetHeading = getF32(in + 16);
    a.fallSpeed = getF32(in + 20);
    a.lastTurnTime = getU32(in + 24);
    a.animalFalling = in[28];
    a.kind = kind;
    a.health = static_cast<int16_t>(static_cast<uint16_t>(in[36] | in[37] << 8));
    std::memset(a.name, 0, sizeof a.name);
    const size_t len = strnlen(reinterpret_cast<const char*>(in + 38), 31);
    std::memcpy(a.name, in + 38, len);
    a.labelVisible = in[70];
    a.dying = in[71];
    a.fallOverAngle = getF32(in + 72);
    return true;
}

}  // namespace tov
