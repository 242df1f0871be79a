#include "session/session.h"

#include "session/companion_tool.h"

namespace kavrel::host {

namespace {
constexpr UINT_PTR EditorControlId = 1;
} // namespace

struct Session::Impl {
    IdeWindow ide;
    HWND parent = nullptr;
    HWND editor = nullptr; // kept: hooks may ask for it while the control goes
    std::unique_ptr<EditorControl> control;
    std::unique_ptr<CompanionTool> tool;
    std::int64_t firstVisible = 0;
    ToolConfig published; // what the tool publishes when only some fields change

    ~Impl() {
        tool.reset();
        control.reset();
        if (parent != nullptr) DestroyWindow(parent);
    }
};

Session::Session(const SessionSettings& settings, const std::string& text)
    : impl_(std::make_unique<Impl>()) {
    Impl& s = *impl_;
    s.ide.options.indentMode = settings.indentMode;
    s.ide.options.caseCorrection = settings.caseCorrection;
    s.ide.options.repeatHighlight = settings.repeatHighlight;
    s.ide.options.notifications = settings.notifications;
    s.ide.options.styling = settings.styled;
    s.firstVisible = settings.firstVisible;
    s.parent = CreateIdeWindow(s.ide);
    s.control = std::make_unique<EditorControl>(s.parent, EditorControlId);
    EditorControl& editor = *s.control;
    s.editor = editor.Window();
    editor.OfferDirectFunction(settings.directFunction);

    if (!settings.styled) {
        // First: the code page, tab and line-end settings below belong to the document.
        const LRESULT document =
            editor.Send(sci::SCI_CREATEDOCUMENT, 0, sci::SC_DOCUMENTOPTION_STYLES_NONE);
        if (document != 0) {
            editor.Send(sci::SCI_SETDOCPOINTER, 0, document);
            editor.Send(sci::SCI_RELEASEDOCUMENT, 0, document); // the editor holds it now
        }
    }
    editor.Send(sci::SCI_SETCODEPAGE, sci::SC_CP_UTF8); // the IDE edits UTF-8
    // The view scrolls until the last line is the top one, so that any line of a short document
    // can start the view.
    editor.Send(sci::SCI_SETENDATLASTLINE, 0);
    editor.Send(sci::SCI_SETTABWIDTH, static_cast<WPARAM>(settings.tabWidth));
    editor.Send(sci::SCI_SETUSETABS, settings.useTabs ? 1 : 0);
    editor.Send(sci::SCI_SETEOLMODE, static_cast<WPARAM>(settings.eolMode));
    editor.SetViewLines(settings.viewLines);
    if (settings.ideWordChars || settings.repeatHighlight)
        PrepareIdeEditor(editor.Window(), settings.repeatHighlight);
    // Enter and Tab are the IDE's shortcuts: the control's own keys are cleared, and the IDE sends
    // the commands itself (the line end then notifies char-added as typing does, the tab does not).
    HWND window = editor.Window();
    editor.Send(sci::SCI_CLEARCMDKEY, sci::SCK_RETURN);
    editor.Send(sci::SCI_CLEARCMDKEY, sci::SCK_TAB);
    editor.SetShortcut(ShortcutKey::Enter,
                       [window] { SendMessageA(window, sci::SCI_NEWLINE, 0, 0); });
    editor.SetShortcut(ShortcutKey::Tab, [window] { SendMessageA(window, sci::SCI_TAB, 0, 0); });
    editor.Send(sci::SCI_SETTEXT, 0, reinterpret_cast<LPARAM>(text.c_str()));
    editor.Send(sci::SCI_EMPTYUNDOBUFFER);
    if (!settings.collectUndo) editor.Send(sci::SCI_SETUNDOCOLLECTION, 0);
    // Loading is over before the tool arrives: nothing of it may reach the library later.
    editor.Pump();

    std::optional<ToolConfig> config;
    const std::optional<bool> highlightOff = settings.highlightAuto
                                                 ? std::optional<bool>(settings.repeatHighlight)
                                                 : settings.highlightOff;
    if (settings.separatorWidth || settings.colour || highlightOff) {
        s.published.separatorWidth = settings.separatorWidth.value_or(0);
        s.published.colour = settings.colour.value_or(0);
        s.published.highlightOff = highlightOff.value_or(false);
        config = s.published;
    }
    s.tool = std::make_unique<CompanionTool>(s.parent, editor.Window(), settings.served, config);
}

Session::~Session() = default;

void Session::Start(std::int64_t anchor, std::int64_t caret) {
    EditorControl& editor = *impl_->control;
    editor.Select(anchor, caret);
    editor.Send(sci::SCI_SETFIRSTVISIBLELINE, static_cast<WPARAM>(impl_->firstVisible));
    editor.Pump();
}

EditorControl& Session::Control() {
    return *impl_->control;
}
HWND Session::EditorWindow() const {
    return impl_->editor;
}
HWND Session::ParentWindow() const {
    return impl_->parent;
}
HWND Session::ToolWindow() const {
    return impl_->tool->Window();
}

void Session::Paste(std::string_view text) {
    impl_->control->Paste(text);
}

void Session::PublishConfig(std::optional<std::int64_t> separatorWidth,
                            std::optional<std::int64_t> colour, std::optional<bool> highlightOff) {
    if (separatorWidth) impl_->published.separatorWidth = *separatorWidth;
    if (colour) impl_->published.colour = *colour;
    if (highlightOff) impl_->published.highlightOff = *highlightOff;
    impl_->tool->Publish(impl_->published);
}

bool Session::RequestFormat() {
    const bool answered = impl_->tool->RequestFormat(impl_->editor);
    impl_->control->Pump();
    return answered;
}

} // namespace kavrel::host
