#include <iostream>

#include "format/command_line.h"

#ifdef _WIN32
#include <fcntl.h>
#include <io.h>
#define isatty _isatty
#define fileno _fileno
#else
#include <unistd.h>
#endif

int main(int argc, char** argv) {
#ifdef _WIN32
    // Bytes in, bytes out: line ends are the formatter's business, not the C library's.
    _setmode(_fileno(stdin), _O_BINARY);
    _setmode(_fileno(stdout), _O_BINARY);
#endif
    return kavrel::formatter::RunCommandLine(argc, argv, std::cin, std::cout, std::cerr,
                                             isatty(fileno(stderr)) != 0);
}
