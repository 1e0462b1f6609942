// tov_assetgen: writes the game's generated assets.
//
//   tov_assetgen <folder>                    <folder>/texmap.png and <folder>/sounds/*.wav
//   tov_assetgen <folder> --contact-sheet F  also the enlarged, labelled atlas as PNG file F
//   tov_assetgen --describe                  prints the table of tiles (Markdown) and exits
//
// The output depends on nothing but this program: the same build writes the same bytes.
#include <cstdio>
#include <filesystem>
#include <fstream>
#include <string>
#include <vector>

#define STB_IMAGE_WRITE_IMPLEMENTATION
#define STBI_WRITE_NO_STDIO
#include <stb_image_write.h>

#include "Atlas.h"
#include "ContactSheet.h"
#include "Sounds.h"

namespace fs = std::filesystem;
using namespace tov::assets;

namespace {

bool writeFile(const fs::path& path, const std::vector<uint8_t>& bytes) {
    std::ofstream out(path, std::ios::binary | std::ios::trunc);
    out.write(reinterpret_cast<const char*>(bytes.data()), std::streamsize(bytes.size()));
    out.close();
    if (!out) std::fprintf(stderr, "tov_assetgen: cannot write %s\n", path.string().c_str());
    return bool(out);
}

std::vector<uint8_t> encodePng(const Image& img) {
    std::vector<uint8_t> bytes;
    auto append = [](void* context, void* data, int size) {
        auto* v = static_cast<std::vector<uint8_t>*>(context);
        v->insert(v->end(), static_cast<uint8_t*>(data), static_cast<uint8_t*>(data) + size);
    };
    stbi_write_png_to_func(append, &bytes, img.width(), img.height(), 4, img.bytes().data(), img.width() * 4);
    return bytes;
}

void describe() {
    std::printf("| row | column | shows |\n|---|---|---|\n");
    for (const TileArt& tile : atlasTiles())
        std::printf("| %d | %d | %s |\n", tile.slot.row, tile.slot.column, tile.what.c_str());
}

int usage() {
    std::fprintf(stderr, "usage: tov_assetgen <output folder> [--contact-sheet <file.png>]\n"
                         "       tov_assetgen --describe\n");
    return 2;
}

}  // namespace

int main(int argc, char** argv) {
    if (argc == 2 && std::string(argv[1]) == "--describe") {
        describe();
        return 0;
    }
    if (argc != 2 && !(argc == 4 && std::string(argv[2]) == "--contact-sheet")) return usage();
    const fs::path folder = argv[1];
    std::error_code error;
    fs::create_directories(folder / "sounds", error);
    if (error) {
        std::fprintf(stderr, "tov_assetgen: cannot create %s: %s\n", folder.string().c_str(), error.message().c_str());
        return 1;
    }
    const Image atlas = makeAtlas();
    bool ok = writeFile(folder / "texmap.png", encodePng(atlas));
    for (const SoundFile& sound : makeSounds()) ok = writeFile(folder / "sounds" / sound.name, encodeWav(sound.samples)) && ok;
    if (argc == 4) ok = writeFile(argv[3], encodePng(makeContactSheet(atlas))) && ok;
    return ok ? 0 : 1;
}
