// Writes kavrel-format's man page, made from the same text as its --help, to standard output.
#include <iostream>

#include "formatter/help_text.h"

#ifndef KAVREL_VERSION
#define KAVREL_VERSION "unknown"
#endif

int main() {
    std::cout << kavrel::formatter::ManPage(KAVREL_VERSION);
    return std::cout.good() ? 0 : 1;
}
