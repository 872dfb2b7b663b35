#pragma once

#include <cmath>
#include <cstdint>
#include <numbers>

namespace quarnix::emulator {

// Counter-based random numbers: a value depends only on its key, never on the order of calls.
// The trigger search and the record then see the same noisy sample at the same instant.
inline std::uint64_t mixBits(std::uint64_t x) {
    x += 0x9E3779B97F4A7C15ull;
    x = (x ^ (x >> 30)) * 0xBF58476D1CE4E5B9ull;
    x = (x ^ (x >> 27)) * 0x94D049BB133111EBull;
    return x ^ (x >> 31);
}

inline std::uint64_t noiseKey(std::uint64_t seed, std::uint64_t stream, double t) {
    // 0.1 ns resolution: distinct for every equivalent-time sample.
    auto ticks = static_cast<std::uint64_t>(static_cast<std::int64_t>(std::llround(t * 1e10)));
    return mixBits(mixBits(seed * 0x100000001B3ull + stream) ^ ticks);
}

inline double uniformFromKey(std::uint64_t key) { return (static_cast<double>(mixBits(key) >> 11) + 0.5) * 0x1p-53; }

// Standard normal value for a key (Box-Muller).
inline double gaussianFromKey(std::uint64_t key) {
    double u1 = uniformFromKey(key);
    double u2 = uniformFromKey(key ^ 0x5851F42D4C957F2Dull);
    return std::sqrt(-2.0 * std::log(u1)) * std::cos(2.0 * std::numbers::pi * u2);
}

}  // namespace quarnix::emulator
