/*
 * Builds an AnimationGraph from JSON text and looks up its clips and flags by name. Parse turns
 * the text into a document, then AnimationGraphReader walks it in a fixed order: flags, clips,
 * default clip, transitions. The later parts turn names into indices into the lists filled by the
 * earlier ones. Each reading step returns false at the first fault, with the message already in
 * the shared error string, and callers pass that false straight up. The graph is filled in a local
 * object, so the caller's graph changes only on success.
 */
#include "platform/anim/AnimationGraph.h"

#include <algorithm>
#include <cmath>
#include <cstdio>
#include <initializer_list>
#include <limits>

#include <nlohmann/json.hpp>

#include "platform/assets/AssetFiles.h"

namespace gym {

using nlohmann::json;

namespace {

// As the source of a transition this word stands for no particular clip, so ReadClip refuses it as
// a clip name.
constexpr std::string_view kAny = "any";

std::string Quote(std::string_view s) { return "\"" + std::string(s) + "\""; }

std::string TypeName(const json& v) {
    if (v.is_number()) return "a number";
    if (v.is_string()) return "a string";
    if (v.is_boolean()) return "true or false";
    if (v.is_array()) return "a list";
    if (v.is_object()) return "an object";
    return "null";
}

// A key that starts with an underscore is a note for people, and OnlyKeys lets it through.
bool IsComment(const std::string& key) { return !key.empty() && key[0] == '_'; }

} // namespace

// Reads one graph document, stopping at the first problem with the path of the field at fault.
class AnimationGraphReader {
public:
    // Keeps a view and two references, so the file name, graph and error string must outlive the
    // reader.
    AnimationGraphReader(std::string_view file, AnimationGraph& out, std::string& error)
        : m_file(file), m_out(out), m_error(error) {}

    bool Read(const json& doc) {
        if (!doc.is_object()) return Fail("", "expected an object, got " + TypeName(doc));
        if (!OnlyKeys(doc, "", {"clips", "defaultClip", "flags", "transitions"})) return false;
        // The order matters: the default clip and the transitions look up clips by name, and
        // transition conditions look up flags, so both lists must be complete first.
        return ReadFlags(doc) && ReadClips(doc) && ReadDefault(doc) && ReadTransitions(doc);
    }

private:
    // Always returns false, so a caller can report and leave in one return statement.
    bool Fail(const std::string& at, const std::string& problem) {
        m_error = std::string(m_file) + ": " + (at.empty() ? "" : at + ": ") + problem;
        return false;
    }

    // Refuses unknown keys so that a misspelt optional field, such as "exittime", is reported
    // instead of being silently ignored.
    bool OnlyKeys(const json& object, const std::string& at, std::initializer_list<std::string_view> keys) {
        for (const auto& [key, value] : object.items()) {
            if (IsComment(key)) continue;
            if (std::find(keys.begin(), keys.end(), key) == keys.end()) {
                return Fail(Join(at, key), "unknown field");
            }
        }
        return true;
    }

    static std::string Join(const std::string& at, std::string_view key) {
        return at.empty() ? std::string(key) : at + "." + std::string(key);
    }

    // The key must be present, since at() throws on a missing one; callers check first. The range
    // test comes before the narrowing to float, so 1e39, fine as a double but beyond the largest
    // float, is refused.
    bool Number(const json& object, const std::string& at, std::string_view key, float& out) {
        const json& v = object.at(std::string(key));
        if (!v.is_number() || !std::isfinite(v.get<double>()) ||
            std::abs(v.get<double>()) > std::numeric_limits<float>::max()) {
            return Fail(Join(at, key), "expected a finite number, got " + TypeName(v));
        }
        out = v.get<float>();
        return true;
    }

    // Like Number, it needs the key to be present. An empty string is refused with its own
    // wording, as "got a string" would mislead.
    bool Text(const json& object, const std::string& at, std::string_view key, std::string& out) {
        const json& v = object.at(std::string(key));
        if (!v.is_string() || v.get_ref<const std::string&>().empty()) {
            return Fail(Join(at, key), "expected a non-empty string, got " +
                                           (v.is_string() ? std::string("an empty one") : TypeName(v)));
        }
        out = v.get<std::string>();
        return true;
    }

    bool Require(const json& object, const std::string& at, std::string_view key) {
        if (object.contains(std::string(key))) return true;
        return Fail(Join(at, key), "missing");
    }

    bool ReadFlags(const json& doc) {
        // The list is optional. The test also protects the next line, because operator[] on a
        // const object must not be given a missing key.
        if (!doc.contains("flags")) return true;
        const json& flags = doc["flags"];
        if (!flags.is_array()) return Fail("flags", "expected a list of names, got " + TypeName(flags));
        for (size_t i = 0; i < flags.size(); ++i) {
            const std::string at = "flags[" + std::to_string(i) + "]";
            if (!flags[i].is_string() || flags[i].get_ref<const std::string&>().empty()) {
                return Fail(at, "expected a non-empty name, got " + TypeName(flags[i]));
            }
            const std::string& name = flags[i].get_ref<const std::string&>();
            // Flags are referred to by index, and FindFlag returns the first match, so a second
            // flag of the same name could never be reached.
            if (m_out.FindFlag(name) >= 0) return Fail(at, "flag " + Quote(name) + " is declared twice");
            m_out.m_flags.push_back(name);
        }
        return true;
    }

    bool ReadClips(const json& doc) {
        if (!Require(doc, "", "clips")) return false;
        const json& clips = doc["clips"];
        if (!clips.is_array()) return Fail("clips", "expected a list of clips, got " + TypeName(clips));
        // At least one clip must exist, since ReadDefault falls back to index 0.
        if (clips.empty()) return Fail("clips", "a graph needs at least one clip");
        for (size_t i = 0; i < clips.size(); ++i) {
            if (!ReadClip(clips[i], "clips[" + std::to_string(i) + "]")) return false;
        }
        return true;
    }

    // Takes the path by value because it grows once the name is known: later faults read like
    // clips[2] ("run").length. That is why the name is read before the unknown keys are checked.
    bool ReadClip(const json& c, std::string at) {
        if (!c.is_object()) return Fail(at, "expected an object, got " + TypeName(c));
        AnimationClip clip;
        if (!Require(c, at, "name") || !Text(c, at, "name", clip.name)) return false;
        at += " (" + Quote(clip.name) + ")";
        if (!OnlyKeys(c, at, {"name", "length", "loop", "events"})) return false;
        if (clip.name == kAny) return Fail(Join(at, "name"), "\"any\" is reserved for transitions");
        if (m_out.FindClip(clip.name) >= 0) return Fail(Join(at, "name"), "clip name used twice");
        if (!Require(c, at, "length") || !Number(c, at, "length", clip.length)) return false;
        if (c.contains("loop")) {
            if (!c["loop"].is_boolean())
                return Fail(Join(at, "loop"), "expected true or false, got " + TypeName(c["loop"]));
            clip.loop = c["loop"].get<bool>();
        }
        if (clip.length < 0.0f) return Fail(Join(at, "length"), "must not be negative");
        // A length of 0 is allowed for a clip that plays once, but not for a loop, which would
        // have no time to repeat over.
        if (clip.loop && clip.length <= 0.0f)
            return Fail(Join(at, "length"), "a looping clip needs a length above 0");
        // Events come after the length because each event time is checked against it.
        if (c.contains("events") && !ReadEvents(c["events"], Join(at, "events"), clip)) return false;
        m_out.m_clips.push_back(std::move(clip));
        return true;
    }

    bool ReadEvents(const json& events, const std::string& at, AnimationClip& clip) {
        if (!events.is_array()) return Fail(at, "expected a list of events, got " + TypeName(events));
        for (size_t i = 0; i < events.size(); ++i) {
            const std::string ea = at + "[" + std::to_string(i) + "]";
            const json&       e  = events[i];
            if (!e.is_object()) return Fail(ea, "expected an object, got " + TypeName(e));
            if (!OnlyKeys(e, ea, {"time", "operation", "argument"})) return false;
            AnimationEvent event;
            if (!Require(e, ea, "time") || !Number(e, ea, "time", event.time)) return false;
            if (!Require(e, ea, "operation") || !Text(e, ea, "operation", event.operation)) return false;
            if (e.contains("argument")) {
                const json& a = e["argument"];
                // A number written as 3.0 is refused, as it is not stored as an integer. Comparing
                // as double is exact for this range: 2147483647 passes and 2147483648 does not.
                if (!a.is_number_integer() || a.get<double>() < INT32_MIN || a.get<double>() > INT32_MAX) {
                    return Fail(Join(ea, "argument"), "expected a 32-bit whole number, got " + TypeName(a));
                }
                event.argument = a.get<int32_t>();
            }
            // Both ends count as inside: in a clip of 2 s, events at 0 and at 2 are accepted.
            if (event.time < 0.0f || event.time > clip.length) {
                char range[64];
                std::snprintf(range, sizeof range, "%g is outside the clip (0 to %g s)",
                              static_cast<double>(event.time), static_cast<double>(clip.length));
                return Fail(Join(ea, "time"), range);
            }
            clip.events.push_back(std::move(event));
        }
        // Events may be listed in any order in the file. Those with equal times keep their file
        // order: A at 0.5, B at 0.2 and C at 0.5 become B, A, C.
        std::stable_sort(clip.events.begin(), clip.events.end(),
                         [](const AnimationEvent& a, const AnimationEvent& b) { return a.time < b.time; });
        return true;
    }

    bool ReadDefault(const json& doc) {
        // The first clip in the file is the default when none is named.
        m_out.m_defaultClip = 0;
        if (!doc.contains("defaultClip")) return true;
        std::string name;
        if (!Text(doc, "", "defaultClip", name)) return false;
        m_out.m_defaultClip = m_out.FindClip(name);
        if (m_out.m_defaultClip < 0) return Fail("defaultClip", "no clip named " + Quote(name));
        return true;
    }

    bool ReadTransitions(const json& doc) {
        if (!doc.contains("transitions")) return true;
        const json& list = doc["transitions"];
        if (!list.is_array())
            return Fail("transitions", "expected a list of transitions, got " + TypeName(list));
        for (size_t i = 0; i < list.size(); ++i) {
            if (!ReadTransition(list[i], "transitions[" + std::to_string(i) + "]")) return false;
        }
        return true;
    }

    // Turns a clip name into its index. Only "from" is read with allowAny; for "to" the word "any"
    // goes through FindClip and fails, as no clip can bear that name.
    bool ClipIndex(const json& t, const std::string& at, std::string_view key, bool allowAny, int& out) {
        std::string name;
        if (!Require(t, at, key) || !Text(t, at, key, name)) return false;
        if (allowAny && name == kAny) {
            out = AnimationTransition::kAnyClip;
            return true;
        }
        out = m_out.FindClip(name);
        if (out < 0) return Fail(Join(at, key), "no clip named " + Quote(name));
        return true;
    }

    bool ReadTransition(const json& t, const std::string& at) {
        if (!t.is_object()) return Fail(at, "expected an object, got " + TypeName(t));
        if (!OnlyKeys(t, at, {"from", "to", "conditions", "exitTime"})) return false;
        AnimationTransition tr;
        if (!ClipIndex(t, at, "from", true, tr.from) || !ClipIndex(t, at, "to", false, tr.to)) return false;
        if (tr.from == tr.to) return Fail(Join(at, "to"), "a transition must lead to another clip");
        if (t.contains("conditions")) {
            const json& c = t["conditions"];
            if (!c.is_object()) {
                return Fail(Join(at, "conditions"),
                            "expected an object of flag: true/false, got " + TypeName(c));
            }
            for (const auto& [flag, value] : c.items()) {
                // Gives paths such as transitions[0].conditions.sad, so the message names the very
                // flag at fault.
                const std::string ca    = Join(Join(at, "conditions"), flag);
                const int         index = m_out.FindFlag(flag);
                if (index < 0) return Fail(ca, "no flag named " + Quote(flag));
                if (!value.is_boolean()) return Fail(ca, "expected true or false, got " + TypeName(value));
                // Stores the flag's index rather than its name, together with the value the file
                // asks for.
                tr.conditions.push_back({index, value.get<bool>()});
            }
        }
        if (t.contains("exitTime")) {
            if (!Number(t, at, "exitTime", tr.exitTime)) return false;
            if (tr.exitTime < 0.0f) return Fail(Join(at, "exitTime"), "must not be negative");
            if (tr.from != AnimationTransition::kAnyClip) {
                const AnimationClip& from = m_out.m_clips[static_cast<size_t>(tr.from)];
                // With a clip of 2 s, an exit time of 5 is refused if the clip plays once, because
                // that moment never comes, but accepted if it loops. From "any" there is no single
                // length to compare with.
                if (!from.loop && tr.exitTime > from.length) {
                    return Fail(Join(at, "exitTime"),
                                "is past the end of clip " + Quote(from.name) + ", which does not loop");
                }
            }
        }
        // A negative exit time means none was given, since a given one below 0 was refused above.
        // With no conditions either, nothing would say when to leave the clip.
        if (tr.conditions.empty() && tr.exitTime < 0.0f) {
            return Fail(at, "a transition needs conditions or an exit time");
        }
        m_out.m_transitions.push_back(std::move(tr));
        return true;
    }

    std::string_view m_file;
    AnimationGraph&  m_out;
    std::string&     m_error;
};

bool AnimationGraph::Parse(std::string name, std::string_view fileName, std::string_view text,
                           AnimationGraph& out, std::string& error) {
    json        doc;
    std::string problem;
    JsonPlace   place;
    if (!ParseJsonText(text, doc, problem, AssetLimits::kMaxJsonDepth, &place)) {
        // A number no field can hold is named by its field, as every other fault is.
        const bool named = place.number && !place.path.empty();
        error = std::string(fileName) + ": " + (named ? JsonPathText(place.path) + ": " : "") + problem;
        return false;
    }
    // On a fault this local graph is dropped half filled and the caller's stays as it was.
    AnimationGraph       graph;
    AnimationGraphReader reader(fileName, graph, error);
    if (!reader.Read(doc)) return false;
    graph.m_name = std::move(name);
    out          = std::move(graph);
    return true;
}

// Searches in file order and returns -1 when no clip matches, so test the result before using it
// as an index.
int AnimationGraph::FindClip(std::string_view name) const {
    for (size_t i = 0; i < m_clips.size(); ++i) {
        if (m_clips[i].name == name) return static_cast<int>(i);
    }
    return -1;
}

// ReadFlags relies on the -1 for an unknown name to tell a new flag from a repeated one.
int AnimationGraph::FindFlag(std::string_view name) const {
    for (size_t i = 0; i < m_flags.size(); ++i) {
        if (m_flags[i] == name) return static_cast<int>(i);
    }
    return -1;
}

} // namespace gym
