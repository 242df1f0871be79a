#include "formatter/format_source.h"

#include <algorithm>
#include <cstdint>
#include <limits>
#include <optional>
#include <string>
#include <utility>

#include "editor/text.h"
#include "format/region_markers.h"
#include "formatter/engine_paste.h"

#ifndef _WIN32
#include "format/block_keywords.h"
#endif

namespace kavrel::formatter {

namespace {

// The engine may only add, remove or change blanks; anything else means a byte did not survive
// the trip through the editor, and the file must not be written.
bool SameApartFromBlanks(std::string_view a, std::string_view b) {
    std::size_t i = 0, j = 0;
    while (true) {
        while (i < a.size() && IsSpaceOrTab(a[i])) ++i;
        while (j < b.size() && IsSpaceOrTab(b[j])) ++j;
        if (i == a.size() || j == b.size()) return i == a.size() && j == b.size();
        if (a[i] != b[j]) return false;
        ++i, ++j;
    }
}

// The PureBasic IDE saves a file's compiler options as a block of comments at its end, and
// appends it to the temporary file it hands to tools; it reads the block back only as written,
// so it is kept byte for byte (never indented into an open block). The block is the first
// "; IDE Options = " line of the comment lines that end the file, with what follows it. Fed the
// lines in order, this says how many come before it.
class IdeOptionsBlock {
public:
    void Add(std::string_view line) {
        if (!line.empty() && line[0] != ';') {
            start_.reset();
        } else if (!start_ && line.starts_with("; IDE Options = ")) {
            start_ = lines_;
        }
        ++lines_;
    }
    std::size_t LinesBefore() const { return start_.value_or(lines_); }

private:
    std::size_t lines_ = 0;
    std::optional<std::size_t> start_;
};

// The editor's records hold positions as signed 32-bit values.
constexpr std::size_t kLargestDocument = std::numeric_limits<std::int32_t>::max() / 2;

constexpr std::string_view kByteOrderMark = "\xEF\xBB\xBF";

std::size_t Utf8Size(std::string_view line, bool legacy) {
    if (!legacy) return line.size();
    std::size_t size = line.size();
    for (const char c : line) size += static_cast<unsigned char>(c) >= 0x80 ? 1 : 0;
    return size;
}

std::string_view WithoutTrailingBlanks(std::string_view line) {
    while (!line.empty() && IsSpaceOrTab(line.back())) line.remove_suffix(1);
    return line;
}

// The final line end as asked, text holding the whole file as formatted: the line end added is
// the one the line before ends with (LF in a file of one line), unless one is chosen. Removed,
// it goes with the empty lines before it, or the next run would find a final line end again.
void FinishLastLine(std::string& text, LineEnd last, LineEnd before, const FormatOptions& options) {
    if (options.finalNewline == FinalNewline::Insert && last == LineEnd::None)
        text += LineEndBytes(before == LineEnd::None ? LineEnd::Lf : before, options.eol);
    if (options.finalNewline == FinalNewline::Remove && last != LineEnd::None)
        while (!text.empty() && (text.back() == '\n' || text.back() == '\r')) text.pop_back();
}

} // namespace

// Each line is indented by its depth in blocks, as the engine counts them, from the first line's
// own indentation (the paste's reference); the spacing rules add at most two blanks a character
// (an operator between two others). Continued lines aligned under an opening of the line before
// are no wider than that line.
std::uint64_t FormattedSizeBound(std::string_view body, const FormatOptions& options) {
#ifdef _WIN32
    (void)body;
    (void)options;
    return 0;
#else
    const std::uint64_t stepBytes = options.useTabs ? 1 : std::uint64_t(options.tabWidth);
    std::uint64_t bound = 0, reference = 0, previousLine = 0;
    std::int64_t depth = 0;
    std::string_view content;
    LineEnd end;
    bool first = true;
    std::string line;
    for (LineWalk walk(body); walk.Next(content, end);) {
        std::size_t indent = 0;
        while (indent < content.size() && IsSpaceOrTab(content[indent])) ++indent;
        if (first) reference = indent * std::uint64_t(options.tabWidth);
        first = false;
        line.assign(content);
        const KeywordSteps steps = CountKeywordSteps(line, 0);
        const std::int64_t own = std::max<std::int64_t>(0, depth + steps.before);
        depth = std::max<std::int64_t>(0, depth + steps.before + steps.after);
        const std::uint64_t width =
            reference + std::uint64_t(own) * stepBytes + 3 * content.size() + 2;
        bound += std::max(width, previousLine + 2);
        previousLine = width;
    }
    return bound;
#endif
}

// The file is read in place, line by line, twice: once to size the document and find the lines
// the engine gets, once to put the result together. The engine's text and the result are the
// only copies made; the first is the editor's own until the result is read out of the editor.
FormatOutcome FormatSource(std::string_view bytes, const FormatOptions& options) {
    FormatOutcome outcome;
    if (bytes.find('\0') != std::string_view::npos) {
        outcome.error = "binary file (contains NUL bytes), not formatted";
        return outcome;
    }
    // A byte-order mark after blanks is the file's own, the blanks the first line's indentation:
    // taken as code, it would be one once a pass moved the first line to column 0, and the next
    // pass would format the line behind it anew.
    std::string blanksThenBody;
    const std::size_t leadingBlanks = std::min(bytes.find_first_not_of(" \t"), bytes.size());
    const bool byteOrderMark = bytes.substr(leadingBlanks).starts_with(kByteOrderMark);
    std::string_view body = bytes.substr(byteOrderMark ? kByteOrderMark.size() : 0);
    if (byteOrderMark && leadingBlanks > 0) {
        blanksThenBody.reserve(bytes.size() - kByteOrderMark.size());
        blanksThenBody.append(bytes.substr(0, leadingBlanks));
        blanksThenBody.append(bytes.substr(leadingBlanks + kByteOrderMark.size()));
        body = blanksThenBody;
    }
    const bool legacy = !IsValidUtf8(body);

    std::string_view content;
    LineEnd end;
    IdeOptionsBlock ideOptions;
    std::size_t documentSize = 0, lineCount = 0;
    for (LineWalk walk(body); walk.Next(content, end); ++lineCount) {
        ideOptions.Add(content);
        documentSize += Utf8Size(content, legacy) + 1;
    }
    if (documentSize > kLargestDocument) {
        outcome.error = "too large for the editor, not formatted";
        return outcome;
    }
    const std::size_t code = ideOptions.LinesBefore();
    if (options.largestOutput != 0) {
        const std::uint64_t bound = FormattedSizeBound(body, options);
        if (bound > options.largestOutput) {
            outcome.error = "formatted, it could grow to " + std::to_string(bound) +
                            " bytes, more than the " + std::to_string(options.largestOutput) +
                            " allowed (four times --max-size, at least 128 MiB), not "
                            "formatted";
            return outcome;
        }
    }

    std::string pasted;
    pasted.reserve(documentSize);
    std::size_t codeBytes = 0; // of the file, up to the end of its last code line
    {
        LineWalk walk(body);
        for (std::size_t i = 0; i < code && walk.Next(content, end); ++i) {
            if (legacy)
                AppendLegacyAsUtf8(pasted, content);
            else
                pasted += content;
            pasted += '\n';
            codeBytes = static_cast<std::size_t>(content.data() - body.data()) + content.size() +
                        LineEndBytes(end, EolChoice::Keep).size();
        }
    }

    std::string lineError;
    bool encodingLost = false;
    LineEnd lastEnd = LineEnd::None, endBefore = LineEnd::None;
    kavrel::LineRegions regions;
    bool lastAlone = false; // the last code line is one the engine leaves alone
    const std::string engineError = PasteIntoEngine(
        std::move(pasted), {options.tabWidth, options.useTabs}, [&](std::string_view formatted) {
            std::string& text = outcome.text;
            // Room for the worst case at once: growing the result by doubling would hold it
            // twice for a moment. Legacy text only shrinks on the way back; a chosen line end
            // adds at most a byte a line.
            text.reserve(kByteOrderMark.size() + formatted.size() + (body.size() - codeBytes) +
                         lineCount);
            if (byteOrderMark) text += kByteOrderMark;
            std::string converted;
            std::size_t i = 0;
            for (LineWalk walk(body); walk.Next(content, end); ++i) {
                if (i < code) {
                    const std::size_t lineEnd = formatted.find('\n');
                    const std::string_view line = formatted.substr(0, lineEnd);
                    formatted.remove_prefix(lineEnd + 1);
                    const std::string_view original =
                        legacy ? (converted = LegacyToUtf8(content)) : content;
                    if (!SameApartFromBlanks(original, line)) {
                        lineError = "line " + std::to_string(i + 1) +
                                    " would change in more than blanks, not formatted";
                        return;
                    }
                    // What the engine leaves alone, trimming leaves alone too.
                    lastAlone = regions.LeftAlone(content.data(), content.size());
                    const std::string_view kept = options.trimTrailingWhitespace && !lastAlone
                                                      ? WithoutTrailingBlanks(line)
                                                      : line;
                    if (legacy) {
                        const auto back = Utf8ToLegacy(kept);
                        if (back)
                            text += *back;
                        else
                            encodingLost = true;
                    } else {
                        text += kept;
                    }
                } else {
                    text += content; // the file's own bytes, in either encoding
                }
                text += LineEndBytes(end, options.eol);
                endBefore = std::exchange(lastEnd, end);
            }
            if (code == lineCount && lineCount > 0 && !lastAlone)
                FinishLastLine(text, lastEnd, endBefore, options);
        });
    if (!engineError.empty()) {
        outcome.text.clear();
        outcome.error = engineError + ", not formatted";
        return outcome;
    }
    if (!lineError.empty() || encodingLost) {
        outcome.text = {};
        outcome.error =
            !lineError.empty()
                ? lineError
                : "the formatted text no longer fits the file's encoding, not formatted";
        return outcome;
    }
    outcome.ok = true;
    return outcome;
}

} // namespace kavrel::formatter
