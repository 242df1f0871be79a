// Scintilla's messages, answered as the host's control answers them.
#include <algorithm>
#include <cstring>

#include "model/model_state.h"

namespace kavrel::host {
namespace {

// Goes through the signed LPARAM first, so that -1 stays -1. In a 32-bit build, widening the
// unsigned value directly would give 4294967295.
std::int64_t Signed(WPARAM value) {
    return static_cast<std::int64_t>(static_cast<LPARAM>(value));
}

const char* TextArg(LPARAM lParam) {
    return reinterpret_cast<const char*>(lParam);
}

// Checked on the wide value before it is narrowed to int or used as an index into looks.
bool ValidIndicator(std::int64_t indicator) {
    return indicator >= 0 && indicator < indicatorCount;
}

// Copies bytes and a NUL to a caller's buffer of `room` bytes including the NUL.
std::int64_t CopyOut(const std::string& bytes, char* out, std::int64_t room) {
    // One byte is kept back for the NUL: "hello" with room for 4 copies "hel" and returns 3. The
    // room must be at least 1, because the NUL is written in any case; callers turn away smaller
    // sizes first.
    std::int64_t count = std::min<std::int64_t>(static_cast<std::int64_t>(bytes.size()), room - 1);
    if (count > 0) std::memcpy(out, bytes.data(), static_cast<std::size_t>(count));
    out[std::max<std::int64_t>(count, 0)] = '\0';
    return std::max<std::int64_t>(count, 0);
}

} // namespace

// Both parameters are read as signed numbers, and each case gives them its own meaning. The length
// is taken once on entry, so a case that changes the text must not rely on it afterwards.
LRESULT EditorModel::Impl::Dispatch(UINT message, WPARAM wParam, LPARAM lParam) {
    const std::int64_t w = Signed(wParam);
    const std::int64_t l = lParam;
    const std::int64_t length = doc.Length();
    switch (message) {
        // --- text ---
        case sci::SCI_GETLENGTH:
        case sci::SCI_GETTEXTLENGTH: return length;
        // The byte is sign-extended, so values from 0x80 up come back negative: 0xC3 gives -61.
        case sci::SCI_GETCHARAT: return static_cast<signed char>(doc.ByteAt(w));
        case sci::SCI_GETSTYLEAT: return doc.StyleAt(w);
        case sci::SCI_SETTEXT:
            if (lParam == 0) return 0;
            SetText(TextArg(lParam));
            return 1;
        case sci::SCI_GETTEXT: {
            // A null buffer asks for the size needed, including the NUL. With a buffer, w is its
            // size, also including the NUL, and the result is the number of text bytes copied.
            if (lParam == 0) return length + 1;
            if (w <= 0) return 0;
            return CopyOut(doc.Range(0, length), reinterpret_cast<char*>(lParam), w);
        }
        case sci::SCI_GETTEXTRANGE: {
            auto* range = reinterpret_cast<sci::TextRange*>(lParam);
            if (range == nullptr || range->lpstrText == nullptr) return 0;
            std::int64_t start = range->chrg.cpMin;
            // An end of -1 stands for the end of the document.
            std::int64_t end = range->chrg.cpMax == -1 ? length : range->chrg.cpMax;
            std::int64_t count = end - start;
            // The control copies nothing from a range outside the document and may then write
            // anywhere; here only the buffer's first byte is cleared.
            if (count >= 0 && start >= 0 && end <= length) {
                doc.CopyRange(start, end, range->lpstrText);
                // The caller's buffer therefore needs one byte more than the range.
                range->lpstrText[count] = '\0';
            } else {
                range->lpstrText[0] = '\0';
            }
            return count;
        }
        case sci::SCI_GETLINE: {
            // Runs to the start of the next line, so the line-end bytes are included.
            std::string line = doc.Range(doc.LineStart(w), doc.LineStart(w + 1));
            if (w < 0 || w >= doc.LineCount()) line.clear();
            if (lParam == 0) return static_cast<LRESULT>(line.size());
            // No NUL is added; the caller has to go by the returned length.
            std::memcpy(reinterpret_cast<char*>(lParam), line.data(), line.size());
            return static_cast<LRESULT>(line.size());
        }
        case sci::SCI_GETCURLINE: {
            std::int64_t line = doc.LineFromPosition(caret);
            std::int64_t start = doc.LineStart(line);
            std::string text = doc.Range(start, doc.LineStart(line + 1));
            if (lParam == 0) return static_cast<LRESULT>(text.size()) + 1;
            if (w <= 0) return 0;
            CopyOut(text, reinterpret_cast<char*>(lParam), w);
            // With a buffer the answer is the caret's byte offset within the line, not the number
            // of bytes copied.
            return caret - start;
        }
        case sci::SCI_GETSELTEXT: {
            std::string text = doc.Range(SelectionStart(), SelectionEnd());
            // The message carries no buffer size, so a caller asks with null first, gets the
            // length plus one for the NUL, and then passes a buffer that large.
            if (lParam == 0) return static_cast<LRESULT>(text.size()) + 1;
            std::memcpy(reinterpret_cast<char*>(lParam), text.c_str(), text.size() + 1);
            return static_cast<LRESULT>(text.size());
        }
        case sci::SCI_ADDTEXT: {
            if (lParam == 0 || w <= 0) return 0;
            std::int64_t pos = caret;
            if (InsertText(pos, std::string_view(TextArg(lParam), static_cast<std::size_t>(w)))) {
                // InsertText leaves a caret that sits at the insertion point in front of the new
                // text, so it is moved behind it here. An existing selection is dropped, not
                // replaced.
                SetEmptySelection(pos + w);
            }
            EnsureCaretVisible();
            return 0;
        }
        case sci::SCI_INSERTTEXT: {
            if (lParam == 0) return 0;
            // A position of -1 means the caret.
            std::int64_t pos = w == -1 ? caret : w;
            std::int64_t current = caret;
            std::string_view text(TextArg(lParam));
            // The caret keeps its place in the text: at 10, it moves to 13 when 3 bytes go in at
            // 4, and stays when they go in at 10. It is worked out from the old caret because
            // InsertText has already moved the member.
            if (InsertText(pos, text) && current > pos) {
                current += static_cast<std::int64_t>(text.size());
            }
            // Collapses the selection even when the insertion was refused.
            SetEmptySelection(current);
            return 0;
        }
        case sci::SCI_CLEARALL:
            BeginUndoAction();
            // On an empty document this does nothing, but hidden lines, selection and scroll are
            // still reset.
            DeleteText(0, length);
            visibility.ShowAll();
            EndUndoAction();
            SetEmptySelection(0);
            SetTopLine(0);
            return 0;
        case sci::SCI_REPLACESEL:
            if (lParam == 0) return 0;
            ReplaceSelection(TextArg(lParam));
            return 0;
        case sci::SCI_CLEAR:
            if (SelectionEmpty()) {
                // With nothing selected, the character after the caret goes as a whole, however
                // many bytes it has. DeleteText turns down a length of zero.
                DeleteText(caret, doc.NextCharacter(caret) - caret);
            } else {
                ClearSelection();
            }
            EnsureCaretVisible();
            return 0;

        // --- clipboard ---
        case sci::SCI_PASTE: Paste(); return 0;
        case sci::SCI_COPY:
            // An empty selection leaves the earlier clipboard text in place.
            if (!SelectionEmpty()) clipboard = doc.Range(SelectionStart(), SelectionEnd());
            return 0;
        case sci::SCI_CUT:
            if (!SelectionEmpty()) {
                // The text has to be taken before ClearSelection removes it.
                clipboard = doc.Range(SelectionStart(), SelectionEnd());
                ClearSelection();
                EnsureCaretVisible();
            }
            return 0;

        // --- lines and positions ---
        case sci::SCI_GETLINECOUNT: return doc.LineCount();
        case sci::SCI_LINEFROMPOSITION: return doc.LineFromPosition(w);
        case sci::SCI_POSITIONFROMLINE: {
            // A negative line means the line on which the selection starts.
            std::int64_t line = w < 0 ? doc.LineFromPosition(SelectionStart()) : w;
            // A line equal to the line count, one past the last, is still passed on to LineStart;
            // anything beyond gives -1.
            if (line > doc.LineCount()) return -1;
            return doc.LineStart(line);
        }
        case sci::SCI_GETLINEENDPOSITION: return w < 0 ? -1 : doc.LineEnd(w);
        case sci::SCI_LINELENGTH:
            if (w < 0 || w >= doc.LineCount()) return 0;
            // Measured from line start to line start, so the line-end bytes count.
            return doc.LineStart(w + 1) - doc.LineStart(w);
        case sci::SCI_GETCOLUMN: return Column(w);
        case sci::SCI_GETLINEINDENTATION: return LineIndentation(w);
        case sci::SCI_GETLINEINDENTPOSITION: return LineIndentPosition(w);
        case sci::SCI_SETLINEINDENTATION: SetLineIndentation(w, l); return 0;

        // --- selection ---
        case sci::SCI_GETCURRENTPOS: return caret;
        case sci::SCI_GETANCHOR: return anchor;
        case sci::SCI_SETCURRENTPOS: SetSelection(anchor, w); return 0;
        case sci::SCI_SETANCHOR: SetSelection(w, caret); return 0;
        case sci::SCI_GOTOPOS:
            SetEmptySelection(w);
            EnsureCaretVisible();
            return 0;
        case sci::SCI_SETSEL: {
            // A negative caret means the document's end, and a negative anchor means no selection.
            // So 0 and -1 select everything, while -1 and 5 put an empty selection at 5. The caret
            // is settled first because the anchor may copy it.
            std::int64_t newCaret = l < 0 ? length : l;
            std::int64_t newAnchor = w < 0 ? newCaret : w;
            SetSelection(newAnchor, newCaret);
            EnsureCaretVisible();
            return 0;
        }
        // The anchor goes to the end and the caret to the start, and the view is not scrolled.
        case sci::SCI_SELECTALL: SetSelection(length, 0); return 0;
        case sci::SCI_GETSELECTIONSTART: return SelectionStart();
        case sci::SCI_GETSELECTIONEND: return SelectionEnd();
        // The caret is pushed along when it would fall before the new start: caret 5 with start 8
        // gives an empty selection at 8.
        case sci::SCI_SETSELECTIONSTART: SetSelection(w, std::max(caret, w)); return 0;
        // The mirror case pulls the anchor down: anchor 9 with end 4 gives an empty selection at
        // 4.
        case sci::SCI_SETSELECTIONEND: SetSelection(std::min(anchor, w), w); return 0;
        case sci::SCI_SCROLLCARET: EnsureCaretVisible(); return 0;

        // --- target ---
        case sci::SCI_SETTARGETSTART: targetStart = w; return 0;
        case sci::SCI_GETTARGETSTART: return targetStart;
        case sci::SCI_SETTARGETEND: targetEnd = w; return 0;
        case sci::SCI_GETTARGETEND: return targetEnd;
        case sci::SCI_SETTARGETRANGE:
            targetStart = w;
            targetEnd = l;
            return 0;
        case sci::SCI_REPLACETARGET: {
            if (lParam == 0) return 0;
            const char* text = TextArg(lParam);
            // A length of -1 means the text is NUL-terminated; other negative lengths count as 0,
            // an empty replacement.
            std::size_t size = w == -1 ? std::strlen(text)
                                       : static_cast<std::size_t>(std::max<std::int64_t>(w, 0));
            return ReplaceTarget(std::string_view(text, size));
        }

        // --- search ---
        case sci::SCI_FINDTEXT:
            return FindText(static_cast<int>(w), reinterpret_cast<sci::TextToFind*>(lParam));
        case sci::SCI_GETTAG: return GetTag(static_cast<int>(w), reinterpret_cast<char*>(lParam));

        // --- undo ---
        case sci::SCI_BEGINUNDOACTION: BeginUndoAction(); return 0;
        case sci::SCI_ENDUNDOACTION: EndUndoAction(); return 0;
        case sci::SCI_UNDO:
        case sci::SCI_REDO: {
            std::int64_t pos = message == sci::SCI_UNDO ? PerformUndo() : PerformRedo();
            // A result of -1 means nothing was undone or redone, so the selection stays, though
            // the caret is still scrolled into view.
            if (pos >= 0) SetEmptySelection(pos);
            EnsureCaretVisible();
            return 0;
        }
        case sci::SCI_CANUNDO: return undo.CanUndo() ? 1 : 0;
        case sci::SCI_CANREDO: return undo.CanRedo() ? 1 : 0;
        case sci::SCI_EMPTYUNDOBUFFER:
            undo.Clear();
            // The save point is a value of undo.Done(), so it means nothing once the history it
            // refers to has been cleared.
            savePoint = 0;
            return 0;
        case sci::SCI_SETUNDOCOLLECTION: undo.SetCollecting(w != 0); return 0;
        case sci::SCI_GETUNDOCOLLECTION: return undo.Collecting() ? 1 : 0;
        case sci::SCI_SETSAVEPOINT:
            savePoint = undo.Done();
            undo.Break();
            return 0;
        // Compares positions in the history, so undoing back to the save point makes the document
        // read as unmodified again.
        case sci::SCI_GETMODIFY: return undo.Done() != savePoint ? 1 : 0;

        // --- settings ---
        case sci::SCI_SETTABWIDTH:
            // Zero and negative widths are ignored, which keeps tabWidth positive, and larger ones
            // are capped at 256.
            if (w > 0) tabWidth = static_cast<int>(std::min<std::int64_t>(w, 256));
            return 0;
        case sci::SCI_GETTABWIDTH: return tabWidth;
        case sci::SCI_SETINDENT:
            indentWidth = static_cast<int>(std::max<std::int64_t>(w, 0));
            return 0;
        case sci::SCI_GETINDENT: return indentWidth;
        case sci::SCI_SETUSETABS: useTabs = w != 0; return 0;
        case sci::SCI_GETUSETABS: return useTabs ? 1 : 0;
        case sci::SCI_SETEOLMODE:
            // Values other than the three line-end modes leave the current mode in place.
            if (w == sci::SC_EOL_CRLF || w == sci::SC_EOL_CR || w == sci::SC_EOL_LF) {
                eolMode = static_cast<int>(w);
            }
            return 0;
        case sci::SCI_GETEOLMODE: return eolMode;
        // The request is ignored: the code page reported below stays 65001, UTF-8, whatever was
        // asked for.
        case sci::SCI_SETCODEPAGE: return 0;
        case sci::SCI_GETCODEPAGE: return 65001;
        case sci::SCI_SETCARETWIDTH:
            caretWidth = static_cast<int>(std::clamp<std::int64_t>(w, 0, 3));
            return 0;
        case sci::SCI_GETCARETWIDTH: return caretWidth;

        // --- view ---
        case sci::SCI_GETFIRSTVISIBLELINE: return topLine;
        case sci::SCI_SETFIRSTVISIBLELINE: SetTopLine(w); return 0;
        case sci::SCI_LINESONSCREEN: return viewLines;
        case sci::SCI_GETLINEVISIBLE: return visibility.Visible(w) ? 1 : 0;
        case sci::SCI_SHOWLINES:
            visibility.SetVisible(w, l, true, doc.LineCount());
            // Changing which lines are shown changes the number of display lines, so the top line
            // is passed through the clamp again. The same goes for hiding.
            SetTopLine(topLine);
            return 0;
        case sci::SCI_HIDELINES:
            // The first line can never be hidden.
            if (w > 0) visibility.SetVisible(w, l, false, doc.LineCount());
            SetTopLine(topLine);
            return 0;
        case sci::SCI_VISIBLEFROMDOCLINE: return visibility.DisplayFromDoc(w, doc.LineCount());
        case sci::SCI_DOCLINEFROMVISIBLE: return visibility.DocFromDisplay(w, doc.LineCount());

        // --- indicators ---
        case sci::SCI_SETINDICATORCURRENT:
            // An invalid number selects indicator 0 instead of keeping the previous choice.
            currentIndicator = ValidIndicator(w) ? static_cast<int>(w) : 0;
            return 0;
        case sci::SCI_GETINDICATORCURRENT: return currentIndicator;
        case sci::SCI_SETINDICATORVALUE: indicatorValue = static_cast<int>(w); return 0;
        case sci::SCI_GETINDICATORVALUE: return indicatorValue;
        case sci::SCI_INDICATORFILLRANGE: FillIndicator(w, l, indicatorValue); return 0;
        // Clearing is filling with 0, the value that IndicatorRuns leaves out.
        case sci::SCI_INDICATORCLEARRANGE: FillIndicator(w, l, 0); return 0;
        case sci::SCI_INDICATORVALUEAT:
            return ValidIndicator(w) ? IndicatorValueAt(static_cast<int>(w), l) : 0;
        case sci::SCI_INDICATORSTART:
            return ValidIndicator(w) ? IndicatorStart(static_cast<int>(w), l) : 0;
        case sci::SCI_INDICATOREND:
            return ValidIndicator(w) ? IndicatorEnd(static_cast<int>(w), l) : 0;
        case sci::SCI_INDICSETSTYLE:
            // For this and the other look settings, an invalid indicator makes a write do nothing
            // and a read return 0.
            if (ValidIndicator(w)) looks[static_cast<std::size_t>(w)].style = static_cast<int>(l);
            return 0;
        case sci::SCI_INDICGETSTYLE:
            return ValidIndicator(w) ? looks[static_cast<std::size_t>(w)].style : 0;
        case sci::SCI_INDICSETFORE:
            if (ValidIndicator(w)) looks[static_cast<std::size_t>(w)].fore = static_cast<int>(l);
            return 0;
        case sci::SCI_INDICGETFORE:
            return ValidIndicator(w) ? looks[static_cast<std::size_t>(w)].fore : 0;
        case sci::SCI_INDICSETUNDER:
            if (ValidIndicator(w)) looks[static_cast<std::size_t>(w)].under = l != 0;
            return 0;
        case sci::SCI_INDICGETUNDER:
            return ValidIndicator(w) && looks[static_cast<std::size_t>(w)].under ? 1 : 0;
        case sci::SCI_INDICSETALPHA:
            if (ValidIndicator(w)) looks[static_cast<std::size_t>(w)].alpha = static_cast<int>(l);
            return 0;
        case sci::SCI_INDICGETALPHA:
            return ValidIndicator(w) ? looks[static_cast<std::size_t>(w)].alpha : 0;
        case sci::SCI_INDICSETOUTLINEALPHA:
            if (ValidIndicator(w))
                looks[static_cast<std::size_t>(w)].outlineAlpha = static_cast<int>(l);
            return 0;
        case sci::SCI_INDICGETOUTLINEALPHA:
            return ValidIndicator(w) ? looks[static_cast<std::size_t>(w)].outlineAlpha : 0;
        // Messages without a case are answered with 0, the same value many handled ones return.
        default: return 0;
    }
}

} // namespace kavrel::host
