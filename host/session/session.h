// One served editor as the host IDE and the companion tool set it up: a parent window (the IDE's,
// with its own Enter indentation and styling), the real editor control in it, the tool's window,
// its published configuration, and the library hooked in through WndProc.
#pragma once

#include <cstdint>
#include <memory>
#include <optional>
#include <string>

#include "control/editor_control.h"
#include "editor/scintilla.h"
#include "platform/win32.h"
#include "session/ide_window.h"

namespace kavrel::host {

struct SessionSettings {
    int tabWidth = 2; // one indentation step, as in the IDE and most PureBasic code
    bool useTabs = false;
    int eolMode = sci::SC_EOL_LF;
    // The IDE's editor preferences. These defaults are a plain IDE (Block indentation, no case
    // correction, no highlight of its own, Scintilla's word characters); IdeDefaults() gives the
    // IDE as it is installed.
    IndentMode indentMode = IndentMode::Block;
    bool caseCorrection = false;
    bool repeatHighlight = false;
    bool ideWordChars = false;
    // A batch session (the formatter's) turns both off: nothing there undoes, and the library
    // reads styles only after a typed blank, which a paste never is. Without styling the document
    // keeps no styles at all and the IDE does not style it.
    bool collectUndo = true;
    bool styled = true;
    std::optional<std::int64_t> separatorWidth; // any given: the tool publishes a record
    std::optional<std::int64_t> colour;
    // The record's highlight switch; with highlightAuto, off exactly when the IDE highlights the
    // selection itself (repeatHighlight), as kavrel-tool decides it with Highlight = auto.
    std::optional<bool> highlightOff;
    bool highlightAuto = false;
    std::int64_t viewLines = 40;
    std::int64_t firstVisible = 0;
    bool served = true;
    NotificationLayout notifications = NotificationLayout::Pointer64;
    // The control gives its direct function, as Scintilla does; off, it gives none and the
    // library sends messages, which must come to the same.
    bool directFunction = true;

    // The IDE's own defaults: Sensitive indentation, case correction, its repeated-selection
    // highlight and its word characters.
    SessionSettings& IdeDefaults() {
        indentMode = IndentMode::Sensitive;
        caseCorrection = true;
        repeatHighlight = true;
        ideWordChars = true;
        return *this;
    }
};

class Session {
public:
    // The editor is created with the settings and the text; then the tool serves it (marks it,
    // publishes the configuration if one is given, installs the hook), so the library does not
    // see the text being loaded.
    Session(const SessionSettings& settings, const std::string& text);
    ~Session(); // removes the hook, destroys the windows
    Session(const Session&) = delete;
    Session& operator=(const Session&) = delete;

    // The rest of the start, once the tool serves the editor: the caret or selection is placed,
    // notifying like any caret move, then the view's top line is set from firstVisible, last, so
    // that the view starts there even if placing the caret scrolled it.
    void Start(std::int64_t anchor, std::int64_t caret);

    EditorControl& Control();
    HWND EditorWindow() const;
    HWND ParentWindow() const;
    HWND ToolWindow() const;

    // The user's paste: the clipboard gets the text, the paste command goes to the editor
    // window as a message (so the hook sees it), then the view repaints.
    void Paste(std::string_view text);
    // The tool publishes a new record with a newer time stamp.
    void PublishConfig(std::optional<std::int64_t> separatorWidth,
                       std::optional<std::int64_t> colour, std::optional<bool> highlightOff = {});
    // The tool's command to reformat the whole source, then the view repaints; true when the
    // library answered.
    bool RequestFormat();

private:
    struct Impl;
    std::unique_ptr<Impl> impl_;
};

} // namespace kavrel::host
