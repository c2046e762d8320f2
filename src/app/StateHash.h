// StateHash: one number for the whole state of a running game, so that two runs can be
// compared: the current scene's name, the frame count and game time, every object (its path,
// tag, activity and local transform, in scene order), every field and run-time state its
// components declare, and the stored progress the game uses.
#pragma once

#include <cstdint>
#include <string>

namespace gym {

class Engine;

uint64_t StateHash(Engine& engine);
// What the hash is taken of, one line an object and one a component: compare two of them to
// see where two runs part.
std::string StateText(Engine& engine);
std::string HashText(uint64_t hash); ///< 16 lower-case hex digits

} // namespace gym
