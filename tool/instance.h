// A running kavrel-tool: one per IDE process. It serves the IDE's editors, publishes the settings
// and keeps the hook installed until the IDE ends or it is told to stop.
#pragma once

#include <windows.h>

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

} // namespace kavrel::tool
