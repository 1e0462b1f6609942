#pragma once
// The drawing side of the rules' WorldEffects: a cleared cell starts a cloud of its pieces in
// the explosion clouds, a placement dips and a strike swings the held item of the heads-up
// display. Either part may be null (then that effect shows nowhere).
#include "gameplay/WorldEffects.h"

namespace tov {

class BlockExplAnimManager;
class HudRenderer;

class EffectsOnScreen : public WorldEffects {
public:
    EffectsOnScreen(BlockExplAnimManager* clouds, HudRenderer* hud) : clouds_(clouds), hud_(hud) {}

    void cellCleared(const BlockPos& cell, int item, int groundRow) override;
    void placed() override;
    void struck() override;

private:
    BlockExplAnimManager* clouds_;
    HudRenderer* hud_;
};

}  // namespace tov
