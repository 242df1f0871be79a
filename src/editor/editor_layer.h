// The one place where the library talks to the served editor: lines, ranges, searches and
// replacements as Scintilla messages, and the conversion between the document's UTF-8 and the
// library's 8-bit texts.
#pragma once

#include <cstdint>
#include <string>
#include <string_view>

#include "editor/scintilla.h"
#include "editor/text.h"
#include "editor/units.h"

namespace kavrel {

// As a range argument: a value the caller leaves out.
constexpr std::int64_t Ignore = -65535;

// The loaded line: the one line the formatting operations work on. Loaded by LoadLineContext,
// which writes every field; the line pass keeps the positions true after each of its edits.
struct LineContext {
    Line CurrentLine = 0; // read by every formatting operation
    // Where the line starts. No edit of a line pass lies before it, so it never moves.
    Position LineStart = 0;
    // The first byte after the indentation. Moved by FormatLine after the re-indent; read by the
    // segment walk, NormaliseSpacing, ComputeContinuation, ApplyIndentation, ReformatLines and
    // CompleteCommentBox.
    Position IndentPos = 0;
    // The end of the stretch the pass works on: the line's end (before its line break), or the
    // caret on the caret line's pass, which FormatLine sets. Shifted by FormatLine and its segment
    // walk after each edit, pulled in by TrimTrailingBlanks; read by every formatting operation.
    Position LineEnd = 0;
    // Block-keyword steps of the line, in indentation steps: for the line itself, and for the
    // lines after it. Zeroed by LoadLineContext, added to by CountBlockKeywords, read by
    // ApplyIndentation.
    std::int64_t LineBefore = 0;
    std::int64_t LineAfter = 0;
};

// How the library reaches the bound editor: the control's direct function where it gave one that
// passed the checks, SendMessageA where it gave none. Asked once per bound window.
struct DirectAccess {
    // The window last asked; null when none was asked or it was destroyed since. Written by
    // BindDirectAccess and ForgetDirectAccess (the hook); read by SendEditor.
    HWND Window = nullptr;
    // Null: messages. Written with Window; read by SendEditor.
    sci::DirectFunction Function = nullptr;
    LPARAM Pointer = 0; // SCI_GETDIRECTPOINTER's answer, the function's first argument
};

// A stretch of the document's own bytes, read in place instead of a message per byte once a scan
// runs long. The library runs in the editor's process, and the editor's range pointer gives
// exactly the bytes that SCI_GETCHARAT answers; it stays valid until the next edit, so a view
// lives only inside a stretch of work that edits nothing. The first few bytes are asked for one by
// one (most scans stop there, and the pointer costs two messages and may move the editor's gap);
// where the editor gives no pointer, every byte is asked for.
struct DocumentBytes {
    Position start = 0;
    Position end = 0;             // one past the last byte the view may cover
    const char* bytes = nullptr;  // the byte at `start` once viewed
    int asked = 0;                // bytes asked for so far; −1 when the editor gave no pointer
    Position documentLength = -1; // once viewed
};

// One view of the loaded line: its bounds as the editor answers them and its bytes in place, so
// that its indentation, its text and its scans need no message each. Taken by LoadLineContext when
// asked to; any message that may edit the document or move its bytes ends it (EditStamp), and its
// next use takes it again.
// Where the editor breaks lines at CR, LF and CR LF alone, the view holds the rest of the document
// from the line on: its end and the next lines' bounds are told from the bytes, as the editor
// finds them, and the view goes on from line to line without a message until something edits.
struct LineView {
    Line line = -1;          // the line viewed; −1 for none
    Position start = 0;      // the line's start
    Position end = 0;        // its end before the line break
    Position indent = 0;     // the first byte after its indentation
    DocumentBytes bytes;     // taken: [start − 1, end + 1) held to the document, or with LineEnds
                             // FromBytes [start − 1, the document's end) (the start held at 0)
    std::uint64_t stamp = 0; // EditStamp when taken
};

// How the line view finds a line's end: not known yet, from the bytes (the editor breaks lines
// at CR, LF and CR LF only), or by asking the editor for each line.
enum class LineEnds : unsigned char { NotAsked, FromBytes, Asked };

// The editor layer's registers. Every search and read leaves its results here, overwriting what
// was there, so a caller takes what it needs before the next one:
//   FindPattern, FindWord: Search and SearchText; FoundRange on a match (unchanged otherwise);
//   ScanAsSearch: FoundRange on a match;
//   GetRangeText: Range, TextIntact;
//   GetTagText: TextIntact (the tag is that of the match in FoundRange);
//   GetMatchText: everything FindPattern and GetRangeText write;
//   SetFoundRange: FoundRange;
//   ReplaceRange: none of them (it moves the editor's target).
// A range left out (both ends Ignore) is FoundRange.
struct EditorLayerState {
    DirectAccess Direct; // how SendEditor reaches the bound editor
    LineContext Line;
    // The editor's search record. Its chrgText is FoundRange: the last match, or a range set
    // with SetFoundRange, read by every operation that leaves a range out.
    sci::TextToFind Search{};
    // What Search.lpstrText points at, as sent to the editor, kept so that the record never
    // points at a released text.
    std::string SearchText;
    // The editor's text-range record of the last read; its text pointer is cleared after it.
    sci::TextRange Range{};
    // False when the last text read from the editor (GetRangeText, GetTagText, GetMatchText) lost
    // something in the conversion: a character above U+00FF, an invalid UTF-8 byte, or a NUL.
    // Read by every caller of those, which writes nothing back that did not read back whole.
    bool TextIntact = true;
    // Messages sent that may have edited the document or moved its bytes (any but the queries
    // that leave them in place). Written by SendEditor; read by the line view's users.
    std::uint64_t EditStamp = 0;
    // The loaded line's view. Written by LoadLineContext, LoadedLineView and DropLineView; read
    // by the line pass, the indentation and the continuation scan.
    LineView View;
    // How the view finds line ends: SCI_GETLINEENDTYPESACTIVE asked once when a view is first
    // taken, and again after DropLineView (the end of each reformat). Written by the line view;
    // read by it.
    LineEnds ViewLineEnds = LineEnds::NotAsked;
};

extern EditorLayerState editorLayer;
void ResetEditorLayerState();

struct FoundRangeValue {
    Position start;
    Position end;
};
FoundRangeValue FoundRange();
void SetFoundRange(Position start, Position end);

// The binding names a window: asks it for its direct function and pointer unless that window was
// asked already. The function is taken only when it lies in a loaded module's code and answers
// SCI_GETDIRECTPOINTER with the pointer; a window that is no Scintilla control (or a host that
// offers none) gets messages.
void BindDirectAccess(HWND window);
// The window is being destroyed: its control goes with it, and so does its direct function.
void ForgetDirectAccess(HWND window);
// A message to the bound editor: by its direct function when it gave one, else SendMessageA.
LRESULT SendEditor(UINT message, WPARAM wParam, LPARAM lParam);
// An editor answer as a number, held to the 32-bit range of the editor's records: a marked window
// that answers outside it is no editor, and its answers must not overflow range arithmetic.
std::int64_t AskEditor(UINT message, std::int64_t wParam = 0, std::int64_t lParam = 0);
// The document byte at pos as the byte it is (the editor answers it as a signed char).
unsigned char EditorByteAt(Position pos);

// Bytes asked for one by one before the view is taken.
constexpr int BytesAskedBeforeView = 8;
// A view of [start, end), taken when a scan first needs it; no message yet.
inline DocumentBytes DocumentBytesOf(Position start, Position end) {
    return DocumentBytes{start, end};
}
// Takes the editor's pointer for the view's range held to the document, or marks that it gave
// none.
void TakeDocumentView(DocumentBytes& view);
// The byte at pos as EditorByteAt answers it: from the view inside its range, from the editor
// outside it.
inline unsigned char ByteAt(DocumentBytes& view, Position pos) {
    if (pos >= view.start && pos < view.end) {
        if (view.bytes) return static_cast<unsigned char>(view.bytes[pos - view.start]);
        if (view.asked >= 0 && ++view.asked > BytesAskedBeforeView) {
            TakeDocumentView(view);
            if (view.bytes && pos >= view.start && pos < view.end)
                return static_cast<unsigned char>(view.bytes[pos - view.start]);
        }
    }
    return EditorByteAt(pos);
}

// What the editor's regular-expression search over [start, end) finds for «[^S]*» (runBefore: the
// run up to the first byte of `stops`) or for a single byte of `stops`, told from a taken view
// instead: FoundRange holds the match. That can be told where the range lies on one line and the
// search moves none of the match's ends, every end standing between two ASCII bytes that are no
// CR-LF pair (the editor moves an end out of a multi-byte character, or from between CR and LF).
enum class ScanAnswer { NotFound, Found, AskTheEditor };
ScanAnswer ScanAsSearch(const DocumentBytes& view, Position start, Position end,
                        std::string_view stops, bool runBefore);
// Loads the line's context; `viewed`: from one view of the line (its start and end asked, or told
// by the view of the line before it; the indentation position told by its bytes), which is kept
// for the line's pass.
void LoadLineContext(Line line, bool viewed = false);
// The loaded line's view, taken again when a message since may have moved its bytes (from the
// same start: a line's pass edits nothing before it); null when none is held (not asked for, a
// line outside the document, an editor that gives no pointer).
const LineView* LoadedLineView();
// Ends the view and forgets how it finds line ends.
void DropLineView();
// The bounds of the line after the loaded one, told from the loaded line's view where it holds
// them (the line ends told from the bytes, and the line has a line end); false where it does not.
bool ViewedNextLine(Position& start, Position& end);
// A view for a scan of [start, end): the loaded line's bytes where its view holds them all.
DocumentBytes BytesFor(Position start, Position end);
// The view's text of [start, end), converted as GetRangeText converts it, TextIntact written as
// it writes it; false (nothing written) when the view does not hold the range.
bool ViewText(const LineView& view, Position start, Position end, Text& out);
// The line's indentation position and width as the editor answers SCI_GETLINEINDENTPOSITION and
// SCI_GETLINEINDENTATION (tabWidth: SCI_GETTABWIDTH's answer).
Position ViewIndentPosition(const LineView& view);
Column ViewIndentation(const LineView& view, std::int64_t tabWidth);
// The range arguments follow one rule: both ends Ignore is FoundRange; the end alone Ignore makes
// the start a Line, and the range that line without its line end; else two Positions.
bool FindPattern(const Text& pattern, std::int64_t start, std::int64_t end);
bool FindWord(const Text& text, std::int64_t start, std::int64_t end, bool wholeWord,
              bool matchCase);
Text GetRangeText(std::int64_t start, std::int64_t end);
// The length change in bytes.
Position ReplaceRange(const Text& text, std::int64_t start, std::int64_t end);
Text GetTagText();
Text GetMatchText(const Text& pattern, std::int64_t start, std::int64_t end);

// The conversions at the editor boundary.
std::string TextToUtf8(const Text& text);
// Reads at most `length` bytes, stopping at the first NUL; `intact` tells whether every byte
// became its own character.
Text Utf8ToText(const char* bytes, std::size_t length, bool* intact = nullptr);

} // namespace kavrel
