#pragma once
// Full-format vertices (position, texture coordinate, colour: nine floats) packed into the
// compact format (render/VertexStorage.h: the position as three GLshorts, the colour's alpha
// left out; seven words) and back. Packing succeeds only when every value comes back from the
// compact form bit for bit: positions whole numbers within a GLshort, alpha exactly 1.
namespace tov {

// Packs `vertices` vertices from full to out. out may be full itself: each vertex is read
// before it is written, and seven words never overtake the nine they come from. Returns false
// (out then holds no usable vertices) when a value would not come back exactly.
bool packCompact(const float* full, int vertices, float* out);

// The full-format floats of `vertices` compact vertices.
void unpackCompact(const float* compact, int vertices, float* full);

}  // namespace tov
