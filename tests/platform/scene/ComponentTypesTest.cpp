#include <string>
#include <vector>

#include <gtest/gtest.h>

#include "platform/log/Log.h"
#include "platform/scene/Component.h"

namespace gym {
namespace {

class FirstTwin : public ComponentOf<FirstTwin> {
public:
    static constexpr std::string_view kTypeName = "TwinNamedType";
};

class SecondTwin : public ComponentOf<SecondTwin> {
public:
    static constexpr std::string_view kTypeName = "TwinNamedType";
};

// A name scene files use names one type: the same type registered again (each host's start-up)
// is accepted, another type under the name is refused, and the first keeps the name.
TEST(ComponentTypes, ANameTakenByAnotherTypeIsRefused) {
    std::vector<std::string> errors;
    Log::SetStderr(false);
    const int sink = Log::AddSink([&](LogLevel level, std::string_view text) {
        if (level == LogLevel::Error) errors.emplace_back(text);
    });
    EXPECT_TRUE(ComponentTypes::Register<FirstTwin>());
    EXPECT_TRUE(ComponentTypes::Register<FirstTwin>());
    EXPECT_TRUE(errors.empty());
    EXPECT_FALSE(ComponentTypes::Register<SecondTwin>());
    Log::RemoveSink(sink);
    Log::SetStderr(true);

    ASSERT_EQ(errors.size(), 1u);
    EXPECT_NE(errors[0].find("\"TwinNamedType\" is registered twice"), std::string::npos) << errors[0];
    const std::unique_ptr<Component> made = ComponentTypes::Create("TwinNamedType");
    ASSERT_NE(made, nullptr);
    EXPECT_EQ(made->TypeKey(), FirstTwin::Key());
}

} // namespace
} // namespace gym
