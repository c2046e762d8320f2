/*
 * Turns the JSON text of template and scene files into object trees. ParseDoc reads the text,
 * TreeBuilder builds the objects and reads their fields, and a DeferredBinder collects object
 * references until ResolvePending can look them up in the finished tree; CheckBindings then asks
 * the components. TemplateBuilder runs this for templates, building one when another needs it, and
 * BuildSceneFrom runs it for scenes. Load does all of it against a staged library and publishes at
 * the end, so a failed load leaves templates and scenes as they were. Scenes are kept as text, and
 * BuildScene builds them again on request.
 */
#include "platform/assets/SceneFiles.h"

#include <algorithm>
#include <functional>
#include <set>

#include "platform/assets/AssetFiles.h"
#include "platform/assets/FieldCodec.h"
#include "platform/scene/ObjectPath.h"

namespace gym {

using nlohmann::json;

namespace {

// A failure while building: the object path and field it concerns, and what is wrong.
struct BuildError {
    // Empty when the fault belongs to the file as a whole; Format then leaves the object out, and
    // it does the same for an empty field.
    std::string object;
    std::string field;
    std::string problem;
};

std::string Quote(std::string_view s) { return "\"" + std::string(s) + "\""; }

// Gives, for example: scenes/a.json: object "Car/Wheel[1]", field "Light.color": expected a
// string, got null. The file is passed in because the building code knows just paths inside it.
std::string Format(std::string_view file, const BuildError& e) {
    std::string text = std::string(file) + ": ";
    if (!e.object.empty()) text += "object " + Quote(e.object) + ", ";
    if (!e.field.empty()) text += "field " + Quote(e.field) + ": ";
    return text + e.problem;
}

// The first object of a name has no number and later ones count from 1: two children "Wheel" under
// "Car" are "Car/Wheel" and "Car/Wheel[1]". An empty parent gives the bare segment, as for a root.
std::string ChildPathOf(const std::string& parent, const std::string& name, int index) {
    std::string segment = index > 0 ? name + "[" + std::to_string(index) + "]" : name;
    return parent.empty() ? segment : parent + "/" + segment;
}

// The "?" stands in where no usable name was given, so that a path can still be put together for a
// message. Build falls back to the same text for children.
std::string NameOf(const json& node) {
    return node.is_object() && node.contains("name") && node["name"].is_string()
               ? node["name"].get<std::string>()
               : std::string("?");
}

// The object and field a place in a scene or template file names, as the builder would name
// them, from what was read before the fault. `steps` start inside the object at `node`.
void NamePlace(const json& node, std::string path, const std::vector<JsonPlace::Step>& steps, size_t at,
               BuildError& out) {
    out.object = path.empty() ? "(root)" : path;
    // Ends the walk with just the object named when no key is left to follow, or when the place is
    // not inside a JSON object.
    if (at >= steps.size() || steps[at].inArray || !node.is_object()) return;
    const std::string& key  = steps[at].key;
    // True when the key holds an array and the next step is an index that exists in it. What was
    // read stops at the fault, so the element may be absent and has to be checked before it is
    // used.
    const bool         list = at + 1 < steps.size() && steps[at + 1].inArray && node.contains(key) &&
                      node[key].is_array() && steps[at + 1].index < node[key].size();
    if (key == "children" && list) {
        const json&       children = node[key];
        const size_t      i        = steps[at + 1].index;
        const std::string name     = NameOf(children[i]);
        int               same     = 0;
        // Counts earlier siblings of the same name, as Build does: with children A, B, A and the
        // fault in the third, same is 1 and the path ends in "A[1]".
        for (size_t k = 0; k < i; ++k) same += NameOf(children[k]) == name ? 1 : 0;
        // Two steps are used up per level, the key "children" and the index, so the walk goes on
        // at at + 2.
        NamePlace(children[i], ChildPathOf(path, name, same), steps, at + 2, out);
        return;
    }
    // Needs a third step, the key inside the component. The field then reads "Type.key", or
    // "?.key" when the type had not been read before the fault.
    if (key == "components" && list && at + 2 < steps.size() && !steps[at + 2].inArray) {
        const json& c    = node[key][steps[at + 1].index];
        const bool  type = c.is_object() && c.contains("type") && c["type"].is_string();
        out.field        = (type ? c["type"].get<std::string>() : std::string("?")) + "." + steps[at + 2].key;
        return;
    }
    if (key == "overrides" && at + 1 < steps.size() && !steps[at + 1].inArray) {
        // "inner/path:Type.field" reaches into the copy: its object is the one at that path.
        out.field = steps[at + 1].key;
        if (const size_t colon = out.field.find(':'); colon != std::string::npos) {
            // For an instance at "Car" and the key "Arm/Hand:Light.color" the object becomes
            // "Car/Arm/Hand", while the field keeps the whole key.
            out.object = (path.empty() ? std::string() : path + "/") + out.field.substr(0, colon);
        }
        return;
    }
    out.field = key;
}

// Parses a scene (or template) file's text; false with `error` naming the file and, for a
// number no field can hold, the object and field it is in, like every other fault.
bool ParseDoc(std::string_view file, std::string_view text, json& out, std::string& error, bool isTemplate) {
    std::string problem;
    JsonPlace   place;
    if (ParseJsonText(text, out, problem, AssetLimits::kMaxJsonDepth, &place)) return true;
    // The plain message with line and column is set first, and stays when the place cannot be put
    // into an object and field below. Syntax faults other than a number too large keep it too.
    error             = std::string(file) + ": " + problem;
    const auto& steps = place.path;
    if (!place.number || steps.size() < (isTemplate ? 1u : 2u) || steps[0].inArray) return false;
    BuildError where;
    if (steps[0].key == "root") {
        if (!isTemplate || !place.read.contains("root")) return false;
        // Starts at step 1, past "root", with an empty path, since paths inside a template do not
        // include its root's name.
        NamePlace(place.read["root"], "", steps, 1, where);
    } else { // a scene, or a template of scene objects
        const json& objects = place.read.contains("objects") ? place.read["objects"] : json();
        if (steps[0].key != "objects" || !steps[1].inArray || !objects.is_array() ||
            steps[1].index >= objects.size())
            return false;
        const size_t      i    = steps[1].index;
        const std::string name = NameOf(objects[i]);
        int               same = 0;
        // The roots of the list are numbered like children, so the second of two named "Car" is
        // reported as "Car[1]". The walk then starts at step 2, past "objects" and the index.
        for (size_t k = 0; k < i; ++k) same += NameOf(objects[k]) == name ? 1 : 0;
        NamePlace(objects[i], ChildPathOf("", name, same), steps, 2, where);
    }
    where.problem = problem;
    error         = Format(file, where);
    return false;
}

// Keys that start with an underscore are passed over wherever unknown keys are refused, so notes
// can be kept in the files.
bool IsComment(const std::string& key) { return !key.empty() && key[0] == '_'; }

// Begins with the verb so that it can stand alone after an object's path or follow "the copy of
// ... here".
std::string TooDeepProblem() {
    return "nests objects more than " + std::to_string(AssetLimits::kMaxObjectDepth) + " deep";
}

// Whether a tree placed at `depth` (its root's) reaches past the depth limit. Walked with a list
// rather than recursion.
bool TooDeep(const SceneObject& root, size_t depth) {
    std::vector<std::pair<const SceneObject*, size_t>> open{{&root, depth}};
    while (!open.empty()) {
        const auto [object, at] = open.back();
        open.pop_back();
        // Depth counts the object itself: a tree of five levels placed at 60 reaches 64 and
        // passes, and one of six levels reaches 65 and is refused.
        if (at > AssetLimits::kMaxObjectDepth) return true;
        for (size_t i = 0; i < object->ChildCount(); ++i) open.emplace_back(object->Child(i), at + 1);
    }
    return false;
}

// Reference fields wait until the whole file is built, then resolve against its root.
class DeferredBinder final : public ReferenceBinder {
public:
    // Names the field instead of keeping its address, because a later override may resize the
    // array it sits in. The component pointer has to stay valid until ResolvePending; that holds
    // while the tree lives, as handing a child to its parent moves the owning pointer and not the
    // object. The last two members serve messages.
    struct Pending {
        Component*  component;
        std::string fieldName;
        size_t      index;
        std::string path;
        std::string object;
        std::string field;
    };

    // `buildNow`, when given, builds a known template that is not built yet, so that copies of
    // the template being read (instances in other templates) get the reference too.
    using BuildNow = std::function<const Template*(std::string_view name)>;
    // The library and the set of known names are held by reference and must outlive the binder.
    // Without buildNow, a known template that is not built yet goes straight to the waiting list.
    DeferredBinder(const TemplateLibrary& templates, const std::set<std::string, std::less<>>& known,
                   BuildNow buildNow = {})
        : m_templates(templates), m_knownTemplates(known), m_buildNow(std::move(buildNow)) {}

    // TreeBuilder sets this and the next three before it calls FieldCodec::Read, since BindObject
    // takes the owner and the place of the field from here.
    Component*           component = nullptr; // whose field is being read
    std::string          fieldName;
    std::string          object; // where the field being read sits, for messages
    std::string          field;
    std::vector<Pending> pending;
    // A reference to a known template that could not be built at that moment, for example because
    // it is being built further up the chain. TemplateBuilder takes these over once the tree is in
    // the library.
    struct PendingTemplate {
        TemplateRef* ref;
        std::string  name;
    };
    std::vector<PendingTemplate> pendingTemplates;

    // Succeeds for whatever path it gets, as the object may come later in the file; a wrong path
    // is reported by ResolvePending.
    bool BindObject(const FieldInfo&, size_t index, std::string_view path, std::string&) override {
        pending.push_back({component, fieldName, index, std::string(path), object, field});
        return true;
    }

    // A field read again (an override of a value the same file set before) drops the
    // references it had waiting, so none of them lands in the new value.
    void Forget(const Component* of, std::string_view name) {
        // Matches the field whatever the index, so the waiting elements of an array go together.
        // If "A" were waiting and an override then set null, "A" would otherwise be resolved last
        // and undo the null.
        std::erase_if(pending, [&](const Pending& p) { return p.component == of && p.fieldName == name; });
    }

    bool BindTemplate(TemplateRef& ref, std::string_view name, std::string& error) override {
        if (const Template* t = m_templates.Find(name)) {
            ref.target = t;
            return true;
        }
        // Known means that a file defines the name, though the library does not have it yet. A
        // name in neither place is refused at once, so the known set has to be complete before
        // building starts.
        if (m_knownTemplates.contains(name)) {
            if (const Template* t = m_buildNow ? m_buildNow(name) : nullptr) {
                ref.target = t;
                return true;
            }
            pendingTemplates.push_back({&ref, std::string(name)});
            return true;
        }
        error = "no template named " + Quote(name);
        return false;
    }

private:
    const TemplateLibrary&                    m_templates;
    const std::set<std::string, std::less<>>& m_knownTemplates;
    BuildNow                                  m_buildNow;
};

// Builds object trees from one file's JSON.
class TreeBuilder {
public:
    using InstanceSource = std::function<const Template*(std::string_view name, BuildError& error)>;

    // The binder is shared with the caller, who resolves what it collected after Build returns.
    // The instance source gives null for a template it cannot supply and puts the reason in the
    // error's problem.
    TreeBuilder(DeferredBinder& binder, InstanceSource instances)
        : m_binder(binder), m_instances(std::move(instances)) {}

    // `depth` counts the object itself: a root is 1.
    std::unique_ptr<SceneObject> Build(const json& node, const std::string& path, BuildError& error,
                                       size_t depth = 1) {
        // Works in a fixed order: the new object or copy, its header, components, children, and
        // overrides last. Null means failure, and the half-built tree is destroyed; the binder may
        // then hold pointers to components that are gone, so callers must not go on to
        // ResolvePending.
        if (!node.is_object()) return Fail(error, path, "", "an object must be a JSON object");
        // Checked on the way down, so this also bounds the recursion of Build itself.
        if (depth > AssetLimits::kMaxObjectDepth) return Fail(error, path, "", TooDeepProblem());
        static const std::set<std::string, std::less<>> kKeys = {
            "name",  "tag",        "active",   "position", "rotation",
            "scale", "components", "children", "template", "overrides"};
        // A misspelt key such as "postion" stops the load here instead of being silently ignored.
        for (const auto& [key, value] : node.items()) {
            if (!kKeys.contains(key) && !IsComment(key)) {
                return Fail(error, path, key,
                            "unknown key (an object has name, tag, active, position, rotation, scale, "
                            "components, children, template, overrides)");
            }
        }
        std::unique_ptr<SceneObject> object;
        if (node.contains("template")) {
            const json& t = node["template"];
            if (!t.is_string()) return Fail(error, path, "template", "expected a template name");
            const Template* source = m_instances(t.get<std::string>(), error);
            if (!source) {
                error.object = path;
                error.field  = "template";
                return nullptr;
            }
            // The template may be within the limit by itself and still reach too deep in this
            // spot, so its whole tree is measured from the current depth before anything is
            // copied.
            if (TooDeep(source->Root(), depth)) {
                return Fail(error, path, "template",
                            "the copy of " + Quote(t.get<std::string>()) + " here " + TooDeepProblem());
            }
            // The instance gets its own copy, so the header, components, children and overrides
            // applied below do not touch the template.
            object = TemplateCopier::Copy(source->Root());
        } else {
            object = std::make_unique<SceneObject>();
            // Required just for a new object: a copy already has the name of the template's root,
            // which the header may replace.
            if (!node.contains("name")) return Fail(error, path, "name", "an object needs a name");
        }
        if (!ApplyHeader(node, *object, path, error)) return nullptr;

        if (node.contains("components")) {
            const json& list = node["components"];
            if (!list.is_array()) return Fail(error, path, "components", "expected an array");
            for (const json& c : list) {
                if (!AddComponent(c, *object, path, error)) return nullptr;
            }
        }
        if (node.contains("children")) {
            const json& list = node["children"];
            if (!list.is_array()) return Fail(error, path, "children", "expected an array");
            std::map<std::string, int> seen;
            // Counts the children that came with the copy, so an added "Wheel" beside one from the
            // template is numbered "Wheel[1]".
            for (size_t i = 0; i < object->ChildCount(); ++i) ++seen[object->Child(i)->Name()];
            for (const json& c : list) {
                std::string name      = c.is_object() && c.contains("name") && c["name"].is_string()
                                            ? c["name"].get<std::string>()
                                            : std::string("?");
                // The count is used before it goes up: the first of a name gets 0, which shows no
                // number, and the next gets 1.
                std::string childPath = ChildPath(path, name, seen[name]++);
                std::unique_ptr<SceneObject> child = Build(c, childPath, error, depth + 1);
                if (!child) return nullptr;
                object->AdoptChild(std::move(child));
            }
        }
        // Overrides come last because they may reach into the components and children that were
        // just added.
        if (node.contains("overrides") && !ApplyOverrides(node["overrides"], *object, path, error)) {
            return nullptr;
        }
        return object;
    }

    // Public so that BuildSceneFrom numbers the roots of a scene in the same way.
    static std::string ChildPath(const std::string& parent, const std::string& name, int index) {
        return ChildPathOf(parent, name, index);
    }

private:
    // Returns a null pointer for Build's sake. That does not convert to bool on return, so the
    // functions that return bool call this and then give false themselves, some with a comma in
    // one statement.
    static std::unique_ptr<SceneObject> Fail(BuildError& error, const std::string& object,
                                             std::string_view field, std::string problem) {
        error = {object, std::string(field), std::move(problem)};
        return nullptr;
    }

    // Each number finite and within the world's limit.
    static bool ReadVec3(const json& v, Vec3& out) {
        const auto read = [](const json& n, float& to) {
            if (!n.is_number()) return false;
            const double d = n.get<double>();
            // Written as a negated "within" test so that NaN, for which comparisons are false, is
            // refused as well.
            if (!(std::abs(d) <= kWorldLimit)) return false;
            to = static_cast<float>(d);
            return true;
        };
        // One number fills all three axes, so 2 becomes (2, 2, 2). That suits scale; position and
        // rotation test for a lone number themselves and refuse it.
        if (v.is_number()) {
            float one = 0;
            if (!read(v, one)) return false;
            out = Vec3(one);
            return true;
        }
        if (!v.is_array() || v.size() != 3) return false;
        for (size_t i = 0; i < 3; ++i) {
            if (!read(v[i], out[static_cast<int>(i)])) return false;
        }
        return true;
    }

    // Touches just what the node has, so a copy keeps its template's values for the rest.
    // ApplyOverride calls it too, with a node of a single key, which gives overrides the same
    // checks and messages.
    bool ApplyHeader(const json& node, SceneObject& o, const std::string& path, BuildError& error) {
        if (node.contains("name")) {
            // A '/' would split the name into two path segments, and a final ']' would look like
            // the number of a repeated name.
            if (!node["name"].is_string() || !IsPlainObjectName(node["name"].get<std::string>())) {
                Fail(error, path, "name",
                     "expected a name without '/', not starting with '#' and not ending with ']'");
                return false;
            }
            o.SetName(node["name"].get<std::string>());
        }
        if (node.contains("tag")) {
            if (!node["tag"].is_string()) return Fail(error, path, "tag", "expected a string"), false;
            o.SetTag(node["tag"].get<std::string>());
        }
        if (node.contains("active")) {
            if (!node["active"].is_boolean())
                return Fail(error, path, "active", "expected true or false"), false;
            o.SetActive(node["active"].get<bool>());
        }
        Vec3 v;
        if (node.contains("position")) {
            if (!ReadVec3(node["position"], v) || node["position"].is_number()) {
                return Fail(error, path, "position", "expected [x, y, z], each from -100000 to 100000"),
                       false;
            }
            o.SetLocalPosition(v);
        }
        if (node.contains("rotation")) {
            if (!ReadVec3(node["rotation"], v) || node["rotation"].is_number()) {
                return Fail(error, path, "rotation",
                            "expected [x, y, z] angles in degrees, each from -100000 to 100000"),
                       false;
            }
            // The file has angles in degrees; the object holds a quaternion, so the conversion
            // happens here.
            o.SetLocalRotation(FromEulerDegrees(v));
        }
        if (node.contains("scale")) {
            if (!ReadVec3(node["scale"], v)) {
                return Fail(error, path, "scale", "expected [x, y, z] or one number, from -100000 to 100000"),
                       false;
            }
            o.SetLocalScale(v);
        }
        return true;
    }

    // Two passes: the component lists its fields and those present in the JSON are read, then the
    // JSON's keys are checked against the list. Fields are therefore read in the order the
    // component declares them and not in file order.
    bool ReadFields(Component& component, const json& values, const std::string& path,
                    std::string_view skipKey, BuildError& error) {
        std::set<std::string, std::less<>> declared;
        bool                               ok = true;
        const std::string                  type(component.TypeName());
        FieldLister                        lister([&](const FieldInfo& f) {
            // Run-time state is left out of the names offered in the message below. If the JSON
            // sets such a field, the read below refuses it with its own message.
            if (!f.isState) declared.insert(std::string(f.name));
            // Describe runs to its end even after a failure, so ok keeps later fields from being
            // read and the first error from being replaced.
            if (!ok || !values.contains(f.name)) return;
            m_binder.component = &component;
            m_binder.fieldName = std::string(f.name);
            m_binder.object    = path;
            m_binder.field     = type + "." + std::string(f.name);
            std::string problem;
            if (!FieldCodec::Read(f, values[std::string(f.name)], m_binder, problem)) {
                error = {path, m_binder.field, problem};
                ok    = false;
            }
        });
        component.Describe(lister);
        if (!ok) return false;
        for (const auto& [key, value] : values.items()) {
            if (key == skipKey || IsComment(key) || declared.contains(key)) continue;
            std::string known;
            // The set is sorted, so the names are listed alphabetically, for example "(fields:
            // color, range)".
            for (const std::string& d : declared) known += (known.empty() ? "" : ", ") + d;
            Fail(error, path, type + "." + key,
                 "no such field in " + type +
                     (known.empty() ? " (it has no fields)" : " (fields: " + known + ")"));
            return false;
        }
        return true;
    }

    bool AddComponent(const json& c, SceneObject& o, const std::string& path, BuildError& error) {
        if (!c.is_object() || !c.contains("type") || !c["type"].is_string()) {
            Fail(error, path, "components", "each component is an object with a \"type\"");
            return false;
        }
        const std::string          type      = c["type"].get<std::string>();
        std::unique_ptr<Component> component = ComponentTypes::Create(type);
        if (!component) {
            Fail(error, path, type, "unknown component type " + Quote(type));
            return false;
        }
        // Ownership goes to the object before the fields are read. The component keeps its
        // address, which waiting references record, so they still point to it when they are
        // resolved.
        Component& added = o.AddComponent(std::move(component));
        return ReadFields(added, c, path, "type", error);
    }

    // "Child/Path:Type.field" (or "Type.field" for the instance itself) to a value.
    bool ApplyOverrides(const json& overrides, SceneObject& root, const std::string& path,
                        BuildError& error) {
        if (!overrides.is_object()) {
            Fail(error, path, "overrides", "expected an object of \"[path:]Type.field\": value");
            return false;
        }
        // JSON objects hold their keys sorted, so overrides are applied in key order and not as
        // written in the file. The first that fails ends the loop.
        for (const auto& [key, value] : overrides.items()) {
            if (IsComment(key)) continue;
            // The key goes in twice because it is already relative to this instance; a scene's
            // overrides pass a shortened second one.
            if (!ApplyOverride(key, key, value, root, path, error)) return false;
        }
        return true;
    }

public:
    // A scene's overrides: "Root/Path:Type.field" (or "Root/Path:position"...) to a value, each
    // applied to the scene's object at that path once every object is built.
    bool ApplySceneOverrides(const json& overrides, std::span<const std::unique_ptr<SceneObject>> roots,
                             BuildError& error) {
        if (!overrides.is_object()) {
            Fail(error, "", "overrides", "expected an object of \"Path:Type.field\": value");
            return false;
        }
        for (const auto& [key, value] : overrides.items()) {
            if (IsComment(key)) continue;
            const size_t colon = key.find(':');
            // A colon in first place is refused too, as it would leave the object's path empty and
            // a scene has no single root to fall back on.
            if (colon == std::string::npos || colon == 0) {
                Fail(error, "", key,
                     "a scene's override names its object: \"Path:Type.field\" or \"Path:position\"");
                return false;
            }
            const std::string_view target(std::string_view(key).substr(0, colon));
            const size_t           slash = target.find('/');
            // With no slash the whole target is the root's name. The first segment may carry a
            // number, as in "Car[1]", to pick among roots of the same name.
            const std::string      first(target.substr(0, slash));
            SceneObject*           root = FindByPath(roots, first);
            if (!root) {
                Fail(error, std::string(target), key, "the scene has no object at " + Quote(target));
                return false;
            }
            // Cuts off the root so that the rest is relative to it: "Car:position" becomes
            // "position", and "Car/Wheel:Light.color" becomes "Wheel:Light.color".
            const std::string inner =
                slash == std::string_view::npos ? key.substr(colon + 1) : key.substr(slash + 1);
            if (!ApplyOverride(key, inner, value, *root, first, error)) return false;
        }
        return true;
    }

private:
    // One override: `key` as written (for messages), `relative` the same below `root`, which
    // sits at `path` in its file.
    bool ApplyOverride(const std::string& key, const std::string& relative, const json& value,
                       SceneObject& root, const std::string& path, BuildError& error) {
        // Splits "Arm:Light.color" into the target "Arm" and "Light.color", and the latter at its
        // dot into type and field. Without a colon the target is empty, which stands for root
        // itself.
        const size_t     colon = relative.find(':');
        std::string_view target =
            colon == std::string::npos ? std::string_view{} : std::string_view(relative).substr(0, colon);
        std::string_view  typeField = colon == std::string::npos
                                          ? std::string_view(relative)
                                          : std::string_view(relative).substr(colon + 1);
        const size_t      dot       = typeField.find('.');
        const std::string where     = target.empty() ? path : path + "/" + std::string(target);
        SceneObject*      object    = FindByPath(root, target);
        if (!object) {
            Fail(error, where, key, "the instance has no object at " + Quote(target));
            return false;
        }
        if (dot == std::string_view::npos) {
            // One of the object's own values: "[path:]position", rotation, scale, active, tag.
            if (typeField == "position" || typeField == "rotation" || typeField == "scale" ||
                typeField == "active" || typeField == "tag") {
                // Wraps the value in a one-key node so that ApplyHeader checks and sets it as in
                // the object's own definition. The name is not on the list: paths are built from
                // names, and so it cannot be overridden.
                json header                    = json::object();
                header[std::string(typeField)] = value;
                return ApplyHeader(header, *object, where, error);
            }
            Fail(error, where, key, "expected \"Type.field\" or position, rotation, scale, active, tag");
            return false;
        }
        const std::string_view type      = typeField.substr(0, dot);
        const std::string_view field     = typeField.substr(dot + 1);
        Component*             component = nullptr;
        // Takes the first component of that type; a second one of the same type on the object
        // cannot be reached by an override.
        for (size_t i = 0; i < object->ComponentCount() && !component; ++i) {
            if (object->ComponentAt(i)->TypeName() == type) component = object->ComponentAt(i);
        }
        if (!component) {
            Fail(error, where, key, "no " + std::string(type) + " component there");
            return false;
        }
        FieldInfo info;
        if (!FieldCodec::FindField(*component, field, info)) {
            Fail(error, where, key, "no such field in " + std::string(type));
            return false;
        }
        // Has to come before the read: the read may queue new references for this same field, and
        // forgetting afterwards would drop those.
        m_binder.Forget(component, field);
        m_binder.component = component;
        m_binder.fieldName = std::string(field);
        m_binder.object    = where;
        m_binder.field     = std::string(typeField);
        std::string problem;
        if (!FieldCodec::Read(info, value, m_binder, problem)) {
            Fail(error, where, key, problem);
            return false;
        }
        return true;
    }

    DeferredBinder& m_binder;
    InstanceSource  m_instances;
};

// Resolves the deferred references of one file against its roots.
template <class Find>
bool ResolvePending(DeferredBinder& binder, Find find, BuildError& error) {
    // Called when the tree is complete, since a path may name an object that comes later in the
    // file. Entries are handled in the order they were queued, and the first path that fails ends
    // it.
    for (const DeferredBinder::Pending& p : binder.pending) {
        // Found again by name: a later override of the same array may have moved it.
        FieldInfo field;
        if (!FieldCodec::FindField(*p.component, p.fieldName, field)) continue;
        // The array may have become shorter since the entry was queued, and an element that no
        // longer exists needs no target.
        if (field.isArray && p.index >= field.arraySize(field.value)) continue;
        // Without an index the field itself is the reference; otherwise it is the element at that
        // position.
        const FieldInfo element = p.index == ReferenceBinder::kNoIndex ? field : field.Element(p.index);
        SceneObject*    target  = find(p.path);
        if (!target) {
            error = {p.object, p.field, "no object at path " + Quote(p.path)};
            return false;
        }
        if (element.kind == FieldKind::Object) {
            *static_cast<Ref<SceneObject>*>(element.value) = Ref<SceneObject>(target);
            continue;
        }
        Component* match = nullptr;
        for (size_t i = 0; i < target->ComponentCount() && !match; ++i) {
            // The path names an object, but the field wants a component, so the first one there
            // that the field accepts is taken. An object without one is an error that names the
            // wanted type.
            if (element.accepts(target->ComponentAt(i))) match = target->ComponentAt(i);
        }
        if (!match) {
            error = {p.object, p.field,
                     "the object at " + Quote(p.path) + " has no " + std::string(element.componentType)};
            return false;
        }
        element.setHandle(element.value, match->Handle());
    }
    return true;
}

// Every component of the tree is asked whether what it binds by name resolves; `pathOf` tells
// where an object is in its file.
template <class PathOf>
bool CheckBindings(const SceneObject& root, PathOf pathOf, BuildError& error) {
    std::vector<const SceneObject*> open{&root};
    std::string                     field, problem;
    while (!open.empty()) {
        const SceneObject* object = open.back();
        open.pop_back();
        for (size_t i = 0; i < object->ComponentCount(); ++i) {
            const Component* c = object->ComponentAt(i);
            if (!c->CheckBindings(field, problem)) {
                error = {pathOf(*object), std::string(c->TypeName()) + "." + field, problem};
                return false;
            }
        }
        // Pushed in reverse because the last one pushed is taken first: children are then visited
        // in order, and the fault reported is the first one from the top of the tree.
        for (size_t i = object->ChildCount(); i-- > 0;) open.push_back(object->Child(i));
    }
    return true;
}

} // namespace

bool SceneFiles::IsValidSceneName(std::string_view name) {
    if (name.empty() || name.size() > 64) return false;
    // The ranges are spelled out rather than left to the C library's character tests, which depend
    // on the locale.
    return std::all_of(name.begin(), name.end(), [](char c) {
        return (c >= 'a' && c <= 'z') || (c >= 'A' && c <= 'Z') || (c >= '0' && c <= '9') || c == '_';
    });
}

namespace {

struct TemplateDoc {
    std::string file;
    json        root;
};

// Builds templates on demand from their parsed documents. Get serves what the library already has
// and otherwise builds it, calling itself for templates it contains or refers to. Call Get for the
// documents first and ResolveLate once afterwards, when templates that refer to each other are all
// in the library.
class TemplateBuilder {
public:
    TemplateBuilder(std::map<std::string, TemplateDoc, std::less<>>& docs, TemplateLibrary& library,
                    std::set<std::string, std::less<>>& known)
        : m_docs(docs), m_library(library), m_known(known) {}

    const Template* Get(std::string_view name, BuildError& error, std::string& failedFile) {
        if (const Template* t = m_library.Find(name)) return t;
        auto it = m_docs.find(name);
        if (it == m_docs.end()) {
            error.problem = "no template named " + Quote(name);
            return nullptr;
        }
        // A template that is asked for as content while it is still being built contains itself:
        // building A needs B, B needs A, and A is still in the set. Without this the calls would
        // never end.
        if (m_building.contains(name)) {
            error.problem = "template " + Quote(name) + " contains itself";
            return nullptr;
        }
        m_building.insert(std::string(name));
        // A template referred to (not contained) is built first unless it is being built now
        // (templates may refer to each other); only such a cycle leaves a reference for later.
        DeferredBinder binder(m_library, m_known, [this](std::string_view other) -> const Template* {
            // Null makes BindTemplate put the reference on its waiting list. For a reference a
            // cycle is allowed, unlike for content.
            if (m_building.contains(other)) return nullptr;
            BuildError  ignored; // a broken one is reported when its own turn comes
            std::string file;
            return Get(other, ignored, file);
        });
        BuildError     inner;
        TreeBuilder builder(binder, [&](std::string_view n, BuildError& e) { return Get(n, e, failedFile); });
        std::unique_ptr<SceneObject> root = builder.Build(it->second.root, "", inner);
        // Taken out whether or not the build worked, so the set holds just the names on the
        // current chain of calls.
        m_building.erase(std::string(name));
        // References are resolved and bindings checked before the template enters the library, as
        // copies are made from there. A fault in either drops the tree and takes the same way out
        // as a failed build.
        if (root && (!ResolvePending(
                         binder, [&](const std::string& p) { return FindByPath(*root, p); }, inner) ||
                     !CheckBindings(
                         *root,
                         [&](const SceneObject& o) {
                             // Paths in a template leave out its root: with a root "Car", the
                             // object path "Car/Wheel" is cut after 3 + 1 characters and gives
                             // "Wheel".
                             return &o == root.get() ? std::string("(root)")
                                                     : o.Path().substr(root->Name().size() + 1);
                         },
                         inner))) {
            root.reset();
        }
        if (!root) {
            if (failedFile.empty()) failedFile = it->second.file;
            error = inner;
            if (error.object.empty()) error.object = "(root)";
            return nullptr;
        }
        // Reached just on success. A failed tree is already destroyed here, and its waiting
        // references with it, so they must not get onto the late list.
        for (auto& pt : binder.pendingTemplates) m_late.emplace_back(pt.ref, pt.name);
        return &m_library.Add(std::string(name), std::move(root));
    }

    // Template references to templates built later.
    bool ResolveLate(std::string& error) {
        // The kept pointers lead into components of trees the library now owns. Run this after the
        // templates have been built: a name still missing then is an error, and the list is
        // emptied when all are found.
        for (auto& [ref, name] : m_late) {
            ref->target = m_library.Find(name);
            if (!ref->target) {
                error = "no template named " + Quote(name);
                return false;
            }
        }
        m_late.clear();
        return true;
    }

private:
    std::map<std::string, TemplateDoc, std::less<>>&  m_docs;
    TemplateLibrary&                                  m_library;
    std::set<std::string, std::less<>>&               m_known;
    // Names on the current chain of Get calls, for telling a cycle from a template that is just
    // not built yet.
    std::set<std::string, std::less<>>                m_building;
    std::vector<std::pair<TemplateRef*, std::string>> m_late;
};

// A template file holds one object ("root") or, as the start of scenes, several ("objects").
bool ParseTemplateDoc(std::string_view file, std::string_view text, std::string& name, json& body,
                      bool& ofScene, std::string& error) {
    json doc;
    if (!ParseDoc(file, text, doc, error, true)) return false;
    const bool hasRoot = doc.is_object() && doc.contains("root");
    const bool hasList = doc.is_object() && doc.contains("objects");
    // The two flags being equal means that the file has both "root" and "objects" or neither of
    // them; exactly one is wanted.
    if (!doc.is_object() || !doc.contains("template") || !doc["template"].is_string() || hasRoot == hasList ||
        (hasList && !doc["objects"].is_array())) {
        error = std::string(file) + ": a template file is {\"template\": NAME, \"root\": OBJECT}, or "
                                    "{\"template\": NAME, \"objects\": [OBJECT...]} for the start of scenes";
        return false;
    }
    for (const auto& [key, value] : doc.items()) {
        if (key != "template" && key != "root" && key != "objects" && !IsComment(key)) {
            error = std::string(file) + ": unknown key " + Quote(key);
            return false;
        }
    }
    name    = doc["template"].get<std::string>();
    ofScene = hasList;
    body    = hasList ? doc["objects"] : doc["root"];
    return true;
}

// The path an object of a scene being read has in its file (its roots are not in a scene yet,
// so a root shared by name gets its [k] here).
std::string ScenePath(const SceneObject& object, const std::vector<std::unique_ptr<SceneObject>>& roots) {
    const SceneObject* root = &object;
    while (root->Parent()) root = root->Parent();
    // Same counts the roots that share the name, and index is how many of them come before this
    // one. For roots Car, Tree, Car the last gets same 2 and index 1, so "Car[1]"; a name used
    // once gets no number.
    int index = 0, same = 0;
    for (const std::unique_ptr<SceneObject>& r : roots) {
        if (r->Name() != root->Name()) continue;
        if (r.get() == root) index = same;
        ++same;
    }
    std::string path = root->Name() + (same > 1 ? "[" + std::to_string(index) + "]" : "");
    // The object's own path starts with the plain root name, so that part is cut off and the
    // numbered name put in its place.
    if (root != &object) path += object.Path().substr(root->Name().size());
    return path;
}

// The document must have passed CheckSceneDoc, since "objects" and "template" are used here
// without checks. On false, roots may hold the objects built so far, and callers let them go.
bool BuildSceneFrom(std::string_view file, const json& doc, const TemplateLibrary& templates,
                    const SceneFiles::SceneTemplates&          sceneTemplates,
                    std::vector<std::unique_ptr<SceneObject>>& roots, std::string& error) {
    roots.clear();
    // Empty on purpose: the templates are all built by now, so one that the library lacks is
    // refused at once and nothing waits for later. The binder keeps a reference to this set, which
    // must therefore outlive it.
    std::set<std::string, std::less<>> none;
    DeferredBinder                     binder(templates, none);
    TreeBuilder builder(binder, [&](std::string_view n, BuildError& e) -> const Template* {
        const Template* t = templates.Find(n);
        if (!t) e.problem = "no template named " + Quote(n);
        return t;
    });
    // A scene on a template starts with the template's objects, then its own.
    const SceneFiles::SceneTemplate* base = nullptr;
    if (doc.contains("template")) {
        const std::string name = doc["template"].get<std::string>();
        auto              it   = sceneTemplates.find(name);
        if (it == sceneTemplates.end()) {
            error =
                std::string(file) + ": field \"template\": " +
                (templates.Find(name) ? Quote(name) + " is a template of one object, not of a scene's objects"
                                      : "no template named " + Quote(name));
            return false;
        }
        base = &it->second;
    }
    // One count for the template's objects and the scene's own: a "Car" in each gives "Car" and
    // "Car[1]", the names that overrides and references use.
    std::map<std::string, int> seen;
    BuildError                 failure;
    const auto                 build = [&](const json& objects, std::string_view from) {
        for (const json& node : objects) {
            const std::string            n = NameOf(node);
            std::unique_ptr<SceneObject> root =
                builder.Build(node, TreeBuilder::ChildPath("", n, seen[n]++), failure);
            if (!root) {
                error = Format(from, failure);
                // A fault in the template's objects is reported under the template's file, with
                // the scene that was being built added at the end.
                if (from != file) error += " (in " + std::string(file) + ")";
                return false;
            }
            roots.push_back(std::move(root));
        }
        return true;
    };
    if (base && !build(base->objects, base->file)) return false;
    if (!build(doc["objects"], file)) return false;
    // Needs all roots in place, and has to come before the references are resolved, because an
    // override may replace a path that is still waiting.
    if (doc.contains("overrides") && !builder.ApplySceneOverrides(doc["overrides"], roots, failure)) {
        error = Format(file, failure);
        return false;
    }
    // Paths are looked up among all the roots, so an object of the scene can refer to one that
    // came from its template, and the other way round.
    if (!ResolvePending(
            binder, [&](const std::string& p) { return FindByPath(roots, p); }, failure)) {
        error = Format(file, failure);
        return false;
    }
    for (const std::unique_ptr<SceneObject>& root : roots) {
        if (!CheckBindings(
                *root, [&](const SceneObject& o) { return ScenePath(o, roots); }, failure)) {
            error = Format(file, failure);
            return false;
        }
    }
    return true;
}

// Settles the shape of the file before BuildSceneFrom reads it. What "overrides" holds is checked
// later, when it is applied.
bool CheckSceneDoc(std::string_view file, const json& doc, std::string& error) {
    if (!doc.is_object() || !doc.contains("scene") || !doc["scene"].is_string() || !doc.contains("objects") ||
        !doc["objects"].is_array() || (doc.contains("template") && !doc["template"].is_string())) {
        error = std::string(file) + ": a scene file is {\"scene\": NAME, \"objects\": [OBJECT...]}, with "
                                    "\"template\": NAME and \"overrides\" when it starts from a template";
        return false;
    }
    for (const auto& [key, value] : doc.items()) {
        if (key != "scene" && key != "objects" && key != "template" && key != "overrides" &&
            !IsComment(key)) {
            error = std::string(file) + ": unknown key " + Quote(key);
            return false;
        }
    }
    if (!SceneFiles::IsValidSceneName(doc["scene"].get<std::string>())) {
        error = std::string(file) + ": scene names use letters, digits and underscores only";
        return false;
    }
    return true;
}

// A scene file's text read and built, its roots asleep; `name` is the name inside the file.
bool BuildSceneText(std::string_view file, std::string_view text, const TemplateLibrary& templates,
                    const SceneFiles::SceneTemplates& sceneTemplates, std::string& name,
                    std::vector<std::unique_ptr<SceneObject>>& roots, std::string& error) {
    json doc;
    if (!ParseDoc(file, text, doc, error, false)) return false;
    if (!CheckSceneDoc(file, doc, error)) return false;
    // Set before the build, so the name is filled in even when building fails.
    name = doc["scene"].get<std::string>();
    return BuildSceneFrom(file, doc, templates, sceneTemplates, roots, error);
}

} // namespace

bool SceneFiles::Load(const std::filesystem::path& assetsDir, TemplateLibrary& templates,
                      std::string& error) {
    namespace fs = std::filesystem;
    // With an error code the test does not throw; a path that is missing or cannot be examined
    // counts as no folder.
    std::error_code ec;
    if (!fs::is_directory(assetsDir, ec)) {
        error = assetsDir.string() + ": no assets folder there";
        return false;
    }
    std::vector<fs::path> templateFiles, sceneFiles;
    if (!ListAssetFiles(assetsDir / "templates", ".json", templateFiles, error) ||
        !ListAssetFiles(assetsDir / "scenes", ".json", sceneFiles, error)) {
        return false;
    }

    std::map<std::string, TemplateDoc, std::less<>> docs;
    SceneTemplates                                  sceneTemplates;
    std::set<std::string, std::less<>>              known;
    for (const fs::path& file : templateFiles) {
        std::string text, name;
        json        body;
        bool        ofScene = false;
        if (!ReadAssetFile(file, text, error)) return false;
        if (!ParseTemplateDoc(file.string(), text, name, body, ofScene, error)) return false;
        // Templates of one object and of a scene's objects share one set of names, so both maps
        // are searched for a duplicate. The message names both files.
        const std::string* other = docs.contains(name)             ? &docs[name].file
                                   : sceneTemplates.contains(name) ? &sceneTemplates[name].file
                                                                   : nullptr;
        if (other) {
            error = file.string() + ": template " + Quote(name) + " is also defined in " + *other;
            return false;
        }
        if (ofScene) {
            sceneTemplates[name] = {file.string(), body};
            continue;
        }
        docs[name] = {file.string(), body};
        known.insert(name);
    }
    // Building goes into a library of its own, so that the caller's templates stay as they are if
    // a later file fails.
    TemplateLibrary staged;
    TemplateBuilder builder(docs, staged, known);
    // Get may already have built a template because an earlier one needed it; it is then found in
    // the library and not built twice. A broken one that was passed over as a reference fails here
    // on its own turn.
    for (const auto& [name, doc] : docs) {
        BuildError  failure;
        std::string failedFile;
        if (!builder.Get(name, failure, failedFile)) {
            error = Format(failedFile.empty() ? doc.file : failedFile, failure);
            return false;
        }
    }
    std::string late;
    // Waits until the loop is done, when the library holds the templates of all files.
    if (!builder.ResolveLate(late)) {
        error = late;
        return false;
    }

    // Each scene is built once to prove it sound, then let go: only its text is kept.
    std::map<std::string, SceneSource, std::less<>> scenes;
    for (const fs::path& file : sceneFiles) {
        std::string                               text, name;
        std::vector<std::unique_ptr<SceneObject>> roots;
        if (!ReadAssetFile(file, text, error)) return false;
        if (!BuildSceneText(file.string(), text, staged, sceneTemplates, name, roots, error)) return false;
        // The name has to match the file, so two files of the folder cannot define the same scene.
        if (file.stem().string() != name) {
            error = file.string() + ": the scene is called " + Quote(name) + " but the file " +
                    Quote(file.stem().string());
            return false;
        }
        text.shrink_to_fit();
        // Points to the caller's library and not to staged, which ends with this function. That
        // library must stay alive as long as scenes are built from here.
        scenes[name] = {file.string(), std::move(text), &templates};
    }
    // Everything is sound: publish (the templates keep their addresses, so what was proven
    // against the staged library holds for the published one).
    templates.TakeAll(staged);
    // The members change just here, after the last step that can fail, and replace what an earlier
    // load left.
    m_scenes         = std::move(scenes);
    m_sceneTemplates = std::move(sceneTemplates);
    return true;
}

bool SceneFiles::AddTemplateText(std::string_view fileName, std::string_view text, TemplateLibrary& templates,
                                 std::string& error) {
    std::string name;
    json        root;
    bool        ofScene = false;
    if (!ParseTemplateDoc(fileName, text, name, root, ofScene, error)) return false;
    if (ofScene) {
        // Replaces a template of scene objects that had this name. Scenes that start from it pick
        // up the new objects the next time they are built.
        m_sceneTemplates[name] = {std::string(fileName), root};
        return true;
    }
    // Holds just this one document, so a template it contains or refers to must already be in the
    // library. The exception is a reference to itself: its own name is known, and ResolveLate
    // fills it in at the end.
    std::map<std::string, TemplateDoc, std::less<>> docs{{name, {std::string(fileName), root}}};
    std::set<std::string, std::less<>>              known{name};
    TemplateBuilder                                 builder(docs, templates, known);
    BuildError                                      failure;
    std::string                                     failedFile;
    if (!builder.Get(name, failure, failedFile)) {
        error = Format(fileName, failure);
        return false;
    }
    return builder.ResolveLate(error);
}

bool SceneFiles::AddSceneText(std::string_view fileName, std::string_view text, TemplateLibrary& templates,
                              std::string& error) {
    std::string                               name;
    std::vector<std::unique_ptr<SceneObject>> roots;
    // The objects are built to prove the text and dropped on return; what stays is the text and a
    // pointer to the library, which has to outlive it. A scene already held under the name is
    // replaced.
    if (!BuildSceneText(fileName, text, templates, m_sceneTemplates, name, roots, error)) return false;
    m_scenes[name] = {std::string(fileName), std::string(text), &templates};
    return true;
}

std::unique_ptr<Scene> SceneFiles::BuildScene(std::string_view name, std::string& error) const {
    if (!IsValidSceneName(name)) {
        error = "scene names use letters, digits and underscores only: " + Quote(name);
        return nullptr;
    }
    auto it = m_scenes.find(name);
    if (it == m_scenes.end()) {
        error = "no scene named " + Quote(name) + " in the assets folder";
        return nullptr;
    }
    // The same text against the same templates builds as it did at start-up; a template of
    // scene objects given again since (AddTemplateText) may make it fail, with its message.
    const SceneSource&                        source = it->second;
    // Receives the name inside the file, which is not needed here because the scene was stored
    // under it.
    std::string                               read;
    std::vector<std::unique_ptr<SceneObject>> roots;
    if (!BuildSceneText(source.file, source.text, *source.templates, m_sceneTemplates, read, roots, error))
        return nullptr;
    // Levels used to be copies of the trees built at start-up, and each copy normalises every
    // rotation once more (the last bit of a quaternion can move). Doing it here keeps every
    // object's rotation to the bit, and with it the plays and their recorded hashes.
    std::vector<SceneObject*> open;
    // A list of open objects reaches the whole of each tree without recursion. The order of the
    // visits does not matter, as setting one object's local rotation does not depend on another's.
    for (const std::unique_ptr<SceneObject>& root : roots) open.push_back(root.get());
    while (!open.empty()) {
        SceneObject* object = open.back();
        open.pop_back();
        object->SetLocalRotation(object->LocalRotation());
        for (size_t i = 0; i < object->ChildCount(); ++i) open.push_back(object->Child(i));
    }
    auto scene = std::make_unique<Scene>(std::string(name));
    // The scene takes ownership of the roots in file order, those from its template first.
    for (std::unique_ptr<SceneObject>& root : roots) scene->Adopt(std::move(root));
    return scene;
}

bool SceneFiles::HasScene(std::string_view name) const { return m_scenes.contains(name); }

// The scenes are in a sorted map, so the names come out in alphabetical order, capitals before
// small letters.
std::vector<std::string> SceneFiles::SceneNames() const {
    std::vector<std::string> names;
    for (const auto& [name, entry] : m_scenes) names.push_back(name);
    return names;
}

} // namespace gym
