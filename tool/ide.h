// Paths here are UTF-8; the calls below them are the system's wide ones.
// The IDE as the tool sees it from its own process: the main window the IDE handed over, the
// process and user-interface thread behind it, its editors, and the files beside it.
#pragma once

#include <windows.h>

#include <optional>
#include <string>
#include <vector>

#include "pe_image.h"

namespace kavrel::tool {

struct Ide {
    HWND mainWindow = nullptr;
    DWORD processId = 0;
    DWORD threadId = 0; // the user-interface thread: the one that owns the main window
};

// The IDE that started this process, from PB_TOOL_MainWindow; nothing, with why in `why`, when
// the variable is missing or names no window of another process.
std::optional<Ide> IdeFromEnvironment(std::string& why);

// The folder of the IDE's preferences file (PB_TOOL_Preferences), or when the IDE did not say,
// its default one, %APPDATA%\PureBasic.
std::string PreferencesFolder();
// The IDE's preferences file itself (PB_TOOL_Preferences), or its default place,
// %APPDATA%\PureBasic\PureBasic.prefs; empty when neither is known.
std::string IdePreferencesFile();
// The current source's editor as the IDE names it to a tool run from a menu or shortcut
// (PB_TOOL_Scintilla); nothing, with why in `why`, when it names no window.
std::optional<HWND> CurrentEditorFromEnvironment(std::string& why);
std::string ProgramFolder(); // this program's own folder

// Every Scintilla window of the IDE's user-interface thread, top-level or child at any depth.
std::vector<HWND> EditorsOf(const Ide& ide);
bool IsEditorOf(HWND window, const Ide& ide);

// False when the file cannot be opened or read; a file larger than limit gives more than limit
// bytes, not all of it.
bool ReadWholeFile(const std::string& path, std::string& bytes, std::size_t limit);
// Creates the file (never over an existing one); false, with GetLastError set and nothing left
// behind, when it cannot be written whole.
bool WriteWholeFile(const std::string& path, const std::string& bytes);
bool FileExists(const std::string& path);

// What a DLL file says about itself, reading only the parts that are checked; nothing, with
// GetLastError set, when the file cannot be opened or read.
std::optional<DllFacts> ReadDllFactsOfFile(const std::string& path);

// Whether the module at `path` is loaded in process `processId`.
bool ModuleLoadedIn(DWORD processId, const std::string& path);

} // namespace kavrel::tool
