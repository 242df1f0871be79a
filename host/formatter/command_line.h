// kavrel-format's command line: options read, then the batch run.
#pragma once

#include <iosfwd>

namespace kavrel::formatter {

// Returns the exit code: 0 done, 1 (--check) something would change, 2 bad usage or a file that
// could not be read, formatted or written. Which of the three streams are terminals decides the
// colour (out), the progress line (out and err) and whether no path may mean standard input (in).
int RunCommandLine(int argc, const char* const* argv, std::istream& in, std::ostream& out,
                   std::ostream& err, bool errIsTerminal, bool outIsTerminal = false,
                   bool inIsTerminal = false);

} // namespace kavrel::formatter
