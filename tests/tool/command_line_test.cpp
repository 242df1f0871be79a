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

TEST(ToolCommandLine, StopTakesAnOptionalProcessId) {
    struct Case {
        std::vector<std::string> args;
        unsigned long processId;
        bool error;
    };
    const Case cases[] = {
        {{"--stop"}, 0, false},
        {{"--stop", "4242"}, 4242, false},
        {{"--stop", "0"}, 0, true},
        {{"--stop", "12x"}, 0, true},
        {{"--stop", "99999999999999999999"}, 0, true},
        {{"--stop", "1", "2"}, 0, true},
        {{"--status", "4242"}, 0, true},
        {{"4242", "--stop"}, 0, true},
    };
    for (const Case& c : cases) {
        CommandLine line = ParseCommandLine(c.args);
        EXPECT_EQ(!line.error.empty(), c.error) << c.args.size() << " " << line.error;
        if (!c.error) {
            EXPECT_EQ(line.command, Command::Stop);
            EXPECT_EQ(line.processId, c.processId);
        }
    }
}

} // namespace
} // namespace kavrel::tool
