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

    EngineResult engine = PasteIntoEngine(source.lines, {options.tabWidth, options.useTabs});
    if (!engine.ok) {
        outcome.error = engine.error + ", not formatted";
        return outcome;
    }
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
