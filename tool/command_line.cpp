/*
 * Turns the argument list into a single Command plus an error text, and supplies the help text.
 * Parsing ends at the first argument it cannot accept, so a caller has to look at error before
 * acting on command.
 */
#include "command_line.h"

namespace kavrel::tool {

CommandLine ParseCommandLine(const std::vector<std::string>& args) {
    CommandLine line;
    // The command starts as Serve, so without this flag the first option would already count as a
    // second, different command.
    bool chosen = false;
    for (const std::string& arg : args) {
        Command command;
        if (arg == "--settings")
            command = Command::Settings;
        else if (arg == "--stop")
            command = Command::Stop;
        else if (arg == "--status")
            command = Command::Status;
        else if (arg == "--help" || arg == "-h" || arg == "/?")
            command = Command::Help;
        else {
            line.error = "unknown argument \"" + arg + "\"";
            return line;
        }
        // Two commands at once have no sensible order.
        if (chosen && command != line.command) {
            line.error = "give one of --settings, --stop, --status, --help";
            return line;
        }
        line.command = command;
        chosen = true;
    }
    return line;
}

std::string UsageText() {
    return "kavrel-tool: loads kavrel into the PureBasic IDE.\n"
           "\n"
           "Register it once in the IDE (Tools > Configure Tools) with the trigger\n"
           "\"Editor Startup\" and no arguments; the IDE then starts it by itself.\n"
           "\n"
           "  kavrel-tool --settings   open the settings file (kavrel.ini beside the IDE's)\n"
           "  kavrel-tool --status     show what the running tool serves\n"
           "  kavrel-tool --stop       end the running tool; the IDE goes on unformatted\n";
}

} // namespace kavrel::tool
