#pragma once
// The entities standing in one chunk's columns (pictures, lights, cube items, plants, rails,
// doors) as one mesh, rebuilt on its own whenever an entity of the chunk changes. Drawn after
// all chunk sections with alpha test and blending so that the tiles' transparent parts are
// cut out.
//
// Every entity quad lies in a plane across one axis and faces one way, so the mesh keeps them
// grouped by the way they face (face numbers), each group in the order of the planes, four
// corners a quad (drawn through shared indices as the triangles 0 1 2 and 2 3 0): a draw then
// leaves out the planes the eye is behind, whose quads back-face culling would throw away after
// their vertex work. Within a plane and facing the quads keep the order of the records. The
// atlas's alpha is 0 or 1 and its tiles are read unfiltered, so blended entity fragments
// replace what lies under them and the order of quads in different planes changes no pixel.
#include <memory>
#include <utility>
#include <vector>

#include "worldrender/ChunkMesh.h"  // VertexRange

namespace tov {

class GlContext;
class Mesh;
class QuadIndices;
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

    // The runs of the mesh's vertices that may face an eye at `eye`: a plane is left out only
    // when the eye is at least a cell behind it. Neighbouring runs joined; at most 6, written to
    // out; returns how many.
    int facingRuns(const Vec3& eye, VertexRange* out) const;
    // Draws those runs through `indices`; nothing while empty. Needs the alpha test and blending
    // set as the entities are drawn, and leaves the indices bound.
    void draw(const Vec3& eye, QuadIndices& indices) const;
    // The quads facing `face` (vertices start[face] .. start[face + 1] - 1, four a quad), and
    // each plane's run within them: the plane's place along the face's axis and the vertex
    // where its run starts, planes in increasing order.
    int start[7] = {0, 0, 0, 0, 0, 0, 0};
    std::vector<std::pair<float, int>> planes[6];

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
