// Random: the one seedable generator of the program. The same seed gives the same draws on
// every machine (the generator and the range mapping are our own, not the library's).
#pragma once

#include <cstdint>

namespace gym {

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
};

} // namespace gym
