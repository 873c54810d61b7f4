#include "varnok-art/Sounds.h"

#include <algorithm>
#include <cmath>

#include "varnok-art/Painter.h"

namespace vk_art {

namespace {

void Normalise(std::vector<float>& samples, double peakDb) {
    float peak = 0.0f;
    for (float s : samples) peak = std::max(peak, std::abs(s));
    if (peak <= 0.0f) return;
    const float gain = static_cast<float>(std::pow(10.0, peakDb / 20.0)) / peak;
    for (float& s : samples) s *= gain;
}

// One-pole low-pass run around a loop: the second pass starts from the state
// the first pass ended in, so the result is itself periodic over the buffer.
void CircularLowPass(std::vector<double>& x, double cutoff) {
    const double a = 1.0 - std::exp(-kTau * cutoff / kRate);
    double y = 0.0;
    for (int pass = 0; pass < 2; ++pass) {
        for (double& v : x) {
            y += a * (v - y);
            if (pass == 1) v = y;
        }
    }
}

}  // namespace

// A bright, soft pling: two decaying sines behind a fast attack.
std::vector<float> Click() {
    const size_t count = static_cast<size_t>(0.18 * kRate);
    std::vector<float> samples(count);
    for (size_t i = 0; i < count; ++i) {
        const double t = static_cast<double>(i) / kRate;
        const double attack = 1.0 - std::exp(-t / 0.0015);
        const double tail = std::min(1.0, (0.18 - t) / 0.015);  // ends at silence, never on a step
        const double tone = 0.75 * std::sin(kTau * 1568.0 * t) * std::exp(-t / 0.05) +
                            0.45 * std::sin(kTau * 2349.0 * t) * std::exp(-t / 0.025);
        samples[i] = static_cast<float>(attack * tail * tone);
    }
    Normalise(samples, -6.0);
    return samples;
}

// A calm night: a low hum, wind in the roof and far crickets. Every part
// repeats exactly within the 4 seconds, so the file loops without a seam.
std::vector<float> Ambience() {
    constexpr size_t kCount = 4 * kRate;
    constexpr double kLength = 4.0;
    auto cycles = [](double perLoop, double t) { return kTau * perLoop * t / kLength; };

    Random random(20240611u);
    std::vector<double> wind(kCount);
    for (double& v : wind) v = random.Next() * 2.0 - 1.0;
    std::vector<double> rumble = wind;
    CircularLowPass(wind, 500.0);
    CircularLowPass(wind, 500.0);
    CircularLowPass(rumble, 70.0);
    CircularLowPass(rumble, 70.0);

    std::vector<float> samples(kCount);
    for (size_t i = 0; i < kCount; ++i) {
        const double t = static_cast<double>(i) / kRate;
        const double hum = (0.5 * std::sin(cycles(220, t)) + 0.25 * std::sin(cycles(330, t) + 1.0) +
                            0.12 * std::sin(cycles(441, t) + 2.0)) *
                           (0.8 + 0.2 * std::sin(cycles(1, t)));
        const double gust = 0.6 + 0.4 * std::sin(cycles(1, t) + 0.7) * std::sin(cycles(2, t) + 0.3);
        const double air = (wind[i] - rumble[i]) * 6.0 * gust;
        // Two crickets, one chirping every second, the other three times in four seconds.
        auto chirps = [&](double period, double start, double carrier) {
            const double local = std::fmod(t, period) - start;
            double envelope = 0.0;
            for (int pulse = 0; pulse < 3; ++pulse) {
                const double u = (local - pulse * 0.06) / 0.035;
                if (u > 0.0 && u < 1.0) envelope = 0.5 - 0.5 * std::cos(kTau * u);
            }
            return envelope * std::sin(cycles(carrier * kLength, t));
        };
        const double crickets = 0.05 * chirps(1.0, 0.1, 4400.0) + 0.035 * chirps(4.0 / 3.0, 0.5, 5100.0);
        samples[i] = static_cast<float>(0.5 * hum + air + crickets);
    }
    Normalise(samples, -12.0);
    return samples;
}

}  // namespace vk_art
