// Each effect is built from a few sines and filtered noise under envelopes; every sound starts
// from silence and fades to silence, so none of them clicks.
#include "Sounds.h"

#include <algorithm>
#include <cmath>

#include "Canvas.h"

namespace tov::assets {

namespace {

constexpr float kTwoPi = 6.28318531f;

struct OnePole {
    explicit OnePole(float cutoff) : a(1.0f - std::exp(-kTwoPi * cutoff / kSampleRate)) {}
    float low(float x) { return y += a * (x - y); }
    float high(float x) { return x - low(x); }
    float a, y = 0.0f;
};

std::vector<float> silence(float seconds) { return std::vector<float>(size_t(seconds * kSampleRate), 0.0f); }

float timeOf(size_t i) { return float(i) / kSampleRate; }

// Scales to `peak`, ramps the first `attack` seconds in and the last 12 ms out, and quantises.
std::vector<int16_t> finish(std::vector<float> wave, float peak, float attack) {
    float loudest = 1e-6f;
    for (float v : wave) loudest = std::max(loudest, std::fabs(v));
    const size_t n = wave.size(), rampIn = size_t(attack * kSampleRate), rampOut = size_t(0.012f * kSampleRate);
    std::vector<int16_t> out(n);
    for (size_t i = 0; i < n; ++i) {
        float gain = peak / loudest;
        if (i < rampIn) gain *= float(i) / rampIn;
        if (i + rampOut >= n) gain *= 0.5f - 0.5f * std::cos(3.14159265f * float(n - 1 - i) / rampOut);
        out[i] = int16_t(std::lround(std::clamp(wave[i] * gain, -1.0f, 1.0f) * 32767.0f));
    }
    return out;
}

// put: a short solid knock of wood on wood.
std::vector<int16_t> knock() {
    auto w = silence(0.13f);
    Rng rng(11);
    OnePole clickFilter(2500.0f);
    for (size_t i = 0; i < w.size(); ++i) {
        const float t = timeOf(i);
        const float body = std::sin(kTwoPi * 170 * t) * std::exp(-t / 0.03f) +
                           0.6f * std::sin(kTwoPi * 345 * t) * std::exp(-t / 0.016f) +
                           0.35f * std::sin(kTwoPi * 880 * t) * std::exp(-t / 0.006f);
        const float click = clickFilter.low(rng.spread(1.0f)) * std::exp(-t / 0.004f);
        w[i] = body + 2.5f * click;
    }
    return finish(w, 0.7f, 0.0015f);
}

// fall: the low thud of landing, a falling pitch under a puff of dull noise.
std::vector<int16_t> thud() {
    auto w = silence(0.3f);
    Rng rng(22);
    OnePole dull(320.0f);
    float phase = 0.0f;
    for (size_t i = 0; i < w.size(); ++i) {
        const float t = timeOf(i);
        phase += kTwoPi * (46.0f + 80.0f * std::exp(-t / 0.035f)) / kSampleRate;
        const float body = std::sin(phase) * std::exp(-t / 0.09f);
        const float puff = dull.low(rng.spread(1.0f)) * std::exp(-t / 0.035f);
        w[i] = body + 3.0f * puff;
    }
    return finish(w, 0.8f, 0.003f);
}

// jump: a quick rising boing with a little air.
std::vector<int16_t> boing() {
    const float length = 0.22f;
    auto w = silence(length);
    Rng rng(33);
    OnePole airLow(2500.0f), airHigh(600.0f);
    float phase = 0.0f;
    for (size_t i = 0; i < w.size(); ++i) {
        const float t = timeOf(i), u = t / length;
        const float f = 190.0f * std::pow(3.0f, u) * (1.0f + 0.02f * std::sin(kTwoPi * 28 * t));
        phase += kTwoPi * f / kSampleRate;
        const float tone = (std::sin(phase) + 0.25f * std::sin(2 * phase)) * std::pow(1.0f - u, 1.5f);
        const float air = airLow.low(airHigh.high(rng.spread(1.0f))) * std::sin(3.14159265f * u);
        w[i] = tone + 0.5f * air;
    }
    return finish(w, 0.55f, 0.008f);
}

// dig: a crunchy burst of gravel grains over a short low crunch.
std::vector<int16_t> crunch() {
    auto w = silence(0.28f);
    Rng rng(44);
    for (int g = 0; g < 34; ++g) {
        const float start = 0.2f * rng.unit() * rng.unit();  // grains crowd at the start
        const float length = 0.003f + 0.007f * rng.unit();
        const float amp = (0.4f + 0.6f * rng.unit()) * std::exp(-start / 0.12f);
        const size_t first = size_t(start * kSampleRate), count = size_t(length * kSampleRate);
        for (size_t k = 0; k < count && first + k < w.size(); ++k) {
            const float window = std::sin(3.14159265f * float(k) / count);
            w[first + k] += amp * window * rng.spread(1.0f);
        }
    }
    OnePole low(2600.0f), high(450.0f), rumble(250.0f);
    for (size_t i = 0; i < w.size(); ++i) {
        const float t = timeOf(i);
        w[i] = low.low(high.high(w[i])) + 1.6f * rumble.low(rng.spread(1.0f)) * std::exp(-t / 0.05f);
    }
    return finish(w, 0.7f, 0.002f);
}

// steps: soft heel-and-toe scuffs with a faint thump; the four differ in timing and colour.
std::vector<int16_t> footstep(uint64_t seed, float cutoff, float thumpHz, float toeDelay) {
    auto w = silence(0.15f);
    Rng rng(seed);
    OnePole soft(cutoff), softer(cutoff * 1.3f);
    for (size_t i = 0; i < w.size(); ++i) {
        const float t = timeOf(i);
        float env = std::exp(-t / 0.018f);
        if (t > toeDelay) env += 0.6f * std::exp(-(t - toeDelay) / 0.014f);
        const float scuff = softer.low(soft.low(rng.spread(1.0f))) * env;
        const float thump = 0.12f * std::sin(kTwoPi * thumpHz * t) * std::exp(-t / 0.03f);
        w[i] = scuff + thump;
    }
    return finish(w, 0.45f, 0.002f);
}

void put32(std::vector<uint8_t>& b, uint32_t v) {
    for (int i = 0; i < 4; ++i) b.push_back(uint8_t(v >> (8 * i)));
}
void put16(std::vector<uint8_t>& b, uint16_t v) {
    b.push_back(uint8_t(v));
    b.push_back(uint8_t(v >> 8));
}
void putTag(std::vector<uint8_t>& b, const char* tag) { b.insert(b.end(), tag, tag + 4); }

}  // namespace

std::vector<SoundFile> makeSounds() {
    return {
        {"put.wav", knock()},
        {"fall.wav", thud()},
        {"jump.wav", boing()},
        {"dig.wav", crunch()},
        {"step1.wav", footstep(101, 700.0f, 90.0f, 0.040f)},
        {"step2.wav", footstep(202, 820.0f, 100.0f, 0.034f)},
        {"step3.wav", footstep(303, 620.0f, 84.0f, 0.046f)},
        {"step4.wav", footstep(404, 900.0f, 108.0f, 0.038f)},
    };
}

// WAV layout (all little-endian):
//   0 "RIFF", 4 u32 file size - 8, 8 "WAVE",
//   12 "fmt ", 16 u32 16, 20 u16 1 (PCM), 22 u16 channels = 1, 24 u32 44100, 28 u32 bytes a second,
//   32 u16 bytes a frame = 2, 34 u16 16 bits,
//   36 "data", 40 u32 data size, 44 the samples (signed 16-bit).
std::vector<uint8_t> encodeWav(const std::vector<int16_t>& samples) {
    const uint32_t dataSize = uint32_t(samples.size() * 2);
    std::vector<uint8_t> b;
    putTag(b, "RIFF");
    put32(b, 36 + dataSize);
    putTag(b, "WAVE");
    putTag(b, "fmt ");
    put32(b, 16);
    put16(b, 1);
    put16(b, 1);
    put32(b, kSampleRate);
    put32(b, kSampleRate * 2);
    put16(b, 2);
    put16(b, 16);
    putTag(b, "data");
    put32(b, dataSize);
    for (int16_t s : samples) put16(b, uint16_t(s));
    return b;
}

}  // namespace tov::assets
