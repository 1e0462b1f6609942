// Matrices, cameras, frustum and picking, without a GL context.
#include <gtest/gtest.h>

#include <cmath>
#include <vector>

#include "render/math/Camera.h"
#include "render/math/Mat4.h"
#include "render/math/Picking.h"

using namespace tov;

namespace {

// The tolerance is absolute and applied per component. The checks are non-fatal, so a failure
// still reports the remaining components, but gtest prints the line inside this helper and not the
// caller's.
void expectVec(const Vec3& v, float x, float y, float z, float tol = 1e-5f) {
    EXPECT_NEAR(v.x, x, tol);
    EXPECT_NEAR(v.y, y, tol);
    EXPECT_NEAR(v.z, z, tol);
}

// Looks along +z with y up, so right is forward x up = (0,0,1) x (0,1,0) = (-1,0,0). Screen right
// is therefore -x throughout the tests that use this camera.
Camera sceneCamera() {
    return Camera(40.0f, Vec3(128.5f, 69.0f, 128.5f), Vec3(0, 0, 1), Vec3(0, 1, 0), 800, 480);
}

// Copies the vector inside the callback, so a later move of the camera cannot alter entries
// already recorded. The order of `seen` is the order of the notifications.
struct Recorder : Observer<Vec3> {
    std::vector<Vec3> seen;
    void update(const Vec3* v) override { seen.push_back(*v); }
};

}  // namespace

TEST(Mat4, MultiplyIsColumnMajorAndInvertRoundTrips) {
    // Column-major storage keeps the translation in elements 12 to 14, the first three entries of
    // the fourth column.
    Mat4 t = Mat4::identity();
    t[12] = 2.0f;
    t[13] = -3.0f;
    t[14] = 4.0f;
    Mat4 r = rotation(Vec3(0, 0, 1), 3.1415927f / 2.0f);
    // r * t applies the translation first, then the quarter turn about z: (1,0,0) -> (3,-3,4)
    // -> (3, 3, 4).
    Vec4 p = transform(multiply(r, t), 1.0f, 0.0f, 0.0f, 1.0f);
    EXPECT_NEAR(p.x, 3.0f, 1e-5f);
    EXPECT_NEAR(p.y, 3.0f, 1e-5f);
    EXPECT_NEAR(p.z, 4.0f, 1e-5f);
    EXPECT_FLOAT_EQ(p.w, 1.0f);
    // Directions ignore the translation.
    expectVec(transformDirection(multiply(r, t), Vec3(1, 0, 0)), 0, 1, 0);

    Mat4 m = multiply(r, t);
    Mat4 inv = m;
    ASSERT_TRUE(invert(inv));
    Mat4 id = multiply(inv, m);
    // In a flat 4 x 4 array the diagonal sits at 0, 5, 10 and 15, which is what i % 5 == 0 picks
    // out.
    for (int i = 0; i < 16; ++i) EXPECT_NEAR(id[i], (i % 5 == 0) ? 1.0f : 0.0f, 1e-5f) << i;
}

TEST(Mat4, SingularMatrixIsLeftUnchanged) {
    Mat4 m = Mat4::identity();
    m[10] = 0.0f;  // flattens z: determinant exactly 0
    // The extra translation makes the matrix differ from a plain flattened identity, so a failed
    // inversion that had already written part of its result would show in the exact comparison
    // below.
    m[12] = 7.0f;
    Mat4 before = m;
    EXPECT_FALSE(invert(m));
    for (int i = 0; i < 16; ++i) EXPECT_EQ(m[i], before[i]);
}

// Matrices whose diagonal holds zeros until rows are swapped, and the crosshair's case of an
// eye far from the origin beside a near plane of 0.01: each times its inverse is the identity.
TEST(Mat4, InverseSwapsRowsAndKeepsFarEyesExact) {
    struct Case {
        const char* what;
        double m[16];
        // The projection row needs the looser bound. Its last two rows nearly cancel: -1.00002 *
        // 128.2 + 128.0 is about -0.2026, a small remainder of two products near 128, which
        // magnifies rounding in the inverse.
        double tolerance;
    };
    const Case cases[] = {
        {"axes exchanged, translated", {0, 1, 0, 0, 0, 0, 1, 0, 1, 0, 0, 0, 5, -2, 9, 1}, 1e-12},
        {"upper-left entry zero", {0, 2, 0, 0, 3, 1, 0, 0, 0, 0, 4, 0, 0, 0, 0, 1}, 1e-12},
        {"projection x view near 128",
         {1.19175, 0, 0, 0, 0, 1.58900, 0, 0, 0, 0, -1.00002, -1, -152.544, -206.749, 128.0, 128.2},
         1e-9},
    };
    for (const Case& c : cases) {
        double inv[16];
        ASSERT_TRUE(invert(c.m, inv)) << c.what;
        for (int col = 0; col < 4; ++col)
            for (int r = 0; r < 4; ++r) {
                double sum = 0.0;
                // Element (r, col) of m * inv: row r of m is read with a stride of 4, while column
                // col of inv is contiguous.
                for (int k = 0; k < 4; ++k) sum += c.m[4 * k + r] * inv[4 * col + k];
                EXPECT_NEAR(sum, r == col ? 1.0 : 0.0, c.tolerance) << c.what << " element " << r << "," << col;
            }
    }
    // The third column is all zeros, so the double overload, which writes to a separate output,
    // must report failure as well.
    const double flat[16] = {1, 0, 0, 0, 0, 1, 0, 0, 0, 0, 0, 0, 7, 0, 0, 1};
    double out[16];
    EXPECT_FALSE(invert(flat, out));
}

TEST(DefaultWindow, PerspectiveAndOrthographicProjections) {
    Camera cam = sceneCamera();
    const Mat4& p = cam.projection;
    EXPECT_NEAR(p[5], 1.19175f, 1e-5f);  // 1 / tan(40 deg): the whole angle, not half
    // The vertical scale times height over width: 1.19175 * 480 / 800 = 0.71505.
    EXPECT_NEAR(p[0], 0.71505f, 1e-5f);
    // With near 0.01 and far 1024 this is -(far + near) / (far - near) = -1024.01 / 1023.99.
    // Element 14 is -2 * far * near / (far - near) = -20.48 / 1023.99.
    EXPECT_FLOAT_EQ(p[10], -1.0000196f);
    EXPECT_FLOAT_EQ(p[11], -1.0f);
    EXPECT_FLOAT_EQ(p[14], -0.020000195f);
    // Exact zeros, including element 15: together with the -1 in element 11, clip w is then simply
    // -z in eye space.
    for (int i : {1, 2, 3, 4, 6, 7, 8, 9, 12, 13, 15}) EXPECT_EQ(p[i], 0.0f) << i;

    OrthoCamera ortho(800, 480);
    // Maps x 0..800 and y 0..480 onto -1..1; for example x = 800 gives 2 - 1 = 1. The depth terms
    // correspond to near -1 and far 100: the span is 101 and the sum 99, so geometry at z = 0 lies
    // inside the range.
    const float expected[16] = {2.0f / 800, 0, 0, 0, 0, 2.0f / 480, 0, 0,
                                0, 0, -2.0f / 101, 0, -1, -1, -99.0f / 101, 1};
    for (int i = 0; i < 16; ++i) {
        EXPECT_FLOAT_EQ(ortho.projection[i], expected[i]) << i;
        EXPECT_EQ(ortho.view[i], (i % 5 == 0) ? 1.0f : 0.0f) << i;
    }
}

TEST(DefaultWindow, ViewOfTheSceneCamera) {
    Camera cam = sceneCamera();
    expectVec(cam.right, -1, 0, 0);
    const Mat4& v = cam.view;
    // Rows right, up, -forward.
    const float rows[3][3] = {{-1, 0, 0}, {0, 1, 0}, {0, 0, -1}};
    for (int r = 0; r < 3; ++r)
        for (int c = 0; c < 3; ++c) EXPECT_EQ(v[4 * c + r], rows[r][c]) << r << "," << c;
    // The translation is the negated dot product of each row with the eye: -(-1 * 128.5) = 128.5
    // for right, -69 for up, and -(-1 * 128.5) = 128.5 for the negated forward.
    EXPECT_FLOAT_EQ(v[12], 128.5f);
    EXPECT_FLOAT_EQ(v[13], -69.0f);
    EXPECT_FLOAT_EQ(v[14], 128.5f);
    EXPECT_EQ(v[15], 1.0f);
    // The eye goes to the origin; a point ahead lies on -z in eye space.
    Vec4 ahead = transform(v, 128.5f, 69.0f, 138.5f, 1.0f);
    EXPECT_NEAR(ahead.x, 0.0f, 1e-5f);
    EXPECT_NEAR(ahead.z, -10.0f, 1e-5f);
    // updateView uses the stored right unchanged.
    cam.right = Vec3(0, 0, 5);
    cam.updateView();
    // Element 8 is row 0, column 2, which is right.z. The value 5 shows that right is neither
    // rebuilt from forward and up nor normalised on the way into the matrix.
    EXPECT_EQ(cam.view[8], 5.0f);
}

TEST(DefaultWindow, YawRotationsUndoEachOther) {
    Camera cam = sceneCamera();
    const float a = 0.7f;
    cam.rotate(Vec3(0, 1, 0), a);
    EXPECT_FLOAT_EQ(cam.yaw, a);
    expectVec(cam.forward, std::sin(a), 0, std::cos(a));
    cam.rotate(Vec3(0, 1, 0), -a);
    // Exact equality holds because yaw is a running sum and 0.7f - 0.7f is exactly 0. The basis
    // vectors pass through sines and cosines, so they are compared with a tolerance.
    EXPECT_EQ(cam.yaw, 0.0f);
    expectVec(cam.forward, 0, 0, 1);
    expectVec(cam.right, -1, 0, 0);
    // A rotation about another axis leaves yaw alone.
    cam.rotate(Vec3(0, 0.99f, 0), 0.5f);
    EXPECT_EQ(cam.yaw, 0.0f);
}

TEST(DefaultWindow, PitchBeyondTheVerticalIsRefused) {
    for (float angle : {1.75f, -1.75f, 3.0f}) {
        Camera cam = sceneCamera();
        cam.rotate(cam.right, 1.0f);  // tilt first so the state is not the trivial one
        const Vec3 up = cam.up, forward = cam.forward, right = cam.right;
        // The first tilt of 1.0 has to be offset for negative angles, or -1.75 would end at a
        // permitted -0.75. The totals are 2.75, -1.75 and 4.0 radians; the cosine of each is
        // negative, so up.y would drop below zero.
        cam.rotate(cam.right, angle > 0 ? angle : angle - 1.0f);
        // Exact comparison: a refused rotation must leave the whole basis as it was, without even
        // rounding drift.
        EXPECT_EQ(cam.up, up) << angle;
        EXPECT_EQ(cam.forward, forward) << angle;
        EXPECT_EQ(cam.right, right) << angle;
    }
    // A moderate pitch is accepted and keeps the basis orthonormal.
    Camera cam = sceneCamera();
    cam.rotate(cam.right, 0.5f);
    EXPECT_GT(cam.up.y, 0.0f);
    // The absolute value keeps the check independent of whether a positive angle about right tips
    // the view up or down.
    EXPECT_NEAR(std::fabs(cam.forward.y), std::sin(0.5f), 1e-5f);
    EXPECT_NEAR(length(cam.right), 1.0f, 1e-5f);
    EXPECT_NEAR(dot(cam.right, cam.forward), 0.0f, 1e-5f);
}

TEST(DefaultWindow, PositionOperationsNotifyInOrderAndClampDoesNot) {
    Camera cam = sceneCamera();
    Recorder first, second;
    cam.attach(&first);
    cam.attach(&second);
    cam.setPosition(cam.position);  // unchanged, still told
    cam.raise(2.0f);
    cam.lower(0.5f);
    cam.rotate(Vec3(0, 1, 0), 0.3f);
    cam.updateView();
    cam.clampPosition(Vec3(0, 0, 0), Vec3(100, 60, 256));
    // Three entries stand for setPosition, raise and lower; rotate, updateView and clampPosition
    // add none. The assertion is fatal because the elements are indexed next.
    ASSERT_EQ(first.seen.size(), 3u);
    ASSERT_EQ(second.seen.size(), 3u);
    expectVec(first.seen[0], 128.5f, 69.0f, 128.5f);
    expectVec(first.seen[1], 128.5f, 71.0f, 128.5f);
    expectVec(first.seen[2], 128.5f, 70.5f, 128.5f);
    expectVec(cam.position, 100.0f, 60.0f, 128.5f);  // at or above max becomes max
    cam.setPosition(Vec3(-1, 5, 256));
    cam.clampPosition(Vec3(0, 0, 0), Vec3(256, 64, 256));
    // Limits apply per axis: x = -1 rises to 0, y = 5 is within range and stays, and z = 256
    // already equals its maximum.
    expectVec(cam.position, 0, 5, 256);
}

TEST(DefaultWindow, ProjectUnprojectAndScreenRay) {
    Camera cam = sceneCamera();
    Vec3 w;
    ASSERT_TRUE(cam.project(128.5f, 69.0f, 138.5f, 1.0f, w));  // straight ahead
    // A point on the view axis lands in the middle of the 800 x 480 window.
    EXPECT_NEAR(w.x, 400.0f, 1e-3f);
    EXPECT_NEAR(w.y, 240.0f, 1e-3f);
    Vec3 back;
    ASSERT_TRUE(cam.unproject(w.x, w.y, w.z, back));
    // Single precision with near 0.01 and far 1024: the depth round trip loses a little.
    expectVec(back, 128.5f, 69.0f, 138.5f, 0.02f);
    // A point right of the view (-x is right here) lands right of the centre.
    ASSERT_TRUE(cam.project(125.5f, 70.0f, 138.5f, 1.0f, w));
    EXPECT_GT(w.x, 400.0f);
    // Window y grows upward. In eye space the point is (3, 1, -10), giving about 400 + 400 * 3 *
    // 0.71505 / 10 = 486 and 240 + 240 * 1.19175 / 10 = 269.
    EXPECT_GT(w.y, 240.0f);
    // The eye itself has clip w exactly 0.
    EXPECT_FALSE(cam.project(128.5f, 69.0f, 128.5f, 1.0f, w));

    Ray ray = cam.screenRay(400, 240);
    expectVec(ray.direction, 0, 0, 1, 1e-3f);
    EXPECT_NEAR(ray.origin.z, 128.51f, 1e-3f);  // on the near plane
    EXPECT_NEAR(length(ray.direction), 1.0f, 1e-5f);

    // The calls below see this change without any update call, so they work from the current
    // projection and not from a stored inverse.
    cam.projection = Mat4();  // cannot be inverted
    Ray none;
    EXPECT_FALSE(cam.screenRay(400, 240, none));
    EXPECT_FALSE(cam.unproject(400, 240, 0.5f, back));
    Ray zero = cam.screenRay(400, 240);
    // The overload that returns a ray has no failure flag; a zero direction is its sign of
    // failure. intersectTriangle reports a miss for such a ray, as its own table checks.
    EXPECT_EQ(zero.direction, Vec3(0, 0, 0));
}

TEST(Frustum, BoxTests) {
    // A camera whose clip space is the world: planes x = -1..1, y = -1..1, z = -1..1.
    BaseCamera unit;
    unit.view = Mat4::identity();
    unit.projection = Mat4::identity();
    Frustum f(&unit);
    f.extractPlanes();
    // Plane normals point inward: Left is x + 1 >= 0 and Far is -z + 1 >= 0, so a positive value
    // means the inner side.
    EXPECT_FLOAT_EQ(f.planes[Frustum::Left].a, 1.0f);
    EXPECT_FLOAT_EQ(f.planes[Frustum::Left].d, 1.0f);
    EXPECT_FLOAT_EQ(f.planes[Frustum::Far].c, -1.0f);

    // mayShowBox keeps what touches a plane or lies outside it by no more than the margin.
    const float m = Frustum::kBoxMargin;
    struct Case {
        const char* what;
        // Minimum x, y, z followed by maximum x, y, z, the argument order of both box tests.
        float b[6];
        // Expected from containsBox, which is strict at the planes: a box ending at x = -1 gives
        // -1 + 1 = 0 and is dropped, while one ending at -0.999 is kept. A box that encloses the
        // whole volume must be kept although none of its corners is inside.
        bool inside;
        // Expected from mayShowBox. In this table it is true wherever containsBox is, and also for
        // boxes that touch a plane or miss it by half the margin; twice the margin is too far.
        bool mayShow;
    } cases[] = {
        {"inside", {-0.5f, -0.5f, -0.5f, 0.5f, 0.5f, 0.5f}, true, true},
        {"one corner on the left plane, rest outside", {-3, 0, 0, -1, 0.5f, 0.5f}, false, true},
        {"face on the top plane", {0, 1, 0, 0.5f, 2, 0.5f}, false, true},
        {"reaches just past the left plane", {-3, 0, 0, -0.999f, 0.5f, 0.5f}, true, true},
        {"straddles everything", {-5, -5, -5, 5, 5, 5}, true, true},
        {"beyond far", {0, 0, 1.5f, 0.5f, 0.5f, 3}, false, false},
        {"within the margin left of the left plane", {-3, 0, 0, -1 - m / 2, 0.5f, 0.5f}, false, true},
        {"past the margin left of the left plane", {-3, 0, 0, -1 - 2 * m, 0.5f, 0.5f}, false, false},
        {"past the margin right of the right plane", {1 + 2 * m, 0, 0, 3, 0.5f, 0.5f}, false, false},
        {"past the margin below the bottom plane", {0, -3, 0, 0.5f, -1 - 2 * m, 0.5f}, false, false},
        {"past the margin above the top plane", {0, 1 + 2 * m, 0, 0.5f, 3, 0.5f}, false, false},
        {"past the margin before the near plane", {0, 0, -3, 0.5f, 0.5f, -1 - 2 * m}, false, false},
        {"just inside the far plane", {0, 0, 0.999f, 0.5f, 0.5f, 3}, true, true},
        {"outside two planes at a corner, no plane alone", {-1.8f, 0.8f, 0, -0.8f, 1.8f, 0.5f}, true, true},
    };
    for (const Case& c : cases) {
        EXPECT_EQ(f.containsBox(c.b[0], c.b[1], c.b[2], c.b[3], c.b[4], c.b[5]), c.inside) << c.what;
        EXPECT_EQ(f.mayShowBox(c.b[0], c.b[1], c.b[2], c.b[3], c.b[4], c.b[5]), c.mayShow) << c.what;
    }
}

TEST(DefaultWindow, FrustumOfTheSceneCamera) {
    Camera cam = sceneCamera();
    cam.frustum().extractPlanes();
    EXPECT_EQ(cam.frustum().camera, &cam);
    // Unit normals make a plane's value at a point a true distance, which a margin in world units
    // depends on.
    for (const Plane& p : cam.frustum().planes)
        EXPECT_NEAR(p.a * p.a + p.b * p.b + p.c * p.c, 1.0f, 1e-5f);
    const Frustum& f = cam.frustum();
    EXPECT_TRUE(f.containsBox(128, 64, 140, 144, 80, 156));   // ahead
    EXPECT_FALSE(f.containsBox(128, 64, 100, 144, 80, 116));  // behind
    // At its farthest the box is 145 - 128.5 = 16.5 ahead, where half the view is about 16.5 /
    // 0.71505 = 23 wide, but its nearest side is 128.5 - 16 = 112.5 to the right.
    EXPECT_FALSE(f.containsBox(0, 64, 129, 16, 80, 145));     // far off to the right (-x)
    // The far plane lies at z = 128.5 + 1024 = 1152.5, short of the box's near side at 1200.
    EXPECT_FALSE(f.containsBox(128, 64, 1200, 144, 80, 1216)); // beyond the far plane
    cam.rotate(Vec3(0, 1, 0), 3.1415927f);  // turn round: planes follow only after extract
    cam.updateView();
    // The view matrix already faces the other way, yet the old planes still answer. Code that
    // turns the camera must extract again before culling.
    EXPECT_TRUE(cam.frustum().containsBox(128, 64, 140, 144, 80, 156));
    cam.frustum().extractPlanes();
    EXPECT_FALSE(cam.frustum().containsBox(128, 64, 140, 144, 80, 156));
    EXPECT_TRUE(cam.frustum().containsBox(128, 64, 100, 144, 80, 116));
}

TEST(Picking, RayAgainstOneTriangle) {
    // Triangle A(0,0,0) B(1,0,0) C(0,1,0); a ray down -z from (x, y, 1) has u = x, v = y exactly.
    const float tri[9] = {0, 0, 0, 1, 0, 0, 0, 1, 0};
    struct Case {
        const char* what;
        Ray ray;
        bool hit;
    } cases[] = {
        {"interior", {{0.25f, 0.25f, 1}, {0, 0, -1}}, true},
        {"edge u = 0", {{0, 0.5f, 1}, {0, 0, -1}}, true},
        {"edge v = 0", {{0.5f, 0, 1}, {0, 0, -1}}, true},
        {"edge u + v = 1", {{0.5f, 0.5f, 1}, {0, 0, -1}}, true},
        {"corner A", {{0, 0, 1}, {0, 0, -1}}, true},
        {"corner B (u = 1)", {{1, 0, 1}, {0, 0, -1}}, true},
        {"corner C", {{0, 1, 1}, {0, 0, -1}}, true},
        {"back side", {{0.25f, 0.25f, -1}, {0, 0, 1}}, true},
        {"origin on the triangle (t = 0)", {{0.25f, 0.25f, 0}, {0, 0, -1}}, true},
        {"just past u + v = 1", {{0.5f, 0.50001f, 1}, {0, 0, -1}}, false},
        {"u < 0", {{-0.001f, 0.5f, 1}, {0, 0, -1}}, false},
        {"behind the origin (t < 0)", {{0.25f, 0.25f, 1}, {0, 0, 1}}, false},
        {"in the triangle's plane (det = 0)", {{-1, 0.25f, 0}, {1, 0, 0}}, false},
        {"zero direction", {{0.25f, 0.25f, 1}, {0, 0, 0}}, false},
    };
    for (const Case& c : cases) {
        Vec3 hit(9, 9, 9);
        EXPECT_EQ(intersectTriangle(c.ray, tri, hit), c.hit) << c.what;
        if (c.hit) {
            // The rays in the hit rows run along z, so the hit keeps the origin's x and y and lies
            // on the plane z = 0.
            EXPECT_NEAR(hit.x, c.ray.origin.x, 1e-6f) << c.what;
            EXPECT_NEAR(hit.y, c.ray.origin.y, 1e-6f) << c.what;
            EXPECT_NEAR(hit.z, 0.0f, 1e-6f) << c.what;
        }
    }
}

TEST(Picking, NearestHitOverAList) {
    // The ray starts at z = 10 and goes down, so a larger z is nearer: the triangle at 4 is 6 away
    // and the one at 1 is 9 away.
    const Ray ray{{0.2f, 0.2f, 10}, {0, 0, -1}};
    auto square = [](float z) {  // one triangle at depth z
        return std::vector<float>{0, 0, z, 1, 0, z, 0, 1, z};
    };
    auto join = [](std::vector<std::vector<float>> parts) {
        std::vector<float> all;
        for (auto& p : parts) all.insert(all.end(), p.begin(), p.end());
        return all;
    };
    const std::vector<float> missed = {5, 5, 0, 6, 5, 0, 5, 6, 0};
    struct Case {
        const char* what;
        std::vector<float> tris;
        bool hit;
        float z;
        // Counts triangles, not floats: in "nearer last" the hit begins at float 18 and has index
        // 2. The partial triangle at z = 8 would be nearer if it were read, so index 0 shows it is
        // skipped.
        int index;
    } cases[] = {
        {"empty list", {}, false, 0, -1},
        {"nearer last", join({square(1), missed, square(4)}), true, 4, 2},
        {"nearer first", join({square(4), square(1)}), true, 4, 0},
        {"same distance: the first wins", join({missed, square(2), square(2)}), true, 2, 1},
        {"trailing partial triangle ignored", join({square(1), {0, 0, 8, 1, 0, 8}}), true, 1, 0},
        {"nothing in the way", missed, false, 0, -1},
    };
    for (const Case& c : cases) {
        Vec3 hit;
        // Starting at -1 lets the miss rows pass whether nearestHit writes -1 or leaves the
        // variable untouched.
        int index = -1;
        EXPECT_EQ(nearestHit(c.tris, ray, hit, &index), c.hit) << c.what;
        EXPECT_EQ(index, c.index) << c.what;
        if (c.hit) {
            EXPECT_FLOAT_EQ(hit.z, c.z) << c.what;
        }
    }
}

TEST(Picking, WhereARayEntersABox) {
    const Vec3 lo(2, 3, 4), hi(3, 4, 5);
    // Gives the slanting ray unit length. From (2.5, 5, 3.5) it reaches z = 4 after 0.5 / r, but y
    // = 4 only after 1 / r, when z is 4.5. The later of the two crossings is the entry point.
    const float r = 1.0f / std::sqrt(2.0f);
    struct Case {
        const char* what;
        Ray ray;
        bool enters;
        Vec3 entry;
    } cases[] = {
        {"through the -x face", {{0, 3.5f, 4.5f}, {1, 0, 0}}, true, {2, 3.5f, 4.5f}},
        {"through the +z face, toward -z", {{2.5f, 3.5f, 9}, {0, 0, -1}}, true, {2.5f, 3.5f, 5}},
        {"down through the top", {{2.25f, 7, 4.75f}, {0, -1, 0}}, true, {2.25f, 4, 4.75f}},
        {"slanting through the top, not the corner", {{2.5f, 5, 3.5f}, {0, -r, r}}, true, {2.5f, 4, 4.5f}},
        {"from inside: the origin", {{2.5f, 3.5f, 4.5f}, {0, 0, 1}}, true, {2.5f, 3.5f, 4.5f}},
        {"beside it", {{0, 5.5f, 4.5f}, {1, 0, 0}}, false, {}},
        {"behind the origin", {{5, 3.5f, 4.5f}, {1, 0, 0}}, false, {}},
        {"parallel outside a slab", {{2.5f, 3.5f, 0}, {1, 0, 0}}, false, {}},
    };
    for (const Case& c : cases) {
        Vec3 entry(9, 9, 9);
        EXPECT_EQ(rayEntersBox(c.ray, lo, hi, entry), c.enters) << c.what;
        // The entry point is compared only for rays that enter; its value after a miss is left
        // open.
        if (c.enters) expectVec(entry, c.entry.x, c.entry.y, c.entry.z);
    }
}

TEST(Vec3Math, AngleBetween) {
    // A zero vector has no direction, and dividing by its length would give NaN; the defined
    // answer is 0.
    EXPECT_EQ(angleBetween(Vec3(0, 0, 1), Vec3(0, 0, 0)), 0.0f);
    EXPECT_NEAR(angleBetween(Vec3(0, 0, 1), Vec3(0, 0, 5)), 0.0f, 1e-6f);
    EXPECT_NEAR(angleBetween(Vec3(0, 0, 1), Vec3(3, 0, 0)), 3.1415927f / 2, 1e-6f);
    // Inputs need not be unit length: the cosine is -2 / (1 * sqrt(8)) = -0.7071, which is 135
    // degrees.
    EXPECT_NEAR(angleBetween(Vec3(0, 0, 1), Vec3(0, -2, -2)), 3 * 3.1415927f / 4, 1e-6f);
}
