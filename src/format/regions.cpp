#include "format/regions.h"

#include <algorithm>
#include <cstdint>
#include <cstring>
#include <string>
#include <string_view>

#include "editor/editor_layer.h"
#include "editor/scintilla.h"
#include "format/region_markers.h"
#include "hook/hook.h"

namespace kavrel {

RegionState regions;

void ResetRegionState() {
    regions = RegionState{};
}

namespace {

// A marker stands within this many bytes of its line's code (the first byte after its
// indentation); a line is read no further, however long it is.
constexpr std::size_t MarkerWindow = 1024;

// Reads the markers of consecutive lines from bytes fed to it in pieces, in one pass: a line
// whose first byte that is no blank cannot begin a marker is skipped to its end unread. Lines end
// as the editor ends them: LF, CR LF or a lone CR.
class MarkerScanner {
public:
    MarkerScanner(std::int64_t firstLine, std::vector<RegionMarker>& out)
        : line_(firstLine), out_(out) {}

    void Feed(const char* bytes, std::size_t size) {
        std::size_t i = 0;
        while (i < size) {
            const char c = bytes[i];
            if (afterCr_) {
                afterCr_ = false;
                if (c == '\n') { // the LF of a CR LF
                    ++i;
                    continue;
                }
            }
            if (c == '\n' || c == '\r') {
                EndLine();
                afterCr_ = c == '\r';
                ++i;
                continue;
            }
            if (skipping_) {
                i = NextLineEnd(bytes, i, size);
                continue;
            }
            // The indentation is not kept: the window counts from the line's code, as it does when
            // one line is read again, so that a marker is one however deep it is indented.
            if (!sawCode_ && IsMarkerBlank(c)) {
                ++i;
                continue;
            }
            if (!sawCode_) {
                const char lower = AsciiLower(c);
                const bool mayBeMarker = lower == ';' || lower == 'e' || lower == 'd';
                // A line whose end lies in this piece is read where it lies, its window at most.
                const std::size_t end = NextLineEnd(bytes, i, size);
                if (mayBeMarker && end < size) {
                    sawCode_ = true;
                    const std::size_t window = std::min(end - i, MarkerWindow);
                    MarkerKind kind;
                    if (ReadMarker(bytes + i, window, kind))
                        out_.push_back(RegionMarker{line_, kind});
                    decided_ = true;
                    skipping_ = true;
                    i = end;
                    continue;
                }
            }
            head_ += c;
            if (!sawCode_) {
                sawCode_ = true;
                const char lower = AsciiLower(c);
                if (lower != ';' && lower != 'e' && lower != 'd') skipping_ = true;
            }
            if (head_.size() >= MarkerWindow) {
                Decide();
                skipping_ = true;
            }
            ++i;
        }
    }

    // The last line, which no line end closes.
    void Finish() { EndLine(); }

private:
    static std::size_t NextLineEnd(const char* bytes, std::size_t from, std::size_t size) {
        const void* lf = std::memchr(bytes + from, '\n', size - from);
        const std::size_t lfAt =
            lf ? static_cast<std::size_t>(static_cast<const char*>(lf) - bytes) : size;
        const void* cr = std::memchr(bytes + from, '\r', lfAt - from);
        return cr ? static_cast<std::size_t>(static_cast<const char*>(cr) - bytes) : lfAt;
    }

    void Decide() {
        MarkerKind kind;
        if (!decided_ && sawCode_ && !skipping_ && ReadMarker(head_.data(), head_.size(), kind))
            out_.push_back(RegionMarker{line_, kind});
        decided_ = true;
    }

    void EndLine() {
        Decide();
        head_.clear();
        skipping_ = false;
        sawCode_ = false;
        decided_ = false;
        ++line_;
    }

    std::int64_t line_;
    std::vector<RegionMarker>& out_;
    std::string head_;      // the line's first bytes, while it may be a marker
    bool skipping_ = false; // the line is decided: read on to its end
    bool sawCode_ = false;  // a byte that is no blank was seen on the line
    bool decided_ = false;  // the line's marker, if any, has been taken
    bool afterCr_ = false;  // the byte before was a CR: an LF now ends no further line
};

// The markers of the document's bytes [start, end), which begin the line `firstLine`. They are
// copied out in pieces (the editor's range pointer would move its gap, and this also runs inside
// its change reports, even inside its paint); a piece of nothing but NUL bytes is no document an
// editor holds, and ends the reading, so a window that only pretends to be one costs one piece.
std::vector<RegionMarker> MarkersOfRange(std::int64_t start, std::int64_t end,
                                         std::int64_t firstLine) {
    constexpr std::int64_t Piece = 1 << 20;
    std::vector<RegionMarker> found;
    if (start < 0 || end <= start || end > INT32_MAX) return found;
    MarkerScanner scanner(firstLine, found);
    std::vector<char> bytes(static_cast<std::size_t>(std::min(Piece, end - start)) + 1);
    for (std::int64_t at = start; at < end;) {
        const std::int64_t to = std::min(end, at + Piece);
        const auto size = static_cast<std::size_t>(to - at);
        std::fill_n(bytes.begin(), size + 1, '\0');
        sci::TextRange request{};
        request.chrg.cpMin = static_cast<std::int32_t>(at);
        request.chrg.cpMax = static_cast<std::int32_t>(to);
        request.lpstrText = bytes.data();
        SendEditor(sci::SCI_GETTEXTRANGE, 0, reinterpret_cast<LPARAM>(&request));
        if (std::all_of(bytes.begin(), bytes.begin() + static_cast<std::ptrdiff_t>(size),
                        [](char c) { return c == '\0'; }))
            break;
        scanner.Feed(bytes.data(), size);
        at = to;
    }
    scanner.Finish();
    return found;
}

// The markers of lines first..last as the editor holds them now.
std::vector<RegionMarker> MarkersOfLines(std::int64_t first, std::int64_t last) {
    if (first == last) {
        // A line typed on: its start is all a marker needs.
        const std::int64_t start = AskEditor(sci::SCI_POSITIONFROMLINE, first);
        const std::int64_t code = AskEditor(sci::SCI_GETLINEINDENTPOSITION, first);
        const std::int64_t end =
            std::min(AskEditor(sci::SCI_GETLINEENDPOSITION, first),
                     std::max(code, start) + static_cast<std::int64_t>(MarkerWindow));
        return MarkersOfRange(start, end, first);
    }
    return MarkersOfRange(AskEditor(sci::SCI_POSITIONFROMLINE, first),
                          AskEditor(sci::SCI_GETLINEENDPOSITION, last), first);
}

void FindWhole(EditorRegions& record, std::int64_t length, std::int64_t lines) {
    record.markers = MarkersOfRange(0, length, 0);
    record.statesKnown = false;
    record.length = length;
    record.lines = lines;
}

void FillStates(EditorRegions& record) {
    bool off = false;
    bool asmBlock = false;
    for (RegionMarker& marker : record.markers) {
        switch (marker.kind) {
            case MarkerKind::FormatOff: off = true; break;
            case MarkerKind::FormatOn: off = false; break;
            case MarkerKind::EnableAsm: asmBlock = true; break;
            case MarkerKind::DisableAsm: asmBlock = false; break;
        }
        marker.formatOffAfter = off;
        marker.asmAfter = asmBlock;
    }
    record.statesKnown = true;
}

// The markers of lines first..last are read again; the other markers stay.
void ReadLinesAgain(EditorRegions& record, std::int64_t first, std::int64_t last) {
    auto& markers = record.markers;
    const auto from =
        std::lower_bound(markers.begin(), markers.end(), first,
                         [](const RegionMarker& m, std::int64_t line) { return m.line < line; });
    const auto to =
        std::upper_bound(from, markers.end(), last,
                         [](std::int64_t line, const RegionMarker& m) { return line < m.line; });
    const std::vector<RegionMarker> found = MarkersOfLines(first, last);
    // Mostly the lines hold what they held (a line typed on, a marker line re-indented).
    const bool same = std::equal(from, to, found.begin(), found.end(),
                                 [](const RegionMarker& a, const RegionMarker& b) {
                                     return a.line == b.line && a.kind == b.kind;
                                 });
    if (same) return;
    const auto at = markers.erase(from, to);
    markers.insert(at, found.begin(), found.end());
    record.statesKnown = false;
}

} // namespace

// Reads: the binding's editor. Writes: editors (the bound editor's record), current.
void PrepareRegions() {
    regions.current = nullptr;
    const HWND editor = hook.Binding.EditorWindow;
    const std::int64_t length = AskEditor(sci::SCI_GETLENGTH);
    const std::int64_t lines = AskEditor(sci::SCI_GETLINECOUNT);
    auto found = regions.editors.find(editor);
    if (found == regions.editors.end())
        found = regions.editors.emplace(editor, EditorRegions{}).first;
    EditorRegions& record = found->second;
    if (record.length != length || record.lines != lines) FindWhole(record, length, lines);
    if (!record.statesKnown) FillStates(record);
    regions.current = &record;
}

// Reads: current (its states filled again when a change made them unknown).
bool LineLeftAlone(std::int64_t line) {
    EditorRegions* record = regions.current;
    if (record == nullptr || record->markers.empty()) return false;
    if (!record->statesKnown) FillStates(*record);
    const auto& markers = record->markers;
    const auto at =
        std::lower_bound(markers.begin(), markers.end(), line,
                         [](const RegionMarker& m, std::int64_t l) { return m.line < l; });
    if (at == markers.begin()) return false;
    const RegionMarker& before = *(at - 1);
    const bool onThisLine = at != markers.end() && at->line == line;
    const bool endsOff = onThisLine && at->kind == MarkerKind::FormatOn;
    const bool endsAsm = onThisLine && at->kind == MarkerKind::DisableAsm;
    return (before.formatOffAfter && !endsOff) || (before.asmAfter && !endsAsm);
}

// Reads: the binding's editor. Writes: that editor's record.
void NoteTextModified(int modificationType, std::int64_t position, std::int64_t length,
                      std::int64_t linesAdded) {
    const auto found = regions.editors.find(hook.Binding.EditorWindow);
    if (found == regions.editors.end()) return;
    EditorRegions& record = found->second;
    const bool inserted = (modificationType & sci::SC_MOD_INSERTTEXT) != 0;
    const bool deleted = (modificationType & sci::SC_MOD_DELETETEXT) != 0;
    if (inserted == deleted || length < 0) {
        // Not a change the record can follow: find it whole next time.
        record.length = -1;
        return;
    }
    if (regions.current != nullptr && linesAdded == 0) {
        // The reformat's own edits within a line (spacing, trimming, indentation) never make a
        // line a marker or stop it being one.
        record.length += inserted ? length : -length;
        return;
    }
    const std::int64_t line = AskEditor(sci::SCI_LINEFROMPOSITION, position);
    const std::int64_t shift = linesAdded;
    record.length += inserted ? length : -length;
    record.lines += linesAdded;
    // Lines below the change move with it; the changed lines are read again (a deletion's lines
    // line+1 .. line−linesAdded are gone, and their markers with them).
    auto& markers = record.markers;
    const std::int64_t removedTo = inserted ? line : line - linesAdded;
    const auto gone =
        std::upper_bound(markers.begin(), markers.end(), line,
                         [](std::int64_t l, const RegionMarker& m) { return l < m.line; });
    const auto kept =
        std::upper_bound(gone, markers.end(), removedTo,
                         [](std::int64_t l, const RegionMarker& m) { return l < m.line; });
    const auto after = markers.erase(gone, kept);
    for (auto m = after; m != markers.end(); ++m) m->line += shift;
    // The lines around the change are read again too: a CR at a change's edge may join the line
    // end after it (CR LF) or leave it (a lone CR ends a line), so the change's position may
    // stand on the line before or after the one that changed.
    const std::int64_t last = std::min(line + (inserted ? linesAdded : 0) + 1, record.lines - 1);
    ReadLinesAgain(record, std::max<std::int64_t>(line - 1, 0), std::max(last, line));
}

void ForgetEditorRegions(HWND window) {
    const auto found = regions.editors.find(window);
    if (found == regions.editors.end()) return;
    if (regions.current == &found->second) regions.current = nullptr;
    regions.editors.erase(found);
}

} // namespace kavrel
