#include "command_line.h"

#include <gtest/gtest.h>

namespace kavrel::tool {
namespace {

TEST(ToolCommandLine, EachOptionChoosesItsCommand) {
    struct Case {
        std::vector<std::string> args;
        Command command;
    };
    const Case cases[] = {
        {{}, Command::Serve},
        {{"--settings"}, Command::Settings},
        {{"--stop"}, Command::Stop},
        {{"--status"}, Command::Status},
        {{"--help"}, Command::Help},
        {{"-h"}, Command::Help},
        {{"/?"}, Command::Help},
        {{"--stop", "--stop"}, Command::Stop},
        {{"--format"}, Command::Format},
        {{"--pause"}, Command::Pause},
        {{"--resume"}, Command::Resume},
        {{"--toggle"}, Command::Toggle},
    };
    for (const Case& c : cases) {
        CommandLine line = ParseCommandLine(c.args);
        EXPECT_EQ(line.command, c.command);
        EXPECT_TRUE(line.error.empty()) << line.error;
    }
}

TEST(ToolCommandLine, UnknownOrConflictingArgumentsAreErrors) {
    CommandLine unknown = ParseCommandLine({"%TEMPFILE"});
    EXPECT_NE(unknown.error.find("\"%TEMPFILE\""), std::string::npos);
    EXPECT_FALSE(ParseCommandLine({"--stop", "--status"}).error.empty());
    EXPECT_FALSE(ParseCommandLine({"--pause", "--resume"}).error.empty());
    EXPECT_FALSE(ParseCommandLine({"--format", "%FILE"}).error.empty());
    EXPECT_FALSE(ParseCommandLine({"--Settings"}).error.empty());
    EXPECT_NE(UsageText().find("Editor Startup"), std::string::npos);
}

} // namespace
} // namespace kavrel::tool
