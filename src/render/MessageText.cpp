/*
 * Lays messages out as SpriteCache text, stacked upward from the newest.
 */
#include "render/MessageText.h"

#include "render/SpriteCache.h"

namespace tov {

void addMessageLines(SpriteCache& cache, const std::vector<std::string>& lines, int windowWidth, int bottomY) {
    const int n = static_cast<int>(lines.size());
    for (int i = 0; i < n; ++i) {
        // Characters advance 11 pixels, less the last one's gap: 5 characters make 54.
        const int width = 11 * static_cast<int>(lines[i].size()) - 1;
        const int x = width < windowWidth ? (windowWidth - width) / 2 : 0;
        cache.drawText(x, bottomY + kMessageLinePitch * (n - 1 - i), lines[i], 1.0f, false);
    }
}

}  // namespace tov
