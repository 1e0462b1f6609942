/*
 * Forwards cleared, placed and struck events to clouds_ and hud_; either may be null, and its
 * events are then dropped.
 */
#include "worldrender/EffectsOnScreen.h"

#include "worldrender/BlockExplAnim.h"
#include "worldrender/HudRenderer.h"

namespace tov {

void EffectsOnScreen::cellCleared(const BlockPos& cell, int item, int groundRow) {
    if (clouds_) clouds_->add(cell.x, cell.y, cell.z, item, groundRow);
}

void EffectsOnScreen::placed() {
    if (hud_) hud_->showPlaceFeedback();
}

void EffectsOnScreen::struck() {
    if (hud_) hud_->showRemoveFeedback();
}

}  // namespace tov
