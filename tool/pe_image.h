// What the tool must know about a DLL before it loads it into the IDE, read from the file's bytes
// alone: loading a foreign DLL would already run its code in the tool and then in the IDE.
#pragma once

#include <cstdint>
#include <functional>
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

// The file as the reader asks for it: at most `length` bytes from `offset` (fewer at its end,
// none past it). The reader asks only for what it checks, a few kilobytes of any file, so that a
// crafted file can make it neither read nor hold much.
using ReadAt = std::function<std::string(std::uint64_t offset, std::size_t length)>;

// Longest export name read; a longer one counts as a name, cut to this and marked as cut.
constexpr std::size_t MaxExportNameLength = 256;
// Export names read; kavrel's DLL has one, so a few more are enough to tell it is not.
constexpr std::size_t MaxExportNamesRead = 16;

DllFacts ReadDllFacts(const ReadAt& read);
DllFacts ReadDllFacts(std::string_view bytes);

// Empty when facts describe kavrel.dll as this project builds it: a 64-bit DLL that exports
// exactly WndProc and names kavrel as its product; otherwise why it is not.
std::string WhyNotKavrel(const DllFacts& facts);

} // namespace kavrel::tool
