#include "worldrender/EffectsOnScreen.h"

#include "worldrender/BlockExplAnim.h"
#include "worldrender/HudRenderer.h"

namespace tov {

void EffectsOnScreen::cellCleared(int x, int y, int z, int item, int groundRow) {
    if (clouds_) clouds_->add(x, y, z, item, groundRow);
}

void EffectsOnScreen::placed() {
    if (hud_) hud_->showPlaceFeedback();
}

void EffectsOnScreen::struck() {
    if (hud_) hud_->showRemoveFeedback();
}

}  // namespace tov
