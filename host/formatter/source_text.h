// A source file taken apart into what the engine formats (lines of UTF-8 without line ends) and
// what it must give back untouched: the byte-order mark, each line's own line end, a missing
// final line break and the bytes of a file that is not UTF-8.
#pragma once

#include <optional>
#include <string>
#include <string_view>
#include <vector>

namespace kavrel::formatter {

enum class LineEnd : unsigned char { None, Lf, CrLf, Cr };

// What becomes of the line ends on the way back.
enum class EolChoice { Keep, Lf, CrLf };

enum class Encoding {
    Utf8,   // valid UTF-8: handed to the editor as it is
    Legacy, // anything else, read as a single-byte code page: each byte from 0x80 is carried as
            // the character of the same number, which the library reads and writes back exactly
};

struct SourceText {
    bool byteOrderMark = false;
    Encoding encoding = Encoding::Utf8;
    std::vector<std::string> lines; // UTF-8, without line ends
    std::vector<LineEnd> ends;      // one per line; only the last can be None
};

bool IsValidUtf8(std::string_view bytes);

// What one walk over a line's bytes finds: whether it holds a NUL, and whether it is valid UTF-8.
struct LineBytes {
    bool nul = false;
    bool utf8 = true;
};
LineBytes CheckLineBytes(std::string_view bytes);
// Each byte from 0x80 becomes the two-byte sequence of the code point with its value.
std::string LegacyToUtf8(std::string_view bytes);
void AppendLegacyAsUtf8(std::string& utf8, std::string_view bytes);
// What the line end adds to a file, as the choice leaves it.
std::string_view LineEndBytes(LineEnd end, EolChoice eol);
// The inverse; nothing when the text holds a character above U+00FF or is not UTF-8.
std::optional<std::string> Utf8ToLegacy(std::string_view utf8);
// The same, appended to bytes; false (bytes then holding part of it) where Utf8ToLegacy gives
// nothing.
bool AppendUtf8AsLegacy(std::string& bytes, std::string_view utf8);

// True when the formatted line holds the original's characters other than blanks, in order and
// nothing else: what keeps the engine from losing, adding or changing a character of the file.
// A legacy original is compared as the characters its bytes travel as in the editor.
bool SameApartFromBlanks(std::string_view original, std::string_view formatted, bool legacy);

// The lines of a file's bytes (after any byte-order mark) one at a time, without a copy: each
// line's own bytes and its line end, as SplitSource takes them apart.
class LineWalk {
public:
    explicit LineWalk(std::string_view bytes) : rest_(bytes) {}
    bool Next(std::string_view& content, LineEnd& end);

private:
    std::string_view rest_;
};

SourceText SplitSource(std::string_view bytes);
// Puts the lines back together with their line ends (or the chosen ones), in the file's
// encoding; nothing when a line can no longer be written in it.
std::optional<std::string> JoinSource(const SourceText& source, EolChoice eol);

} // namespace kavrel::formatter
