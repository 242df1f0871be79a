#include "formatter/format_source.h"

#include <algorithm>
#include <cstdint>
#include <limits>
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

// The PureBasic IDE saves a file's compiler options as a block of comments at its end, and
// appends it to the temporary file it hands to tools; it reads the block back only as written,
// so it is kept byte for byte (never indented into an open block). The block is the first
// "; IDE Options = " line of the comment lines that end the file, with what follows it. Fed the
// lines in order, this says how many come before it.
class IdeOptionsBlock {
public:
    // True when the line is the block's first as far as the lines so far tell.
    bool Add(std::string_view line) {
        bool starts = false;
        if (!line.empty() && line[0] != ';') {
            found_ = false;
        } else if (!found_ && line.starts_with("; IDE Options = ")) {
            start_ = lines_;
            found_ = starts = true;
        }
        ++lines_;
        return starts;
    }
    std::size_t LinesBefore() const { return found_ ? start_ : lines_; }
    bool Found() const { return found_; }

private:
    std::size_t lines_ = 0, start_ = 0;
    bool found_ = false;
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

// Each line is indented by its depth in blocks, as the engine counts them, from the first line's
// own indentation (the paste's reference); the spacing rules add at most two blanks a character
// (an operator between two others). Continued lines aligned under an opening of the line before
// are no wider than that line. Fed the lines in order, it also says about how large the text will
// be, the indentation changed and the rest as it is: the room the editor is given for it. Where
// the engine's own block count is not at hand (the Windows build, whose engine is the DLL), there
// is no bound, and the room is the text's own size and a little more.
class SizeBound {
public:
    explicit SizeBound(const FormatOptions& options)
        : tabWidth_(std::uint64_t(options.tabWidth)),
          stepBytes_(options.useTabs ? 1 : std::uint64_t(options.tabWidth)) {}

    void Add(std::string_view content, std::size_t size) {
        std::size_t indent = 0;
        while (indent < content.size() && IsSpaceOrTab(content[indent])) ++indent;
        if (first_) {
            reference_ = indent * tabWidth_;
            referenceBytes_ = indent;
        }
        first_ = false;
#ifdef _WIN32
        expected_ += size + 1;
#else
        const KeywordSteps steps = CountKeywordStepsOf(content, 0);
        const std::int64_t own = std::max<std::int64_t>(0, depth_ + steps.before);
        depth_ = std::max<std::int64_t>(0, depth_ + steps.before + steps.after);
        const std::uint64_t width =
            reference_ + std::uint64_t(own) * stepBytes_ + 3 * content.size() + 2;
        bound_ += std::max(width, previousLine_ + 2);
        previousLine_ = width;
        expected_ += referenceBytes_ + std::uint64_t(own) * stepBytes_ + (size - indent) + 1;
#endif
    }
    std::uint64_t Bound() const {
        return bound_;
    }
    // Room for the expected text, and for the spacing rules to add some blanks to it.
    std::uint64_t Room() const {
        return expected_ + expected_ / 16 + 4096;
    }

private:
    std::uint64_t tabWidth_, stepBytes_;
    std::uint64_t bound_ = 0, reference_ = 0, referenceBytes_ = 0, previousLine_ = 0;
    std::uint64_t expected_ = 0;
    std::int64_t depth_ = 0;
    bool first_ = true;
};

// What the walk on the way in finds out about a file's lines, and the lines the engine gets.
struct Intake {
    bool binary = false;
    bool notUtf8 = false; // found on a walk that took the text for UTF-8, which stopped there
    std::size_t lines = 0;
    std::size_t documentSize = 0; // the editor's bytes for every line, each with its '\n'
    std::size_t code = 0;         // the lines before the IDE's options block
    std::size_t codeBytes = 0;    // of the file, up to the end of its last code line
    std::uint64_t bound = 0;      // FormattedSizeBound's
    std::uint64_t room = 0;
    PastedLines pasted;
};

// One walk over the lines: each is checked for NUL and (unless it is legacy text) for UTF-8, fed
// to the size bound, and where the editor cannot take the file's own bytes as they are (a line end
// other than LF, a last line without one, legacy bytes) copied into the text made for the paste,
// from the first such line on. A UTF-8 file with LF line ends is pasted from where it lies.
Intake TakeIn(std::string_view body, bool legacy, const FormatOptions& options) {
    Intake intake;
    IdeOptionsBlock ideOptions;
    SizeBound size(options);
    std::string& made = intake.pasted.made;
    bool making = false;
    std::size_t madeFromLine = 0;
    std::size_t blockOffset = 0, blockMadeSize = 0; // where the options block would begin
    std::string_view content;
    LineEnd end;
    for (LineWalk walk(body); walk.Next(content, end); ++intake.lines) {
        const LineBytes bytes = CheckLineBytes(content);
        if (bytes.nul) {
            intake.binary = true;
            return intake;
        }
        if (!legacy && !bytes.utf8) {
            intake.notUtf8 = true;
            return intake;
        }
        const std::size_t offset = static_cast<std::size_t>(content.data() - body.data());
        if (ideOptions.Add(content)) {
            blockOffset = offset;
            blockMadeSize = made.size();
        }
        const std::size_t utf8Size = Utf8Size(content, legacy);
        intake.documentSize += utf8Size + 1;
        size.Add(content, utf8Size);
        if (!making && (legacy || end != LineEnd::Lf)) {
            making = true;
            madeFromLine = intake.lines;
            // Legacy text grows by a byte for each byte from 0x80; what it needs beyond this
            // reserve is rare enough to be grown into.
            made.reserve(body.size() + body.size() / 8 + 2);
            made.append(body.substr(0, offset)); // lines that end in LF, as the editor takes them
        }
        if (making) {
            if (legacy)
                AppendLegacyAsUtf8(made, content);
            else
                made += content;
            made += '\n';
        }
    }
    intake.code = ideOptions.LinesBefore();
    intake.codeBytes = ideOptions.Found() ? blockOffset : body.size();
    intake.bound = size.Bound();
    intake.room = size.Room();
    intake.pasted.lines = intake.code;
    if (making && madeFromLine < intake.code) {
        if (ideOptions.Found()) made.resize(blockMadeSize);
    } else {
        std::string().swap(made);
        intake.pasted.own = body.substr(0, intake.codeBytes);
    }
    return intake;
}

} // namespace

// The file is walked twice, line by line: once on the way in (see TakeIn), once on the way out,
// where each line the engine gave back is checked against the file's own, its characters other
// than blanks in order, while the result is put together. The result and the editor's document are
// the only copies of the whole text made for a UTF-8 file with LF line ends; others are copied
// once more for the paste, and that copy is freed as soon as the editor holds the text.
FormatOutcome FormatSource(std::string_view bytes, const FormatOptions& options) {
    FormatOutcome outcome;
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
    Intake intake = TakeIn(body, false, options);
    const bool legacy = intake.notUtf8;
    if (legacy) intake = TakeIn(body, true, options);
    if (intake.binary) {
        outcome.error = "binary file (contains NUL bytes), not formatted";
        return outcome;
    }
    if (intake.documentSize > kLargestDocument) {
        outcome.error = "too large for the editor, not formatted";
        return outcome;
    }
    if (options.largestOutput != 0 && intake.bound > options.largestOutput) {
        outcome.error = "formatted, it could grow to " + std::to_string(intake.bound) +
                        " bytes, more than the " + std::to_string(options.largestOutput) +
                        " allowed (four times --max-size, at least 128 MiB), not formatted";
        return outcome;
    }

    const std::size_t code = intake.code, lineCount = intake.lines, codeBytes = intake.codeBytes;
    std::string lineError;
    bool encodingLost = false;
    LineEnd lastEnd = LineEnd::None, endBefore = LineEnd::None;
    kavrel::LineRegions regions;
    // Only trimming and the final line end ask which lines the engine leaves alone.
    const bool asksRegions =
        options.trimTrailingWhitespace || options.finalNewline != FinalNewline::Keep;
    bool lastAlone = false; // the last code line is one the engine leaves alone
    EngineSettings engine{
        options.tabWidth, options.useTabs,
        static_cast<std::size_t>(std::min<std::uint64_t>(intake.room, kLargestDocument))};
    const std::string engineError =
        PasteIntoEngine(std::move(intake.pasted), engine, [&](std::string_view formatted) {
            std::string& text = outcome.text;
            // Room for the worst case at once: growing the result by doubling would hold it
            // twice for a moment. Legacy text only shrinks on the way back; a chosen line end
            // adds at most a byte a line.
            text.reserve(kByteOrderMark.size() + formatted.size() + (body.size() - codeBytes) +
                         lineCount);
            if (byteOrderMark) text += kByteOrderMark;
            std::string_view content;
            LineEnd end;
            std::size_t i = 0;
            for (LineWalk walk(body); walk.Next(content, end); ++i) {
                if (i < code) {
                    const std::size_t lineEnd = formatted.find('\n');
                    if (lineEnd == std::string_view::npos) {
                        lineError = "the editor's text no longer has the lines that were pasted";
                        return;
                    }
                    const std::string_view line = formatted.substr(0, lineEnd);
                    formatted.remove_prefix(lineEnd + 1);
                    // Most lines come back as they went in; the others must differ in blanks
                    // alone.
                    if ((legacy || line != content) &&
                        !SameApartFromBlanks(content, line, legacy)) {
                        lineError = "line " + std::to_string(i + 1) +
                                    " would change in more than blanks, not formatted";
                        return;
                    }
                    // What the engine leaves alone, trimming leaves alone too.
                    if (asksRegions) lastAlone = regions.LeftAlone(content.data(), content.size());
                    const std::string_view kept = options.trimTrailingWhitespace && !lastAlone
                                                      ? WithoutTrailingBlanks(line)
                                                      : line;
                    if (!legacy)
                        text += kept;
                    else if (!AppendUtf8AsLegacy(text, kept))
                        encodingLost = true;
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
