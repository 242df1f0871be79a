// The editor model's inside, shared by the files that implement it: the document, selection,
// undo, view, indicators and the notification plumbing.
#pragma once

#include <array>
#include <cstdint>
#include <map>
#include <memory>
#include <optional>
#include <string>
#include <string_view>

#include "model/editor_model.h"
#include "model/line_visibility.h"
#include "model/run_styles.h"
#include "model/text_store.h"
#include "model/undo_history.h"

namespace kavrel::host {

constexpr int indicatorCount = 36;

struct IndicatorLook {
    int style = 0;
    int fore = 0;
    bool under = false;
    int alpha = 30;
    int outlineAlpha = 50;
};

// Who caused an edit; undo and redo report themselves instead of the user.
enum class EditSource { User, Undo, Redo };

// The last search, for SCI_GETTAG.
struct LastFound {
    bool found = false;
    std::string whole;
    std::array<std::string, 10> tags;
};

struct EditorModel::Impl {
    TextStore doc;
    UndoHistory undo;
    LineVisibility visibility;
    std::map<int, RunStyles> indicators;
    std::array<IndicatorLook, indicatorCount> looks = DefaultLooks();
    std::shared_ptr<const NotificationSink> sink;

    std::int64_t anchor = 0;
    std::int64_t caret = 0;
    // The column that up and down keep, set by the first vertical move after any other change.
    std::optional<std::int64_t> chosenColumn;
    std::int64_t targetStart = 0;
    std::int64_t targetEnd = 0;

    int tabWidth = 8;
    int indentWidth = 0;
    bool useTabs = true;
    int eolMode = sci::SC_EOL_LF;
    int caretWidth = 1;
    int currentIndicator = 0;
    int indicatorValue = 1;

    std::int64_t topLine = 0; // a display line
    std::int64_t viewLines = 40;
    bool highlighting = true;
    std::string clipboard;
    LastFound lastFound;
    std::size_t savePoint = 0;

    // Above 0 while a change is being made and announced: edits asked for then are refused, as
    // the host's control refuses them, so the document never changes under a notification.
    int modifying = 0;
    int pendingUpdate = 0;
    // Whether the undo or redo under way has added or removed a line so far.
    bool undoMultiLine = false;

    static std::array<IndicatorLook, indicatorCount> DefaultLooks();

    // Edits with their notifications; false when refused or out of range.
    bool InsertText(std::int64_t pos, std::string_view bytes, EditSource source = EditSource::User,
                    int lastStepFlags = 0);
    bool DeleteText(std::int64_t pos, std::int64_t length, EditSource source = EditSource::User,
                    int lastStepFlags = 0);
    void Restyle(std::int64_t firstLine, std::int64_t lastLine);

    void Notify(sci::Notification32& record);
    void NotifyModified(int type, std::int64_t pos, std::int64_t length, std::int64_t linesAdded,
                        const char* text);
    void NotifyChar(std::int32_t ch);
    void FlushUpdateUI();

    // Selection, clamped into the document.
    void SetSelection(std::int64_t newAnchor, std::int64_t newCaret);
    void SetEmptySelection(std::int64_t pos) { SetSelection(pos, pos); }
    std::int64_t SelectionStart() const { return std::min(anchor, caret); }
    std::int64_t SelectionEnd() const { return std::max(anchor, caret); }
    bool SelectionEmpty() const { return anchor == caret; }
    void ClearSelection();

    // View.
    std::int64_t DisplayLines() const { return visibility.DisplayCount(doc.LineCount()); }
    void SetTopLine(std::int64_t display);
    void EnsureCaretVisible();

    // Undo and redo; the position where the caret goes, or -1.
    std::int64_t PerformUndo();
    std::int64_t PerformRedo();
    void BeginUndoAction() { undo.BeginGroup(); }
    void EndUndoAction() { undo.EndGroup(); }

    void SetText(std::string_view text);
    void Paste();
    void ReplaceSelection(std::string_view text);
    std::int64_t ReplaceTarget(std::string_view text);
    void SetLineIndentation(std::int64_t line, std::int64_t indent);
    std::int64_t LineIndentation(std::int64_t line) const;
    std::int64_t LineIndentPosition(std::int64_t line) const;
    std::int64_t Column(std::int64_t pos) const;
    // The position on `line` nearest to display column `column`.
    std::int64_t PositionFromColumn(std::int64_t line, std::int64_t column) const;
    std::string EolText() const;

    // Indicators.
    void FillIndicator(std::int64_t pos, std::int64_t length, int value);
    int IndicatorValueAt(int indicator, std::int64_t pos) const;
    std::int64_t IndicatorStart(int indicator, std::int64_t pos) const;
    std::int64_t IndicatorEnd(int indicator, std::int64_t pos) const;

    // SCI_FINDTEXT and SCI_GETTAG.
    std::int64_t FindText(int flags, sci::TextToFind* record);
    std::int64_t GetTag(int tag, char* out) const;

    LRESULT Dispatch(UINT message, WPARAM wParam, LPARAM lParam);
};

} // namespace kavrel::host
