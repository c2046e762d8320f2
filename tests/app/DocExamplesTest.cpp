// Every ```json block of docs/ is an example that the game reads as written: a scene file, a
// template file, an animation graph, an object (or several, comma-separated) or a component,
// built against the game's own templates. Sketches of a format with placeholders are fenced
// as ```jsonc and are not read.
#include <filesystem>
#include <fstream>
#include <sstream>
#include <string>
#include <vector>

#include <gtest/gtest.h>
#include <nlohmann/json.hpp>

#include "app/GameHost.h"

namespace gym {
namespace {

namespace fs = std::filesystem;
using nlohmann::json;

struct Example {
    std::string where; // file and line
    std::string text;
};

std::vector<Example> JsonExamples() {
    std::vector<Example> out;
    for (const auto& entry : fs::directory_iterator(fs::path(GYM_SOURCE_DIR) / "docs")) {
        if (entry.path().extension() != ".md") continue;
        std::ifstream in(entry.path());
        std::string   line, text;
        int           number = 0, start = 0;
        bool          inside = false;
        while (std::getline(in, line)) {
            ++number;
            if (!inside && line == "```json") {
                inside = true;
                start  = number;
                text.clear();
            } else if (inside && line.rfind("```", 0) == 0) {
                inside = false;
                out.push_back(
                    {"docs/" + entry.path().filename().string() + ":" + std::to_string(start), text});
            } else if (inside) {
                text += line + "\n";
            }
        }
    }
    return out;
}

// The example as scene objects: an object, several, or a component on an object of its own.
json AsObjects(const json& value) {
    if (value.is_array()) return value;
    if (value.contains("type")) return json::array({{{"name", "Example"}, {"components", {value}}}});
    return json::array({value});
}

class DocExamples : public ::testing::Test {
protected:
    void SetUp() override {
        std::string error;
        ASSERT_TRUE(host.LoadAssets(GameHost::SourceAssets(), error)) << error;
    }

    // Reads one example; empty when it reads, else what is wrong.
    std::string Read(const Example& e, int index) {
        json value = json::parse(e.text, nullptr, false);
        if (value.is_discarded()) value = json::parse("[" + e.text + "]", nullptr, false);
        if (value.is_discarded()) return "not valid JSON";
        std::string       error;
        const std::string name = "DocExample" + std::to_string(index);
        if (value.is_object() && value.contains("clips")) {
            return host.Animation().Library().AddText(e.where, e.text, error) ? "" : error;
        }
        if (value.is_object() && value.contains("template") && value.contains("root")) {
            return host.Files().AddTemplateText(e.where, e.text, host.GetEngine().Templates(), error) ? ""
                                                                                                      : error;
        }
        json scene     = value.is_object() && value.contains("scene")
                             ? value
                             : json{{"scene", name}, {"objects", AsObjects(value)}};
        scene["scene"] = name;
        if (!host.Files().AddSceneText(e.where, scene.dump(), host.GetEngine().Templates(), error))
            return error;
        return host.Files().BuildScene(name, error) ? "" : error;
    }

    GameHost host;
};

TEST_F(DocExamples, EveryJsonExampleReads) {
    const std::vector<Example> examples = JsonExamples();
    ASSERT_FALSE(examples.empty());
    for (size_t i = 0; i < examples.size(); ++i) {
        EXPECT_EQ(Read(examples[i], static_cast<int>(i)), "") << examples[i].where;
    }
}

TEST_F(DocExamples, AnExampleNamingAMissingFieldIsCaught) {
    const Example wrong{"docs/x.md:1", R"({ "name": "Runner", "template": "Runner",
        "overrides": { "PlayerController.speed": 6 } })"};
    EXPECT_NE(Read(wrong, 999).find("PlayerController.speed"), std::string::npos);
}

} // namespace
} // namespace gym
