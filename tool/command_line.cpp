#include "command_line.h"

#include <charconv>

namespace kavrel::tool {

CommandLine ParseCommandLine(const std::vector<std::string>& args) {
    CommandLine line;
    bool chosen = false;
    for (const std::string& arg : args) {
        Command command;
        // The process id after --stop, when one follows.
        if (chosen && line.command == Command::Stop && line.processId == 0 && !arg.empty() &&
            arg[0] >= '0' && arg[0] <= '9') {
            auto [end, problem] =
                std::from_chars(arg.data(), arg.data() + arg.size(), line.processId);
            if (problem != std::errc() || end != arg.data() + arg.size() || line.processId == 0) {
                line.error = "\"" + arg + "\" is not a process id";
                return line;
            }
            continue;
        }
        if (arg == "--settings")
            command = Command::Settings;
        else if (arg == "--stop")
            command = Command::Stop;
        else if (arg == "--status")
            command = Command::Status;
        else if (arg == "--format")
            command = Command::Format;
        else if (arg == "--pause")
            command = Command::Pause;
        else if (arg == "--resume")
            command = Command::Resume;
        else if (arg == "--toggle")
            command = Command::Toggle;
        else if (arg == "--help" || arg == "-h" || arg == "/?")
            command = Command::Help;
        else {
            line.error = "unknown argument \"" + arg + "\"";
            return line;
        }
        // Two commands at once have no sensible order.
        if (chosen && command != line.command) {
            line.error = "give one of --settings, --format, --pause, --resume, --toggle, --stop, "
                         "--status, --help";
            return line;
        }
        line.command = command;
        chosen = true;
    }
    return line;
}

const char* ToolVersion() {
    return KAVREL_VERSION;
}

std::string UsageText() {
    return std::string("kavrel-tool ") + ToolVersion() +
           ": loads kavrel into the PureBasic IDE.\n"
           "\n"
           "Register it once in the IDE (Tools > Configure Tools) with the trigger\n"
           "\"Editor Startup\" and no arguments; the IDE then starts it by itself.\n"
           "\n"
           "  kavrel-tool --settings   open the settings file (kavrel.ini beside the IDE's)\n"
           "  kavrel-tool --format     reformat the current source (a tool entry with the\n"
           "                           trigger \"Menu Or Shortcut\", \"Wait until tool quits\" "
           "off)\n"
           "  kavrel-tool --pause      stop formatting this IDE's sources for now\n"
           "  kavrel-tool --resume     format them again (--toggle: the one or the other)\n"
           "  kavrel-tool --status     show what the running tool serves\n"
           "  kavrel-tool --stop       end the running tool; the IDE goes on unformatted\n"
           "  kavrel-tool --stop PID   end only the one serving the IDE of that process id\n"
           "                           (or the kavrel-tool of that id; --status shows both)\n";
}

} // namespace kavrel::tool
