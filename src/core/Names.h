// Names: the one catalogue of the object tags and animation flags that code and data share.
// Scene files, templates and animation graphs spell them exactly so; code names them only
// through these constants.
#pragma once

#include <string_view>

namespace gym {

namespace tags {

inline constexpr std::string_view Untagged  = "Untagged";  ///< no tag
inline constexpr std::string_view Player    = "Player";    ///< the runner
inline constexpr std::string_view CUSTOMER  = "CUSTOMER";  ///< every customer
inline constexpr std::string_view DRINKZONE = "DRINKZONE"; ///< energy-drink supply volume
inline constexpr std::string_view WATERZONE = "WATERZONE"; ///< water supply volume
inline constexpr std::string_view WORKOUTZONE =
    "WORKOUTZONE"; ///< a machine, on its MachineController's object
inline constexpr std::string_view UPGRADEZONE        = "UPGRADEZONE";        ///< the upgrade-shop volume
inline constexpr std::string_view MACHINEPLACEHOLDER = "MACHINEPLACEHOLDER"; ///< a pay-in spot not yet paid

} // namespace tags

// Flags of the animation graphs (assets/anim/*.json): only ever set true by the customers,
// set and cleared by the runner and the staff.
namespace flags {

inline constexpr std::string_view run     = "run";
inline constexpr std::string_view walk    = "walk";
inline constexpr std::string_view sad     = "sad";
inline constexpr std::string_view dance   = "dance";
inline constexpr std::string_view catwalk = "catwalk";
inline constexpr std::string_view manwalk = "manwalk";

} // namespace flags

} // namespace gym
