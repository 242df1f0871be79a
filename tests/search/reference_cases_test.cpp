// Every find, findtag and findall case recorded on the real control, replayed against FindText
// over both ways a search reads the document.
#include <gtest/gtest.h>

#include <cctype>
#include <fstream>
#include <sstream>
#include <string>
#include <vector>

#include "search/search.h"
#include "string_text_view.h"

namespace kavrel::host::test {
namespace {

// One accepted line of the case file. The id, document, action and expectation come from
// tab-separated fields 0, 2, 3 and 4, and the action is split further into verb, flags, range and
// pattern. The document and pattern are stored as bytes, already unescaped; the expectation stays
// escaped until the test compares it.
struct ReferenceCase {
    std::string id;
    std::string doc;
    std::string verb; // find, findtag or findall
    int flags = 0;
    std::int64_t min = 0;
    std::int64_t max = 0;
    std::string pattern;
    std::string expect;
};

// The -1 for a character that is no hex digit lets Unescape test both digits before it computes a
// byte from them.
int HexValue(char c) {
    if (c >= '0' && c <= '9') return c - '0';
    if (c >= 'a' && c <= 'f') return c - 'a' + 10;
    if (c >= 'A' && c <= 'F') return c - 'A' + 10;
    return -1;
}

// The file's escapes: \n \r \t \\ \0 \xHH; any other backslash stands for itself.
std::string Unescape(const std::string& text) {
    std::string out;
    for (std::size_t i = 0; i < text.size(); ++i) {
        // A backslash that ends the text has nothing to pair with, so it is kept as an ordinary
        // character.
        if (text[i] != '\\' || i + 1 >= text.size()) {
            out += text[i];
            continue;
        }
        const char next = text[i + 1];
        if (next == 'n')
            out += '\n';
        else if (next == 'r')
            out += '\r';
        else if (next == 't')
            out += '\t';
        else if (next == '\\')
            out += '\\';
        else if (next == '0')
            out += '\0';
        else if (next == 'x' && i + 3 < text.size() && HexValue(text[i + 2]) >= 0 &&
                 HexValue(text[i + 3]) >= 0) {
            // For \xC3 this gives 12 * 16 + 3 = 195, the single byte 0xC3.
            out += static_cast<char>(HexValue(text[i + 2]) * 16 + HexValue(text[i + 3]));
            // Skips the two digits; the increment below the branches skips the x, and the loop's
            // own increment the backslash, four characters in all.
            i += 2;
        } else {
            // Only the backslash is written and only it is consumed, so the character after it
            // goes through the loop again as plain text: \q stays \q.
            out += '\\';
            continue;
        }
        ++i;
    }
    return out;
}

// Keeps empty fields, so that field numbers stay fixed: two tabs in a row yield an empty string
// between them, and a line without tabs yields one field.
std::vector<std::string> SplitTabs(const std::string& line) {
    std::vector<std::string> fields;
    std::size_t from = 0;
    for (;;) {
        const std::size_t tab = line.find('\t', from);
        // After the last tab the count is far larger than what is left, and substr cuts it down to
        // the rest of the line.
        fields.push_back(line.substr(from, tab - from));
        if (tab == std::string::npos) return fields;
        from = tab + 1;
    }
}

// "VERB FLAGS MIN MAX PATTERN", the pattern being everything after the fourth space.
bool ParseAction(const std::string& action, ReferenceCase& c) {
    // Ends up just past the fourth space. In "find 0 0 5 a b" that is index 11, so the pattern is
    // "a b" with its own space intact.
    std::size_t cut = 0;
    for (int spaces = 0; spaces < 4; ++spaces) {
        cut = action.find(' ', cut);
        // An action with an empty pattern still needs its fourth space, or the case is dropped.
        if (cut == std::string::npos) return false;
        ++cut;
    }
    std::istringstream head(action.substr(0, cut));
    std::string flags;
    // The flags are read as text first because they are hexadecimal, while the two positions are
    // decimal.
    head >> c.verb >> flags >> c.min >> c.max;
    c.flags = static_cast<int>(std::stoul(flags, nullptr, 16));
    c.pattern = Unescape(action.substr(cut));
    return true;
}

std::vector<ReferenceCase> LoadCases() {
    std::vector<ReferenceCase> cases;
    std::ifstream file(KAVREL_SCINTILLA_CASES);
    std::string line;
    while (std::getline(file, line)) {
        if (line.empty() || line[0] == '#') continue;
        const std::vector<std::string> fields = SplitTabs(line);
        // Splitting comes before unescaping, so a tab inside a document or pattern has to be
        // written \t in the file; a raw one changes the field count and the line is passed over.
        if (fields.size() != 5) continue;
        const std::string verb = fields[3].substr(0, fields[3].find(' '));
        if (verb != "find" && verb != "findtag" && verb != "findall") continue;
        ReferenceCase c;
        c.id = fields[0];
        c.doc = Unescape(fields[2]);
        c.expect = fields[4];
        if (ParseAction(fields[3], c)) cases.push_back(c);
    }
    return cases;
}

// Loaded on the first call and shared afterwards, so the parameter table and the check that it is
// not empty look at the same cases.
const std::vector<ReferenceCase>& Cases() {
    static const std::vector<ReferenceCase> cases = LoadCases();
    return cases;
}

std::string Range(const FoundText& found) {
    return std::to_string(found.start) + "," + std::to_string(found.end);
}

// The result in the file's own words, so that a failure shows both side by side.
std::string Describe(const ReferenceCase& c, const TextView& view) {
    if (c.verb == "findall") {
        std::string matches;
        std::int64_t pos = c.min;
        // Each search restarts at the end of the previous match, so matches never overlap: "a" in
        // "aba" over 0 to 3 gives "matches=0,1;2,3". With no match, or with min not below max, the
        // list stays empty.
        while (pos < c.max) {
            const FoundText found = FindText(view, pos, c.max, c.pattern, c.flags);
            if (found.start < 0) break;
            if (!matches.empty()) matches += ';';
            matches += Range(found);
            // An empty match would restart the search at the same position for ever, so it is
            // recorded and ends the list.
            if (found.end == found.start) break;
            pos = found.end;
        }
        return "matches=" + matches;
    }
    const FoundText found = FindText(view, c.min, c.max, c.pattern, c.flags);
    if (found.start < 0) return "ret=-1 found=untouched";
    std::string text = "ret=" + std::to_string(found.start) + " found=" + Range(found);
    if (c.verb == "findtag") text += " tag1=" + found.tags[1];
    return text;
}

class ReferenceCaseTest : public testing::TestWithParam<ReferenceCase> {};

TEST_P(ReferenceCaseTest, MatchesTheRealControl) {
    const ReferenceCase& c = GetParam();
    // Tag texts in the file are escaped; compare them as bytes.
    std::string expect = c.expect;
    // Only what follows the six characters of " tag1=" is unescaped, because Describe appends the
    // tag's raw bytes; the rest is compared as the file has it.
    const std::size_t tag = expect.find(" tag1=");
    if (tag != std::string::npos)
        expect = expect.substr(0, tag + 6) + Unescape(expect.substr(tag + 6));
    for (const bool contiguous : {true, false}) {
        SCOPED_TRACE(contiguous ? "contiguous store" : "byte-by-byte store");
        const StringTextView view(c.doc, contiguous);
        EXPECT_EQ(Describe(c, view), expect);
    }
}

// GoogleTest accepts only letters, digits and underscores here and needs distinct names, so ids
// must still differ after every other character has become an underscore.
std::string CaseName(const testing::TestParamInfo<ReferenceCase>& info) {
    std::string name = info.param.id;
    for (char& ch : name) {
        // The cast matters: isalnum is undefined for the negative values a plain char can hold.
        if (!std::isalnum(static_cast<unsigned char>(ch))) ch = '_';
    }
    return name;
}

INSTANTIATE_TEST_SUITE_P(ScintillaCases, ReferenceCaseTest, testing::ValuesIn(Cases()), CaseName);

// A wrong path would otherwise leave the table above silently empty.
TEST(ReferenceCaseFile, HoldsSearchCases) {
    EXPECT_FALSE(Cases().empty()) << KAVREL_SCINTILLA_CASES;
}

} // namespace
} // namespace kavrel::host::test
