#include "format/format_source.h"

#include <cstdint>
#include <limits>

#include "format/engine_paste.h"

namespace kavrel::formatter {

namespace {

bool IsBlank(char c) {
    return c == ' ' || c == '\t' || c == '\f' || c == '\v';
}

// The engine may only add, remove or change blanks; anything else means a byte did not survive
// the trip through the editor, and the file must not be written.
bool SameApartFromBlanks(std::string_view a, std::string_view b) {
    std::size_t i = 0, j = 0;
    while (true) {
        while (i < a.size() && IsBlank(a[i])) ++i;
        while (j < b.size() && IsBlank(b[j])) ++j;
        if (i == a.size() || j == b.size()) return i == a.size() && j == b.size();
        if (a[i] != b[j]) return false;
        ++i, ++j;
    }
}

// The PureBasic IDE saves a file's compiler options as a block of comments at its end, and
// appends it to the temporary file it hands to tools; it reads the block back only as written,
// so it is kept byte for byte (never indented into an open block). Returns the number of lines
// before it: the block is the first "; IDE Options = " line of the comment lines that end the
// file, with what follows it.
std::size_t LinesBeforeIdeOptions(const std::vector<std::string>& lines) {
    std::size_t start = lines.size();
    for (std::size_t i = lines.size(); i-- > 0;) {
        const std::string& line = lines[i];
        if (!line.empty() && line[0] != ';') break;
        if (line.starts_with("; IDE Options = ")) start = i;
    }
    return start;
}

// The editor's records hold positions as signed 32-bit values.
constexpr std::size_t kLargestDocument = std::numeric_limits<std::int32_t>::max() / 2;

} // namespace

FormatOutcome FormatSource(std::string_view bytes, const FormatOptions& options) {
    FormatOutcome outcome;
    if (bytes.find('\0') != std::string_view::npos) {
        outcome.error = "binary file (contains NUL bytes), not formatted";
        return outcome;
    }
    SourceText source = SplitSource(bytes);
    std::size_t documentSize = 0;
    for (const auto& line : source.lines) documentSize += line.size() + 1;
    if (documentSize > kLargestDocument) {
        outcome.error = "too large for the editor, not formatted";
        return outcome;
    }

    const std::size_t code = LinesBeforeIdeOptions(source.lines);
    EngineResult engine;
    engine.ok = true;
    if (code > 0) {
        const std::vector<std::string> codeLines(source.lines.begin(),
                                                 source.lines.begin() + static_cast<long>(code));
        engine = PasteIntoEngine(codeLines, {options.tabWidth, options.useTabs});
    }
    if (!engine.ok) {
        outcome.error = engine.error + ", not formatted";
        return outcome;
    }
    engine.lines.insert(engine.lines.end(), source.lines.begin() + static_cast<long>(code),
                        source.lines.end());
    for (std::size_t i = 0; i < source.lines.size(); ++i) {
        if (!SameApartFromBlanks(source.lines[i], engine.lines[i])) {
            outcome.error = "line " + std::to_string(i + 1) +
                            " would change in more than blanks, not formatted";
            return outcome;
        }
    }
    source.lines = std::move(engine.lines);
    auto joined = JoinSource(source, options.eol);
    if (!joined) {
        outcome.error = "the formatted text no longer fits the file's encoding, not formatted";
        return outcome;
    }
    outcome.ok = true;
    outcome.text = std::move(*joined);
    return outcome;
}

} // namespace kavrel::formatter
