#include "editor/editor_layer.h"

#include <algorithm>
#include <climits>
#include <cstring>
#include <new>
#include <stdexcept>
#include <string_view>
#include <vector>

#include "hook/hook.h"

namespace kavrel {

EditorLayerState editorLayer;

void ResetEditorLayerState() {
    editorLayer = EditorLayerState{};
}

namespace {

struct Range {
    std::int64_t start;
    std::int64_t end;
};

WPARAM AsWParam(std::int64_t value) {
    return static_cast<WPARAM>(value);
}

// Both left out: the last search result. The end alone left out: the start is a line, and the
// range is that line without its end-of-line characters.
Range ApplyRangeRule(std::int64_t start, std::int64_t end) {
    if (start == Ignore && end == Ignore) {
        const FoundRangeValue found = FoundRange();
        return {found.start, found.end};
    }
    if (end == Ignore) {
        const std::int64_t line = start;
        // The viewed line's bounds are the editor's answers.
        if (line >= 0 && editorLayer.View.line == line) {
            const LineView* view = LoadedLineView();
            if (view && view->line == line) return {view->start, view->end};
        }
        start = SendEditor(sci::SCI_POSITIONFROMLINE, AsWParam(line), 0);
        end = SendEditor(sci::SCI_GETLINEENDPOSITION, AsWParam(line), 0);
    }
    return {start, end};
}

// The editor's records hold 32-bit positions; a range beyond them cannot be a document's.
bool FitsRecord(const Range& range) {
    return range.start >= INT32_MIN && range.start <= INT32_MAX && range.end >= INT32_MIN &&
           range.end <= INT32_MAX;
}

bool Search(const Text& text, Range range, int flags) {
    if (range.start >= range.end || !FitsRecord(range)) return false;
    sci::TextToFind& search = editorLayer.Search;
    // Kept in the state so that the record never points at a released text.
    editorLayer.SearchText = TextToUtf8(text);
    search.chrg.cpMin = static_cast<std::int32_t>(range.start);
    search.chrg.cpMax = static_cast<std::int32_t>(range.end);
    search.lpstrText = editorLayer.SearchText.c_str();
    return SendEditor(sci::SCI_FINDTEXT, static_cast<WPARAM>(flags),
                      reinterpret_cast<LPARAM>(&search)) >= 0;
}

// A zero-filled buffer for `length` bytes and the NUL after them, or none.
bool TakeBuffer(std::vector<char>& buffer, std::int64_t length) {
    try {
        buffer.assign(static_cast<std::size_t>(length) + 1, '\0');
        return true;
    } catch (const std::bad_alloc&) {
        return false;
    } catch (const std::length_error&) {
        return false;
    }
}

} // namespace

FoundRangeValue FoundRange() {
    return {editorLayer.Search.chrgText.cpMin, editorLayer.Search.chrgText.cpMax};
}

void SetFoundRange(std::int64_t start, std::int64_t end) {
    editorLayer.Search.chrgText.cpMin = static_cast<std::int32_t>(start);
    editorLayer.Search.chrgText.cpMax = static_cast<std::int32_t>(end);
}

namespace {

// Code of a loaded module: what a control's direct function is. An answer that is no such address
// (a marked window that is no control answers anything) is never called.
bool IsModuleCode(LPARAM address) {
    if (address == 0) return false;
    MEMORY_BASIC_INFORMATION region{};
    if (VirtualQuery(reinterpret_cast<LPCVOID>(address), &region, sizeof region) == 0) return false;
    constexpr DWORD executable =
        PAGE_EXECUTE | PAGE_EXECUTE_READ | PAGE_EXECUTE_READWRITE | PAGE_EXECUTE_WRITECOPY;
    return region.State == MEM_COMMIT && (region.Protect & executable) != 0 &&
           region.Type == MEM_IMAGE;
}

} // namespace

void BindDirectAccess(HWND window) {
    DirectAccess& direct = editorLayer.Direct;
    if (window == direct.Window && window != nullptr) return;
    direct = DirectAccess{window, nullptr, 0};
    if (window == nullptr) return;
    const LRESULT function = SendMessageA(window, sci::SCI_GETDIRECTFUNCTION, 0, 0);
    const LRESULT pointer = SendMessageA(window, sci::SCI_GETDIRECTPOINTER, 0, 0);
    if (pointer == 0 || !IsModuleCode(function)) return;
    const auto call = reinterpret_cast<sci::DirectFunction>(function);
    if (call(pointer, sci::SCI_GETDIRECTPOINTER, 0, 0) != pointer) return;
    direct.Function = call;
    direct.Pointer = pointer;
}

void ForgetDirectAccess(HWND window) {
    if (window != nullptr && window == editorLayer.Direct.Window)
        editorLayer.Direct = DirectAccess{};
}

namespace {

// The queries the library sends that neither edit the document nor move its bytes (the range
// pointer may move the editor's gap) nor make the editor notify anyone who might.
bool KeepsBytesInPlace(UINT message) {
    switch (message) {
        case sci::SCI_GETCHARAT:
        case sci::SCI_GETLENGTH:
        case sci::SCI_GETTEXTLENGTH:
        case sci::SCI_POSITIONFROMLINE:
        case sci::SCI_GETLINEENDPOSITION:
        case sci::SCI_GETLINEINDENTPOSITION:
        case sci::SCI_GETLINEINDENTATION:
        case sci::SCI_LINEFROMPOSITION:
        case sci::SCI_GETLINECOUNT:
        case sci::SCI_GETTEXTRANGE:
        case sci::SCI_FINDTEXT:
        case sci::SCI_GETTAG:
        case sci::SCI_GETWORDCHARS:
        case sci::SCI_GETCOLUMN:
        case sci::SCI_GETTABWIDTH:
        case sci::SCI_GETUSETABS:
        case sci::SCI_GETSTYLEAT:
        case sci::SCI_GETCURRENTPOS:
        case sci::SCI_GETANCHOR:
        case sci::SCI_GETSELECTIONSTART:
        case sci::SCI_GETSELECTIONEND:
        case sci::SCI_GETTARGETSTART:
        case sci::SCI_GETTARGETEND:
        case sci::SCI_SETTARGETSTART:
        case sci::SCI_SETTARGETEND:
        case sci::SCI_GETEOLMODE:
        case sci::SCI_GETLINEENDTYPESACTIVE:
        case sci::SCI_GETLINEVISIBLE:
        case sci::SCI_GETFIRSTVISIBLELINE:
        case sci::SCI_GETXOFFSET: return true;
        default: return false;
    }
}

} // namespace

LRESULT SendEditor(UINT message, WPARAM wParam, LPARAM lParam) {
    if (!KeepsBytesInPlace(message)) ++editorLayer.EditStamp;
    const DirectAccess& direct = editorLayer.Direct;
    const HWND window = hook.Binding.EditorWindow;
    if (direct.Function != nullptr && window == direct.Window)
        return direct.Function(direct.Pointer, message, wParam, lParam);
    return SendMessageA(window, message, wParam, lParam);
}

std::int64_t AskEditor(UINT message, std::int64_t wParam, std::int64_t lParam) {
    const LRESULT answer =
        SendEditor(message, static_cast<WPARAM>(wParam), static_cast<LPARAM>(lParam));
    return std::clamp<std::int64_t>(answer, INT32_MIN, INT32_MAX);
}

unsigned char EditorByteAt(Position pos) {
    return static_cast<unsigned char>(SendEditor(sci::SCI_GETCHARAT, static_cast<WPARAM>(pos), 0));
}

// The editor may move its gap to make the range contiguous;
// its text does not change.
void TakeDocumentView(DocumentBytes& view) {
    view.asked = -1;
    const std::int64_t length = AskEditor(sci::SCI_GETLENGTH);
    const std::int64_t start = std::max<std::int64_t>(view.start, 0);
    const std::int64_t end = std::min(view.end, length);
    if (start >= end) return;
    const LRESULT pointer =
        SendEditor(sci::SCI_GETRANGEPOINTER, AsWParam(start), static_cast<LPARAM>(end - start));
    if (pointer == 0) return;
    view.bytes = reinterpret_cast<const char*>(pointer);
    view.start = start;
    view.end = end;
    view.documentLength = length;
}

ScanAnswer ScanAsSearch(const DocumentBytes& view, Position start, Position end,
                        std::string_view stops, bool runBefore) {
    // As the search: an empty range finds nothing.
    if (start >= end) return ScanAnswer::NotFound;
    const std::int64_t length = view.documentLength;
    if (!view.bytes || start < 0 || end > length ||
        view.start > std::max<std::int64_t>(start - 1, 0) || view.end < std::min(end + 1, length))
        return ScanAnswer::AskTheEditor;
    // −1 outside the document, where the editor answers nothing.
    const auto at = [&](std::int64_t pos) -> int {
        return pos < 0 || pos >= length ? -1
                                        : static_cast<unsigned char>(view.bytes[pos - view.start]);
    };
    const auto standsStill = [&](std::int64_t pos) {
        const int before = at(pos - 1);
        const int here = at(pos);
        return before < 0x80 && here < 0x80 && !(before == '\r' && here == '\n');
    };
    if (!standsStill(start) || !standsStill(end)) return ScanAnswer::AskTheEditor;
    // The bytes that end the scan, looked up by value: the line ends (the range spans lines) and
    // the stops.
    bool ends[256] = {};
    ends[static_cast<unsigned char>('\r')] = ends[static_cast<unsigned char>('\n')] = true;
    for (const char stop : stops) ends[static_cast<unsigned char>(stop)] = true;
    // [start, end) lies in the document and in the view: its bytes are read without at's tests.
    const auto* bytes = reinterpret_cast<const unsigned char*>(view.bytes);
    std::int64_t p = start;
    for (; p < end; ++p) {
        const int c = bytes[p - view.start];
        if (!ends[c]) continue;
        if (c == '\r' || c == '\n') return ScanAnswer::AskTheEditor;
        break;
    }
    if (runBefore) {
        if (!standsStill(p)) return ScanAnswer::AskTheEditor;
        SetFoundRange(start, p);
        return ScanAnswer::Found;
    }
    if (p == end) return ScanAnswer::NotFound;
    if (!standsStill(p + 1)) return ScanAnswer::AskTheEditor;
    SetFoundRange(p, p + 1);
    return ScanAnswer::Found;
}

namespace {

// Whether the editor breaks lines at CR, LF and CR LF only, as its line index then stands: a lone
// CR or LF ends a line, a CR right before an LF ends it with the LF. Asked once per reformat; with
// Unicode's line ends active, or an answer that is no known one, each line's end is asked for.
bool LineEndsFromBytes() {
    LineEnds& ends = editorLayer.ViewLineEnds;
    if (ends == LineEnds::NotAsked)
        ends = AskEditor(sci::SCI_GETLINEENDTYPESACTIVE) == sci::SC_LINE_END_TYPE_DEFAULT
                   ? LineEnds::FromBytes
                   : LineEnds::Asked;
    return ends == LineEnds::FromBytes;
}

// The first CR or LF at or after `from` in the view, or the view's end. Eight bytes at a time,
// since a line may be long.
Position LineBreakAt(const DocumentBytes& view, Position from) {
    const char* p = view.bytes + (from - view.start);
    const char* const end = view.bytes + (view.end - view.start);
    constexpr std::uint64_t ones = 0x0101010101010101ull;
    constexpr std::uint64_t highs = 0x8080808080808080ull;
    for (; end - p >= 8; p += 8) {
        std::uint64_t word;
        std::memcpy(&word, p, sizeof word);
        const std::uint64_t lf = word ^ (ones * '\n');
        const std::uint64_t cr = word ^ (ones * '\r');
        // A byte of either is zero exactly when one of the eight bytes is LF or CR.
        if ((((lf - ones) & ~lf) | ((cr - ones) & ~cr)) & highs) break;
    }
    while (p < end && *p != '\r' && *p != '\n') ++p;
    return view.start + (p - view.bytes);
}

// The view's line and its indentation's end, the view holding [start, end).
void SetViewedLine(LineView& view, Line line, Position start, Position end) {
    view.line = line;
    view.start = start;
    view.end = end;
    Position p = start;
    while (p < end && IsSpaceOrTab(view.bytes.bytes[p - view.bytes.start])) ++p;
    view.indent = p;
}

// The view of the line from `start` to the document's end, its end told from the bytes; false
// where the editor gave no pointer for it, or where `start` stands between a CR and an LF: an edit
// joined the line end before it with one it made (the line is gone), and the editor must tell.
bool TakeLineViewToEnd(Line line, Position start) {
    DocumentBytes bytes = DocumentBytesOf(start - 1, INT32_MAX);
    TakeDocumentView(bytes);
    if (!bytes.bytes || bytes.start > start || bytes.end < start) return false;
    if (start > bytes.start && start < bytes.end && bytes.bytes[start - 1 - bytes.start] == '\r' &&
        bytes.bytes[start - bytes.start] == '\n') {
        editorLayer.ViewLineEnds = LineEnds::Asked;
        return false;
    }
    editorLayer.View = LineView{line, start, 0, 0, bytes, editorLayer.EditStamp};
    SetViewedLine(editorLayer.View, line, start, LineBreakAt(bytes, start));
    return true;
}

// Takes the view of the line; it holds none where the editor's answers are no line of the
// document (a line before the first is answered as the caret's) or it gives no pointer. `start`:
// the line's start where it is known, else −1.
void TakeLineView(Line line, Position start = -1) {
    LineView& view = editorLayer.View;
    view = LineView{};
    if (line < 0) return;
    if (start < 0) start = AskEditor(sci::SCI_POSITIONFROMLINE, line);
    if (start >= 0 && LineEndsFromBytes() && TakeLineViewToEnd(line, start)) return;
    const Position end = AskEditor(sci::SCI_GETLINEENDPOSITION, line);
    if (start < 0 || end < start) return;
    DocumentBytes bytes = DocumentBytesOf(start - 1, end + 1);
    TakeDocumentView(bytes);
    if (!bytes.bytes || bytes.start > start || bytes.end < end) return;
    view = LineView{line, start, 0, 0, bytes, editorLayer.EditStamp};
    SetViewedLine(view, line, start, end);
}

} // namespace

void LoadLineContext(Line line, bool viewed) {
    LineContext& context = editorLayer.Line;
    context.CurrentLine = line;
    context.LineBefore = 0;
    context.LineAfter = 0;
    if (viewed) {
        // The line after the viewed one is told by its view where it can be.
        Position start = 0;
        Position end = 0;
        if (line > 0 && editorLayer.View.line == line - 1 && ViewedNextLine(start, end)) {
            SetViewedLine(editorLayer.View, line, start, end);
        } else {
            TakeLineView(line);
        }
        if (const LineView* view = LoadedLineView()) {
            context.LineStart = view->start;
            context.LineEnd = view->end;
            context.IndentPos = ViewIndentPosition(*view);
            return;
        }
    } else {
        DropLineView();
    }
    // Held to the 32-bit range, as every position the editor's records hold: the line's bounds
    // go into range arithmetic (a view one byte either side of the line) that must not overflow.
    context.LineStart = AskEditor(sci::SCI_POSITIONFROMLINE, line);
    context.LineEnd = AskEditor(sci::SCI_GETLINEENDPOSITION, line);
    context.IndentPos = AskEditor(sci::SCI_GETLINEINDENTPOSITION, line);
}

const LineView* LoadedLineView() {
    LineView& view = editorLayer.View;
    if (view.line < 0) return nullptr;
    // Taken again at the same start: a line's pass edits nothing before the line.
    if (view.stamp != editorLayer.EditStamp) TakeLineView(view.line, view.start);
    return view.line < 0 ? nullptr : &view;
}

void DropLineView() {
    editorLayer.View = LineView{};
    editorLayer.ViewLineEnds = LineEnds::NotAsked;
}

bool ViewedNextLine(Position& start, Position& end) {
    const LineView* view = LoadedLineView();
    // Held to the document's end, the view's bytes hold the next line's break or its end.
    if (!view || editorLayer.ViewLineEnds != LineEnds::FromBytes ||
        view->bytes.end != view->bytes.documentLength || view->end >= view->bytes.end)
        return false;
    const DocumentBytes& bytes = view->bytes;
    Position next = view->end + 1;
    if (bytes.bytes[view->end - bytes.start] == '\r' && next < bytes.end &&
        bytes.bytes[next - bytes.start] == '\n')
        ++next;
    start = next;
    end = LineBreakAt(bytes, next);
    return true;
}

DocumentBytes BytesFor(Position start, Position end) {
    const LineView* view = LoadedLineView();
    if (view && view->bytes.start <= start &&
        view->bytes.end >= std::min(end, view->bytes.documentLength))
        return view->bytes;
    return DocumentBytesOf(start, end);
}

bool ViewText(const LineView& view, Position start, Position end, Text& out) {
    if (start < view.bytes.start || end > view.bytes.end) return false;
    editorLayer.TextIntact = true;
    if (end <= start) {
        out.clear();
        return true;
    }
    const char* from = view.bytes.bytes + (start - view.bytes.start);
    const auto length = static_cast<std::size_t>(end - start);
    // Most code is ASCII without NULs, which converts to itself. Eight bytes at a time: none has
    // its high bit set and none is zero.
    std::size_t ascii = 0;
    constexpr std::uint64_t ones = 0x0101010101010101ull;
    constexpr std::uint64_t highs = 0x8080808080808080ull;
    for (; length - ascii >= 8; ascii += 8) {
        std::uint64_t word;
        std::memcpy(&word, from + ascii, sizeof word);
        if ((word & highs) != 0 || ((word - ones) & ~word & highs) != 0) break;
    }
    while (ascii < length && static_cast<unsigned char>(from[ascii]) - 1u < 0x7Fu) ++ascii;
    if (ascii == length)
        out.assign(from, length);
    else
        out = Utf8ToText(from, length, &editorLayer.TextIntact);
    return true;
}

Position ViewIndentPosition(const LineView& view) {
    return view.indent;
}

Column ViewIndentation(const LineView& view, std::int64_t tabWidth) {
    tabWidth = std::max<std::int64_t>(tabWidth, 1);
    Column columns = 0;
    for (Position p = view.start; p < view.end; ++p) {
        const char c = view.bytes.bytes[p - view.bytes.start];
        if (c == ' ')
            ++columns;
        else if (c == '\t')
            columns = (columns / tabWidth + 1) * tabWidth;
        else
            break;
    }
    return columns;
}

bool FindPattern(const Text& pattern, std::int64_t start, std::int64_t end) {
    return Search(pattern, ApplyRangeRule(start, end), sci::SCFIND_REGEXP | sci::SCFIND_POSIX);
}

bool FindWord(const Text& text, std::int64_t start, std::int64_t end, bool wholeWord,
              bool matchCase) {
    const int flags =
        (wholeWord ? sci::SCFIND_WHOLEWORD : 0) | (matchCase ? sci::SCFIND_MATCHCASE : 0);
    return Search(text, ApplyRangeRule(start, end), flags);
}

Text GetRangeText(std::int64_t start, std::int64_t end) {
    const Range range = ApplyRangeRule(start, end);
    editorLayer.TextIntact = true;
    const std::int64_t length = range.end - range.start;
    if (length <= 0) return Text();
    std::vector<char> buffer;
    if (!FitsRecord(range) || !TakeBuffer(buffer, length)) {
        editorLayer.TextIntact = false;
        return Text();
    }
    sci::TextRange& request = editorLayer.Range;
    request.chrg.cpMin = static_cast<std::int32_t>(range.start);
    request.chrg.cpMax = static_cast<std::int32_t>(range.end);
    request.lpstrText = buffer.data();
    SendEditor(sci::SCI_GETTEXTRANGE, 0, reinterpret_cast<LPARAM>(&request));
    request.lpstrText = nullptr;
    return Utf8ToText(buffer.data(), static_cast<std::size_t>(length), &editorLayer.TextIntact);
}

Position ReplaceRange(const Text& text, std::int64_t start, std::int64_t end) {
    std::string utf8;
    try {
        utf8 = TextToUtf8(text);
    } catch (const std::bad_alloc&) {
        return 0;
    }
    const Range range = ApplyRangeRule(start, end);
    SendEditor(sci::SCI_SETTARGETSTART, AsWParam(range.start), 0);
    SendEditor(sci::SCI_SETTARGETEND, AsWParam(range.end), 0);
    SendEditor(sci::SCI_REPLACETARGET, static_cast<WPARAM>(-1),
               reinterpret_cast<LPARAM>(utf8.c_str()));
    const std::int64_t targetEnd = SendEditor(sci::SCI_GETTARGETEND, 0, 0);
    const std::int64_t targetStart = SendEditor(sci::SCI_GETTARGETSTART, 0, 0);
    return (targetEnd - targetStart) - (range.end - range.start);
}

Text GetTagText() {
    editorLayer.TextIntact = true;
    const FoundRangeValue found = FoundRange();
    const std::int64_t length = found.end - found.start;
    if (length <= 0) return Text();
    std::vector<char> buffer;
    if (!TakeBuffer(buffer, length)) {
        editorLayer.TextIntact = false;
        return Text();
    }
    const LRESULT tagLength =
        SendEditor(sci::SCI_GETTAG, 1, reinterpret_cast<LPARAM>(buffer.data()));
    // Here the NUL normally ends the tag; only the editor's own count tells that a NUL inside the
    // tag cut it short.
    const std::size_t read = std::string_view(buffer.data()).size();
    bool converted = true;
    Text tag = Utf8ToText(buffer.data(), read, &converted);
    editorLayer.TextIntact =
        converted && !(tagLength > static_cast<LRESULT>(read) && tagLength <= length);
    return tag;
}

Text GetMatchText(const Text& pattern, std::int64_t start, std::int64_t end) {
    if (!FindPattern(pattern, start, end)) {
        editorLayer.TextIntact = true;
        return Text();
    }
    const FoundRangeValue found = FoundRange();
    return GetRangeText(found.start, found.end);
}

} // namespace kavrel
