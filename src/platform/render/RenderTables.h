// RenderTables: the renderer's knowledge of the game's own names, read from assets/render/
// (docs/rendering.md describes the files) instead of being written into the renderer:
//  - icons.txt: which drawn shape each icon name of a UiImage stands for;
//  - poses.txt: which object names are which part of a character, and how each animation
//    clip moves the parts over the clip's time.
// A table that is not loaded knows no names: every icon is a plain rectangle and characters
// stand still.
//
//     RenderTables tables;
//     if (!tables.Load(assetsDir, error)) ...   // error: "FILE:LINE: what is wrong"
#pragma once

#include <array>
#include <cstdint>
#include <filesystem>
#include <string>
#include <string_view>
#include <vector>

#include "platform/math/Math.h"

namespace gym {

// The shapes the UI's shapes program draws; a quad's vertices carry the number.
enum class UiShape : int32_t { Rectangle, Glyph, Circle, Bubble, Can, Bottle, Star, Disc, Ring };
inline constexpr const char* kUiShapeNames[] = {"rectangle", "glyph", "circle", "bubble", "can",
                                                "bottle",    "star",  "disc",   "ring"};

class IconTable {
public:
    // Reads "NAME SHAPE" lines; false with "FILE:LINE: ..." in `error`, the table unchanged.
    bool Parse(std::string_view text, const std::string& fileName, std::string& error);
    // The shape an icon is drawn as; an unknown or empty name is a plain rectangle.
    UiShape ShapeOf(std::string_view icon) const;

private:
    struct Entry {
        std::string name;
        UiShape     shape;
    };
    std::vector<Entry> m_entries;
};

// Which part of a character an object is, by its name or its nearest named ancestor below
// the character: limbs swing, held things follow the hand that holds them.
enum class BodyPart : uint8_t { None, Torso, ArmL, ArmR, BothArms, LegL, LegR, Body };

// Angles of one moment of a character's motion, degrees (arms forward positive, sideways
// outward positive), and a shift of the whole body, units.
struct Motion {
    float armL = 0, armR = 0, armSideL = 0, armSideR = 0;
    float armIn = 0; ///< arms held forward turn this much toward the middle (fists before the face)
    float legL = 0, legR = 0;
    float lean = 0, twist = 0, flip = 0;
    Vec3  shift{0.0f};
};

class PoseTable {
public:
    // Reads "part", "pivot" and "body" lines and "clip" blocks; false with "FILE:LINE: ..." in
    // `error`, the table unchanged.
    bool Parse(std::string_view text, const std::string& fileName, std::string& error);

    BodyPart PartOf(std::string_view objectName) const;
    // The name of the object whose model's top a limb (ArmL, ArmR, LegL, LegR) swings about;
    // empty when the table gives none.
    std::string_view PivotOf(BodyPart limb) const;
    // The first of the body's paths below a character (names joined by '/') that exists
    // names its body, whose slimming takes the arms in with it.
    const std::vector<std::vector<std::string>>& BodyPaths() const { return m_bodyPaths; }
    // The motion of a clip (by name, any case) `time` seconds into it, of `length` seconds;
    // none for a clip the table does not know.
    Motion MotionOf(std::string_view clipName, float time, float length) const;

    // What a term of a channel's sum is multiplied by, over the clip's time u (0..1): s is
    // sin(2 pi u); f is u inside the clip's window, 0 before it and 1 after.
    enum class Wave : uint8_t { One, Sin, Abs, Abs2, Pos, Neg, Rise, Fall, Low, U, Ease, Arc, Rest };
    static constexpr int kWaveCount = 13;
    static constexpr int kChannels  = 13;

private:
    struct Term {
        float coefficient = 0.0f;
        Wave  wave        = Wave::One;
    };
    struct Channel {
        int               index = 0;
        std::vector<Term> terms;
    };
    struct Clip {
        std::string          name; ///< lower case; "*suffix": any longer name ending so
        float                windowStart = 0.0f, windowLength = 1.0f;
        std::vector<Channel> channels;
    };
    struct Part {
        std::string name;
        BodyPart    part;
    };
    const Clip* Find(std::string_view name) const; ///< in any case

    std::vector<Part>                     m_parts;
    std::vector<Clip>                     m_clips;
    std::array<std::string, 4>            m_pivots; ///< armL, armR, legL, legR
    std::vector<std::vector<std::string>> m_bodyPaths;
};

struct RenderTables {
    IconTable icons;
    PoseTable poses;

    // Reads assetsDir/render/icons.txt and poses.txt; false with the file, line and fault.
    bool Load(const std::filesystem::path& assetsDir, std::string& error);
};

} // namespace gym
