/*
 * Checks how animation graphs are read from JSON text into a library, and which mistakes are
 * refused. One good graph is read and its clips, flags and transitions inspected, then a table of
 * broken texts is run through the same call, each expecting a message that names the file and
 * field. The last test loads a folder, which goes in as a whole or not at all.
 */
#include <filesystem>
#include <fstream>

#include <gtest/gtest.h>
#include <unistd.h>

#include "platform/anim/AnimationLibrary.h"

namespace gym {
namespace {

// Kettle lists its events out of time order, 1.5 before 0.5, so that the reader has to sort them.
// The "_note" key must be accepted, although a misspelt field such as "lenght" is refused.
constexpr const char* kGraph = R"({
  "_note": "a customer's workout",
  "defaultClip": "Walk",
  "flags": ["kettle", "dance"],
  "clips": [
    {"name": "Idle", "length": 1},
    {"name": "Walk", "length": 0.8, "loop": true},
    {"name": "Kettle", "length": 2, "events": [
      {"time": 1.5, "operation": "Late"},
      {"time": 0.5, "operation": "HideBottle", "argument": 3}]}
  ],
  "transitions": [
    {"from": "any", "to": "Kettle", "conditions": {"kettle": true, "dance": false}},
    {"from": "Kettle", "to": "Idle", "exitTime": 2}
  ]
})";

TEST(AnimationGraphTest, ReadsClipsFlagsAndTransitions) {
    AnimationLibrary library;
    std::string      error;
    ASSERT_TRUE(library.AddText("anim/Customer.json", kGraph, error)) << error;
    // The graph is found by its file name without folder or extension: "anim/Customer.json"
    // becomes "Customer".
    const auto graph = library.Find("Customer");
    ASSERT_TRUE(graph);
    EXPECT_EQ(graph->Clips().size(), 3u);
    EXPECT_EQ(graph->DefaultClip(), graph->FindClip("Walk"));
    EXPECT_EQ(graph->Flags(), (std::vector<std::string>{"kettle", "dance"}));

    // FindClip gives an index into Clips(), the same number that DefaultClip() holds.
    const AnimationClip& kettle = graph->Clips()[static_cast<size_t>(graph->FindClip("Kettle"))];
    EXPECT_FALSE(kettle.loop);
    ASSERT_EQ(kettle.events.size(), 2u);
    EXPECT_EQ(kettle.events[0].operation, "HideBottle"); // ordered by time
    EXPECT_EQ(kettle.events[0].argument, 3);

    ASSERT_EQ(graph->Transitions().size(), 2u);
    const AnimationTransition& any = graph->Transitions()[0];
    EXPECT_EQ(any.from, AnimationTransition::kAnyClip);
    EXPECT_EQ(any.conditions.size(), 2u);
    // This transition has no conditions. It is accepted because it has an exit time; with neither,
    // it would be refused, as TransitionThatAlwaysFires shows.
    EXPECT_FLOAT_EQ(graph->Transitions()[1].exitTime, 2.0f);
}

// One faulty graph text and a part of the error it must cause. The what field becomes part of the
// test's name, so it may hold only letters, digits and underscores and must differ from case to
// case.
struct BrokenCase {
    const char* what;
    const char* text;
    const char* message; // after "Broken.json: "
};

class BrokenGraphTest : public ::testing::TestWithParam<BrokenCase> {};

TEST_P(BrokenGraphTest, IsRefusedWithTheFileAndField) {
    AnimationLibrary library;
    std::string      error;
    EXPECT_FALSE(library.AddText("Broken.json", GetParam().text, error));
    // Searching backwards from position 0 can match only at the very start, so this checks that
    // the error begins with the file name.
    EXPECT_EQ(error.rfind("Broken.json: ", 0), 0u) << error;
    EXPECT_NE(error.find(GetParam().message), std::string::npos) << error;
    EXPECT_EQ(library.Count(), 0u);
}

// Messages with positions depend on the exact text. In NumberTooLarge, 68 characters come before
// 1e999, hence column 69, so editing that JSON moves the number.
INSTANTIATE_TEST_SUITE_P(
    Graphs, BrokenGraphTest,
    ::testing::Values(
        BrokenCase{"BadJson", R"({"clips": [)", "not valid JSON"},
        BrokenCase{"NumberTooLarge",
                   R"({"clips": [{"name": "Idle", "length": 1}, {"name": "Run", "length": 1e999}]})",
                   "clips[1].length: line 1, column 69: the number 1e999 is too large"},
        BrokenCase{"NoClips", R"({"flags": []})", "clips: missing"},
        BrokenCase{"NegativeLength", R"({"clips": [{"name": "Idle", "length": -1}]})",
                   R"(clips[0] ("Idle").length: must not be negative)"},
        BrokenCase{"LoopWithoutLength", R"({"clips": [{"name": "Idle", "length": 0, "loop": true}]})",
                   "a looping clip needs a length above 0"},
        BrokenCase{
            "EventPastTheEnd",
            R"({"clips": [{"name": "Dance", "length": 2, "events": [{"time": 2.5, "operation": "MoveOut"}]}]})",
            R"(clips[0] ("Dance").events[0].time: 2.5 is outside the clip (0 to 2 s))"},
        BrokenCase{"MisspeltField", R"({"clips": [{"name": "Idle", "lenght": 1}]})",
                   R"(clips[0] ("Idle").lenght: unknown field)"},
        BrokenCase{"UnknownClipInTransition",
                   R"({"clips": [{"name": "Idle", "length": 1}], "flags": ["run"],
                       "transitions": [{"from": "Idle", "to": "Run", "conditions": {"run": true}}]})",
                   R"(transitions[0].to: no clip named "Run")"},
        BrokenCase{"UnknownFlagInCondition",
                   R"({"clips": [{"name": "Idle", "length": 1}, {"name": "Run", "length": 1}],
                       "transitions": [{"from": "Idle", "to": "Run", "conditions": {"run": true}}]})",
                   R"(transitions[0].conditions.run: no flag named "run")"},
        BrokenCase{"TransitionThatAlwaysFires",
                   R"({"clips": [{"name": "Idle", "length": 1}, {"name": "Run", "length": 1}],
                       "transitions": [{"from": "any", "to": "Run"}]})",
                   "transitions[0]: a transition needs conditions or an exit time"}),
    [](const auto& c) { return std::string(c.param.what); });

TEST(AnimationGraphTest, FolderWithABrokenFileAddsNothing) {
    namespace fs       = std::filesystem;
    const fs::path dir = fs::temp_directory_path() / ("anim-folder-" + std::to_string(::getpid()));
    fs::remove_all(dir);
    fs::create_directories(dir);
    // The stream is a temporary that closes at the end of the statement, so the text is on disk
    // before LoadFolder reads it. Writing to an existing name replaces its contents.
    auto write = [&](const char* name, const char* text) { std::ofstream(dir / name) << text; };
    write("Customer.json", kGraph);
    write("Runner.json", R"({"clips": [{"name": "Run", "length": -2}]})");
    write("notes.txt", "not a graph");

    AnimationLibrary library;
    std::string      error;
    EXPECT_FALSE(library.LoadFolder(dir, error));
    EXPECT_NE(error.find("Runner.json: clips[0] (\"Run\").length"), std::string::npos) << error;
    // Customer.json is valid, but the broken file beside it keeps it out as well.
    EXPECT_EQ(library.Count(), 0u);

    write("Runner.json", R"({"clips": [{"name": "Run", "length": 0.6, "loop": true}]})");
    // The same library can load the folder once the file is mended. The text file is still there,
    // so it must be skipped rather than reported as bad JSON.
    EXPECT_TRUE(library.LoadFolder(dir, error)) << error;
    EXPECT_EQ(library.Names(), (std::vector<std::string>{"Customer", "Runner"}));
    fs::remove_all(dir);
}

} // namespace
} // namespace gym
