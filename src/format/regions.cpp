#include "format/regions.h"

#include <algorithm>
#include <cstdint>
#include <string_view>

#include "editor/editor_layer.h"
#include "editor/scintilla.h"
#include "hook/hook.h"

namespace kavrel {

RegionState regions;

void ResetRegionState() {
    regions = RegionState{};
}

namespace {

char AsciiLower(char c) {
    return c >= 'A' && c <= 'Z' ? static_cast<char>(c - 'A' + 'a') : c;
}

bool IsWordByte(char c) {
    return (c >= 'a' && c <= 'z') || (c >= 'A' && c <= 'Z') || (c >= '0' && c <= '9') || c == '_';
}

bool IsBlank(char c) {
    return c == ' ' || c == '\t';
}

// Whether the text at `at` begins with `word` (lower-case) in any case, ending there: the end of
// the line or a byte that is no word character follows. Moves `at` past it when it does.
bool TakeWord(const char* line, std::size_t length, std::size_t& at, std::string_view word) {
    if (length - at < word.size()) return false;
    for (std::size_t i = 0; i < word.size(); ++i)
        if (AsciiLower(line[at + i]) != word[i]) return false;
    const std::size_t end = at + word.size();
    if (end < length && IsWordByte(line[end])) return false;
    at = end;
    return true;
}

} // namespace

// A comment line «; kavrel-format off» / «on» (any case, any blanks after the ";", any text after
// the word, such as a reason), or a line whose code begins with the word EnableASM / DisableASM.
bool ReadMarker(const char* line, std::size_t length, MarkerKind& kind) {
    std::size_t at = 0;
    while (at < length && IsBlank(line[at])) ++at;
    if (at == length) return false;
    if (line[at] == ';') {
        ++at;
        while (at < length && IsBlank(line[at])) ++at;
        constexpr std::string_view name = "kavrel-format";
        if (length - at <= name.size()) return false;
        for (std::size_t i = 0; i < name.size(); ++i)
            if (AsciiLower(line[at + i]) != name[i]) return false;
        at += name.size();
        if (!IsBlank(line[at])) return false;
        while (at < length && IsBlank(line[at])) ++at;
        if (TakeWord(line, length, at, "off")) {
            kind = MarkerKind::FormatOff;
            return true;
        }
        if (TakeWord(line, length, at, "on")) {
            kind = MarkerKind::FormatOn;
            return true;
        }
        return false;
    }
    if (TakeWord(line, length, at, "enableasm")) {
        kind = MarkerKind::EnableAsm;
        return true;
    }
    if (TakeWord(line, length, at, "disableasm")) {
        kind = MarkerKind::DisableAsm;
        return true;
    }
    return false;
}

namespace {

// The markers of the lines from `firstLine` on, read from `bytes` (the document from that line's
// start), appended in order. Lines end as the editor ends them: LF, CR LF or a lone CR.
void ReadMarkers(const char* bytes, std::size_t size, std::int64_t firstLine,
                 std::vector<RegionMarker>& out) {
    std::int64_t line = firstLine;
    std::size_t start = 0;
    while (start <= size) {
        std::size_t end = start;
        while (end < size && bytes[end] != '\n' && bytes[end] != '\r') ++end;
        // Most lines begin with none of the bytes a marker begins with: skip them unread.
        std::size_t first = start;
        while (first < end && IsBlank(bytes[first])) ++first;
        if (first < end) {
            const char c = AsciiLower(bytes[first]);
            MarkerKind kind;
            if ((c == ';' || c == 'e' || c == 'd') && ReadMarker(bytes + start, end - start, kind))
                out.push_back(RegionMarker{line, kind});
        }
        if (end == size) break;
        start = end + ((bytes[end] == '\r' && end + 1 < size && bytes[end + 1] == '\n') ? 2 : 1);
        ++line;
    }
}

// The document's bytes [start, end) copied out (the editor's range pointer would move its gap,
// and this runs inside the editor's own change reports, even inside its paint).
std::vector<char> CopyBytes(std::int64_t start, std::int64_t end) {
    std::vector<char> bytes;
    if (start < 0 || end <= start || end > INT32_MAX) return bytes;
    bytes.resize(static_cast<std::size_t>(end - start) + 1);
    sci::TextRange request{};
    request.chrg.cpMin = static_cast<std::int32_t>(start);
    request.chrg.cpMax = static_cast<std::int32_t>(end);
    request.lpstrText = bytes.data();
    SendEditor(sci::SCI_GETTEXTRANGE, 0, reinterpret_cast<LPARAM>(&request));
    bytes.pop_back(); // the terminating NUL the editor writes
    return bytes;
}

// A marker stands within this many bytes of the line's code start; a line typed on is read no
// further, however long it is.
constexpr std::int64_t MarkerWindow = 1024;

// The markers of lines first..last as the editor holds them now.
std::vector<RegionMarker> MarkersOfLines(std::int64_t first, std::int64_t last) {
    std::vector<RegionMarker> found;
    if (first == last) {
        const std::int64_t code = AskEditor(sci::SCI_GETLINEINDENTPOSITION, first);
        const std::int64_t end =
            std::min(AskEditor(sci::SCI_GETLINEENDPOSITION, first), code + MarkerWindow);
        const std::vector<char> bytes = CopyBytes(code, end);
        MarkerKind kind;
        if (!bytes.empty() && ReadMarker(bytes.data(), bytes.size(), kind))
            found.push_back(RegionMarker{first, kind});
        return found;
    }
    const std::int64_t start = AskEditor(sci::SCI_POSITIONFROMLINE, first);
    const std::int64_t end = AskEditor(sci::SCI_GETLINEENDPOSITION, last);
    const std::vector<char> bytes = CopyBytes(start, end);
    ReadMarkers(bytes.data(), bytes.size(), first, found);
    return found;
}

void FindWhole(EditorRegions& record, std::int64_t length, std::int64_t lines) {
    record.markers = lines > 0 ? MarkersOfLines(0, lines - 1) : std::vector<RegionMarker>();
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
    ReadLinesAgain(record, line, inserted ? line + linesAdded : line);
}

void ForgetEditorRegions(HWND window) {
    const auto found = regions.editors.find(window);
    if (found == regions.editors.end()) return;
    if (regions.current == &found->second) regions.current = nullptr;
    regions.editors.erase(found);
}

} // namespace kavrel
