// Documents grown from a short description, so that a few input bytes stand for what short
// random strings never are: long lines, long runs of blanks or blank lines, thousands of lines,
// every line-end style, tabs and multibyte characters (valid or cut short).
#pragma once

#include <fuzzer/FuzzedDataProvider.h>

#include <algorithm>
#include <cstdint>
#include <cstdlib>
#include <iterator>
#include <string>

namespace kavrel::fuzzing {

// Mostly small, sometimes up to most.
inline std::size_t SomeCount(FuzzedDataProvider& data, std::size_t most) {
    // Neither branch can return 0. The low branch always spans 1 to 8, whatever most is, and most
    // must be at least 1, because an inverted range aborts inside ConsumeIntegralInRange.
    return data.ConsumeBool() ? data.ConsumeIntegralInRange<std::size_t>(1, 8)
                              : data.ConsumeIntegralInRange<std::size_t>(1, most);
}

// The length N is deduced from the array itself, so a table can gain entries without a change
// here, though saved inputs will then pick other entries than before.
template <std::size_t N>
const char* Pick(FuzzedDataProvider& data, const char* const (&choices)[N]) {
    // Once the input has run out, the draw yields 0 and the first entry is picked.
    return choices[data.ConsumeIntegralInRange<std::size_t>(0, N - 1)];
}

// KAVREL_FUZZ_GROWN_LIMIT, when set, caps every grown document at that many bytes: a long soak
// trades length for executions with it (a 64 KB document takes the editor a second here).
inline std::size_t GrownLimit(std::size_t limit) {
    static const std::size_t cap = [] {
        const char* text = std::getenv("KAVREL_FUZZ_GROWN_LIMIT");
        const long long value = text ? std::atoll(text) : 0;
        return value > 0 ? static_cast<std::size_t>(value) : std::size_t(-1);
    }();
    return std::min(limit, cap);
}

inline std::string GrowDocument(FuzzedDataProvider& data, std::size_t limit) {
    limit = GrownLimit(limit);
    static const char* const lineEnds[] = {"\n", "\r\n", "\r"};
    static const char* const characters[] = {"\xC3\xA9",
                                             "\xE2\x82\xAC",
                                             "\xE4\xBD\xA0",
                                             "\xF0\x9F\x98\x80",
                                             "\xF4\x8F\xBF\xBF",
                                             "\xEF\xBB\xBF",
                                             "\xC3",
                                             "\xE2\x82",
                                             "\xF0\x9F\x98",
                                             "\xFF",
                                             "\xE9",
                                             "\x80",
                                             "\t",
                                             "\f",
                                             "\v"};
    static const char* const tokens[] = {"If ",     "EndIf",  "Procedure ", "EndProcedure",
                                         "Select ", "Case ",  "EndSelect",  "While ",
                                         "Wend",    "For ",   "Next",       "Repeat",
                                         "Until ",  "Macro ", "EndMacro",   "Module ",
                                         "And ",    "Or ",    "Not ",       "As ",
                                         ",",       "(",      ")",          ":",
                                         ";",       "; ",     ";- ",        "; ---",
                                         "\"",      "'",      "~\"",        "\\",
                                         ".",       "=",      "+",          "|",
                                         "a",       "x$",     "1",          "#C",
                                         "*p\\x",   "@",      "a.i",        "Foo(",
                                         "a, b",    "  ",     "\t"};
    std::string document;
    while (data.remaining_bytes() > 0 && document.size() < limit) {
        switch (data.ConsumeIntegralInRange<int>(0, 7)) {
            case 0: document += data.ConsumeRandomLengthString(48); break;
            case 1: document.append(SomeCount(data, 20000), data.ConsumeBool() ? ' ' : '\t'); break;
            case 2: {
                const std::string token = Pick(data, tokens);
                for (std::size_t n = SomeCount(data, 4000); n > 0 && document.size() < limit; --n)
                    document += token;
                break;
            }
            case 3: {
                const std::string end = Pick(data, lineEnds);
                for (std::size_t n = SomeCount(data, 3000); n > 0; --n) document += end;
                break;
            }
            case 4: {
                const std::string character = Pick(data, characters);
                for (std::size_t n = SomeCount(data, 2000); n > 0; --n) document += character;
                break;
            }
            case 5: document += Pick(data, tokens); break;
            case 6: document += Pick(data, lineEnds); break;
            default: {
                // The text so far, or its last part, again: many similar lines, one long line.
                const std::size_t tail = data.ConsumeIntegralInRange<std::size_t>(
                    0, std::min<std::size_t>(document.size(), 400));
                const std::string piece = document.substr(document.size() - tail);
                for (std::size_t n = SomeCount(data, 500);
                     n > 0 && !piece.empty() && document.size() < limit; --n)
                    document += piece;
                break;
            }
        }
    }
    if (document.size() > limit) document.resize(limit);
    return document;
}

} // namespace kavrel::fuzzing
