#include "ide_preferences.h"

#include <gtest/gtest.h>

#include <string>

namespace kavrel::tool {
namespace {

// A cut of the IDE's preferences file around the switch, as the IDE writes it.
std::string Preferences(const std::string& editorLines) {
    return "[Global]\r\n"
           "TabLength = 2\r\n"
           "RealTab = 0\r\n"
           "\r\n"
           "[Editor]\r\n"
           "SelectionRepeatColor = 10993584\r\n" +
           editorLines +
           "EnableLineNumbers = 1\r\n"
           "\r\n"
           "[Colors]\r\n"
           "SelectionColor = 14120960\r\n";
}

TEST(IdePreferences, TheRepeatedSelectionSwitchAsTheIdeWritesIt) {
    struct Case {
        const char* name;
        std::string text;
        bool ideHighlights;
    };
    const Case cases[] = {
        {"absent", Preferences(""), true},
        {"0", Preferences("SelectionRepeatColor_Disabled = 0\r\n"), true},
        {"1", Preferences("SelectionRepeatColor_Disabled = 1\r\n"), false},
        {"any case, no blanks, LF",
         "[editor]\nselectionrepeatcolor_disabled=1\nSelectionRepeatColor = 1\n", false},
        {"with a byte-order mark", "\xEF\xBB\xBF[Editor]\r\nSelectionRepeatColor_Disabled = 1\r\n",
         false},
        {"a value that is no number reads as 0",
         Preferences("SelectionRepeatColor_Disabled = x\r\n"), true},
        {"a commented line", Preferences("; SelectionRepeatColor_Disabled = 1\r\n"), true},
        {"a longer key", Preferences("SelectionRepeatColor_DisabledX = 1\r\n"), true},
        {"only in another group", "[Colors]\r\nSelectionRepeatColor_Disabled = 1\r\n", false},
        {"the editor's group wins over another",
         "[Colors]\r\nSelectionRepeatColor_Disabled = 1\r\n[Editor]\r\n"
         "SelectionRepeatColor_Disabled = 0\r\n",
         true},
        {"empty file", "", true},
        {"binary", std::string("\0\x01\xFF=\n[\n=", 8), true},
    };
    for (const Case& c : cases)
        EXPECT_EQ(ParseIdePreferences(c.text).repeatedSelectionHighlight, c.ideHighlights)
            << c.name;
}

TEST(IdePreferences, AFileSavedAsUtf16IsReadToo) {
    const std::string narrow = "[Editor]\r\nSelectionRepeatColor_Disabled = 1\r\n";
    std::string wide = "\xFF\xFE";
    for (char c : narrow) {
        wide.push_back(c);
        wide.push_back('\0');
    }
    EXPECT_FALSE(ParseIdePreferences(wide).repeatedSelectionHighlight);
}

TEST(IdePreferences, KavrelsHighlightByTheSettingAndTheIdes) {
    const IdePreferences ideOn{true}, ideOff{false};
    struct Case {
        HighlightMode mode;
        std::optional<IdePreferences> ide;
        bool kavrelOff;
    };
    const Case cases[] = {
        {HighlightMode::Auto, ideOn, true},        {HighlightMode::Auto, ideOff, false},
        {HighlightMode::Auto, std::nullopt, true}, // unread: the IDE's default, its highlight on
        {HighlightMode::On, ideOn, false},         {HighlightMode::On, std::nullopt, false},
        {HighlightMode::Off, ideOff, true},
    };
    for (const Case& c : cases)
        EXPECT_EQ(KavrelHighlightOff(c.mode, c.ide), c.kavrelOff)
            << HighlightModeName(c.mode) << " " << (c.ide ? c.ide->repeatedSelectionHighlight : -1);
}

} // namespace
} // namespace kavrel::tool
