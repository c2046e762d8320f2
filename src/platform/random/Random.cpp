#include "platform/random/Random.h"

namespace gym {

namespace {

// xoshiro256** seeded through splitmix64.
struct Generator {
    uint64_t s[4] = {};
    uint64_t seed = 0;

    static uint64_t SplitMix(uint64_t& x) {
        uint64_t z = (x += 0x9E3779B97F4A7C15ull);
        z          = (z ^ (z >> 30)) * 0xBF58476D1CE4E5B9ull;
        z          = (z ^ (z >> 27)) * 0x94D049BB133111EBull;
        return z ^ (z >> 31);
    }
    void Reseed(uint64_t value) {
        seed       = value;
        uint64_t x = value;
        for (uint64_t& word : s) word = SplitMix(x);
    }
    static uint64_t Rotl(uint64_t x, int k) { return (x << k) | (x >> (64 - k)); }
    uint64_t        Next() {
               const uint64_t result = Rotl(s[1] * 5, 7) * 9;
               const uint64_t t      = s[1] << 17;
               s[2] ^= s[0];
               s[3] ^= s[1];
               s[1] ^= s[2];
               s[0] ^= s[3];
               s[2] ^= t;
               s[3] = Rotl(s[3], 45);
               return result;
    }
};

Generator& Gen() {
    static Generator g = [] {
        Generator fresh;
        fresh.Reseed(0);
        return fresh;
    }();
    return g;
}

} // namespace

void     Random::Seed(uint64_t seed) { Gen().Reseed(seed); }
uint64_t Random::CurrentSeed() { return Gen().seed; }
uint64_t Random::Next() { return Gen().Next(); }

int32_t Random::Range(int32_t min, int32_t maxExclusive) {
    if (maxExclusive <= min) return min;
    const uint64_t span = static_cast<uint64_t>(static_cast<int64_t>(maxExclusive) - min);
    // Rejection sampling keeps every value equally likely.
    const uint64_t limit = UINT64_MAX - (UINT64_MAX % span);
    uint64_t       draw;
    do {
        draw = Gen().Next();
    } while (draw >= limit);
    return static_cast<int32_t>(min + static_cast<int64_t>(draw % span));
}

float Random::Value() {
    constexpr uint64_t kSteps = (1ull << 24) - 1;
    return static_cast<float>(Gen().Next() >> 40) / static_cast<float>(kSteps);
}

float Random::Range(float min, float max) { return min + (max - min) * Value(); }

} // namespace gym
