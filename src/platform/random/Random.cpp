/*
 * Implements a 256-bit-state generator and the static calls that forward to whichever generator is
 * active. Every draw advances the state through the 64-bit Next, so call order decides the
 * sequence. The active pointer falls back to the process generator and is never null.
 */
#include "platform/random/Random.h"

namespace gym {

namespace {

constexpr uint64_t Rotl(uint64_t x, int k) { return (x << k) | (x >> (64 - k)); }

// Outside any game (tools, early start-up) draws come from the process's own generator.
constinit RandomGenerator  g_process{0};
constinit RandomGenerator* g_active = &g_process;

} // namespace

uint64_t RandomGenerator::Next() {
    uint64_t*      s      = m_state;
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

int32_t RandomGenerator::Range(int32_t min, int32_t maxExclusive) {
    if (maxExclusive <= min) return min;
    // Widened to 64 bits because a span such as INT32_MIN to INT32_MAX overflows int32_t. For [-2,
    // 3) the span is 5, and a draw of 7 gives -2 + 7 % 5 = 0.
    const uint64_t span = static_cast<uint64_t>(static_cast<int64_t>(maxExclusive) - min);
    // Rejection sampling keeps every value equally likely.
    const uint64_t limit = UINT64_MAX - (UINT64_MAX % span);
    uint64_t       draw;
    do {
        draw = Next();
    } while (draw >= limit);
    return static_cast<int32_t>(min + static_cast<int64_t>(draw % span));
}

float RandomGenerator::Value() {
    // The top 24 bits fit a float exactly; dividing by 2^24 - 1 lets the largest draw reach 1.0.
    constexpr uint64_t kSteps = (1ull << 24) - 1;
    return static_cast<float>(Next() >> 40) / static_cast<float>(kSteps);
}

float RandomGenerator::Range(float min, float max) { return min + (max - min) * Value(); }

RandomGenerator& Random::Active() { return *g_active; }
RandomGenerator& Random::Process() { return g_process; }
// Not owned: install another generator, or null, before destroying this one.
void Random::Install(RandomGenerator* generator) { g_active = generator ? generator : &g_process; }

void     Random::Seed(uint64_t seed) { g_active->Seed(seed); }
uint64_t Random::CurrentSeed() { return g_active->CurrentSeed(); }
uint64_t Random::Next() { return g_active->Next(); }
int32_t  Random::Range(int32_t min, int32_t maxExclusive) { return g_active->Range(min, maxExclusive); }
float    Random::Value() { return g_active->Value(); }
float    Random::Range(float min, float max) { return g_active->Range(min, max); }

} // namespace gym
