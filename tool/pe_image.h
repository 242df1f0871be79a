// What the tool must know about a DLL before it loads it into the IDE, read from the file's bytes
// alone: loading a foreign DLL would already run its code in the tool and then in the IDE.
#pragma once

#include <cstdint>
#include <string>
#include <string_view>
#include <vector>

namespace kavrel::tool {

struct DllFacts {
    bool valid = false;  // a PE image this reader understood
    bool x64 = false;    // AMD64 machine and a PE32+ optional header
    bool isDll = false;  // the DLL flag in the file header
    int exportCount = 0; // entries of the export address table, named or not
    std::vector<std::string> exportNames;
    std::string productName;    // the version resource's ProductName, empty when none
    std::string productVersion; // and its ProductVersion
};

DllFacts ReadDllFacts(std::string_view bytes);

// Empty when facts describe kavrel.dll as this project builds it: a 64-bit DLL that exports
// exactly WndProc and names kavrel as its product; otherwise why it is not.
std::string WhyNotKavrel(const DllFacts& facts);

} // namespace kavrel::tool
