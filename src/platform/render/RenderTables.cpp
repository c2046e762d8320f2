/*
 * Turns the text of two asset files into lookup tables and works out a character's motion from
 * them. RenderTables::Load reads each file whole and hands it to a Parse, which goes through it
 * with EachLine and checks each line in a lambda. Parse gathers into local containers and moves
 * them into its members only once the whole text has passed. PoseTable::MotionOf later finds a
 * clip by name, sums the terms of its channels for one moment and writes the sums into a Motion.
 * Channels, waves and shapes are known by their place in a name array, so the order of those
 * arrays matters.
 */
#include "platform/render/RenderTables.h"

#include <algorithm>
#include <cctype>
#include <charconv>
#include <cmath>
#include <fstream>
#include <numbers>
#include <sstream>

namespace gym {

namespace {

// In the order of the pointers in ChannelOf: Parse stores a name's place here as the channel's
// index, so "lean" at index 7 must be the eighth pointer there.
constexpr const char* kChannelNames[PoseTable::kChannels] = {
    "armL", "armR",  "armSideL", "armSideR", "armIn",  "legL",  "legR",
    "lean", "twist", "flip",     "shiftX",   "shiftY", "shiftZ"};
// In the order of PoseTable::Wave, because Parse casts a name's place here to the enum. "one"
// marks a term without a wave and is refused when a file names it.
constexpr const char* kWaveNames[] = {"one",  "sin", "abs", "abs2", "pos", "neg", "rise",
                                      "fall", "low", "u",   "ease", "arc", "rest"};
struct PartName {
    std::string_view name;
    BodyPart         part;
};
// The unknown-part fault in PoseTable::Parse spells these names out by hand, so a new part has to
// be added in both places.
constexpr PartName kPartNames[] = {{"torso", BodyPart::Torso}, {"armL", BodyPart::ArmL},
                                   {"armR", BodyPart::ArmR},   {"bothArms", BodyPart::BothArms},
                                   {"legL", BodyPart::LegL},   {"legR", BodyPart::LegR},
                                   {"body", BodyPart::Body}};

std::string Lower(std::string_view s) {
    std::string out(s);
    for (char& c : out) c = static_cast<char>(std::tolower(static_cast<unsigned char>(c)));
    return out;
}

// The words of a line, without its comment.
std::vector<std::string_view> Words(std::string_view line) {
    // Without a '#', find gives npos and substr keeps the whole line. The words are views into the
    // caller's text, so the parsers copy what they keep into strings.
    line = line.substr(0, line.find('#'));
    std::vector<std::string_view> words;
    size_t                        i = 0;
    while (i < line.size()) {
        while (i < line.size() && std::isspace(static_cast<unsigned char>(line[i]))) ++i;
        const size_t start = i;
        while (i < line.size() && !std::isspace(static_cast<unsigned char>(line[i]))) ++i;
        if (i > start) words.push_back(line.substr(start, i - start));
    }
    return words;
}

// Joins the names from index `from` on with ", " for a fault message; a higher `from` leaves out
// leading names that a file may not use.
template <size_t N>
std::string Known(const char* const (&names)[N], size_t from = 0) {
    std::string out;
    for (size_t i = from; i < N; ++i) out += (out.empty() ? "" : ", ") + std::string(names[i]);
    return out;
}

// The match is exact, case included; -1 when the word is not among the names.
template <size_t N>
int IndexOf(const char* const (&names)[N], std::string_view word) {
    for (size_t i = 0; i < N; ++i)
        if (word == names[i]) return static_cast<int>(i);
    return -1;
}

// from_chars takes no leading '+', so it is removed first. The whole word must be a number: "1.5x"
// fails, though `out` then already holds 1.5. "inf" and "nan" do parse, and isfinite turns them
// down.
bool Number(std::string_view word, float& out) {
    if (!word.empty() && word.front() == '+') word.remove_prefix(1);
    const auto [end, ec] = std::from_chars(word.data(), word.data() + word.size(), out);
    return ec == std::errc() && end == word.data() + word.size() && std::isfinite(out);
}

// Reads the lines of `text`, calling `line(words, fault)` for each one with words; the first
// fault ends the reading with "FILE:LINE: fault".
template <typename F>
bool EachLine(std::string_view text, const std::string& fileName, std::string& error, F&& line) {
    int number = 0;
    // After the last line, start becomes text.size() + 1 and the loop ends. Blank and comment
    // lines are counted too, so the number in a fault is the line's real place in the file.
    for (size_t start = 0; start <= text.size();) {
        size_t end = text.find('\n', start);
        if (end == std::string_view::npos) end = text.size();
        ++number;
        const auto  words = Words(text.substr(start, end - start));
        std::string fault;
        if (!words.empty() && !line(words, fault)) {
            error = fileName + ":" + std::to_string(number) + ": " + fault;
            return false;
        }
        start = end + 1;
    }
    return true;
}

bool ReadFile(const std::filesystem::path& path, std::string& text, std::string& error) {
    // Binary keeps the bytes as they are; the '\r' of a Windows line ending is later dropped by
    // Words as white space.
    std::ifstream in(path, std::ios::binary);
    if (!in) {
        error = "cannot read \"" + path.string() + "\"";
        return false;
    }
    std::ostringstream all;
    all << in.rdbuf();
    text = all.str();
    return true;
}

// The place of a limb's pivot in PoseTable::m_pivots, or -1.
int LimbIndex(std::string_view word) {
    // The same order as the cases of PivotOf, which reads m_pivots by fixed index.
    constexpr std::string_view kLimbs[] = {"armL", "armR", "legL", "legR"};
    for (size_t i = 0; i < std::size(kLimbs); ++i)
        if (word == kLimbs[i]) return static_cast<int>(i);
    return -1;
}

// Gives access to a Motion's field by channel index. The index is not checked here; it comes from
// IndexOf over kChannelNames, which Parse has already tested for -1.
float& ChannelOf(Motion& m, int index) {
    float* const channels[PoseTable::kChannels] = {&m.armL,    &m.armR,    &m.armSideL, &m.armSideR, &m.armIn,
                                                   &m.legL,    &m.legR,    &m.lean,     &m.twist,    &m.flip,
                                                   &m.shift.x, &m.shift.y, &m.shift.z};
    return *channels[index];
}

} // namespace

bool IconTable::Parse(std::string_view text, const std::string& fileName, std::string& error) {
    std::vector<Entry> entries;
    const bool         ok =
        EachLine(text, fileName, error, [&](const std::vector<std::string_view>& w, std::string& fault) {
            if (w.size() != 2) {
                fault = "expected an icon name and the shape it is drawn as, not " +
                        std::to_string(w.size()) + " words";
                return false;
            }
            const int shape = IndexOf(kUiShapeNames, w[1]);
            // Glyph is a real UiShape but not one an icon may ask for, so it is refused like an
            // unknown word, and the list in the fault skips it by starting again at index 2.
            if (shape < 0 || static_cast<UiShape>(shape) == UiShape::Glyph) {
                fault = "unknown shape \"" + std::string(w[1]) + "\" (shapes: rectangle, " +
                        Known(kUiShapeNames, 2) + ")";
                return false;
            }
            for (const Entry& e : entries) {
                if (e.name == w[0]) {
                    fault = "the icon \"" + e.name + "\" is given twice";
                    return false;
                }
            }
            entries.push_back({std::string(w[0]), static_cast<UiShape>(shape)});
            return true;
        });
    // On a fault the local entries are dropped and m_entries keeps what an earlier Parse gave it.
    if (ok) m_entries = std::move(entries);
    return ok;
}

UiShape IconTable::ShapeOf(std::string_view icon) const {
    for (const Entry& e : m_entries)
        if (e.name == icon) return e.shape;
    return UiShape::Rectangle;
}

// The first word decides what a line is; a word that is not pivot, body, part, clip or window is
// taken as a channel. Window and channel lines belong to the latest clip, and part, pivot or body
// lines in between do not end it.
bool PoseTable::Parse(std::string_view text, const std::string& fileName, std::string& error) {
    std::vector<Part>                     parts;
    std::vector<Clip>                     clips;
    std::array<std::string, 4>            pivots;
    std::vector<std::vector<std::string>> bodyPaths;
    const bool                            ok =
        EachLine(text, fileName, error, [&](const std::vector<std::string_view>& w, std::string& fault) {
            if (w[0] == "pivot") {
                const int limb = w.size() == 3 ? LimbIndex(w[1]) : -1;
                if (limb < 0) {
                    fault = "expected \"pivot LIMB OBJECT-NAME\", LIMB one of armL, armR, legL, legR";
                    return false;
                }
                // An empty string means "not given yet", which works because Words yields no empty
                // word.
                if (!pivots[static_cast<size_t>(limb)].empty()) {
                    fault = "the pivot of \"" + std::string(w[1]) + "\" is given twice";
                    return false;
                }
                pivots[static_cast<size_t>(limb)] = std::string(w[2]);
                return true;
            }
            if (w[0] == "body") {
                if (w.size() < 2 || !bodyPaths.empty()) {
                    fault = w.size() < 2 ? "expected \"body PATH...\"" : "the body is given twice";
                    return false;
                }
                for (size_t i = 1; i < w.size(); ++i) {
                    std::vector<std::string> steps;
                    // Cuts the path at each '/': "a/b" becomes the steps "a" and "b". A leading or
                    // doubled slash gives an empty step and is a fault, while "a/b/" ends after
                    // "b" because nothing is left to read.
                    for (std::string_view rest = w[i]; !rest.empty();) {
                        const size_t slash = rest.find('/');
                        steps.emplace_back(rest.substr(0, slash));
                        rest = slash == std::string_view::npos ? std::string_view() : rest.substr(slash + 1);
                        if (steps.back().empty()) {
                            fault = "the body's path \"" + std::string(w[i]) + "\" has an empty name";
                            return false;
                        }
                    }
                    bodyPaths.push_back(std::move(steps));
                }
                return true;
            }
            if (w[0] == "part") {
                if (w.size() != 3) {
                    fault = "expected \"part OBJECT-NAME PART\"";
                    return false;
                }
                const auto found = std::find_if(std::begin(kPartNames), std::end(kPartNames),
                                                [&](const PartName& p) { return p.name == w[2]; });
                if (found == std::end(kPartNames)) {
                    fault = "unknown part \"" + std::string(w[2]) +
                            "\" (parts: torso, armL, armR, bothArms, legL, legR, body)";
                    return false;
                }
                for (const Part& p : parts) {
                    if (p.name == w[1]) {
                        fault = "the object name \"" + p.name + "\" is given a part twice";
                        return false;
                    }
                }
                parts.push_back({std::string(w[1]), found->part});
                return true;
            }
            if (w[0] == "clip") {
                if (w.size() != 2) {
                    fault = "expected \"clip NAME\"";
                    return false;
                }
                // Stored in lower case because SameIgnoringCase lowers only the name it is asked
                // about. It also makes "Walk" and "walk" the same clip for the duplicate check.
                const std::string name = Lower(w[1]);
                for (const Clip& c : clips) {
                    if (c.name == name) {
                        fault = "the clip \"" + name + "\" is given twice";
                        return false;
                    }
                }
                // Window 0 to 1 until a window line changes it, so f equals u for a clip without
                // one.
                clips.push_back({name, 0.0f, 1.0f, {}});
                return true;
            }
            if (clips.empty()) {
                fault = "\"" + std::string(w[0]) + "\" before the first \"clip NAME\" line";
                return false;
            }
            Clip& clip = clips.back();
            if (w[0] == "window") {
                // A length above 0 is required because MotionOf divides by it. Number writes
                // straight into the clip, which does no harm on a fault since all the clips read
                // so far are then discarded.
                if (w.size() != 3 || !Number(w[1], clip.windowStart) || !Number(w[2], clip.windowLength) ||
                    clip.windowLength <= 0.0f) {
                    fault = "expected \"window START LENGTH\", parts of the clip's time with LENGTH above 0";
                    return false;
                }
                return true;
            }
            const int index = IndexOf(kChannelNames, w[0]);
            if (index < 0) {
                fault = "unknown channel \"" + std::string(w[0]) + "\" (channels: " + Known(kChannelNames) +
                        "; or part, pivot, body, clip, window)";
                return false;
            }
            for (const Channel& c : clip.channels) {
                if (c.index == index) {
                    fault = "the channel \"" + std::string(w[0]) + "\" is given twice in the clip \"" +
                            clip.name + "\"";
                    return false;
                }
            }
            // A sum of terms, each NUMBER or NUMBER * WAVE, joined by + and -.
            Channel channel{index, {}};
            // "armL 30 * sin - 10" gives the terms {30, Sin} and {-10, One}: the sign read after
            // one term is multiplied into the next coefficient. Numbers and operators must be
            // separate words, so "30*sin" is refused as a number.
            float   sign = 1.0f;
            for (size_t i = 1; i < w.size();) {
                Term term;
                if (!Number(w[i], term.coefficient)) {
                    fault = "expected a number, not \"" + std::string(w[i]) + "\"";
                    return false;
                }
                term.coefficient *= sign;
                ++i;
                if (i + 1 < w.size() && w[i] == "*") {
                    const int wave = IndexOf(kWaveNames, w[i + 1]);
                    // 0 is "one" and -1 is unknown; both are refused, since a plain number already
                    // means a term without a wave.
                    if (wave <= 0) {
                        fault = "unknown wave \"" + std::string(w[i + 1]) +
                                "\" (waves: " + Known(kWaveNames, 1) + ")";
                        return false;
                    }
                    term.wave = static_cast<Wave>(wave);
                    i += 2;
                } else if (i < w.size() && w[i] == "*") {
                    fault = "a wave is missing after \"*\"";
                    return false;
                }
                channel.terms.push_back(term);
                if (i == w.size()) break;
                // The last term has left the loop by now, so a word here must be an operator with
                // something after it; both "5 6" and "5 +" are faults.
                if ((w[i] != "+" && w[i] != "-") || i + 1 == w.size()) {
                    fault = "expected + or - and a term, not \"" + std::string(w[i]) + "\"";
                    return false;
                }
                sign = w[i] == "-" ? -1.0f : 1.0f;
                ++i;
            }
            // Reached with no terms only when the line holds the channel's name alone.
            if (channel.terms.empty()) {
                fault = "the channel \"" + std::string(w[0]) + "\" has no value";
                return false;
            }
            clip.channels.push_back(std::move(channel));
            return true;
        });
    if (ok) {
        m_parts     = std::move(parts);
        m_clips     = std::move(clips);
        m_pivots    = std::move(pivots);
        m_bodyPaths = std::move(bodyPaths);
    }
    return ok;
}

BodyPart PoseTable::PartOf(std::string_view objectName) const {
    for (const Part& p : m_parts)
        if (p.name == objectName) return p.part;
    return BodyPart::None;
}

// The view points into m_pivots, so it must not be kept across another successful Parse.
std::string_view PoseTable::PivotOf(BodyPart limb) const {
    switch (limb) {
    case BodyPart::ArmL: return m_pivots[0];
    case BodyPart::ArmR: return m_pivots[1];
    case BodyPart::LegL: return m_pivots[2];
    case BodyPart::LegR: return m_pivots[3];
    default: return {};
    }
}

namespace {

// `name` equals `lower` (lower case) in any case.
bool SameIgnoringCase(std::string_view name, std::string_view lower) {
    if (name.size() != lower.size()) return false;
    for (size_t i = 0; i < name.size(); ++i)
        if (std::tolower(static_cast<unsigned char>(name[i])) != lower[i]) return false;
    return true;
}

} // namespace

// Looks for the full name among all clips before trying any suffix, so an exact clip wins wherever
// it stands in the file. Among suffixes the first in file order wins, even if a later one is
// longer. The pointer is good until the next successful Parse.
const PoseTable::Clip* PoseTable::Find(std::string_view name) const {
    for (const Clip& c : m_clips)
        if (SameIgnoringCase(name, c.name)) return &c;
    for (const Clip& c : m_clips) {
        if (c.name.empty() || c.name.front() != '*') continue;
        const std::string_view suffix = std::string_view(c.name).substr(1);
        // The name must be longer than the suffix: "*walk" fits "hero_walk" but not "walk".
        if (name.size() > suffix.size() && SameIgnoringCase(name.substr(name.size() - suffix.size()), suffix))
            return &c;
    }
    return nullptr;
}

// Channels the clip does not mention stay 0, and an unknown clip gives a Motion of zeros. A time
// outside the clip is clamped, not wrapped, so after the end the last pose holds.
Motion PoseTable::MotionOf(std::string_view clipName, float time, float length) const {
    Motion m;
    if (m_clips.empty()) return m;
    const Clip* clip = Find(clipName);
    if (!clip) return m;
    constexpr float kPi = std::numbers::pi_v<float>;
    const float     len = length > 0.0f ? length : 1.0f;
    const float     u   = std::clamp(time / len, 0.0f, 1.0f);
    const float     p   = 2.0f * kPi * u;
    const float     s   = std::sin(p);
    // With a window of start 0.2 and length 0.5, u = 0.45 gives f = 0.25 / 0.5 = 0.5, where Ease
    // is 0.5 and Arc is at its peak of 1.
    const float     f   = std::clamp((u - clip->windowStart) / clip->windowLength, 0.0f, 1.0f);
    // Each wave at this moment, worked out the first time a term asks for it.
    float    waves[kWaveCount];
    // One bit per wave, set once its value in `waves` is filled in; the array is uninitialised
    // until then.
    uint32_t known = 0;
    auto     wave  = [&](Wave w) {
        const auto i = static_cast<uint32_t>(w);
        if (known & (1u << i)) return waves[i];
        float v = 1.0f;
        switch (w) {
        case Wave::One: v = 1.0f; break;
        case Wave::Sin: v = s; break;
        case Wave::Abs: v = std::abs(s); break;
        case Wave::Abs2: v = std::abs(std::sin(2 * p)); break;
        case Wave::Pos: v = std::max(0.0f, s); break;
        case Wave::Neg: v = std::max(0.0f, -s); break;
        case Wave::Rise: v = 0.5f + 0.5f * s; break;
        case Wave::Fall: v = 0.5f - 0.5f * s; break;
        // Algebraically equal to Fall, but float rounding can make the last digit differ.
        case Wave::Low: v = 1.0f - (0.5f + 0.5f * s); break;
        case Wave::U: v = u; break;
        case Wave::Ease: v = f * f * (3.0f - 2.0f * f); break;
        case Wave::Arc: v = std::sin(kPi * f); break;
        // Comparing floats exactly works here because clamp returns exactly 0 or 1 outside the
        // window.
        case Wave::Rest: v = f == 0.0f || f == 1.0f ? 1.0f : 0.0f; break;
        }
        known |= 1u << i;
        return waves[i] = v;
    };
    for (const Channel& channel : clip->channels) {
        float value = 0.0f;
        for (const Term& t : channel.terms)
            value = value + (t.wave == Wave::One ? t.coefficient : t.coefficient * wave(t.wave));
        // A plain assignment is enough, as Parse refuses a channel given twice in one clip.
        ChannelOf(m, channel.index) = value;
    }
    return m;
}

bool RenderTables::Load(const std::filesystem::path& assetsDir, std::string& error) {
    const std::filesystem::path iconFile = assetsDir / "render" / "icons.txt";
    const std::filesystem::path poseFile = assetsDir / "render" / "poses.txt";
    std::string                 text;
    // Each table is replaced on its own: if the pose file then fails, the new icons stay. Reusing
    // `text` is fine because the tables hold their own strings.
    if (!ReadFile(iconFile, text, error) || !icons.Parse(text, iconFile.string(), error)) return false;
    return ReadFile(poseFile, text, error) && poses.Parse(text, poseFile.string(), error);
}

} // namespace gym
