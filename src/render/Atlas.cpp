#include "render/Atlas.h"

#include <GL/glu.h>

#include <cstdio>
#include <string>

#include "core/Fatal.h"

#define STB_IMAGE_IMPLEMENTATION
#define STBI_ONLY_PNG
#include "stb_image.h"

namespace tov {

namespace {

[[noreturn]] void cannotLoad(const char* path) {
    std::string message = std::string("Unable to load texture: ") + path + "!";
    fatalError(message.c_str());
}

}  // namespace

void loadAtlas(GLuint& name, const char* path) {
    glGenTextures(1, &name);
    glBindTexture(GL_TEXTURE_2D, name);

    std::FILE* file = std::fopen(path, "rb");
    if (!file) cannotLoad(path);
    int width = 0, height = 0, channels = 0;
    unsigned char* pixels = stbi_load_from_file(file, &width, &height, &channels, 4);
    std::fclose(file);
    // A file that is there but is no picture is as fatal as a missing one: everything drawn
    // needs the atlas.
    if (!pixels) cannotLoad(path);

    // Rows go up in file order: v = 0 is the top of the picture.
    gluBuild2DMipmaps(GL_TEXTURE_2D, GL_RGBA, width, height, GL_RGBA, GL_UNSIGNED_BYTE, pixels);
    glTexParameteri(GL_TEXTURE_2D, GL_TEXTURE_MIN_FILTER, GL_NEAREST);
    glTexParameteri(GL_TEXTURE_2D, GL_TEXTURE_MAG_FILTER, GL_NEAREST);
    // Clamped, not repeated: a coordinate on the outer edge of a tile in the first or last row
    // or column, rounded a hair past it, must not fetch a texel from the far side of the atlas
    // (the font) but the tile's own edge texel. The rows past the atlas that block ids above
    // 128 name are wrapped where their texture coordinates are made (tileRect).
    glTexParameteri(GL_TEXTURE_2D, GL_TEXTURE_WRAP_S, GL_CLAMP_TO_EDGE);
    glTexParameteri(GL_TEXTURE_2D, GL_TEXTURE_WRAP_T, GL_CLAMP_TO_EDGE);
    stbi_image_free(pixels);
}

void releaseAtlas(GLuint& name) {
    if (name != 0) glDeleteTextures(1, &name);
    name = 0;
}

}  // namespace tov
