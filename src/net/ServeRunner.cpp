/*
 * Waits on a worker thread for one expected player to connect, then sends that player the world
 * image taken at construction. The wait runs in short polls so that cancellation and the deadline
 * are both noticed. The result is left in outcome and reports, which the main thread reads after
 * joining the thread.
 */
#include "net/ServeRunner.h"

#include <Poco/Exception.h>
#include <Poco/Net/StreamSocket.h>
#include <Poco/Timespan.h>

#include <algorithm>
#include <chrono>
#include <exception>

#include "net/WorldTransfer.h"

namespace tov {

namespace {
constexpr long kPollStep = 50;  // ms between looks at the cancel flag
const char* const kServeFailed = "Server terrain send failed!";
}  // namespace

ServeRunner::ServeRunner(Poco::Net::ServerSocket* listener, const Poco::Net::IPAddress& expected,
                         std::vector<uint8_t> image, long acceptWaitMs)
    : listener_(listener), expected_(expected), image_(std::move(image)), acceptWaitMs_(acceptWaitMs) {}

void ServeRunner::run() {
    const auto report = [this](const char* context, const std::string& message) {
        reports.emplace_back(context, message);
    };
    try {
        // Fixed once, so connections turned away below do not extend the wait.
        const auto deadline = std::chrono::steady_clock::now() + std::chrono::milliseconds(acceptWaitMs_);
        while (!cancelled_.load()) {
            const long left = static_cast<long>(
                std::chrono::duration_cast<std::chrono::milliseconds>(deadline - std::chrono::steady_clock::now())
                    .count());
            if (left <= 0) {
                outcome = Outcome::NoConnection;
                return;
            }
            // With 4000 ms left this polls 50 ms, Timespan(0, 50000); with 20 ms left, only 20.
            const long step = std::min(left, kPollStep);
            if (!listener_->poll(Poco::Timespan(step / 1000, (step % 1000) * 1000), Poco::Net::Socket::SELECT_READ))
                continue;
            Poco::Net::SocketAddress from;
            Poco::Net::StreamSocket connection = listener_->acceptConnection(from);
            if (!(from.host() == expected_)) {
                connection.close();  // not the player who asked
                continue;
            }
            WorldTransfer transfer(connection, report, &cancelled_);
            outcome = transfer.send(image_) ? Outcome::Served : Outcome::Failed;
            return;
        }
    } catch (const Poco::Exception& e) {
        report(kServeFailed, e.displayText());
    } catch (const std::exception& e) {
        report(kServeFailed, e.what());
    }
    // Reached after an exception or a cancelled wait; the latter adds no report.
    outcome = Outcome::Failed;
}

}  // namespace tov
