// kavrel-tool's command line. The IDE starts it with no arguments; the options are for the user
// (or further IDE tool entries) to open the settings, format the current source, pause, ask what
// it serves, or end it.
#pragma once

#include <string>
#include <vector>

namespace kavrel::tool {

enum class Command {
    Serve,    // started by the IDE on Editor startup: serve its editors until it ends
    Settings, // open the settings file, writing it with the defaults first if there is none
    Stop,     // end the running instances (the one of this IDE when started by an IDE, or the one
              // of the process id given)
    Status,   // print what the running instances serve
    Format,   // reformat the IDE's current source (PB_TOOL_Scintilla) through the library
    Pause,    // the running instance of this IDE stops serving its editors, the hook staying
    Resume,   // and serves them again
    Toggle,   // pauses when serving, resumes when paused
    Help,
};

struct CommandLine {
    Command command = Command::Serve;
    unsigned long processId = 0; // --stop PID: the IDE's process, or the kavrel-tool's; 0 none
    std::string error;           // not empty: the arguments were not understood; the text says why
};

// args: the arguments after the program name.
CommandLine ParseCommandLine(const std::vector<std::string>& args);

std::string UsageText();
const char* ToolVersion(); // the project's version, as in every file's version resource

} // namespace kavrel::tool
