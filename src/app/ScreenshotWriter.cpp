/*
 * Saves screenshots as PNG files on a background thread, so that the caller only settles a name
 * and queues the pixels. submit() pushes a job to the Worker, whose run() encodes and writes it
 * and posts the outcome as a message. One mutex guards the queue, the pending count and the stop
 * flag; wake_ tells the worker of a job or a stop, and idle_ tells waitIdle() that a job has
 * ended.
 */
#include "app/ScreenshotWriter.h"

#include <Poco/Condition.h>
#include <Poco/File.h>
#include <Poco/Mutex.h>
#include <Poco/Runnable.h>
#include <Poco/Thread.h>

#include <cerrno>
#include <cstdio>
#include <cstring>

#define STB_IMAGE_WRITE_IMPLEMENTATION
#define STB_IMAGE_WRITE_STATIC
#pragma GCC diagnostic push
#pragma GCC diagnostic ignored "-Wmissing-field-initializers"
#include <stb_image_write.h>
#pragma GCC diagnostic pop

#include "core/MessageLine.h"

namespace tov {

// The first repeat of a name gets "-2", the next "-3", until taken() says no. The tm fields count
// years from 1900 and months from 0, hence the additions.
std::string screenshotName(const std::tm& t, const std::function<bool(const std::string&)>& taken) {
    char base[64];
    std::snprintf(base, sizeof base, "screenshot-%04d%02d%02d-%02d%02d%02d", t.tm_year + 1900, t.tm_mon + 1,
                  t.tm_mday, t.tm_hour, t.tm_min, t.tm_sec);
    std::string name = std::string(base) + ".png";
    for (int n = 2; taken(name); ++n) name = std::string(base) + "-" + std::to_string(n) + ".png";
    return name;
}

bool writeScreenshot(const ScreenshotJob& job, std::string& error) {
    const size_t stride = static_cast<size_t>(job.width) * 3;
    // Rows must be tightly packed: a 2 by 2 picture has a stride of 6 and needs exactly 12 bytes.
    if (job.width <= 0 || job.height <= 0 || job.rgb.size() != stride * static_cast<size_t>(job.height)) {
        error = "no picture";
        return false;
    }
    std::vector<uint8_t> topDown(job.rgb.size());
    // PNG stores the top row first while the pixels come bottom row first: with height 3, row 0 is
    // copied from row 2 and row 1 from itself.
    for (int y = 0; y < job.height; ++y)
        std::memcpy(&topDown[static_cast<size_t>(y) * stride], &job.rgb[static_cast<size_t>(job.height - 1 - y) * stride],
                    stride);
    int length = 0;
    unsigned char* png = stbi_write_png_to_mem(topDown.data(), static_cast<int>(stride), job.width, job.height, 3, &length);
    if (!png) {
        error = "the picture could not be encoded";
        return false;
    }
    bool ok = false;
    if (std::FILE* f = std::fopen(job.name.c_str(), "wb")) {
        ok = std::fwrite(png, 1, static_cast<size_t>(length), f) == static_cast<size_t>(length);
        // Buffered bytes may reach the disk only at the close, so a failure here counts as a
        // failed write too, and the partial file is removed.
        if (std::fclose(f) != 0) ok = false;
        if (!ok) {
            error = std::strerror(errno);
            std::remove(job.name.c_str());
        }
    } else {
        error = std::strerror(errno);
    }
    STBIW_FREE(png);
    return ok;
}

// The worker: takes queued shots one at a time, in order.
class ScreenshotWriter::Worker : public Poco::Runnable {
public:
    void run() override {
        for (;;) {
            ScreenshotJob job;
            {
                // The lock ends with this block, so submit() can queue further shots while one is
                // being encoded and written.
                Poco::Mutex::ScopedLock lock(mutex_);
                while (queue_.empty() && !stopping_) wake_.wait(mutex_);
                if (queue_.empty()) return;  // stopping, nothing left
                job = std::move(queue_.front());
                queue_.pop_front();
            }
            std::string error;
            if (writeScreenshot(job, error)) {
                std::printf("Saved %s\n", job.name.c_str());
                std::fflush(stdout);
                postMessage("Saved " + job.name);
            } else {
                std::fprintf(stderr, "Error: Saving %s failed: %s\n", job.name.c_str(), error.c_str());
                std::fflush(stderr);
                postMessage("Saving " + job.name + " failed: " + error);
            }
            Poco::Mutex::ScopedLock lock(mutex_);
            // Counted down only after the file is written and the message posted, not when the job
            // leaves the queue. An empty queue would not tell waitIdle() that the last shot is
            // finished.
            --pending_;
            idle_.broadcast();
        }
    }

    void push(ScreenshotJob job) {
        Poco::Mutex::ScopedLock lock(mutex_);
        queue_.push_back(std::move(job));
        ++pending_;
        wake_.signal();
    }

    void waitIdle() {
        Poco::Mutex::ScopedLock lock(mutex_);
        while (pending_ > 0) idle_.wait(mutex_);
    }

    void stop() {
        Poco::Mutex::ScopedLock lock(mutex_);
        stopping_ = true;
        wake_.broadcast();
    }

private:
    Poco::Mutex mutex_;
    Poco::Condition wake_, idle_;
    std::deque<ScreenshotJob> queue_;
    int pending_ = 0;
    bool stopping_ = false;
};

ScreenshotWriter::ScreenshotWriter() : worker_(new Worker), thread_(new Poco::Thread("screenshots")) {
    thread_->start(*worker_);
}

ScreenshotWriter::~ScreenshotWriter() {
    worker_->stop();  // the worker drains the queue before it returns
    // The worker object must outlive run(), so the thread is joined before the members are
    // destroyed.
    thread_->join();
}

std::string ScreenshotWriter::submit(int width, int height, std::vector<uint8_t> rgbBottomUp, std::time_t now) {
    std::tm local{};
    localtime_r(&now, &local);
    const std::string name = screenshotName(local, [this](const std::string& n) {
        // A name given out earlier may have no file yet because its job is still queued. Without
        // this set, two shots within one second could get the same name and the second would
        // overwrite the first.
        if (given_.count(n)) return true;
        try {
            return Poco::File(n).exists();
        } catch (...) {
            return true;  // a name that cannot even be checked is not used
        }
    });
    given_.insert(name);
    ScreenshotJob job;
    job.name = name;
    job.width = width;
    job.height = height;
    job.rgb = std::move(rgbBottomUp);
    worker_->push(std::move(job));
    return name;
}

void ScreenshotWriter::finish() { worker_->waitIdle(); }

}  // namespace tov
