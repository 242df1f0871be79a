#include <iostream>
#include <string>
#include <string_view>
#include <vector>

#include "formatter/command_line.h"
#include "formatter/engine_paste.h"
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

#ifdef _WIN32

// The arguments as UTF-8, the encoding of every path inside the program: the ANSI ones lose
// each letter outside the user's code page.
std::string Utf8(const wchar_t* wide) {
    const int length = WideCharToMultiByte(CP_UTF8, 0, wide, -1, nullptr, 0, nullptr, nullptr);
    std::string text(static_cast<std::size_t>(length > 0 ? length : 1), '\0');
    WideCharToMultiByte(CP_UTF8, 0, wide, -1, text.data(), length, nullptr, nullptr);
    text.pop_back(); // the NUL
    return text;
}

} // namespace

int wmain(int argc, wchar_t** argv) {
    // Bytes in, bytes out: line ends are the formatter's business, not the C library's.
    _setmode(_fileno(stdin), _O_BINARY);
    _setmode(_fileno(stdout), _O_BINARY);
    // An interrupted run removes the temporary it was writing.
    kavrel::formatter::temporaries::RemoveOnInterrupt();
    // The engine's start is paid once, not per file.
    kavrel::formatter::ReuseEngineBetweenTexts(true);
    std::vector<std::string> args;
    for (int i = 0; i < argc; ++i)
        args.push_back(i > 0 && std::wstring_view(argv[i]) == L"/?" ? "--help" : Utf8(argv[i]));
    // Messages name files in UTF-8; a console shows them so only in its UTF-8 code page, which
    // is given back on the way out.
    const UINT consoleCodePage = GetConsoleOutputCP();
    if (consoleCodePage != 0) SetConsoleOutputCP(CP_UTF8);
    std::vector<const char*> pointers;
    for (const std::string& arg : args) pointers.push_back(arg.c_str());
    pointers.push_back(nullptr);
    const int code = kavrel::formatter::RunCommandLine(
        argc, pointers.data(), std::cin, std::cout, std::cerr, isatty(fileno(stderr)) != 0,
        ColourTerminal(fileno(stdout)), isatty(fileno(stdin)) != 0);
    std::cout.flush();
    std::cerr.flush();
    if (consoleCodePage != 0) SetConsoleOutputCP(consoleCodePage);
    // The kept engine goes before the process's globals do, its compiled patterns with it.
    kavrel::formatter::ReuseEngineBetweenTexts(false);
    return code;
}

#else

} // namespace

int main(int argc, char** argv) {
    // An interrupted run removes the temporaries it was writing, its workers' too.
    kavrel::formatter::temporaries::RemoveOnInterrupt();
    // The engine's start is paid once per worker, not per file.
    kavrel::formatter::ReuseEngineBetweenTexts(true);
    const int code = kavrel::formatter::RunCommandLine(
        argc, argv, std::cin, std::cout, std::cerr, isatty(fileno(stderr)) != 0,
        ColourTerminal(fileno(stdout)), isatty(fileno(stdin)) != 0);
    // The kept engine goes before the process's globals do, its compiled patterns with it.
    kavrel::formatter::ReuseEngineBetweenTexts(false);
    return code;
}

#endif
