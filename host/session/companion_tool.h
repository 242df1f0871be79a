// The companion tool's stand-in: it serves one editor the way the real tool does. It marks the
// editor, announces its own window to the editor's parent, publishes the configuration record in
// the named mapping with a time stamp on the parent, and hooks the library into the thread.
#pragma once

#include <cstdint>
#include <optional>

#include "platform/win32.h"

namespace kavrel::host {

struct ToolConfig {
    std::int64_t separatorWidth = 0;
    std::int64_t colour = 0;
    bool highlightOff = false; // the IDE highlights the selection itself
};

class CompanionTool {
public:
    // Serves editor (marked unless served is false) under parent; publishes config if given.
    CompanionTool(HWND parent, HWND editor, bool served, const std::optional<ToolConfig>& config);
    ~CompanionTool(); // unhooks and unloads the library, closes the mapping and its window
    CompanionTool(const CompanionTool&) = delete;
    CompanionTool& operator=(const CompanionTool&) = delete;

    HWND Window() const { return window_; }
    bool Hooked() const { return hook_ != nullptr; }

    // Writes a new record with a newer stamp, then raises the stamp on the parent.
    void Publish(const ToolConfig& config);
    // The user's command to reformat the whole source of editor, as kavrel-tool --format sends
    // it; true when the library answered.
    bool RequestFormat(HWND editor);

private:
    HWND parent_;
    HWND window_ = nullptr;
    HANDLE mapping_ = nullptr;
    unsigned char* view_ = nullptr;
    HHOOK hook_ = nullptr;
    std::int64_t stamp_ = 0;
};

} // namespace kavrel::host
