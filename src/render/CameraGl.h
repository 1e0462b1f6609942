#pragma once
// Loads a camera's matrices into OpenGL: projection into GL_PROJECTION, view into
// GL_MODELVIEW (left as the current matrix mode).
#include "render/math/Camera.h"

namespace tov {

void loadCamera(const BaseCamera& camera);

}  // namespace tov
