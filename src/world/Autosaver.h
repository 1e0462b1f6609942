#pragma once
// Saves a running world every so many seconds of play. The caller takes the snapshot on the main
// thread when due() says so; compressing and writing happen on a Poco thread, one save at a
// time: a save that comes due while the last one is still writing waits for it, and finish()
// (called before the leaving save) blocks until the running one is done.
#include <cstdint>
#include <functional>
#include <memory>

#include "world/WorldFiles.h"

namespace Poco {
class Thread;
}

namespace tov {

class Autosaver {
public:
    using SaveFunction = std::function<SaveResult(const WorldSnapshot&)>;

    // `periodSeconds` of play between saves (0 or less: never). `save` writes a snapshot
    // (saveWorldSnapshot in the game). Time starts counting at the first update().
    explicit Autosaver(int periodSeconds, SaveFunction save = saveWorldSnapshot);
    // Waits for a running save.
    ~Autosaver();
    Autosaver(const Autosaver&) = delete;
    Autosaver& operator=(const Autosaver&) = delete;

    // Counts play up to `now` (core/Clock milliseconds). Returns true when a save is due and
    // none is running: the caller then takes a snapshot and hands it to start().
    bool update(uint32_t now);
    // Writes the snapshot on the worker and restarts the count.
    void start(WorldSnapshot snapshot);
    // Blocks until a running save is done.
    void finish();
    // Whether a save is writing now.
    bool running() const;
    // Time up to `now` is no play (a paused world): the count goes on from here.
    void idle(uint32_t now);
    // The result of the last finished autosave not yet collected (main thread), once per
    // save: Saved, or Failed with `failure` set to what failed; None when there is none.
    enum class Outcome { None, Saved, Failed };
    Outcome takeOutcome(SaveResult* failure = nullptr);
    // Autosaves started so far.
    int started() const { return started_; }

private:
    class Worker;
    int periodMs_;
    std::unique_ptr<Worker> worker_;
    std::unique_ptr<Poco::Thread> thread_;
    bool launched_ = false;  // started and not yet joined
    bool counting_ = false;
    uint32_t last_ = 0;
    uint64_t played_ = 0;
    int started_ = 0;
};

}  // namespace tov
