#include <iostream>

#include "formatter/command_line.h"
#include "formatter/temporary_files.h"

#ifdef _WIN32
#include <fcntl.h>
#include <io.h>
#include <windows.h>
#ifndef ENABLE_VIRTUAL_TERMINAL_PROCESSING
#define ENABLE_VIRTUAL_TERMINAL_PROCESSING 0x0004
#endif
#define isatty _isatty
#define fileno _fileno
#else
#include <unistd.h>
#endif

namespace {

// A console shows colour escapes only when asked to; where it cannot, the diff stays plain.
bool ColourTerminal(int fd) {
    if (!isatty(fd)) return false;
#ifdef _WIN32
    HANDLE console = GetStdHandle(STD_OUTPUT_HANDLE);
    DWORD mode = 0;
    if (!GetConsoleMode(console, &mode)) return false;
    return SetConsoleMode(console, mode | ENABLE_VIRTUAL_TERMINAL_PROCESSING) != 0;
#else
    return true;
#endif
}

} // namespace

int main(int argc, char** argv) {
#ifdef _WIN32
    // Bytes in, bytes out: line ends are the formatter's business, not the C library's.
    _setmode(_fileno(stdin), _O_BINARY);
    _setmode(_fileno(stdout), _O_BINARY);
#endif
    // An interrupted run removes the temporaries it was writing, its workers' too.
    kavrel::formatter::temporaries::RemoveOnInterrupt();
    return kavrel::formatter::RunCommandLine(argc, argv, std::cin, std::cout, std::cerr,
                                             isatty(fileno(stderr)) != 0,
                                             ColourTerminal(fileno(stdout)));
}
