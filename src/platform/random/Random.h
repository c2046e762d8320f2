// Random: seedable generators of random numbers. The same seed gives the same draws on every
// machine (the generator and the range mapping are our own, not the library's).
//
// Each game (its host) owns one RandomGenerator. Game code draws through the static calls of
// Random, which act on the generator the engine installs while it runs a frame, a load or its
// teardown (and, between frames, the newest engine's); with no engine, or under an engine made
// without a host, they draw from the process's own generator (seed 0 until seeded).
#pragma once

#include <cstdint>

namespace gym {

class RandomGenerator {
public:
    constexpr explicit RandomGenerator(uint64_t seed = 0) { Seed(seed); }

    constexpr void Seed(uint64_t seed) {
        m_seed     = seed;
        uint64_t x = seed;
        for (uint64_t& word : m_state) word = SplitMix(x);
    }
    uint64_t CurrentSeed() const { return m_seed; }

    // A whole number in [min, maxExclusive); min when the range is empty.
    int32_t Range(int32_t min, int32_t maxExclusive);
    // A real number in [min, max], both ends included.
    float    Range(float min, float max);
    float    Value(); ///< in [0, 1]
    uint64_t Next();

private:
    // xoshiro256** seeded through splitmix64.
    static constexpr uint64_t SplitMix(uint64_t& x) {
        uint64_t z = (x += 0x9E3779B97F4A7C15ull);
        z          = (z ^ (z >> 30)) * 0xBF58476D1CE4E5B9ull;
        z          = (z ^ (z >> 27)) * 0x94D049BB133111EBull;
        return z ^ (z >> 31);
    }

    uint64_t m_state[4] = {};
    uint64_t m_seed     = 0;
};

class Random {
public:
    static void     Seed(uint64_t seed);
    static uint64_t CurrentSeed();
    // A whole number in [min, maxExclusive); min when the range is empty.
    static int32_t Range(int32_t min, int32_t maxExclusive);
    // A real number in [min, max], both ends included.
    static float    Range(float min, float max);
    static float    Value(); ///< in [0, 1]
    static uint64_t Next();

    // The generator the calls above draw from, and the one the engine installs (none: the
    // process's own).
    static RandomGenerator& Active();
    static void             Install(RandomGenerator* generator);
    // The process's own generator, used outside any game.
    static RandomGenerator& Process();
};

} // namespace gym
