#pragma once
// The cloud of 100 small squares that a removed or blown-up block falls apart into: it swells
// a little, falls along a parabola and vanishes once its centre is below its ground row.
#include <memory>
#include <vector>

#include "worldrender/Animation.h"

namespace tov {

class GlContext;
class Mesh;
class Terrain;
struct Sky;

class BlockExplAnim : public Animation {
public:
    explicit BlockExplAnim(GlContext& gl);
    ~BlockExplAnim() override;

    float offset = 0.0f;  // current vertical offset of the cloud's centre from the cell centre
    int cellX = 0;
    int cellY = 0;
    int cellZ = 0;
    std::unique_ptr<Mesh> points;  // 100 points, nine floats each (position, texcoord, colour)
    int groundRow = 0;             // the cloud is removed when its centre falls below this height
};

class BlockExplAnimManager {
public:
    // Sets the point-sprite size and distance attenuation when a GL context with point
    // parameters is there; without one (GL-free tests) the clouds are still built and stepped.
    // The clouds are lit by `sky` when they start; their storage is made with gl.
    BlockExplAnimManager(GlContext& gl, Terrain* terrain, const Sky* sky);
    // Deletes all clouds and reseeds the C random generator with the calendar time.
    virtual ~BlockExplAnimManager();

    BlockExplAnimManager(const BlockExplAnimManager&) = delete;
    BlockExplAnimManager& operator=(const BlockExplAnimManager&) = delete;

    // Starts the cloud of atlas item `item` (tile column item % 8, row item / 8) at the cell;
    // three rand() calls per point. Half brightness when the cell is shaded.
    void add(int x, int y, int z, int item, int groundRow);

    // Every frame after the world: advance, draw as point sprites, delete finished clouds.
    void draw();
    // The same bookkeeping without any GL call.
    void advance();

    const std::vector<std::unique_ptr<BlockExplAnim>>& animations() const { return anims_; }

private:
    void step(bool withGl);

    GlContext& gl_;
    Terrain* terrain_;
    const Sky* sky_;
    std::vector<std::unique_ptr<BlockExplAnim>> anims_;
};

}  // namespace tov
