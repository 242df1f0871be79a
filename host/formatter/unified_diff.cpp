#include "formatter/unified_diff.h"

#include <dtl/dtl.hpp>

#include <filesystem>
#include <system_error>
#include <vector>

#include "formatter/utf8_path.h"

namespace kavrel::formatter {

namespace {

constexpr std::size_t kContextLines = 3;

// Beyond this much work the edit script is taken line for line instead of searched for: the
// search costs about (lines × changes), and a file whose every line was re-indented would take
// minutes. The formatter never adds or removes lines, so pairing the lines in order gives the
// same script wherever lines are not repeated.
constexpr long long kLargestSearch = 50'000'000;

constexpr std::size_t kLinesWorthReserving = 1 << 16;

enum class Op { Common, Delete, Add };

struct Edit {
    Op op;
    std::string_view line; // with its line end, if it has one
};

// Each line keeps its line end, so that a last line without one differs from the same line with
// one, as it does in the file. A lone carriage return ends a line too: a file with old Mac line
// ends would otherwise be one long line.
std::vector<std::string_view> SplitKeepingLineEnds(std::string_view text) {
    std::vector<std::string_view> lines;
    while (!text.empty()) {
        std::size_t length = text.size();
        const std::size_t end = text.find_first_of("\r\n");
        if (end != std::string_view::npos) {
            const bool crlf = text[end] == '\r' && end + 1 < text.size() && text[end + 1] == '\n';
            length = end + (crlf ? 2 : 1);
        }
        lines.push_back(text.substr(0, length));
        text.remove_prefix(length);
    }
    return lines;
}

std::vector<Edit> SearchedEdits(const std::vector<std::string_view>& a,
                                const std::vector<std::string_view>& b) {
    dtl::Diff<std::string_view, std::vector<std::string_view>> diff(a, b);
    // "Huge" only reserves the search's largest path (32 MB) at once; the search and its result
    // are the same without it. Worth it for long files only: for the others it was most of a
    // diff's cost.
    if (a.size() + b.size() >= kLinesWorthReserving) diff.onHuge();
    diff.compose();
    std::vector<Edit> edits;
    for (const auto& [line, info] : diff.getSes().getSequence()) {
        const Op op = info.type == dtl::SES_ADD      ? Op::Add
                      : info.type == dtl::SES_DELETE ? Op::Delete
                                                     : Op::Common;
        edits.push_back({op, line});
    }
    return edits;
}

std::vector<Edit> PairedEdits(const std::vector<std::string_view>& a,
                              const std::vector<std::string_view>& b) {
    std::vector<Edit> edits;
    std::size_t i = 0;
    while (i < a.size()) {
        if (a[i] == b[i]) {
            edits.push_back({Op::Common, a[i++]});
            continue;
        }
        const std::size_t runStart = i;
        while (i < a.size() && a[i] != b[i]) ++i;
        for (std::size_t k = runStart; k < i; ++k) edits.push_back({Op::Delete, a[k]});
        for (std::size_t k = runStart; k < i; ++k) edits.push_back({Op::Add, b[k]});
    }
    return edits;
}

void AppendLine(std::string& out, char prefix, std::string_view line) {
    out += prefix;
    out += line;
    // A line that ends in a lone carriage return still needs the diff's own line feed.
    if (!line.empty() && line.back() == '\r') out += '\n';
    if (line.empty() || (line.back() != '\n' && line.back() != '\r'))
        out += "\n\\ No newline at end of file\n";
}

// A hunk range as unified diffs write it: an empty range names the line before it.
std::string HunkRange(std::size_t first, std::size_t count) {
    return std::to_string(count == 0 ? first - 1 : first) + "," + std::to_string(count);
}

} // namespace

std::string UnifiedDiff(std::string_view before, std::string_view after, std::string_view path) {
    if (before == after) return {};
    const auto a = SplitKeepingLineEnds(before);
    const auto b = SplitKeepingLineEnds(after);
    std::size_t changedPairs = 0;
    if (a.size() == b.size()) {
        for (std::size_t i = 0; i < a.size(); ++i) changedPairs += a[i] != b[i];
    }
    const long long searchCost =
        static_cast<long long>(a.size() + b.size()) * static_cast<long long>(2 * changedPairs);
    const std::vector<Edit> edits = a.size() == b.size() && searchCost > kLargestSearch
                                        ? PairedEdits(a, b)
                                        : SearchedEdits(a, b);

    std::string out;
    out += "--- a/";
    out += path;
    out += "\n+++ b/";
    out += path;
    out += "\n";

    // Line numbers (1-based) that each edit starts at, on both sides.
    std::vector<std::size_t> lineA(edits.size() + 1), lineB(edits.size() + 1);
    lineA[0] = lineB[0] = 1;
    for (std::size_t k = 0; k < edits.size(); ++k) {
        lineA[k + 1] = lineA[k] + (edits[k].op != Op::Add);
        lineB[k + 1] = lineB[k] + (edits[k].op != Op::Delete);
    }

    std::size_t k = 0;
    while (k < edits.size()) {
        while (k < edits.size() && edits[k].op == Op::Common) ++k;
        if (k == edits.size()) break;
        // A hunk: context before the first change, then changes and the commons between them as
        // long as no run of commons is longer than twice the context, then context after.
        const std::size_t first = k >= kContextLines ? k - kContextLines : 0;
        std::size_t last = k; // one past the last change
        while (true) {
            while (last < edits.size() && edits[last].op != Op::Common) ++last;
            std::size_t next = last;
            while (next < edits.size() && edits[next].op == Op::Common) ++next;
            if (next == edits.size() || next - last > 2 * kContextLines) break;
            last = next;
        }
        const std::size_t end = std::min(edits.size(), last + kContextLines);
        out += "@@ -" + HunkRange(lineA[first], lineA[end] - lineA[first]) + " +" +
               HunkRange(lineB[first], lineB[end] - lineB[first]) + " @@\n";
        for (std::size_t e = first; e < end; ++e) {
            const char prefix = edits[e].op == Op::Common   ? ' '
                                : edits[e].op == Op::Delete ? '-'
                                                            : '+';
            AppendLine(out, prefix, edits[e].line);
        }
        k = end;
    }
    return out;
}

std::string DiffPath(std::string_view path) {
    namespace fs = std::filesystem;
    // Paths are UTF-8 inside the program, and so are the headers.
    const auto text = [](const fs::path& p) {
        const std::u8string utf8 = p.generic_u8string();
        return std::string(utf8.begin(), utf8.end());
    };
    const fs::path given = Utf8Path(path);
    std::error_code error;
    const fs::path here = fs::current_path(error);
    if (!error) {
        const fs::path full = fs::absolute(given, error).lexically_normal();
        const fs::path relative = full.lexically_relative(here.lexically_normal());
        if (!error && !relative.empty() && *relative.begin() != "..") return text(relative);
    }
    const fs::path normal = given.lexically_normal();
    return text(normal.has_root_path() ? normal.relative_path() : normal);
}

bool HasLoneCarriageReturn(std::string_view text) {
    for (std::size_t at = text.find('\r'); at != std::string_view::npos;
         at = text.find('\r', at + 1))
        if (at + 1 == text.size() || text[at + 1] != '\n') return true;
    return false;
}

std::string ColouredDiff(std::string_view diff) {
    std::string out;
    out.reserve(diff.size() + diff.size() / 8);
    while (!diff.empty()) {
        const std::size_t end = diff.find('\n');
        const std::string_view line =
            diff.substr(0, end == std::string_view::npos ? diff.size() : end);
        diff.remove_prefix(end == std::string_view::npos ? diff.size() : end + 1);
        const char* colour = line.starts_with("--- ") || line.starts_with("+++ ") ? "\x1b[1m"
                             : line.starts_with("@@")                             ? "\x1b[36m"
                             : line.starts_with("-")                              ? "\x1b[31m"
                             : line.starts_with("+")                              ? "\x1b[32m"
                                                                                  : nullptr;
        // The colour stops before the line end, a carriage return of a CRLF file included.
        const std::size_t text = line.ends_with('\r') ? line.size() - 1 : line.size();
        if (colour)
            out.append(colour).append(line.substr(0, text)).append("\x1b[m");
        else
            out.append(line.substr(0, text));
        out.append(line.substr(text));
        if (end != std::string_view::npos) out += '\n';
    }
    return out;
}

} // namespace kavrel::formatter
