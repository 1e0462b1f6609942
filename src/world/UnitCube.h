#pragma once
// The unit cube (0,0,0)..(1,1,1) as six faces of four corners each: the one corner table that
// the block meshes, the pick box and the animals' hit box are made from. Face f of the table is
// face f of world/Face.h (0 +z, 1 -z, 2 -x, 3 +x, 4 bottom, 5 top). The order of the corners
// fixes the texture orientation and the winding (counter-clockwise seen from outside); a face
// is two triangles, corners 0,1,2 and 2,3,0.
namespace tov {

inline constexpr float unitCube[6][4][3] = {
    {{0, 1, 1}, {0, 0, 1}, {1, 0, 1}, {1, 1, 1}},  // 0 +z
    {{1, 1, 0}, {1, 0, 0}, {0, 0, 0}, {0, 1, 0}},  // 1 -z
    {{0, 1, 0}, {0, 0, 0}, {0, 0, 1}, {0, 1, 1}},  // 2 -x
    {{1, 1, 1}, {1, 0, 1}, {1, 0, 0}, {1, 1, 0}},  // 3 +x
    {{0, 0, 1}, {0, 0, 0}, {1, 0, 0}, {1, 0, 1}},  // 4 -y
    {{1, 1, 1}, {1, 1, 0}, {0, 1, 0}, {0, 1, 1}},  // 5 +y
};

// The corners of a face in drawing order: two triangles, 0 1 2 and 2 3 0.
inline constexpr int kQuadCorners[6] = {0, 1, 2, 2, 3, 0};

}  // namespace tov
