/*
 * Keeps a mutex-guarded list of messages whose display time starts only when shown() first returns
 * them, so waiting unseen costs them nothing.
 */
#include "core/MessageLine.h"

#include <algorithm>

namespace tov {

void MessageLine::post(const std::string& text) {
    std::lock_guard<std::mutex> lock(mutex_);
    messages_.push_back(Message{text, false, 0});
    if (messages_.size() > kMostMessages) messages_.erase(messages_.begin());
}

std::vector<std::string> MessageLine::shown(uint32_t now) {
    std::lock_guard<std::mutex> lock(mutex_);
    // Unsigned subtraction stays right across clock wrap: since 4294967000 and now 3704 give 4000,
    // so the message goes.
    messages_.erase(std::remove_if(messages_.begin(), messages_.end(),
                                   [now](const Message& m) { return m.started && now - m.since >= kMessageShownMs; }),
                    messages_.end());
    std::vector<std::string> texts;
    for (Message& m : messages_) {
        if (!m.started) {
            m.started = true;
            m.since = now;
        }
        texts.push_back(m.text);
    }
    return texts;
}

void MessageLine::clear() {
    std::lock_guard<std::mutex> lock(mutex_);
    messages_.clear();
}

MessageLine& messageLine() {
    // Constructed once, on first use, even when several threads arrive here together.
    static MessageLine line;
    return line;
}

}  // namespace tov
