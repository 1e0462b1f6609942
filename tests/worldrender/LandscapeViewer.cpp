// Draws a world of each terrain source with a LandscapeRenderer in a real window, from the
// start position of a new world, and saves screenshots. Every scene is drawn twice in one run,
// through the storage this context offers (buffer objects, or client arrays when OpenGL 2.0 is
// missing) and through client arrays; the two pictures must be identical and not blank.
//
//   landscape_viewer OUTDIR                 draw, compare the paths, write OUTDIR/<scene>.png
//   landscape_viewer OUTDIR --compare REF   also require each picture to equal REF/<scene>.png
//                                           (scenes seeded by the calendar time excepted)
// The atlas comes from $TOV_DATA_DIR/texmap.png. Exit code 0 when every check passed.
#include <algorithm>
#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <memory>
#include <set>
#include <string>
#include <vector>

#include "render/Mesh.h"  // GLEW first
#include "app/Platform.h"
#include "core/Clock.h"
#include "gameplay/Aim.h"
#include "render/Atlas.h"
#include "render/CameraGl.h"
#include "render/math/Camera.h"
#include "support/GlContext.h"
#include "world/BlockCatalogue.h"
#include "world/Terrain.h"
#include "world/TerrainGenerator.h"
#include "worldrender/ChunkMeshRenderer.h"
#include "worldrender/Daylight.h"
#include "worldrender/LandscapeRenderer.h"

#define STB_IMAGE_WRITE_IMPLEMENTATION
#include <stb_image_write.h>
#include <stb_image.h>

namespace {

using namespace tov;

constexpr int kW = 800, kH = 480;

struct Scene {
    const char* name;
    int source;
    bool fromAbove;    // looking down over the scene instead of from the eye
    bool night;        // advance the day/night cycle to its dark middle first
    bool timeSeeded;   // the terrain source draws from the calendar time
};

const Scene kScenes[] = {
    {"sphere", kSourceSphere, false, false, false},
    {"pyramid", kSourcePyramid, false, false, false},
    {"random", kSourceRandom, false, false, true},
    {"landscape", kSourceLandscape, false, false, false},
    {"landscape-above", kSourceLandscape, true, false, false},
    {"landscape-night", kSourceLandscape, false, true, false},
    {"flat", kSourceFlat, false, false, false},
};

// The top of the ground in a column: the cell a placed thing stands on.
int groundAt(const Terrain& t, int x, int z) { return t.groundHeight({x, 64, z}); }

// Posts, entities and a door a few steps in front of the eye (which looks along +z).
void furnish(Terrain& t, int ex, int ez) {
    auto standOn = [&](int x, int z) { return groundAt(t, x, z) + 1; };
    // A fence of posts across the view, with a gap.
    for (int x = ex - 4; x <= ex + 4; ++x)
        if (x != ex) t.setBlock({x, standOn(x, ez + 9), ez + 9}, kBlockPost);
    // A door in the plane z = const (kind 7, the open state of that orientation), facing the eye.
    {
        const int y = standOn(ex, ez + 9);
        t.setBlock({ex, y, ez + 9}, kBlockDoorCell);
        t.setBlock({ex, y + 1, ez + 9}, kBlockDoorCell);
        t.addEntity({ex, y, ez + 9, kKindDoorOpen, FaceTop});  // in the plane z = const
    }
    // A light, a plant, a cube item on the ground; a rail line; a block with a picture.
    auto place = [&](int x, int z, int kind) {
        const int y = standOn(x, z);
        t.setBlock({x, y, z}, kBlockEntityCell);
        t.addEntity({x, y, z, kind, FaceTop});
    };
    place(ex - 2, ez + 5, kKindLight);
    place(ex + 2, ez + 5, kKindPlantA);
    place(ex + 3, ez + 6, kKindPlantB);
    place(ex - 3, ez + 6, kKindCube);
    for (int z = ez + 3; z <= ez + 7; ++z) t.addEntity({ex, groundAt(t, ex, z), z, kKindRail, FaceTop});
    const int by = standOn(ex + 1, ez + 4);
    t.setBlock({ex + 1, by, ez + 4}, 5);
    t.addEntity({ex + 1, by, ez + 4, kKindLadder, 1});  // on the side facing the eye
}

std::vector<unsigned char> readScreen() {
    std::vector<unsigned char> px(kW * kH * 4), flipped(kW * kH * 4);
    glPixelStorei(GL_PACK_ALIGNMENT, 1);
    glReadPixels(0, 0, kW, kH, GL_RGBA, GL_UNSIGNED_BYTE, px.data());
    for (int y = 0; y < kH; ++y) std::memcpy(&flipped[y * kW * 4], &px[(kH - 1 - y) * kW * 4], kW * 4);
    for (size_t i = 3; i < flipped.size(); i += 4) flipped[i] = 255;
    return flipped;
}

// Draws the scene with storages of the kind `arrays` asks for; returns the picture.
// `cells` is the generated world, made once per scene: the random source draws from the
// calendar time, so generating it twice could give two different worlds.
std::vector<unsigned char> drawScene(const Scene& s, const std::vector<uint8_t>& cells, bool arrays, bool& ok) {
    GlContext path(arrays, kW, kH);  // the one window on the geometry path asked for
    // A fresh cache: the arrays must be as it says, whatever the scene before left enabled.
    resetClientState(path);
    testclock::set(10000);
    Terrain terrain(kSourceEmpty, 99);
    std::copy_n(cells.begin(), std::min<size_t>(cells.size(), Terrain::kCellCount), terrain.writeCells().cells());
    const Vec3 start(128.5f, 69.0f, 128.5f);
    const int ex = 128, ez = 128;
    furnish(terrain, ex, ez);

    Camera camera(40.0f, start, Vec3(0, 0, 1), Vec3(0, 1, 0), kW, kH);
    // A new world lowers the eye to the ground + 5.
    camera.position.y = terrain.groundHeight({ex, 69, ez}) + 5.0f;
    // Pitch down (about right = -x, a negative angle tips forward toward -y).
    if (s.fromAbove) {
        camera.position = Vec3(128.5f, 60.0f, 100.5f);
        camera.rotate(camera.right, -0.75f);
    } else {
        camera.rotate(camera.right, -0.3f);
    }

    Sky sky;
    // The whole world at once (performanceMode): the picture does not wait on budgets.
    LandscapeRenderer renderer(path, &camera, &terrain, nullptr, &sky, true);
    terrain.attach(&renderer);
    glClearColor(0.6289f, 0.6953f, 0.9f, 1.0f);
    if (s.night) {
        // Frames into the dark middle of the cycle (each daylight step relights the world in
        // its own frame).
        while (testclock::now() < 10000 + 235000) {
            testclock::advance(60);
            renderer.chunkRenderer()->prepareFrame();
        }
        if (sky.daylight > 0.3f) {
            std::printf("%s: still light at %.3f\n", s.name, sky.daylight);
            ok = false;
        }
    }
    Aim aim(terrain, camera, kW / 2, kH / 2);
    for (int frame = 0; frame < 3; ++frame) {
        glClear(GL_COLOR_BUFFER_BIT | GL_DEPTH_BUFFER_BIT);
        camera.updateView();
        loadCamera(camera);
        aim.update();
        renderer.drawWorld();
        renderer.drawExplosions();
        renderer.drawSelection(aim.target(), aim.face());
    }
    if (renderer.chunkRenderer()->drawnChunks().empty()) {
        std::printf("%s: no chunk drawn\n", s.name);
        ok = false;
    }
    return readScreen();
}

bool notBlank(const std::vector<unsigned char>& px, const char* name) {
    std::set<unsigned> colours;
    size_t sky = 0;
    for (size_t i = 0; i < px.size(); i += 4) {
        const unsigned c = px[i] << 16 | px[i + 1] << 8 | px[i + 2];
        colours.insert(c);
        if (c == static_cast<unsigned>(px[0] << 16 | px[1] << 8 | px[2])) ++sky;
    }
    const bool ok = colours.size() > 100 && sky < px.size() / 4 * 9 / 10;
    if (!ok) std::printf("%s: blank picture (%zu colours)\n", name, colours.size());
    return ok;
}

bool samePicture(const std::vector<unsigned char>& a, const unsigned char* b, const char* what) {
    size_t differing = 0;
    for (size_t i = 0; i < a.size(); ++i) differing += a[i] != b[i];
    if (differing) std::printf("%s: %zu bytes differ\n", what, differing);
    return differing == 0;
}

}  // namespace

int main(int argc, char** argv) {
    if (argc < 2) {
        std::fprintf(stderr, "usage: %s OUTDIR [--compare REFDIR]\n", argv[0]);
        return 2;
    }
    const std::string out = argv[1];
    const std::string ref = (argc >= 4 && std::string(argv[2]) == "--compare") ? argv[3] : "";
    const char* dataDir = std::getenv("TOV_DATA_DIR");
    const std::string atlasPath = std::string(dataDir ? dataDir : "data") + "/texmap.png";

    testclock::install(10000);
    testgl::GlContext gl(kW, kH);
    if (!gl.ok()) {
        std::printf("no GL context: %s\n", gl.error().c_str());
        return 1;
    }
    applyDefaultGlState(gl.gl());
    GLuint atlas = 0;
    loadAtlas(atlas, atlasPath.c_str());
    const bool buffers = GLEW_VERSION_2_0;
    std::printf("drawing through %s\n", buffers ? "vertex buffer objects" : "vertex arrays");

    bool ok = true;
    DetailSeed run;  // the viewer is one run: its first landscape draws the detail seed
    for (const Scene& s : kScenes) {
        srand(1234);
        const Terrain generated(s.source, 99, &run);
        auto main = drawScene(s, generated.cells(), !buffers, ok);
        auto arrays = drawScene(s, generated.cells(), true, ok);
        ok &= notBlank(main, s.name);
        ok &= samePicture(main, arrays.data(), (std::string(s.name) + ": buffer objects vs vertex arrays").c_str());
        const std::string path = out + "/" + s.name + ".png";
        if (!stbi_write_png(path.c_str(), kW, kH, 4, main.data(), kW * 4)) {
            std::printf("cannot write %s\n", path.c_str());
            ok = false;
        }
        if (!ref.empty() && !s.timeSeeded) {
            int w = 0, h = 0, n = 0;
            unsigned char* other = stbi_load((ref + "/" + s.name + ".png").c_str(), &w, &h, &n, 4);
            if (!other || w != kW || h != kH) {
                std::printf("%s: no reference picture\n", s.name);
                ok = false;
            } else {
                ok &= samePicture(main, other, (std::string(s.name) + ": against the reference run").c_str());
            }
            stbi_image_free(other);
        }
        gl.swap();
    }
    releaseAtlas(atlas);
    std::printf(ok ? "all pictures good\n" : "FAILED\n");
    return ok ? 0 : 1;
}
