/*
 * Builds view and projection matrices for a perspective and a pixel camera, tests boxes against
 * the view frustum, and maps points between window and world. Matrices and planes are refreshed
 * only on request: rotating or moving the camera changes its vectors, updateView then rebuilds
 * view, and extractPlanes must follow before the box tests see the change. Projecting goes through
 * the combined matrix to pixels, while unproject and screenRay go back through its inverse.
 */
#include "render/math/Camera.h"

#include <cmath>

namespace tov {

namespace {

constexpr float kPi = 3.1415927f;

// Dividing d by the same length turns a*x + b*y + c*z + d into a distance in world units, which
// kBoxMargin relies on.
Plane normalised(float a, float b, float c, float d) {
    float len = std::sqrt(a * a + b * b + c * c);
    return {a / len, b / len, c / len, d / len};
}

}  // namespace

void Frustum::extractPlanes() {
    const Mat4 m = multiply(camera->projection, camera->view);
    // Row i of the combined matrix is (m[i], m[4 + i], m[8 + i], m[12 + i]).
    auto row = [&m](int i, int col) { return m.m[4 * col + i]; };
    // A point is inside when -w < x < w in clip space, and likewise for y and z. Row 3 plus row 0
    // gives w + x > 0, the left plane; row 3 minus row 0 gives w - x > 0, the right one.
    auto combine = [&](int i, float sign) {
        return normalised(row(3, 0) + sign * row(i, 0), row(3, 1) + sign * row(i, 1),
                          row(3, 2) + sign * row(i, 2), row(3, 3) + sign * row(i, 3));
    };
    planes[Left] = combine(0, 1.0f);
    planes[Right] = combine(0, -1.0f);
    planes[Bottom] = combine(1, 1.0f);
    planes[Top] = combine(1, -1.0f);
    planes[Near] = combine(2, 1.0f);
    planes[Far] = combine(2, -1.0f);
}

bool Frustum::containsBox(float x0, float y0, float z0, float x1, float y1, float z1) const {
    for (const Plane& p : planes) {
        bool anyInside = false;
        for (int i = 0; i < 8 && !anyInside; ++i) {
            const float x = (i & 1) ? x1 : x0, y = (i & 2) ? y1 : y0, z = (i & 4) ? z1 : z0;
            anyInside = p.a * x + p.b * y + p.c * z + p.d > 0.0f;
        }
        if (!anyInside) return false;  // every corner on or behind this plane
    }
    return true;
}

bool Frustum::mayShowBox(float x0, float y0, float z0, float x1, float y1, float z1) const {
    for (const Plane& p : planes) {
        // The corner farthest along the plane's normal is the one nearest the inner side.
        const float x = p.a > 0.0f ? x1 : x0, y = p.b > 0.0f ? y1 : y0, z = p.c > 0.0f ? z1 : z0;
        // If even this corner lies beyond the margin, the other seven do too, so one test replaces
        // eight. The choice of corner needs x0 <= x1, y0 <= y1 and z0 <= z1.
        if (p.a * x + p.b * y + p.c * z + p.d < -kBoxMargin) return false;
    }
    return true;
}

OrthoCamera::OrthoCamera(int windowWidth, int windowHeight) {
    view = Mat4::identity();
    projection = Mat4();
    // With the default width, x from 0 to 800 goes onto -1 to 1: 400 * 2 / 800 - 1 = 0. In depth,
    // z = 1 gives (-2 - 99) / 101 = -1, the near end, and z = -100 gives (200 - 99) / 101 = 1.
    projection.m[0] = 2.0f / static_cast<float>(windowWidth);
    projection.m[5] = 2.0f / static_cast<float>(windowHeight);
    projection.m[10] = -2.0f / 101.0f;
    projection.m[12] = -1.0f;
    projection.m[13] = -1.0f;
    projection.m[14] = -99.0f / 101.0f;
    projection.m[15] = 1.0f;
}

Camera::Camera(float fov_, const Vec3& position_, const Vec3& forward_, const Vec3& up_, int windowWidth_,
               int windowHeight_)
    : position(position_),
      up(up_),
      forward(forward_),
      right(cross(forward_, up_)),
      fov(fov_),
      windowWidth(static_cast<float>(windowWidth_)),
      windowHeight(static_cast<float>(windowHeight_)),
      frustum_(new Frustum(this)) {
    // The frustum's planes are still all zero here. Until extractPlanes runs, containsBox rejects
    // every box, as 0 > 0 fails, and mayShowBox passes every one.
    updateProjection();
    updateView();
}

Camera::~Camera() = default;

void Camera::updateProjection() {
    const float f = 1.0f / std::tan(fov * kPi / 180.0f);
    const float aspect = windowWidth / windowHeight;
    projection = Mat4();
    projection.m[0] = f / aspect;
    projection.m[5] = f;
    // This is -(1024 + 0.01) / (1024 - 0.01), and element 14 is -2 * 1024 * 0.01 / (1024 - 0.01),
    // so a new near or far distance changes both. The -1 at 11 puts the eye point's -z into clip
    // w.
    projection.m[10] = -1.0000196f;
    projection.m[11] = -1.0f;
    projection.m[14] = -0.020000195f;
}

void Camera::updateView() {
    Mat4 r;
    // The three axes are unit length and perpendicular, so writing them as rows gives the inverse
    // of the camera's rotation. The translation acts first: the camera's position goes to the
    // origin before anything is turned.
    r.m[0] = right.x;
    r.m[4] = right.y;
    r.m[8] = right.z;
    r.m[1] = up.x;
    r.m[5] = up.y;
    r.m[9] = up.z;
    r.m[2] = -forward.x;
    r.m[6] = -forward.y;
    r.m[10] = -forward.z;
    r.m[15] = 1.0f;
    Mat4 t = Mat4::identity();
    t.m[12] = -position.x;
    t.m[13] = -position.y;
    t.m[14] = -position.z;
    view = multiply(r, t);
}

void Camera::rotate(const Vec3& axis, float angle) {
    if (axis.x == 0.0f && axis.y == 1.0f && axis.z == 0.0f) yaw += angle;
    const Vec3 oldUp = up;
    const Mat4 m = rotation(axis, angle);
    up = transformDirection(m, up);
    if (up.y < 0.0f) {
        up = oldUp;  // would tip the view over: pitch stays within +-90 degrees
        return;
    }
    forward = transformDirection(m, forward);
    // right is derived anew rather than rotated, which keeps it unit length and perpendicular to
    // the other two.
    right = normalize(cross(forward, up));
}

void Camera::setPosition(const Vec3& p) {
    position = p;
    notify(&position);
}

void Camera::raise(float d) {
    position.y += d;
    notify(&position);
}

void Camera::lower(float d) {
    position.y -= d;
    notify(&position);
}

void Camera::clampPosition(const Vec3& min, const Vec3& max) {
    auto clamp = [](float& v, float lo, float hi) {
        if (v < lo) v = lo;
        if (v >= hi) v = hi;
    };
    clamp(position.x, min.x, max.x);
    clamp(position.y, min.y, max.y);
    clamp(position.z, min.z, max.z);
}

// The combined matrix, its inverse and the division are taken in double: in single precision
// the inverse of projection x view (near plane 0.01, eye coordinates near 128) turns the
// window-centre ray by up to a few thousandths of a radian, enough to aim past a block's edge.
// The matrices themselves and the result stay single precision.
namespace {

// inverse(projection x view) in double; false when singular.
bool inverseProjectionView(const BaseCamera& camera, double inv[16]) {
    double c[16];
    for (int col = 0; col < 4; ++col)
        for (int r = 0; r < 4; ++r) {
            double sum = 0.0;
            for (int k = 0; k < 4; ++k)
                sum += static_cast<double>(camera.projection.m[4 * k + r]) *
                       static_cast<double>(camera.view.m[4 * col + k]);
            c[4 * col + r] = sum;
        }
    return invert(c, inv);
}

bool unprojectWith(const double inv[16], const Camera& camera, float wx, float wy, float depth, Vec3& out) {
    // Pixels and depth become -1 to 1: wx 200 in a window 800 wide gives 0.25 * 2 - 1 = -0.5.
    // After the inverse the point is homogeneous, so it still needs the division by r[3].
    const double n[4] = {static_cast<double>(wx) / camera.windowWidth * 2.0 - 1.0,
                         static_cast<double>(wy) / camera.windowHeight * 2.0 - 1.0,
                         static_cast<double>(depth) * 2.0 - 1.0, 1.0};
    double r[4];
    for (int i = 0; i < 4; ++i)
        r[i] = inv[i] * n[0] + inv[4 + i] * n[1] + inv[8 + i] * n[2] + inv[12 + i] * n[3];
    if (r[3] == 0.0) return false;
    out = {static_cast<float>(r[0] / r[3]), static_cast<float>(r[1] / r[3]),
           static_cast<float>(r[2] / r[3])};
    return true;
}

}  // namespace

bool Camera::unproject(float wx, float wy, float depth, Vec3& out) const {
    double inv[16];
    return inverseProjectionView(*this, inv) && unprojectWith(inv, *this, wx, wy, depth, out);
}

// Runs every frame for the crosshair: one inverse serves both ends of the ray.
bool Camera::screenRay(int wx, int wy, Ray& out) const {
    double inv[16];
    if (!inverseProjectionView(*this, inv)) return false;
    Vec3 nearPoint, farPoint;
    if (!unprojectWith(inv, *this, static_cast<float>(wx), static_cast<float>(wy), 0.0f, nearPoint) ||
        !unprojectWith(inv, *this, static_cast<float>(wx), static_cast<float>(wy), 1.0f, farPoint))
        return false;
    out.origin = nearPoint;
    out.direction = normalize(farPoint - nearPoint);
    return true;
}

Ray Camera::screenRay(int wx, int wy) const {
    Ray r;
    if (!screenRay(wx, wy, r)) r = Ray();  // zero direction: hits no triangle
    return r;
}

bool Camera::project(float x, float y, float z, float w, Vec3& out) const {
    return project(projectionView(), x, y, z, w, out);
}

bool Camera::project(const Mat4& projView, float x, float y, float z, float w, Vec3& out) const {
    const Vec4 r = transform(projView, x, y, z, w);
    // Only a clip w of exactly 0 is refused. Under the perspective matrix a point behind the eye,
    // given with w = 1, has a negative clip w and still yields coordinates.
    if (r.w == 0.0f) return false;
    out.x = (r.x / r.w + 1.0f) * windowWidth * 0.5f;
    out.y = (r.y / r.w + 1.0f) * windowHeight * 0.5f;
    out.z = (r.z / r.w + 1.0f) * 0.5f;
    return true;
}

}  // namespace tov
