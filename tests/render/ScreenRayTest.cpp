// The window-centre ray, which the pick casts every frame: it must leave the eye along the
// view, to well under a millionth of a radian, wherever the eye stands and however it looks.
#include <gtest/gtest.h>

#include <cmath>

#include "render/math/Camera.h"

using namespace tov;

TEST(ScreenRay, WindowCentreRayFollowsTheView) {
    struct Case {
        int width, height;
        Vec3 eye;
        float yaw, pitch;  // degrees; pitch down
    };
    const Case cases[] = {
        {800, 480, {128.05f, 3.5f, 128.05f}, 0, 40},      {800, 480, {128.05f, 3.5f, 128.05f}, 55, 50},
        {800, 480, {128.5f, 69.0f, 128.5f}, 0, 0},        {800, 480, {127.2f, 4.3f, 128.35f}, 250, 25},
        {800, 480, {255.9f, 63.9f, 0.1f}, 135, 89},       {800, 480, {1.02f, 1.5f, 254.98f}, 310, 12.5f},
        {1024, 768, {200.7f, 30.2f, 60.4f}, 200, 70},     {640, 400, {128.99f, 3.62f, 127.01f}, 95, 5},
    };
    const float degree = 3.1415927f / 180.0f;
    for (const Case& c : cases) {
        SCOPED_TRACE(::testing::Message() << c.eye.x << " " << c.eye.y << " " << c.eye.z << " yaw " << c.yaw
                                          << " pitch " << c.pitch);
        Camera cam(40.0f, c.eye, Vec3(0, 0, 1), Vec3(0, 1, 0), c.width, c.height);
        cam.rotate(Vec3(0, 1, 0), c.yaw * degree);
        cam.rotate(cam.right, -c.pitch * degree);
        cam.updateView();
        Ray ray;
        ASSERT_TRUE(cam.screenRay(c.width / 2, c.height / 2, ray));
        // Angle to the view, from the cross product (exact near zero, unlike an arc cosine).
        const double f[3] = {cam.forward.x, cam.forward.y, cam.forward.z};
        const double fl = std::sqrt(f[0] * f[0] + f[1] * f[1] + f[2] * f[2]);
        const double d[3] = {ray.direction.x, ray.direction.y, ray.direction.z};
        const double cx = d[1] * f[2] - d[2] * f[1], cy = d[2] * f[0] - d[0] * f[2], cz = d[0] * f[1] - d[1] * f[0];
        EXPECT_LT(std::sqrt(cx * cx + cy * cy + cz * cz) / fl, 1e-6);
        EXPECT_GT(d[0] * f[0] + d[1] * f[1] + d[2] * f[2], 0.0);
        // The origin lies on the near plane, 0.01 ahead of the eye.
        const Vec3 nearPoint = cam.position + cam.forward * (0.01f / static_cast<float>(fl));
        EXPECT_LT(length(ray.origin - nearPoint), 1e-4f);
    }
}
