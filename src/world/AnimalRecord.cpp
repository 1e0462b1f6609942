#include "world/AnimalRecord.h"

#include <cstring>
#include <string>

#include "core/ByteOrder.h"
#include "world/CountedRecords.h"
#include "world/WorldFiles.h"

namespace tov {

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
    putFloat32(out + 0, a.x);
    putFloat32(out + 4, a.y);
    putFloat32(out + 8, a.z);
    putFloat32(out + 12, a.heading);
    putFloat32(out + 16, a.targetHeading);
    putFloat32(out + 20, a.fallSpeed);
    putUint32(out + 24, a.lastTurnTime);
    out[28] = a.animalFalling;
    putUint32(out + 32, static_cast<uint32_t>(a.kind));
    const uint16_t h = static_cast<uint16_t>(a.health);
    out[36] = static_cast<uint8_t>(h);
    out[37] = static_cast<uint8_t>(h >> 8);
    size_t len = strnlen(a.name, sizeof a.name);
    if (len > 31) len = 31;  // always leave the terminator
    std::memcpy(out + 38, a.name, len);
    out[70] = a.labelVisible;
    out[71] = a.dying;
    putFloat32(out + 72, a.fallOverAngle);
}

bool unpackAnimal(const uint8_t in[kAnimalRecordSize], Animal& a) {
    const int32_t kind = static_cast<int32_t>(getUint32(in + 32));
    if (kind != 0 && kind != 1) return false;  // the kind picks the model and the name list
    a.x = getFloat32(in + 0);
    a.y = getFloat32(in + 4);
    a.z = getFloat32(in + 8);
    a.heading = getFloat32(in + 12);
    a.targetHeading = getFloat32(in + 16);
    a.fallSpeed = getFloat32(in + 20);
    a.lastTurnTime = getUint32(in + 24);
    a.animalFalling = in[28];
    a.kind = kind;
    a.health = static_cast<int16_t>(static_cast<uint16_t>(in[36] | in[37] << 8));
    std::memset(a.name, 0, sizeof a.name);
    const size_t len = strnlen(reinterpret_cast<const char*>(in + 38), 31);
    std::memcpy(a.name, in + 38, len);
    a.labelVisible = in[70];
    a.dying = in[71];
    a.fallOverAngle = getFloat32(in + 72);
    return true;
}

std::vector<Animal> unpackAnimals(const std::vector<uint8_t>& records) {
    std::vector<Animal> out;
    for (size_t at = 0; at + kAnimalRecordSize <= records.size(); at += kAnimalRecordSize) {
        Animal a;
        if (unpackAnimal(records.data() + at, a)) out.push_back(a);  // else an unknown kind
    }
    return out;
}

bool readAnimalFiles(const char* worldName, std::vector<Animal>& out) {
    const std::string countFile = worldFileName(worldName, WorldFile::AnimalCount);
    const std::string recordFile = worldFileName(worldName, WorldFile::Animals);
    // A negative count reads as many records as the file holds, up to the limit.
    const CountedRecords found =
        readCountedRecords(countFile.c_str(), recordFile.c_str(), kAnimalRecordSize, kMaxStoredAnimals);
    if (found.status != CountedRecords::Status::Counted) return false;
    out = unpackAnimals(found.records);
    return true;
}

}  // namespace tov
