#pragma once
// Cameras, the view frustum and window <-> world mapping. GL-free: loading a camera into
// OpenGL is render/CameraGl.h's job.
#include <memory>

#include "core/Observable.h"
#include "core/Vec3.h"
#include "render/math/Mat4.h"

namespace tov {

// a*x + b*y + c*z + d > 0 is the inner side.
struct Plane {
    float a = 0.0f, b = 0.0f, c = 0.0f, d = 0.0f;
};

// Origin and a unit direction.
struct Ray {
    Vec3 origin;
    Vec3 direction;
};

// view (modelview) and projection; both all zeros until the derived constructor fills them.
class BaseCamera {
public:
    virtual ~BaseCamera() = default;

    Mat4 view;
    Mat4 projection;
};

// The six clip planes of a camera, recomputed on demand from its current matrices.
class Frustum {
public:
    enum PlaneIndex { Left = 0, Right, Bottom, Top, Near, Far };

    explicit Frustum(const BaseCamera* owner) : camera(owner) {}

    // Recomputes the planes (normalised) from projection * view of the owning camera.
    void extractPlanes();

    // False as soon as one plane (in the order left, right, bottom, top, near, far) has all
    // eight corners of the box on or behind it; a corner exactly on a plane counts as outside.
    // Conservative: a box near the frustum's corners may pass although it is invisible.
    bool containsBox(float x0, float y0, float z0, float x1, float y1, float z1) const;

    // The test for what must never be left out when it shows: false only when one plane has
    // all eight corners behind it by more than kBoxMargin (rounding in the planes and in the
    // driver's own transform cannot then bring a corner inside), so a box touching the frustum
    // or lying just outside passes.
    static constexpr float kBoxMargin = 1.0f / 64.0f;
    bool mayShowBox(float x0, float y0, float z0, float x1, float y1, float z1) const;

    const BaseCamera* camera;  // not owned
    Plane planes[6];
};

// The game's window size unless the command line asks for another.
constexpr int kDefaultWindowWidth = 800;
constexpr int kDefaultWindowHeight = 480;

// A 2-D camera in window pixels: origin at the bottom-left corner, y up, depth -1..100, for a
// window of the given size.
class OrthoCamera : public BaseCamera {
public:
    explicit OrthoCamera(int windowWidth = kDefaultWindowWidth, int windowHeight = kDefaultWindowHeight);
};

// The first-person camera. Moving its position through setPosition, raise or lower tells every
// attached Observer<Vec3> the new position, in attachment order, even when it did not change.
class Camera : public Observable<Vec3>, public BaseCamera {
public:
    // forward and up must be unit length and perpendicular; right = cross(forward, up). The
    // window size gives the aspect and the pixel mapping of screenRay and project.
    Camera(float fov, const Vec3& position, const Vec3& forward, const Vec3& up,
           int windowWidth = kDefaultWindowWidth, int windowHeight = kDefaultWindowHeight);
    ~Camera() override;

    Camera(const Camera&) = delete;
    Camera& operator=(const Camera&) = delete;

    // Perspective from fov (the whole angle goes into the tangent) and the window's aspect;
    // near 0.01, far 1024.
    void updateProjection();

    // view = rows (right, up, -forward) times the translation by -position.
    void updateView();

    // Rotates up, forward and right about axis. A rotation about exactly (0, 1, 0) adds the
    // angle to yaw. Refused (nothing changes) when the new up would point downwards.
    void rotate(const Vec3& axis, float angle);

    void setPosition(const Vec3& p);  // notifies
    void raise(float d);              // position.y += d, notifies
    void lower(float d);              // position.y -= d, notifies

    // Per coordinate: below min -> min, then at or above max -> max. Does not notify.
    void clampPosition(const Vec3& min, const Vec3& max);

    // The ray from the near to the far plane through window pixel (wx, wy), origin bottom-left.
    // When the matrices cannot be inverted the result has origin and direction (0, 0, 0),
    // which hits nothing.
    Ray screenRay(int wx, int wy) const;
    bool screenRay(int wx, int wy, Ray& out) const;

    // Window point and depth 0..1 -> world point; false when there is no result.
    bool unproject(float wx, float wy, float depth, Vec3& out) const;

    // World (x, y, z, w) -> (window x, window y, depth); false when the clip w is exactly 0.
    bool project(float x, float y, float z, float w, Vec3& out) const;

    // The same with projectionView() taken once, for projecting many points in one frame.
    bool project(const Mat4& projView, float x, float y, float z, float w, Vec3& out) const;
    Mat4 projectionView() const { return multiply(projection, view); }

    Frustum& frustum() { return *frustum_; }
    const Frustum& frustum() const { return *frustum_; }

    Vec3 position;
    Vec3 up;
    Vec3 forward;
    Vec3 right;
    float fov;
    float yaw = 0.0f;  // sum of all angles applied about (0, 1, 0), radians
    float windowWidth;   // pixels
    float windowHeight;

private:
    std::unique_ptr<Frustum> frustum_;
};

}  // namespace tov
