// A review picture of the atlas: every tile enlarged, transparent pixels over a checkerboard, the
// row and column numbers along the edges and a label under each tile that holds anything
// ("ID12" for block tiles, "R3C10" for the others).
#pragma once

#include "Canvas.h"

namespace tov::assets {

Image makeContactSheet(const Image& atlas);

}  // namespace tov::assets
