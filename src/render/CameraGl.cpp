/*
 * Overwrites OpenGL's projection and modelview matrices with a camera's; nothing is pushed, so the
 * previous ones are lost.
 */
#include "render/CameraGl.h"

#include <GL/glew.h>

namespace tov {

void loadCamera(const BaseCamera& camera) {
    glMatrixMode(GL_PROJECTION);
    glLoadMatrixf(camera.projection.data());
    glMatrixMode(GL_MODELVIEW);
    glLoadMatrixf(camera.view.data());
}

}  // namespace tov
