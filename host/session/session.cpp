#include "session/session.h"

#include "session/companion_tool.h"
#include "session/editor_window.h"
#include "session/ide_window.h"

namespace kavrel::host {

namespace {
constexpr UINT_PTR EditorControlId = 1;
}

struct Session::Impl {
    IdeWindowOptions ideOptions;
    EditorModel model;
    HWND parent = nullptr;
    HWND editor = nullptr;
    std::unique_ptr<CompanionTool> tool;
    ToolConfig published; // what the tool publishes when only some fields change

    ~Impl() {
        tool.reset();
        // The editor goes with its parent.
        if (parent != nullptr) DestroyWindow(parent);
    }

    LRESULT SendEditor(UINT message, WPARAM wParam, LPARAM lParam) const {
        return SendMessageA(editor, message, wParam, lParam);
    }
};

Session::Session(const SessionSettings& settings, const std::string& text)
    : impl_(std::make_unique<Impl>()) {
    Impl& s = *impl_;
    s.ideOptions.hostIndent = settings.hostIndent;
    s.parent = CreateIdeWindow(s.ideOptions);
    s.editor = CreateEditorWindow(s.parent, EditorControlId, s.model);

    s.SendEditor(sci::SCI_SETTABWIDTH, static_cast<WPARAM>(settings.tabWidth), 0);
    s.SendEditor(sci::SCI_SETUSETABS, settings.useTabs ? 1 : 0, 0);
    s.SendEditor(sci::SCI_SETEOLMODE, static_cast<WPARAM>(settings.eolMode), 0);
    s.model.SetViewLines(settings.viewLines);
    s.SendEditor(sci::SCI_SETTEXT, 0, reinterpret_cast<LPARAM>(text.c_str()));
    s.SendEditor(sci::SCI_EMPTYUNDOBUFFER, 0, 0);
    s.SendEditor(sci::SCI_SETFIRSTVISIBLELINE, static_cast<WPARAM>(settings.firstVisible), 0);
    // Loading is over before the tool arrives: nothing of it may reach the library later.
    s.model.FlushUpdateUI();

    std::optional<ToolConfig> config;
    if (settings.separatorWidth || settings.colour) {
        s.published.separatorWidth = settings.separatorWidth.value_or(0);
        s.published.colour = settings.colour.value_or(0);
        config = s.published;
    }
    s.tool = std::make_unique<CompanionTool>(s.parent, s.editor, settings.served, config);
}

Session::~Session() = default;

EditorModel& Session::Model() {
    return impl_->model;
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

void Session::Paste(const std::string& text) {
    impl_->model.SetClipboard(text);
    impl_->SendEditor(sci::SCI_PASTE, 0, 0);
    impl_->model.FlushUpdateUI();
}

void Session::PublishConfig(std::optional<std::int64_t> separatorWidth,
                            std::optional<std::int64_t> colour) {
    if (separatorWidth) impl_->published.separatorWidth = *separatorWidth;
    if (colour) impl_->published.colour = *colour;
    impl_->tool->Publish(impl_->published);
}

} // namespace kavrel::host
