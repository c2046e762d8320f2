/*
 * Feeds scene and template JSON to SceneFiles, mostly as text in memory, and checks both the
 * objects built from it and the message given when it is refused. Templates go into the engine's
 * library before the scenes that use them, because a scene naming a missing template is refused as
 * it is added. Adding a scene checks and keeps it under its name; BuildScene then makes a separate
 * Scene from it on each call. The tests share one fixture class with its files, engine and error
 * text, made afresh for each test, and one component, Sample, whose fields the JSON sets.
 */
#include "platform/assets/SceneFiles.h"

#include <cstring>
#include <filesystem>
#include <fstream>

#include <gtest/gtest.h>
#include <unistd.h>

#include "../TestComponents.h"
#include "platform/assets/FieldCodec.h"
#include "platform/engine/Engine.h"
#include "platform/nav/NavTypes.h"
#include "platform/ui/Button.h"

namespace gym {
namespace {

enum class Kind : int32_t { Treadmill, Kettle, Boxing };
// Indexed by the value of Kind, so the order must follow the enumeration: Boxing is 2 and
// kKindNames[2] is "Boxing". The refusal of an unknown name lists these in the same order.
constexpr const char* kKindNames[] = {"Treadmill", "Kettle", "Boxing"};

// A component with one field of every kind scene data can set.
class Sample : public ComponentOf<Sample> {
public:
    // The name JSON gives as "type". It is also the part before the dot in override keys and
    // messages, as in "Sample.count".
    static constexpr std::string_view kTypeName = "Sample";

    bool                          flag  = false;
    int32_t                       count = 0;
    float                         speed = 1.0f;
    std::string                   text;
    Vec3                          offset{0.0f};
    Color                         tint{1.0f};
    Kind                          kind = Kind::Treadmill;
    // JSON gives an object reference as a path such as "machine/slot[1]". A component reference
    // such as recorder takes a path as well, and the object found there must hold a component of
    // that type.
    Ref<SceneObject>              target;
    Ref<test::Recorder>           recorder;
    TemplateRef                   spawn;
    std::vector<Ref<SceneObject>> slots;
    // Left out of Describe, so neither scene data nor WriteAll touches it. The starting -1 tells
    // an operation that never ran from one that ran with 7.
    int32_t                       pressed = -1;
    bool                          inUse   = false; // run-time state
    Ref<SceneObject>              occupant;        // run-time state

    // The one list of names that serves both directions: reading fills the members through these
    // references, and FieldCodec::WriteAll reads them back under the same keys. Renaming a key
    // here breaks the JSON that uses it, overrides included.
    void Describe(FieldVisitor& v) override {
        v.Field("flag", flag);
        v.Field("count", count);
        // Both limits are inclusive: 0.01 and 100 are accepted, 0 and 1e38 are refused. The
        // starting value of 1 lies between them.
        v.Field("speed", speed).Min(0.01f).Max(100.0f);
        v.Field("text", text);
        v.Field("offset", offset);
        v.Field("tint", tint);
        v.Enum("kind", kind, kKindNames);
        v.Field("target", target);
        v.Field("recorder", recorder);
        v.Field("spawn", spawn);
        v.Field("slots", slots);
        // State fields appear in WriteAll's output, but a scene that sets one is refused, whether
        // in the component itself or through an override.
        v.State("inUse", inUse);
        v.State("occupant", occupant);
        // Press takes an int32_t, so the operation counts as one with an argument. A Button bound
        // to it without supplying one is refused when the scene is added.
        v.Op<&Sample::Press>("Press");
    }
    void Press(int32_t argument) { pressed = argument; }
};

class SceneFilesTest : public ::testing::Test, public test::EngineFixture {
protected:
    SceneFilesTest() {
        // JSON finds component types by their registered names, so this must come before any text
        // is added. "Teleporter" is used below as an unknown type and must stay unregistered.
        ComponentTypes::Register<Sample>();
        ComponentTypes::Register<test::Recorder>();
        ComponentTypes::Register<Button>();
        ComponentTypes::Register<NavFloor>();
    }

    bool AddTemplate(const char* text) {
        // The path only labels messages; no such file is opened. The template's name comes from
        // its "template" key, so several templates can be added under this one path in a test.
        return files.AddTemplateText("templates/T.json", text, engine.Templates(), error);
    }
    bool AddScene(const char* text) {
        // The texts passed here call their scene "S" to agree with the file name in the path,
        // since a folder load refuses a scene named apart from its file.
        return files.AddSceneText("scenes/S.json", text, engine.Templates(), error);
    }

    SceneFiles  files;
    std::string error;
};

TEST_F(SceneFilesTest, BuildsObjectsComponentsAndReferences) {
    ASSERT_TRUE(AddTemplate(R"({"template": "Drink", "root": {"name": "drink", "tag": "DRINK",
        "children": [{"name": "cap"}]}})"))
        << error;
    // References may point forward: "hud" is a root that comes after the object naming it. Where
    // siblings share a name, an index counted from zero picks one, so "machine/slot[1]" is the
    // second slot, the inactive one.
    ASSERT_TRUE(AddScene(R"({"scene": "S", "objects": [
        {"name": "machine", "tag": "WORKOUTZONE", "position": [1, 2, 3], "rotation": [0, 90, 0],
         "components": [{"type": "Sample", "flag": true, "count": 3, "speed": 2.5, "text": "hi",
                         "offset": [0, 1, 0], "tint": "#FF000080", "kind": "Boxing",
                         "target": "machine/slot[1]", "recorder": "hud", "spawn": "Drink",
                         "slots": ["machine/slot[0]", "machine/slot[1]"]}],
         "children": [{"name": "slot"}, {"name": "slot", "active": false}]},
        {"name": "hud", "components": [{"type": "Recorder", "label": "hud"}]},
        {"name": "cup", "template": "Drink", "position": [0, 0, 5], "overrides": {}}
    ]})"))
        << error;

    std::unique_ptr<Scene> scene = files.BuildScene("S", error);
    ASSERT_TRUE(scene) << error;
    SceneObject* machine = scene->FindRoot("machine");
    ASSERT_TRUE(machine);
    EXPECT_EQ(machine->Tag(), "WORKOUTZONE");
    EXPECT_EQ(machine->LocalPosition(), Vec3(1, 2, 3));
    auto* s = machine->Get<Sample>();
    ASSERT_TRUE(s);
    EXPECT_TRUE(s->flag);
    EXPECT_EQ(s->count, 3);
    EXPECT_EQ(s->speed, 2.5f);
    EXPECT_EQ(s->text, "hi");
    // The last two hex digits of "#FF000080" are the alpha: 0x80 is 128, and 128 / 255 is about
    // 0.502. The division is not exact in binary, hence the tolerance.
    EXPECT_NEAR(s->tint.w, 128.0f / 255.0f, 1e-6f);
    EXPECT_EQ(s->kind, Kind::Boxing);
    EXPECT_EQ(s->target.Get(), machine->Child(1));
    EXPECT_FALSE(machine->Child(1)->ActiveSelf());
    EXPECT_EQ(s->recorder.Get(), scene->FindRoot("hud")->Get<test::Recorder>());
    ASSERT_TRUE(s->spawn);
    // A TemplateRef leads to the template itself and makes no copy of it, unlike the "template"
    // key that builds "cup" below.
    EXPECT_EQ(s->spawn.Get()->Name(), "Drink");
    ASSERT_EQ(s->slots.size(), 2u);
    EXPECT_EQ(s->slots[0].Get(), machine->Child(0));
    SceneObject* cup = scene->FindRoot("cup");
    ASSERT_TRUE(cup);
    // The instance gives its own name, which replaces the template's "drink", but no tag, so the
    // template's "DRINK" stays.
    EXPECT_EQ(cup->Tag(), "DRINK");
    EXPECT_EQ(cup->Name(), "cup");
    EXPECT_TRUE(cup->FindChild("cap"));
    EXPECT_FALSE(scene->IsLive()) << "a built scene is not live until the engine adopts it";
}

TEST_F(SceneFilesTest, InstanceOverridesReachIntoTheCopyAndInnerReferencesStayInside) {
    ASSERT_TRUE(AddTemplate(R"({"template": "Customer", "root": {"name": "customer",
        "components": [{"type": "Sample", "target": "label", "count": 1}],
        "children": [{"name": "label", "components": [{"type": "Sample", "text": "?"}]}]}})"))
        << error;
    // A key without a colon applies to the root of the copy. With a colon, the part before it is a
    // path inside the copy, and the part after it is either a component's field or one of the
    // object's own values, such as position or active.
    ASSERT_TRUE(AddScene(R"({"scene": "S", "objects": [
        {"name": "a", "template": "Customer", "overrides": {"Sample.count": 5, "label:Sample.text": "3",
                                                            "label:position": [0, 2, 0], "label:active": false}},
        {"name": "b", "template": "Customer"}]})"))
        << error;
    std::unique_ptr<Scene> scene = files.BuildScene("S", error);
    ASSERT_TRUE(scene) << error;
    SceneObject* a = scene->FindRoot("a");
    SceneObject* b = scene->FindRoot("b");
    EXPECT_EQ(a->Get<Sample>()->count, 5);
    EXPECT_EQ(b->Get<Sample>()->count, 1);
    EXPECT_EQ(a->FindChild("label")->Get<Sample>()->text, "3");
    EXPECT_EQ(a->FindChild("label")->LocalPosition(), Vec3(0, 2, 0)) << "an object's own values override too";
    EXPECT_FALSE(a->FindChild("label")->ActiveSelf());
    EXPECT_TRUE(b->FindChild("label")->ActiveSelf());
    // The template says only "label". Each copy must resolve that within itself; a reference
    // shared between copies would make b point at a's label.
    EXPECT_EQ(a->Get<Sample>()->target.Get(), a->FindChild("label"));
    EXPECT_EQ(b->Get<Sample>()->target.Get(), b->FindChild("label"));
}

// Two levels share a template of scene objects: each starts with a fresh build of them, then
// its own objects; its overrides reach either, and the template's references may name objects
// that only the scenes hold.
TEST_F(SceneFilesTest, AScenesTemplateStartsItAndItsOverridesReachEveryObject) {
    // Nothing in this template is called "spot", yet adding it succeeds. References in a template
    // of scene objects are settled once a scene supplies the remaining roots, so each scene based
    // on it must hold a "spot".
    ASSERT_TRUE(AddTemplate(R"({"template": "Level", "objects": [
        {"name": "manager", "components": [{"type": "Sample", "count": 1, "target": "spot", "slots": ["runner"]}]},
        {"name": "runner", "position": [0, 0, 5], "children": [{"name": "hat"}]}]})"))
        << error;
    // At scene level the path starts with a root's name, as in "runner/hat:active", because there
    // is no single copy to apply a bare key to. The keys reach the template's roots and the
    // scene's own "spot" alike.
    ASSERT_TRUE(AddScene(R"({"scene": "S", "template": "Level",
        "overrides": {"manager:Sample.count": 4, "runner:position": [1, 0, 2], "runner/hat:active": false,
                      "spot:Sample.text": "own"},
        "objects": [{"name": "spot", "components": [{"type": "Sample", "target": "runner/hat"}]}]})"))
        << error;
    ASSERT_TRUE(files.AddSceneText("scenes/T.json", R"({"scene": "T", "template": "Level",
        "objects": [{"name": "spot"}]})",
                                   engine.Templates(), error))
        << error;

    std::unique_ptr<Scene> s = files.BuildScene("S", error);
    ASSERT_TRUE(s) << error;
    // Two roots from the template come first and the scene's one follows, so "spot" has index 2.
    // The checks below use these indices.
    ASSERT_EQ(s->RootCount(), 3u);
    EXPECT_EQ(s->Root(0)->Name(), "manager");
    EXPECT_EQ(s->Root(1)->Name(), "runner");
    EXPECT_EQ(s->Root(2)->Name(), "spot");
    const Sample* manager = s->Root(0)->Get<Sample>();
    EXPECT_EQ(manager->count, 4);
    EXPECT_EQ(manager->target.Get(), s->Root(2));
    ASSERT_EQ(manager->slots.size(), 1u);
    EXPECT_EQ(manager->slots[0].Get(), s->Root(1));
    EXPECT_EQ(s->Root(1)->LocalPosition(), Vec3(1, 0, 2));
    EXPECT_FALSE(s->Root(1)->FindChild("hat")->ActiveSelf());
    EXPECT_EQ(s->Root(2)->Get<Sample>()->text, "own");
    EXPECT_EQ(s->Root(2)->Get<Sample>()->target.Get(), s->Root(1)->FindChild("hat"));

    // Built from the same template after S changed its count to 4 and moved its runner. The values
    // must be the template's again, and "spot" must be T's own object.
    std::unique_ptr<Scene> t = files.BuildScene("T", error);
    ASSERT_TRUE(t) << error;
    EXPECT_EQ(t->Root(0)->Get<Sample>()->count, 1) << "one scene's overrides leave the template as written";
    EXPECT_EQ(t->Root(1)->LocalPosition(), Vec3(0, 0, 5));
    EXPECT_EQ(t->Root(0)->Get<Sample>()->target.Get(), t->Root(2));

    // A template has either one "root" or a list of "objects". Giving both is refused, even with
    // the list empty, and the message explains the two forms.
    EXPECT_FALSE(AddTemplate(R"({"template": "Both", "root": {"name": "a"}, "objects": []})"));
    EXPECT_NE(error.find("\"objects\": [OBJECT...]} for the start of scenes"), std::string::npos) << error;
}

// An override replaces what the same file set before, references included: none of the earlier
// references survives into the new value (a list's element set to null, a reference cleared).
TEST_F(SceneFilesTest, AnOverrideReplacesTheReferencesTheFileSetBefore) {
    ASSERT_TRUE(AddTemplate(R"({"template": "Start", "objects": [
        {"name": "m", "components": [{"type": "Sample", "target": "a", "slots": ["a", "b"]}]},
        {"name": "a"}, {"name": "b"}]})"))
        << error;
    // The old list was ["a", "b"] and the new one is [null, "a"]. If references waiting to be
    // resolved were kept by element and not dropped, element 0 would end up as "a" again although
    // the override says null.
    ASSERT_TRUE(AddScene(R"({"scene": "S", "template": "Start", "objects": [],
        "overrides": {"m:Sample.slots": [null, "a"], "m:Sample.target": null}})"))
        << error;
    std::unique_ptr<Scene> s = files.BuildScene("S", error);
    ASSERT_TRUE(s) << error;
    const Sample* m = s->Root(0)->Get<Sample>();
    ASSERT_EQ(m->slots.size(), 2u);
    EXPECT_EQ(m->slots[0].Get(), nullptr);
    // The scene adds no objects of its own, so the roots are m, a and b in the template's order
    // and index 1 is "a".
    EXPECT_EQ(m->slots[1].Get(), s->Root(1));
    EXPECT_EQ(m->target.Get(), nullptr);
}

struct BrokenCase {
    const char* what;
    const char* scene;
    const char* message; // a fragment the one message must hold
};

// Takes the parameter through WithParamInterface because SceneFilesTest is already a
// ::testing::Test; TestWithParam would bring in a second Test base.
class BrokenScene : public SceneFilesTest, public ::testing::WithParamInterface<BrokenCase> {};

// `levels` objects, each the only child of the one before, the innermost holding `inner`.
std::string Nested(int levels, const std::string& inner = "") {
    std::string text;
    // Each level opens an object and an array, so it costs one level of objects but two of JSON
    // nesting. Nested(2, X) yields {"name": "n", "children": [{"name": "n", "children": [X]}]};
    // with no inner text the last array is empty.
    for (int i = 0; i < levels; ++i) text += R"({"name": "n", "children": [)";
    text += inner;
    for (int i = 0; i < levels; ++i) text += "]}";
    return text;
}

// 3000 levels make some 6000 nested JSON containers, so the limit of 256 on the JSON itself stops
// this text before objects are counted. These strings live at namespace scope because BrokenCase
// keeps only the pointer from c_str(), which must stay valid until the tests run.
const std::string kThousandsDeep = R"({"scene": "S", "objects": [)" + Nested(3000) + "]}";
// One level past the 64 allowed. Its JSON nests about 132 deep (two outer containers and twice
// 65), which is under 256, so the object limit is the one that answers.
const std::string kTooDeep       = R"({"scene": "S", "objects": [)" + Nested(65) + "]}";
// Neither part is too deep alone: 30 levels stand above the copy and Tower has 40. Together they
// make 70, so the depth must be counted from where the copy is placed.
const std::string kTowerTooHigh =
    R"({"scene": "S", "objects": [)" + Nested(30, R"({"name": "top", "template": "Tower"})") + "]}";
// The objects here are shallow; the 300 brackets stand in a field's value. This shows that the
// JSON limit covers values as well as children.
const std::string kJsonTooDeep = R"({"scene": "S", "objects": [{"name": "a", "components": [{"type": "Sample",
    "slots": )" + std::string(300, '[') +
                                 std::string(300, ']') + "}]}]}";

TEST_P(BrokenScene, IsRefusedWithOneMessageNamingFileObjectAndField) {
    // Only "cap" holds a Sample, not the root. The cases need both: "Sample.count" on the copy
    // finds no component there, while "cap:Sample.speed" reaches one.
    ASSERT_TRUE(AddTemplate(R"({"template": "Drink", "root": {"name": "drink",
        "children": [{"name": "cap", "components": [{"type": "Sample"}]}]}})"))
        << error;
    const std::string tower = R"({"template": "Tower", "root": )" + Nested(40) + "}";
    ASSERT_TRUE(AddTemplate(tower.c_str())) << error;
    // Accepted in spite of its unknown component type, because a template of scene objects is
    // checked when a scene builds on it. The case that does so expects the message to name this
    // file and the object "m/b".
    ASSERT_TRUE(files.AddTemplateText("templates/Start.json",
                                      R"({"template": "Start", "objects": [{"name": "m",
        "children": [{"name": "b", "components": [{"type": "Teleporter"}]}]}]})",
                                      engine.Templates(), error))
        << error;
    EXPECT_FALSE(AddScene(GetParam().scene));
    // Holds even where the fault lies in a template: the message still names the scene that was
    // being added.
    EXPECT_NE(error.find("scenes/S.json"), std::string::npos) << error;
    EXPECT_NE(error.find(GetParam().message), std::string::npos) << error;
    EXPECT_FALSE(files.HasScene("S"));
}

// The number cases fail at different stages. 3000000000 is past the int32_t maximum of 2147483647.
// 1e38 fits a float, so Max refuses it; 1e39 fits a double but not a float; 1e999 and 2e308 do not
// fit a double, and those messages give the place in the text. Line and column count from one
// inside the raw string: with 12 spaces of indentation and 43 characters before it, 1e999 starts
// at column 56. Indenting such a text differently changes the expected message.
INSTANTIATE_TEST_SUITE_P(
    Cases, BrokenScene,
    ::testing::Values(
        BrokenCase{"bad JSON", R"({"scene": "S", "objects": [)", "not valid JSON"},
        BrokenCase{"unknown type",
                   R"({"scene": "S", "objects": [{"name": "a", "children": [{"name": "b",
            "components": [{"type": "Teleporter"}]}]}]})",
                   R"(object "a/b", field "Teleporter": unknown component type)"},
        BrokenCase{"misspelt field", R"({"scene": "S", "objects": [{"name": "a",
            "components": [{"type": "Sample", "sped": 2}]}]})",
                   R"(object "a", field "Sample.sped": no such field)"},
        BrokenCase{"wrong value type", R"({"scene": "S", "objects": [{"name": "a",
            "components": [{"type": "Sample", "count": "three"}]}]})",
                   R"(field "Sample.count": expected a whole number, got a string)"},
        BrokenCase{"dangling reference", R"({"scene": "S", "objects": [{"name": "a",
            "components": [{"type": "Sample", "target": "nowhere/else"}]}]})",
                   R"(object "a", field "Sample.target": no object at path "nowhere/else")"},
        BrokenCase{"wrong component at the path", R"({"scene": "S", "objects": [{"name": "a",
            "components": [{"type": "Sample", "recorder": "a"}]}]})",
                   "has no Recorder"},
        BrokenCase{"missing template", R"({"scene": "S", "objects": [{"name": "a", "template": "Ghost"}]})",
                   R"(object "a", field "template": no template named "Ghost")"},
        BrokenCase{"missing template reference", R"({"scene": "S", "objects": [{"name": "a",
            "components": [{"type": "Sample", "spawn": "Ghost"}]}]})",
                   R"(field "Sample.spawn": no template named "Ghost")"},
        BrokenCase{"bad enumeration name", R"({"scene": "S", "objects": [{"name": "a",
            "components": [{"type": "Sample", "kind": "Rowing"}]}]})",
                   R"("Rowing" is not one of Treadmill Kettle Boxing)"},
        BrokenCase{"override of a missing field",
                   R"({"scene": "S", "objects": [{"name": "a", "template": "Drink",
            "overrides": {"Sample.count": 1}}]})",
                   "no Sample component there"},
        BrokenCase{"scene on a template of one object",
                   R"({"scene": "S", "template": "Drink", "objects": []})",
                   R"(field "template": "Drink" is a template of one object, not of a scene's objects)"},
        BrokenCase{"scene on a missing template", R"({"scene": "S", "template": "Ghost", "objects": []})",
                   R"(field "template": no template named "Ghost")"},
        BrokenCase{"broken object of the scene's template",
                   R"({"scene": "S", "template": "Start", "objects": []})",
                   R"(templates/Start.json: object "m/b", field "Teleporter": unknown component type)"},
        BrokenCase{"scene override of an object it lacks",
                   R"({"scene": "S", "objects": [{"name": "a"}], "overrides": {"a/b:position": [0, 0, 0]}})",
                   R"(field "a/b:position": the instance has no object at "b")"},
        BrokenCase{"scene override of a root it lacks",
                   R"({"scene": "S", "objects": [{"name": "a"}], "overrides": {"z:position": [0, 0, 0]}})",
                   R"(object "z", field "z:position": the scene has no object at "z")"},
        BrokenCase{"scene override without its object",
                   R"({"scene": "S", "objects": [{"name": "a"}], "overrides": {"Sample.count": 1}})",
                   "a scene's override names its object"},
        BrokenCase{"scene name from outside", R"({"scene": "../etc", "objects": []})",
                   "letters, digits and underscores"},
        BrokenCase{"unknown object key",
                   R"({"scene": "S", "objects": [{"name": "a", "postion": [0, 0, 0]}]})",
                   R"(object "a", field "postion": unknown key)"},
        BrokenCase{"out of range", R"({"scene": "S", "objects": [{"name": "a",
            "components": [{"type": "Sample", "count": 3000000000}]}]})",
                   "outside the 32-bit range"},
        BrokenCase{"below the least allowed", R"({"scene": "S", "objects": [{"name": "a",
            "components": [{"type": "Sample", "speed": 0}]}]})",
                   R"(object "a", field "Sample.speed": 0 is below the least allowed value, 0.01)"},
        BrokenCase{"above the greatest allowed", R"({"scene": "S", "objects": [{"name": "a",
            "components": [{"type": "Sample", "speed": 1e38}]}]})",
                   R"(field "Sample.speed": 1e+38 is above the greatest allowed value, 100)"},
        BrokenCase{"override of an object value that does not exist",
                   R"({"scene": "S", "objects": [{"name": "a", "template": "Drink",
            "overrides": {"cap:colour": "#FF0000"}}]})",
                   R"(object "a/cap", field "cap:colour": expected "Type.field" or position)"},
        BrokenCase{"run-time state", R"({"scene": "S", "objects": [{"name": "a",
            "components": [{"type": "Sample", "inUse": true}]}]})",
                   R"(object "a", field "Sample.inUse": run-time state)"},
        BrokenCase{"run-time state by override", R"({"scene": "S", "objects": [{"name": "a",
            "template": "Drink", "overrides": {"cap:Sample.occupant": "a"}}]})",
                   R"(object "a/cap", field "cap:Sample.occupant": run-time state)"},
        BrokenCase{"above the 64-bit range", R"({"scene": "S", "objects": [{"name": "a",
            "components": [{"type": "Sample", "count": 18446744073709551615}]}]})",
                   R"(field "Sample.count": whole number 18446744073709551615 is outside the 32-bit range)"},
        BrokenCase{"too large for a double", R"({"scene": "S", "objects": [{"name": "a",
            "components": [{"type": "Sample", "speed": 1e999}]}]})",
                   R"(object "a", field "Sample.speed": line 2, column 56: the number 1e999 is too large)"},
        BrokenCase{"too large for a double in a child's position",
                   R"({"scene": "S", "objects": [{"name": "r"}, {"name": "a", "children": [
            {"name": "b"}, {"name": "b", "position": [0, -1e400, 0]}]}]})",
                   R"(object "a/b[1]", field "position": line 2, column 58: the number -1e400 is too large)"},
        BrokenCase{"too large for a double in an override", R"({"scene": "S", "objects": [
            {"name": "a", "template": "Drink", "overrides": {"cap:Sample.speed": 2e308}}]})",
                   R"(object "a/cap", field "cap:Sample.speed": line 2, column 82: the number 2e308)"},
        BrokenCase{"too large for a float", R"({"scene": "S", "objects": [{"name": "a",
            "components": [{"type": "Sample", "speed": 1e39}]}]})",
                   R"(field "Sample.speed": expected a finite number, got a real number)"},
        BrokenCase{"children thousands deep", kThousandsDeep.c_str(),
                   "arrays and objects nested more than 256 deep"},
        BrokenCase{"children past the depth limit", kTooDeep.c_str(),
                   "/n/n\", nests objects more than 64 deep"},
        BrokenCase{"template copy too deep", kTowerTooHigh.c_str(),
                   R"(field "template": the copy of "Tower" here nests objects more than 64 deep)"},
        BrokenCase{"JSON nested too deep", kJsonTooDeep.c_str(),
                   "arrays and objects nested more than 256 deep"},
        BrokenCase{"position beyond the world", R"({"scene": "S", "objects": [{"name": "a",
            "position": [1e39, 0, 0]}]})",
                   R"(object "a", field "position": expected [x, y, z], each from -100000 to 100000)"},
        BrokenCase{"scale beyond the world", R"({"scene": "S", "objects": [{"name": "a",
            "scale": 1e6}]})",
                   R"(object "a", field "scale": expected [x, y, z] or one number, from -100000 to 100000)"},
        BrokenCase{
            "floor too large", R"({"scene": "S", "objects": [{"name": "floor",
            "components": [{"type": "NavFloor", "size": [1e9, 0.2, 10]}]}]})",
            R"(object "floor", field "NavFloor.size": x: 1e+09 is above the greatest allowed value, 10000)"},
        BrokenCase{
            "button bound to an unknown operation", R"({"scene": "S", "objects": [
            {"name": "a", "components": [{"type": "Sample"}]},
            {"name": "b", "components": [{"type": "Button", "target": "a", "operation": "Restrat"}]}]})",
            R"(object "b", field "Button.operation": no component of "a" declares an operation "Restrat")"},
        BrokenCase{
            "button without the argument its operation takes", R"({"scene": "S", "objects": [
            {"name": "a", "components": [{"type": "Sample"}]},
            {"name": "b", "children": [{"name": "buy", "components": [{"type": "Button", "target": "a",
                "operation": "Press"}]}]}]})",
            R"(object "b/buy", field "Button.hasArgument": operation "Press" of Sample takes an argument)"},
        BrokenCase{"button without a target", R"({"scene": "S", "objects": [
            {"name": "b", "components": [{"type": "Button", "operation": "Press"}]}]})",
                   R"(object "b", field "Button.target": no target object)"}),
    [](const ::testing::TestParamInfo<BrokenCase>& param) {
        std::string name = param.param.what;
        // Everything but letters and digits turns into an underscore, the apostrophe in "a child's
        // position" included. Two descriptions that differ only in such characters would give the
        // same test name, which GoogleTest does not allow.
        for (char& c : name) c = std::isalnum(static_cast<unsigned char>(c)) ? c : '_';
        return name;
    });

TEST_F(SceneFilesTest, LimitsAdmitTheirBounds) {
    // The counterpart of the two range cases above. 0.01 has no exact binary form, so this also
    // shows that the value read from the text is not refused against the float 0.01f given to Min.
    ASSERT_TRUE(AddScene(R"({"scene": "S", "objects": [
        {"name": "slowest", "components": [{"type": "Sample", "speed": 0.01}]},
        {"name": "fastest", "components": [{"type": "Sample", "speed": 100}]}]})"))
        << error;
}

// Files are read in name order: "Box" holds a copy of "Crate", which refers to "Zebra", read
// last. The copy inside "Box" must refer to it too.
TEST_F(SceneFilesTest, ACopyInsideAnotherTemplateKeepsItsReferenceToATemplateReadLater) {
    namespace fs         = std::filesystem;
    // The process id keeps test processes running side by side apart. Removing the folder first
    // clears anything left by an earlier run with the same id that stopped before its end.
    const fs::path where = fs::temp_directory_path() / ("gym-late-refs-" + std::to_string(::getpid()));
    fs::remove_all(where);
    fs::create_directories(where / "templates");
    fs::create_directories(where / "scenes");
    // Box needs Crate before Crate's own turn in name order, and Crate names Zebra, which comes
    // later still. The trailing underscore keeps this array from hiding the fixture's files, which
    // Load is called on below.
    const std::pair<const char*, const char*> files_[] = {
        {"Box", R"({"template": "Box", "root": {"name": "box", "children": [{"template": "Crate"}]}})"},
        {"Crate",
         R"({"template": "Crate", "root": {"name": "crate", "components": [{"type": "Sample", "spawn": "Zebra"}]}})"},
        {"Zebra", R"({"template": "Zebra", "root": {"name": "zebra"}})"}};
    for (const auto& [name, text] : files_)
        std::ofstream(where / "templates" / (std::string(name) + ".json")) << text;
    ASSERT_TRUE(files.Load(where, engine.Templates(), error)) << error;
    const Template* box = engine.Templates().Find("Box");
    ASSERT_NE(box, nullptr);
    SceneObject&  copy   = Instantiate(*box);
    // Box's root has no Sample of its own; the one found sits on the crate copied below it, two
    // copies away from the text that named Zebra.
    const Sample* sample = copy.GetInChildren<Sample>(true);
    ASSERT_NE(sample, nullptr);
    // Compares addresses: the reference must lead to the library's own Zebra, not merely to one
    // that looks the same.
    EXPECT_EQ(sample->spawn.Get(), engine.Templates().Find("Zebra"));
    fs::remove_all(where);
}

TEST_F(SceneFilesTest, EachLoadIsAFreshCopyOfTheSceneAsRead) {
    // The references cross between roots in both directions: a points at b's slot, and the
    // Recorder on that slot points back at a. Neither order of building the roots could settle
    // both on the way.
    ASSERT_TRUE(AddScene(R"({"scene": "S", "objects": [
        {"name": "a", "components": [{"type": "Sample", "count": 3, "target": "b/slot", "slots": ["b/slot", "a"]}]},
        {"name": "b", "children": [{"name": "slot", "components": [{"type": "Recorder", "target": "a"}]}]}]})"))
        << error;
    std::unique_ptr<Scene> first = files.BuildScene("S", error);
    ASSERT_TRUE(first) << error;
    auto* played  = first->FindRoot("a")->Get<Sample>();
    // Changes a value, a reference and a name, as play might. The new name matters because
    // "b/slot" is resolved by name: a second build that shared objects with the first would no
    // longer find its path.
    played->count = 99;
    played->target.Reset();
    first->FindRoot("b")->SetName("renamed");

    // The first scene is still alive here, so its objects keep their addresses and the pointer
    // checks below cannot succeed through reused memory.
    std::unique_ptr<Scene> second = files.BuildScene("S", error);
    ASSERT_TRUE(second) << error;
    SceneObject* a    = second->FindRoot("a");
    SceneObject* slot = second->FindRoot("b")->FindChild("slot");
    auto*        s    = a->Get<Sample>();
    EXPECT_EQ(s->count, 3);
    // References across roots point into this copy, not into the first one or the one read.
    EXPECT_EQ(s->target.Get(), slot);
    ASSERT_EQ(s->slots.size(), 2u);
    EXPECT_EQ(s->slots[0].Get(), slot);
    EXPECT_EQ(s->slots[1].Get(), a);
    EXPECT_EQ(slot->Get<test::Recorder>()->target.Get(), a);
    EXPECT_FALSE(second->IsLive());
}

// Only the text is kept: a load builds the scene again from what start-up read and proved,
// whatever became of the file since.
TEST_F(SceneFilesTest, ASceneLoadsAsReadAtStartUpAfterItsFileChangesOrGoes) {
    namespace fs         = std::filesystem;
    const fs::path where = fs::temp_directory_path() / ("gym-kept-text-" + std::to_string(::getpid()));
    fs::remove_all(where);
    fs::create_directories(where / "templates");
    fs::create_directories(where / "scenes");
    std::ofstream(where / "scenes" / "S.json")
        << R"({"scene": "S", "objects": [{"name": "a", "components": [{"type": "Sample", "count": 3}]}]})";
    ASSERT_TRUE(files.Load(where, engine.Templates(), error)) << error;
    // Cuts the file off in the middle of an object. A build that read the disk again would now
    // fail to parse it.
    std::ofstream(where / "scenes" / "S.json") << R"({"scene": "S", "objects": [{"name": )";
    // The first pass builds while the file is broken. It then removes the whole folder, so the
    // second pass builds with no file at all; removing it again finds nothing, which is not an
    // error.
    for (int i = 0; i < 2; ++i) {
        std::unique_ptr<Scene> scene = files.BuildScene("S", error);
        ASSERT_TRUE(scene) << error;
        ASSERT_TRUE(scene->FindRoot("a"));
        EXPECT_EQ(scene->FindRoot("a")->Get<Sample>()->count, 3);
        fs::remove_all(where);
    }
}

// A template of scene objects given again after a scene on it was read (tests and tools add
// files as text) can leave the scene unbuildable: its load is then refused with the place
// named, like a broken file, and nothing is built.
TEST_F(SceneFilesTest, ASceneItsTemplateNoLongerFitsIsRefusedAtLoadWithItsPlace) {
    ASSERT_TRUE(AddTemplate(R"({"template": "Level", "objects": [{"name": "manager",
        "components": [{"type": "Sample"}]}]})"))
        << error;
    ASSERT_TRUE(AddScene(R"({"scene": "S", "template": "Level", "overrides": {"manager:Sample.count": 2},
        "objects": []})"))
        << error;
    // Giving the name "Level" again as text replaces the template, whereas two files of one name
    // in a folder are refused. The scene's override still names "manager", which the new template
    // lacks.
    ASSERT_TRUE(AddTemplate(R"({"template": "Level", "objects": [{"name": "runner"}]})")) << error;
    // The scene was accepted earlier, so the fault can appear only here. BuildScene returns a null
    // pointer, and the message must name both the scene's file and the object that is gone.
    EXPECT_FALSE(files.BuildScene("S", error));
    EXPECT_NE(error.find("scenes/S.json: "), std::string::npos) << error;
    EXPECT_NE(error.find("manager"), std::string::npos) << error;
}

// A loaded object's rotation has the bits it had when every load was a copy of the tree built
// at start-up (the recorded plays' hashes depend on them): the file's angles, normalised as a
// copy of a copy is.
TEST_F(SceneFilesTest, RotationsLoadWithTheBitsOfACopyOfTheTreeAsRead) {
    ASSERT_TRUE(AddTemplate(R"({"template": "Tilted", "root": {"name": "tilted", "rotation": [-30, 0, 0]}})"))
        << error;
    ASSERT_TRUE(AddScene(R"({"scene": "S", "objects": [
        {"name": "own", "rotation": [-30, 0, 0]}, {"name": "copy", "template": "Tilted"}]})"))
        << error;
    std::unique_ptr<Scene> scene = files.BuildScene("S", error);
    ASSERT_TRUE(scene) << error;
    // The template's root serves as the tree as read, since it has the same angles as "own". One
    // copy of it gives the bits expected of "own"; "copy" was copied into the scene once already,
    // so it must match a copy of that copy.
    const SceneObject&           read  = engine.Templates().Find("Tilted")->Root();
    std::unique_ptr<SceneObject> once  = TemplateCopier::Copy(read);
    std::unique_ptr<SceneObject> twice = TemplateCopier::Copy(*once);
    const Quat                   own   = scene->FindRoot("own")->LocalRotation();
    const Quat                   copy  = scene->FindRoot("copy")->LocalRotation();
    // Compares bytes because == on floats treats 0 and -0 as equal, and a hash over the bits would
    // not.
    EXPECT_EQ(std::memcmp(&own, &once->LocalRotation(), sizeof own), 0);
    EXPECT_EQ(std::memcmp(&copy, &twice->LocalRotation(), sizeof copy), 0);
}

TEST_F(SceneFilesTest, NumberTooLargeInATemplateNamesItsObjectAndField) {
    EXPECT_FALSE(AddTemplate(R"({"template": "Big", "root": {"name": "x", "children": [
        {"name": "y", "components": [{"type": "Sample", "count": 1, "speed": 1e999}]}]}})"));
    // The object is "y" and not "x/y": within a template of one object, paths start below the
    // root. The number is the 78th character of the text's second line, so the indentation counts
    // here as well.
    EXPECT_NE(
        error.find(
            R"(templates/T.json: object "y", field "Sample.speed": line 2, column 78: the number 1e999)"),
        std::string::npos)
        << error;
}

TEST_F(SceneFilesTest, TemplateThatContainsItselfIsRefused) {
    // Copying Loop into its own child would bring another such child with each copy, without end.
    // The template is not in the library yet at this point, so the message must tell this apart
    // from a name that is simply missing.
    EXPECT_FALSE(AddTemplate(
        R"({"template": "Loop", "root": {"name": "x", "children": [{"name": "y", "template": "Loop"}]}})"));
    EXPECT_NE(error.find("contains itself"), std::string::npos) << error;
}

TEST_F(SceneFilesTest, SceneNamesFromOutsideNameNothing) {
    // Each name breaks the rule of letters, digits and underscores in its own way: a step to the
    // parent, a slash, no characters, a space, an absolute path, a file ending. BuildScene is
    // tried as well, so it must return null for them.
    for (const char* name : {"../Level1", "Level1/..", "", "Level 1", "/tmp/x", "Level1.json"}) {
        EXPECT_FALSE(SceneFiles::IsValidSceneName(name)) << name;
        EXPECT_FALSE(files.BuildScene(name, error)) << name;
    }
    EXPECT_TRUE(SceneFiles::IsValidSceneName("Level10"));
}

TEST_F(SceneFilesTest, FieldsWriteBackAsJsonWithReferencesAsPaths) {
    ASSERT_TRUE(AddScene(R"({"scene": "S", "objects": [{"name": "a",
        "components": [{"type": "Sample", "target": "a/slot", "kind": "Kettle", "slots": [null, "a/slot"]}],
        "children": [{"name": "slot"}]}]})"))
        << error;
    // The engine loads scenes by name through this function, so it has to be set before
    // LoadSceneNow. The lambda holds the fixture's pointer and reads its files at the time of the
    // load.
    engine.SetSceneSource([this](std::string_view n, std::string& e) { return files.BuildScene(n, e); });
    ASSERT_TRUE(engine.LoadSceneNow("S"));
    Component* s = FindComponent<Sample>();
    ASSERT_TRUE(s);
    const nlohmann::json all = FieldCodec::WriteAll(*s);
    // Written from the scene's root, in the same spelling the file used, so the output can serve
    // as input again. An empty reference becomes null, and within a list it keeps its place.
    EXPECT_EQ(all["target"], "a/slot");
    EXPECT_EQ(all["kind"], "Kettle");
    EXPECT_EQ(all["slots"], nlohmann::json::parse(R"([null, "a/slot"])"));
    EXPECT_EQ(all["spawn"], nullptr);
    EXPECT_EQ(all["inUse"], false) << "run-time state is shown with the fields";
    EXPECT_EQ(all["occupant"], nullptr);
    OperationInfo op;
    ASSERT_TRUE(FieldCodec::FindOperation(*s, "Press", op));
    // The operation is found by name on a plain Component and called through what FindOperation
    // filled in, with no Sample type involved. The cast below is valid because FindComponent was
    // asked for a Sample.
    op.invoke(*s, 7);
    EXPECT_EQ(static_cast<Sample*>(s)->pressed, 7);
}

} // namespace
} // namespace gym
