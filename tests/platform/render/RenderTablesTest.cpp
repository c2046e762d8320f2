/*
 * Loads the pose and icon tables, once from the assets folder and otherwise from text written in
 * the tests, then checks what lookups give back. Names the tables do not know get a neutral
 * answer, a rectangle, no body part or no motion, so such names are tried beside known ones.
 * Loading and parsing report through a bool and an error string, which the refusal tests match
 * against the file, line and fault. Those tests parse a good text first, so that there is
 * something a refused text could spoil.
 */
#include "platform/render/RenderTables.h"

#include <filesystem>

#include <gtest/gtest.h>

namespace gym {
namespace {

TEST(RenderTablesTest, TheShippedTablesNameTheGamesIconsPartsAndClips) {
    RenderTables tables;
    std::string  error;
    // ASSERT rather than EXPECT: with nothing loaded each lookup below would fail too and bury the
    // load error, which is the useful message.
    ASSERT_TRUE(tables.Load(std::filesystem::path(GYM_SOURCE_DIR) / "assets", error)) << error;
    EXPECT_EQ(tables.icons.ShapeOf("coin"), UiShape::Disc);
    EXPECT_EQ(tables.icons.ShapeOf("energy-drink"), UiShape::Can);
    EXPECT_EQ(tables.icons.ShapeOf("water-bottle"), UiShape::Bottle);
    EXPECT_EQ(tables.icons.ShapeOf(""), UiShape::Rectangle);
    EXPECT_EQ(tables.poses.PartOf("dumbell1"), BodyPart::ArmL);
    EXPECT_EQ(tables.poses.PartOf("barbell"), BodyPart::BothArms);
    EXPECT_EQ(tables.poses.PartOf("Head"), BodyPart::None);
    // A quarter into a walk the left leg is furthest forward; clip names match in any case.
    const Motion walk = tables.poses.MotionOf("Walk", 0.25f, 1.0f);
    EXPECT_FLOAT_EQ(walk.legL, 28.0f);
    EXPECT_FLOAT_EQ(walk.legR, -28.0f);
    // An unknown clip gives a motion at zero instead of a failure, at the same moment where Walk
    // gives 28.
    EXPECT_FLOAT_EQ(tables.poses.MotionOf("no-such-clip", 0.25f, 1.0f).legL, 0.0f);
}

TEST(RenderTablesTest, AChannelIsASumOfTermsOverTheClipsTimeAndWindow) {
    PoseTable   poses;
    std::string error;
    // The clip lasts 4 s below, so u is time / 4 and the window runs from 1 s to 3 s. At 2 s u is
    // 0.5, rest is 0 and ease is half done: armL is 10 + 20 * 0.5 - 0 = 20 and shiftY is -0.5 *
    // 0.5 = -0.25. At 4 s rest is back to 1 while ease stays at 1, hence 26 and -0.5.
    ASSERT_TRUE(poses.Parse("clip Lift  # a comment\n"
                            "  window 0.25 0.5\n"
                            "  armL 10 + 20 * u - 4 * rest\n"
                            "  shiftY -0.5 * ease\n"
                            "clip *start\n"
                            "  lean 7\n",
                            "poses.txt", error))
        << error;
    struct Case {
        const char* clip;
        float       time, armL, shiftY, lean;
    } cases[] = {
        {"lift", 0.0f, 10.0f - 4.0f, 0.0f, 0.0f},  // before the window: at rest
        {"LIFT", 2.0f, 20.0f, -0.25f, 0.0f},       // halfway through, in the middle of the window
        {"lift", 4.0f, 30.0f - 4.0f, -0.5f, 0.0f}, // the end: the window is over
        {"kettlestart", 1.0f, 0.0f, 0.0f, 7.0f},   // any longer name ending so
        {"start", 1.0f, 0.0f, 0.0f, 0.0f},         // the suffix alone is not a match
    };
    for (const Case& c : cases) {
        const Motion m = poses.MotionOf(c.clip, c.time, 4.0f);
        EXPECT_FLOAT_EQ(m.armL, c.armL) << c.clip << " at " << c.time;
        EXPECT_FLOAT_EQ(m.shift.y, c.shiftY) << c.clip << " at " << c.time;
        EXPECT_FLOAT_EQ(m.lean, c.lean) << c.clip << " at " << c.time;
    }
}

TEST(RenderTablesTest, BadLinesAreRefusedNamingFileLineAndFaultAndChangeNothing) {
    struct Case {
        const char* text;
        const char* message;
    } poseCases[] = {
        {"legL 1\n", "poses.txt:1: \"legL\" before the first \"clip NAME\" line"},
        {"clip a\n\n  legs 1\n", "poses.txt:3: unknown channel \"legs\""},
        {"clip a\n  legL 2 * sine\n", "poses.txt:2: unknown wave \"sine\" (waves: sin, abs"},
        {"clip a\n  legL 2 *\n", "poses.txt:2: a wave is missing after \"*\""},
        {"clip a\n  legL two\n", "poses.txt:2: expected a number, not \"two\""},
        {"clip a\n  legL 1 2\n", "poses.txt:2: expected + or - and a term, not \"2\""},
        {"clip a\n  legL 1 +\n", "poses.txt:2: expected + or - and a term, not \"+\""},
        {"clip a\n  legL\n", "poses.txt:2: the channel \"legL\" has no value"},
        {"clip a\n  legL 1\n  legL 2\n",
         "poses.txt:3: the channel \"legL\" is given twice in the clip \"a\""},
        {"clip a\nclip A\n", "poses.txt:2: the clip \"a\" is given twice"},
        {"clip a\n  window 0.2 0\n", "poses.txt:2: expected \"window START LENGTH\""},
        {"part Hand arm\n", "poses.txt:1: unknown part \"arm\""},
        {"part Hand armL\npart Hand armR\n", "poses.txt:2: the object name \"Hand\" is given a part twice"},
        {"pivot arm ArmL\n", "poses.txt:1: expected \"pivot LIMB OBJECT-NAME\""},
        {"pivot armL A\npivot armL B\n", "poses.txt:2: the pivot of \"armL\" is given twice"},
        {"body\n", "poses.txt:1: expected \"body PATH...\""},
        {"body Rig//Body\n", "poses.txt:1: the body's path \"Rig//Body\" has an empty name"},
        {"body A\nbody B\n", "poses.txt:2: the body is given twice"},
    };
    for (const Case& c : poseCases) {
        PoseTable   poses;
        std::string error;
        // This content has to survive the refusal. Several faulty texts open with valid lines, so
        // a parser that wrote into the table as it read would lose it.
        ASSERT_TRUE(poses.Parse("part Kept armL\nclip kept\n  legL 5\n", "poses.txt", error));
        EXPECT_FALSE(poses.Parse(c.text, "poses.txt", error)) << c.text;
        // A search, not a comparison, because some expected messages are only the beginning, such
        // as the list of waves cut off after "abs".
        EXPECT_NE(error.find(c.message), std::string::npos) << error;
        EXPECT_EQ(poses.PartOf("Kept"), BodyPart::ArmL) << c.text;
        EXPECT_FLOAT_EQ(poses.MotionOf("kept", 0.0f, 1.0f).legL, 5.0f) << c.text;
    }
    const Case iconCases[] = {
        {"coin\n", "icons.txt:1: expected an icon name and the shape it is drawn as, not 1 words"},
        {"# shapes\ncoin disk\n", "icons.txt:2: unknown shape \"disk\" (shapes: rectangle, circle, bubble"},
        {"coin glyph\n", "icons.txt:1: unknown shape \"glyph\""},
        {"coin disc\ncoin ring\n", "icons.txt:2: the icon \"coin\" is given twice"},
    };
    for (const Case& c : iconCases) {
        IconTable   icons;
        std::string error;
        // The text has no line break at its end, so this also shows that the last line is read
        // without one.
        ASSERT_TRUE(icons.Parse("kept star", "icons.txt", error));
        EXPECT_FALSE(icons.Parse(c.text, "icons.txt", error)) << c.text;
        EXPECT_NE(error.find(c.message), std::string::npos) << error;
        EXPECT_EQ(icons.ShapeOf("kept"), UiShape::Star) << c.text;
    }
}

TEST(RenderTablesTest, AMissingFileIsNamed) {
    RenderTables tables;
    std::string  error;
    const auto   folder = std::filesystem::path(GYM_SOURCE_DIR) / "tests" / "no-such-assets";
    EXPECT_FALSE(tables.Load(folder, error));
    // The expected path is joined by the same library as the folder, so the separators agree on
    // each platform.
    EXPECT_NE(error.find((folder / "render" / "icons.txt").string()), std::string::npos) << error;
}

} // namespace
} // namespace gym
