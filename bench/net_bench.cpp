// LAN benchmarks.
//  - The world transfer: a landscape with 1,000 entity records (4,214,308 bytes on the wire)
//    sent by the host's transfer code and received by the joining player's, over a loopback
//    connection, from the connect to the last byte taken into the terrain; beside it, in the
//    same iterations, a raw socket copy of the same number of bytes (one send loop, one receive
//    loop into a buffer). Counters: the medians of both, and the median of the paired ratios.
#include <benchmark/benchmark.h>

#include <Poco/Net/ServerSocket.h>
#include <Poco/Net/SocketAddress.h>
#include <Poco/Net/StreamSocket.h>

#include <algorithm>
#include <chrono>
#include <memory>
#include <random>
#include <string>
#include <thread>
#include <vector>

#include "core/Clock.h"
#include "net/WorldTransfer.h"
#include "world/Terrain.h"
#include "world/TerrainGenerator.h"

namespace tov {
namespace {

using Clock = std::chrono::steady_clock;
using Poco::Net::ServerSocket;
using Poco::Net::SocketAddress;
using Poco::Net::StreamSocket;

constexpr int kRecords = 1000;

const Terrain& sampleWorld() {
    static std::unique_ptr<Terrain> t;
    if (!t) {
        t = std::make_unique<Terrain>(kSourceLandscape, 4242);
        std::mt19937 rng(5);
        while (t->entities().size() < static_cast<size_t>(kRecords)) {
            TerrainEntity e;
            e.x = static_cast<int32_t>(rng() % 256);
            e.y = static_cast<int32_t>(rng() % 40);
            e.z = static_cast<int32_t>(rng() % 256);
            e.kind = static_cast<int32_t>(rng() % 10);
            e.face = static_cast<int32_t>(rng() % 6);
            t->addEntity(e);
        }
    }
    return *t;
}

double median(std::vector<double> v) {
    std::sort(v.begin(), v.end());
    const size_t n = v.size();
    return n % 2 ? v[n / 2] : (v[n / 2 - 1] + v[n / 2]) / 2;
}

double millisSince(Clock::time_point t0) {
    return std::chrono::duration<double, std::milli>(Clock::now() - t0).count();
}

// One game transfer; returns ms from connect to the last byte, or a negative value on failure.
double gameTransfer(const Terrain& world, Terrain& into, std::string& error) {
    ServerSocket listener(SocketAddress("127.0.0.1", 0), 4);
    const auto report = [&error](const char* context, const std::string& message) {
        error = std::string(context) + " " + message;
    };
    const std::vector<uint8_t> image = packWorldImage(world);  // the host packs before it serves
    std::thread host([&] {
        StreamSocket connection = listener.acceptConnection();
        WorldTransfer(connection, report).send(image);
        connection.close();
    });
    const Clock::time_point t0 = Clock::now();
    StreamSocket socket(SocketAddress::IPv4);
    socket.connect(listener.address());
    WorldTransfer(socket, report).receive(into);
    const double ms = millisSince(t0);
    host.join();
    return error.empty() ? ms : -1;
}

// The same number of bytes through plain send and receive loops.
double rawCopy(const std::vector<uint8_t>& bytes, std::vector<uint8_t>& into) {
    ServerSocket listener(SocketAddress("127.0.0.1", 0), 4);
    std::thread host([&] {
        StreamSocket connection = listener.acceptConnection();
        size_t sent = 0;
        while (sent < bytes.size()) {
            const int n = connection.sendBytes(bytes.data() + sent, static_cast<int>(bytes.size() - sent));
            if (n <= 0) break;
            sent += static_cast<size_t>(n);
        }
        connection.close();
    });
    const Clock::time_point t0 = Clock::now();
    StreamSocket socket(SocketAddress::IPv4);
    socket.connect(listener.address());
    size_t got = 0;
    while (got < into.size()) {
        const int n = socket.receiveBytes(into.data() + got, static_cast<int>(into.size() - got));
        if (n <= 0) break;
        got += static_cast<size_t>(n);
    }
    const double ms = millisSince(t0);
    host.join();
    return got == into.size() ? ms : -1;
}

void BM_WorldTransfer(benchmark::State& state) {
    const Terrain& world = sampleWorld();
    const size_t imageSize = Terrain::kCellCount + 4 + 20 * world.entities().size();
    const std::vector<uint8_t> bytes(imageSize, 7);
    std::vector<uint8_t> rawInto(imageSize);
    std::vector<double> game, raw, ratio;
    for (auto _ : state) {
        // Paired and alternating, so a busy moment of the machine falls on both.
        Terrain into(kSourceEmpty, 0);
        std::string error;
        const double g = gameTransfer(world, into, error);
        const double r = rawCopy(bytes, rawInto);
        if (g < 0 || r < 0) {
            state.SkipWithError(("transfer failed: " + error).c_str());
            break;
        }
        if (into.cells() != world.cells() || into.entities().size() != world.entities().size()) {
            state.SkipWithError("the received world differs from the sent one");
            break;
        }
        game.push_back(g);
        raw.push_back(r);
        ratio.push_back(g / r);
        state.SetIterationTime(g / 1000.0);
    }
    if (game.empty()) return;
    state.counters["bytes"] = static_cast<double>(imageSize);
    state.counters["transfer_ms"] = median(game);
    state.counters["raw_copy_ms"] = median(raw);
    state.counters["ratio"] = median(ratio);
}
BENCHMARK(BM_WorldTransfer)->UseManualTime()->Iterations(60)->Unit(benchmark::kMillisecond);

}  // namespace
}  // namespace tov

BENCHMARK_MAIN();
