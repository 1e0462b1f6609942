#pragma once
// Screenshots: the main thread hands over a frame's pixels, the PNG is encoded and written on a
// worker thread, so taking a shot costs a frame only the read-back.
#include <cstdint>
#include <ctime>
#include <deque>
#include <functional>
#include <memory>
#include <set>
#include <string>
#include <vector>

namespace Poco {
class Thread;
}

namespace tov {

// "screenshot-YYYYMMDD-HHMMSS.png" for the local time `t`, or with "-2", "-3" ... before
// ".png" when that name is taken (`taken(name)` true).
std::string screenshotName(const std::tm& t, const std::function<bool(const std::string&)>& taken);

struct ScreenshotJob {
    std::string name;
    int width = 0;
    int height = 0;
    std::vector<uint8_t> rgb;  // width * height * 3 bytes, bottom row first (as OpenGL reads)
};

// Encodes one job as a PNG (top row first) and writes it under its name; on failure a half-
// written file is removed. Returns false with the reason in `error`.
bool writeScreenshot(const ScreenshotJob& job, std::string& error);

class ScreenshotWriter {
public:
    ScreenshotWriter();
    // Finishes every queued shot, then stops the worker.
    ~ScreenshotWriter();
    ScreenshotWriter(const ScreenshotWriter&) = delete;
    ScreenshotWriter& operator=(const ScreenshotWriter&) = delete;

    // Names the shot now (main thread: no two shots share a name, also within one second)
    // and queues it; the worker prints "Saved <name>" once the file is complete, or
    // "Error: Saving <name> failed: <reason>" on standard error. Returns the name.
    std::string submit(int width, int height, std::vector<uint8_t> rgbBottomUp, std::time_t now);

    // Blocks until every queued shot is written.
    void finish();

private:
    class Worker;
    std::unique_ptr<Worker> worker_;
    std::unique_ptr<Poco::Thread> thread_;
    std::set<std::string> given_;  // names handed out in this run
};

}  // namespace tov
