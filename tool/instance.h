// A running kavrel-tool: one per IDE process. It serves the IDE's editors, publishes the settings
// and keeps the hook installed until the IDE ends or it is told to stop.
#pragma once

#include <windows.h>

#include <optional>
#include <string>
#include <vector>

namespace kavrel::tool {

// The window class of each instance's (message-only) window, found by --stop and --status.
constexpr char InstanceWindowClass[] = "KavrelToolWindow";

// The started-by-the-IDE path: checks, then serves. Returns the exit code.
int Serve();

struct RunningInstance {
    HWND window;
    DWORD toolProcess;
    DWORD ideProcess;
};

// The running instances; with ideProcessId not 0, only the one serving that IDE.
std::vector<RunningInstance> RunningInstances(DWORD ideProcessId);
// What an instance serves, as lines of text; empty when it did not answer.
std::string QueryStatus(HWND instance);
// Asks an instance to end and waits for its process to be gone; false when it outlived the wait.
bool StopInstance(HWND instance, DWORD waitMilliseconds);

enum class PauseRequest { Resume = 0, Pause = 1, Toggle = 2 };
// Asks an instance to stop or restart serving its IDE's editors (the hook stays installed).
// The answer: whether it is paused now; nothing when it did not answer.
std::optional<bool> PauseInstance(HWND instance, PauseRequest request);

// What --format does: the library in the IDE reformats the editor's whole source. The answer
// says what happened, for the user.
struct FormatOutcome {
    bool formatted = false;
    std::string message; // empty when formatted
};
FormatOutcome FormatSource(HWND editor, DWORD timeoutMilliseconds);

} // namespace kavrel::tool
