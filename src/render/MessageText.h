#pragma once
// The message line as sprites: each message one line of the 5 x 5 font at scale 1, centred
// across the window, the newest at the bottom.
#include <string>
#include <vector>

namespace tov {

class SpriteCache;

constexpr int kMessageLinePitch = 14;  // pixels from one line's bottom to the next

// Adds `lines` (oldest first) to `cache`; the last one's glyphs stand on `bottomY` (window
// pixels from the bottom), each earlier one kMessageLinePitch higher.
void addMessageLines(SpriteCache& cache, const std::vector<std::string>& lines, int windowWidth, int bottomY);

}  // namespace tov
