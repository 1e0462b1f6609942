#pragma once
// The entities standing in one chunk's columns (pictures, lights, cube items, plants, rails,
// doors) as one mesh, rebuilt on its own whenever an entity of the chunk changes. Drawn after
// all chunk sections with alpha test and blending so that the tiles' transparent parts are
// cut out.
#include <memory>

namespace tov {

class GlContext;
class Mesh;
class Terrain;
class RailNetwork;

class EntityBatch {
public:
    // rails may be null (no rail network: rails show the straight piece).
    // The mesh's storage is made with gl.
    EntityBatch(GlContext& gl, Terrain* terrain, const RailNetwork* rails, int minX, int maxX, int minZ, int maxZ);
    virtual ~EntityBatch();

    EntityBatch(const EntityBatch&) = delete;
    EntityBatch& operator=(const EntityBatch&) = delete;

    // Rebuilds from the terrain's records with minX <= x <= maxX and minZ <= z <= maxZ (both
    // bounds inclusive: a record on the shared edge is drawn by both chunks), lit by `daylight`.
    void rebuild(float daylight);

    bool empty = true;
    // The box of every vertex of the mesh (x0, y0, z0, x1, y1, z1); meaningful while not empty.
    float box[6] = {0, 0, 0, 0, 0, 0};
    GlContext& gl;
    Terrain* terrain;
    const RailNetwork* rails;
    int minX, maxX, minZ, maxZ;
    std::unique_ptr<Mesh> mesh;  // null while empty
};

}  // namespace tov
