// Where kavrel-tool tells things: every message goes to its log file, and those the user must act
// on also to a message box, or to standard error in the console program and when
// KAVREL_TOOL_NO_MESSAGE_BOX is set (tests, unattended runs), so that nothing fails silently and
// nothing blocks a run with no one to press OK. Texts are UTF-8.
#pragma once

#include <windows.h>

#include <string>

namespace kavrel::tool {

// The log goes to FOLDER\kavrel-tool.log from now on (before: the temporary folder).
void SetLogFolder(const std::string& folder);
std::string LogPath();

// Appends a line to the log: UTF-8 with a byte-order mark, CRLF line ends, as Notepad reads it.
void Log(const std::string& text);
// Why the last write to the log failed ("" when it worked).
std::string LogProblem();

// Logs, then shows a message box and waits for it to be closed.
void Tell(const std::string& text, bool isError = true);
// Logs, then shows the box from a thread of its own, so the caller goes on serving meanwhile.
void TellInBackground(const std::string& text);

// Text the user asked for (--status, --help): to standard output when there is one (a console,
// a redirection), otherwise to a message box.
void Print(const std::string& text);

// Whether this is the console program (kavrel-tool.com), which cmd.exe and PowerShell wait for.
bool IsConsoleProgram();

// The system's words for an error, with its number: "Access is denied. (error 5)".
std::string SystemErrorText(DWORD error);

} // namespace kavrel::tool
