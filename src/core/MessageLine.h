#pragma once
// The short message line every screen shows at the bottom: what the player should know (a
// screenshot written, a world saved or not, a join that failed, ignored configuration lines).
// Each message stays kMessageShownMs on screen from the first frame that shows it; at most
// kMostMessages stand at once, the newest at the bottom, and a further one pushes the oldest
// out. Any thread may post (the screenshot writer posts from its worker); the screens read it
// on the main thread. The terminal output stays the callers' own.
#include <cstdint>
#include <mutex>
#include <string>
#include <vector>

namespace tov {

class MessageLine {
public:
    static constexpr uint32_t kMessageShownMs = 4000;
    static constexpr size_t kMostMessages = 3;

    void post(const std::string& text);
    // The messages to show at `now` (core/Clock ms), oldest first; those shown for the first
    // time start their time now, those whose time is over are dropped.
    std::vector<std::string> shown(uint32_t now);
    void clear();

private:
    struct Message {
        std::string text;
        bool started = false;
        uint32_t since = 0;
    };
    std::mutex mutex_;
    std::vector<Message> messages_;
};

// The game's one message line.
MessageLine& messageLine();
inline void postMessage(const std::string& text) { messageLine().post(text); }

}  // namespace tov
