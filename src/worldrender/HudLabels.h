#pragma once
// Text the heads-up display writes over the 3-D view at points of the window: the names of the
// animals in sight. Whoever knows the labels hands the display a LabelSource.
#include <string>
#include <vector>

namespace tov {

struct AnimalLabel {
    float x = 0.0f;  // window pixels, origin bottom-left
    float y = 0.0f;
    std::string text;  // "%s %d": name and health
};

class LabelSource {
public:
    virtual ~LabelSource() = default;
    // The labels of this frame, in drawing order.
    virtual std::vector<AnimalLabel> labels() const = 0;
};

}  // namespace tov
