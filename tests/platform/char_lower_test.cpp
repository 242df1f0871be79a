// CharLowerA lowers as code page 1252 does, in place or one character at a time.
#include <cstring>

#include "substitute_fixture.h"

namespace platform_test {
namespace {

// The pairs cover both sides of each range's edge. 0xD6 and 0xD8 each move up by 0x20 while 0xD7
// between them stays, and 0x9F goes to 0xFF, outside any fixed step.
TEST(CharLower, LowersCodePage1252InPlace) {
    struct Case {
        unsigned char from, to;
    };
    const Case cases[] = {
        {'A', 'a'},   {'Z', 'z'},   {'a', 'a'},   {'@', '@'},   {'[', '['},   {'0', '0'},
        {0xC0, 0xE0}, {0xC9, 0xE9}, {0xD6, 0xF6}, {0xD7, 0xD7}, {0xD8, 0xF8}, {0xDE, 0xFE},
        {0xDF, 0xDF}, {0xE0, 0xE0}, {0xFF, 0xFF}, {0xBF, 0xBF}, {0x8A, 0x9A}, {0x8C, 0x9C},
        {0x8E, 0x9E}, {0x9F, 0xFF}, {0x8B, 0x8B}, {0x8D, 0x8D}, {0x9A, 0x9A}, {0x80, 0x80},
    };
    for (const Case& c : cases) {
        // Built anew for each case because the call overwrites it. The X shows that lowering
        // carries on after a first character that does not change.
        char text[] = {static_cast<char>(c.from), 'X', '\0'};
        EXPECT_EQ(CharLowerA(text), text);
        EXPECT_EQ(static_cast<unsigned char>(text[0]), c.to) << std::hex << int{c.from};
        EXPECT_EQ(text[1], 'x');
        EXPECT_EQ(text[2], '\0');

        const auto single = reinterpret_cast<std::uintptr_t>(
            CharLowerA(reinterpret_cast<LPSTR>(static_cast<std::uintptr_t>(c.from))));
        EXPECT_EQ(single, c.to) << "one character in the pointer's low byte";
    }
}

TEST(CharLower, StopsAtTheTerminator) {
    // The array holds six bytes: two letters, a terminator, two letters and the literal's own
    // terminator. Comparing all six with memcmp shows that C and D stay upper case, which a string
    // comparison would not see.
    char text[] = "AB\0CD";
    CharLowerA(text);
    EXPECT_EQ(std::memcmp(text, "ab\0CD", 6), 0);
}

} // namespace
} // namespace platform_test
