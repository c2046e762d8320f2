/*
 * Turns a textual path into an object by descending one tree level per segment. The FindByPath
 * overloads differ in where the first segment is looked up: a scene's roots, a loose list of
 * roots, or the children of a given object. ParseSegment splits off an optional index, Pick
 * chooses among siblings, and Walk repeats both until the path is used up or a step fails, which
 * gives null.
 */
#include "platform/scene/ObjectPath.h"

#include <charconv>
#include <functional>
#include <string>

#include "platform/scene/Scene.h"

namespace gym {

namespace {

struct Segment {
    std::string_view name;
    int              index = 0;
    bool             ok    = true;
};

// For "Door[2]" the bracket is at 4, so the digits are the one character from 5 and the result is
// name "Door", index 2. The name is a view into the path and must not outlive it.
Segment ParseSegment(std::string_view s) {
    Segment seg{s, 0, !s.empty()};
    if (!s.empty() && s.back() == ']') {
        const size_t open = s.rfind('[');
        if (open == std::string_view::npos || open == 0) return {s, 0, false};
        const std::string_view digits = s.substr(open + 1, s.size() - open - 2);
        int                    k      = 0;
        auto [end, ec]                = std::from_chars(digits.data(), digits.data() + digits.size(), k);
        // from_chars stops at the first non-digit and accepts a minus sign, so "[2x]" is caught by
        // the end check and "[-1]" by the sign check.
        if (ec != std::errc() || end != digits.data() + digits.size() || k < 0) return {s, 0, false};
        seg.name  = s.substr(0, open);
        seg.index = k;
    }
    return seg;
}

template <class Candidates>
SceneObject* Pick(const Segment& seg, size_t count, Candidates at) {
    int seen = 0;
    for (size_t i = 0; i < count; ++i) {
        SceneObject* o = at(i);
        // Skipped siblings do not advance the count, so an index counts live namesakes only.
        if (!o || o->IsDestroyed() || o->Name() != seg.name) continue;
        if (seen++ == seg.index) return o;
    }
    return nullptr;
}

SceneObject* Walk(SceneObject* from, std::string_view rest) {
    while (from && !rest.empty()) {
        const size_t  slash = rest.find('/');
        const Segment seg   = ParseSegment(rest.substr(0, slash));
        if (!seg.ok) return nullptr;
        from = Pick(seg, from->ChildCount(), [from](size_t i) { return from->Child(i); });
        // A trailing slash leaves nothing to walk, so "A/" means A, while "A//B" yields an empty
        // segment and fails.
        rest = slash == std::string_view::npos ? std::string_view{} : rest.substr(slash + 1);
    }
    return from;
}

} // namespace

SceneObject* FindByPath(const Scene& scene, std::string_view path) {
    if (path.empty()) return nullptr;
    if (path[0] == '#') {
        uint32_t id    = 0;
        auto [end, ec] = std::from_chars(path.data() + 1, path.data() + path.size(), id);
        if (ec != std::errc() || end != path.data() + path.size()) return nullptr;
        SceneObject* found = nullptr;
        scene.ForEachObject([&](SceneObject& o) {
            // The visit cannot be stopped early, so the first match is kept and the rest are
            // passed over.
            if (!found && o.Id() == id && !o.IsDestroyed()) found = &o;
        });
        return found;
    }
    const size_t  slash = path.find('/');
    const Segment seg   = ParseSegment(path.substr(0, slash));
    if (!seg.ok) return nullptr;
    SceneObject* root = Pick(seg, scene.RootCount(), [&scene](size_t i) { return scene.Root(i); });
    return slash == std::string_view::npos ? root : Walk(root, path.substr(slash + 1));
}

SceneObject* FindByPath(std::span<const std::unique_ptr<SceneObject>> roots, std::string_view path) {
    if (path.empty() || path[0] == '#') return nullptr;
    const size_t  slash = path.find('/');
    const Segment seg   = ParseSegment(path.substr(0, slash));
    if (!seg.ok) return nullptr;
    SceneObject* root = Pick(seg, roots.size(), [&roots](size_t i) { return roots[i].get(); });
    return slash == std::string_view::npos ? root : Walk(root, path.substr(slash + 1));
}

SceneObject* FindByPath(SceneObject& root, std::string_view path) {
    if (path.empty() || path == ".") return &root;
    return Walk(&root, path);
}

bool IsPlainObjectName(std::string_view name) {
    return !name.empty() && name.find('/') == std::string_view::npos && name[0] != '#' && name.back() != ']';
}

} // namespace gym
