#pragma once
// The one texture of the game: a 256 x 256 RGBA atlas cut into 16 x 16 tiles of 16 pixels.
// Tile (row r, column c) spans u c*tileSize..(c+1)*tileSize and v r*tileSize..(r+1)*tileSize;
// v = 0 is the top row of the picture. Pixel coordinates become texture coordinates / 256.
#include <GL/glew.h>

namespace tov {

inline constexpr float tileSize = 0.0625f;
inline constexpr int atlasTiles = 16;  // tiles along each side
inline constexpr float atlasPixels = 256.0f;

// Creates and binds a texture, decodes path (PNG) to RGBA and uploads it with mipmaps,
// nearest filtering and clamped to its edges; sets name. A file that is missing or cannot be
// decoded ends the program with "Unable to load texture: <path>!". The caller owns the name.
void loadAtlas(GLuint& name, const char* path = "data/texmap.png");

// Deletes the atlas texture `name` (shutdown) unless it is 0, and sets it to 0.
void releaseAtlas(GLuint& name);

}  // namespace tov
