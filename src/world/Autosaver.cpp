#include "world/Autosaver.h"

#include <Poco/Mutex.h>
#include <Poco/Runnable.h>
#include <Poco/Thread.h>

#include <sys/resource.h>
#include <sys/syscall.h>
#include <unistd.h>

#include <utility>

namespace tov {

class Autosaver::Worker : public Poco::Runnable {
public:
    explicit Worker(SaveFunction save) : save_(std::move(save)) {}

    void run() override {
        // Compressing yields to the frame when the cores are busy (a thread's nice value is
        // its own on Linux); if the system refuses, the save just runs at the usual priority.
        setpriority(PRIO_PROCESS, static_cast<id_t>(syscall(SYS_gettid)), 10);
        const SaveResult result = save_(snapshot_);
        snapshot_ = WorldSnapshot();  // the 4 MiB copy is not kept until the next save
        Poco::FastMutex::ScopedLock lock(mutex_);
        outcome_ = result.ok ? Outcome::Saved : Outcome::Failed;
        result_ = result;
    }

    Outcome takeOutcome(SaveResult* failure) {
        Poco::FastMutex::ScopedLock lock(mutex_);
        const Outcome o = outcome_;
        if (o == Outcome::Failed && failure) *failure = result_;
        outcome_ = Outcome::None;
        return o;
    }

    WorldSnapshot snapshot_;  // set by the main thread only while the thread is not running

private:
    SaveFunction save_;
    Poco::FastMutex mutex_;
    Outcome outcome_ = Outcome::None;
    SaveResult result_;
};

Autosaver::Autosaver(int periodSeconds, SaveFunction save)
    : periodMs_(periodSeconds > 0 ? periodSeconds * 1000 : 0),
      worker_(new Worker(std::move(save))),
      thread_(new Poco::Thread("autosave")) {}

Autosaver::~Autosaver() { finish(); }

bool Autosaver::update(uint32_t now) {
    if (periodMs_ == 0) return false;
    if (counting_) played_ += static_cast<uint32_t>(now - last_);  // wraps safely
    counting_ = true;
    last_ = now;
    return played_ >= static_cast<uint64_t>(periodMs_) && !running();
}

void Autosaver::start(WorldSnapshot snapshot) {
    finish();
    played_ = 0;
    worker_->snapshot_ = std::move(snapshot);
    ++started_;
    thread_->start(*worker_);
    launched_ = true;
}

void Autosaver::finish() {
    // Joined even when already done, so the thread can be started again.
    if (launched_) thread_->join();
    launched_ = false;
}

bool Autosaver::running() const { return launched_ && thread_->isRunning(); }

void Autosaver::idle(uint32_t now) {
    counting_ = true;
    last_ = now;
}

Autosaver::Outcome Autosaver::takeOutcome(SaveResult* failure) { return worker_->takeOutcome(failure); }

}  // namespace tov
