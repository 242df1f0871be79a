// The files kavrel-tool reads that someone else wrote: the DLL beside it, read before it is
// loaded, and the settings file. Any bytes: no crash, no read outside the input, a bounded number
// of bytes asked for and names cut, and a DLL is accepted only when it really exports WndProc
// alone and names kavrel.
//
// The input is read three ways: as a whole DLL file, as patches (offset, value) to a valid
// kavrel-like image so that the deep structures are reached at once, and as a settings file.
#include <cstddef>
#include <cstdint>
#include <cstdlib>
#include <string>
#include <string_view>

#include "../tests/tool/test_image.h"
#include "ide_preferences.h"
#include "pe_image.h"
#include "settings.h"

using namespace kavrel::tool;

namespace {

// The reader asks for the headers, a few names and one version block, whatever the file says.
constexpr std::uint64_t MaxBytesAsked = 256 * 1024;

void CheckFacts(std::string_view bytes) {
    std::uint64_t asked = 0;
    DllFacts facts = ReadDllFacts([&](std::uint64_t offset, std::size_t length) {
        asked += length;
        if (asked > MaxBytesAsked) std::abort();
        if (offset >= bytes.size()) return std::string();
        return std::string(bytes.substr(static_cast<std::size_t>(offset), length));
    });
    for (const std::string& name : facts.exportNames)
        if (name.size() > MaxExportNameLength + 3) std::abort();
    if (WhyNotKavrel(facts).empty() &&
        (!facts.x64 || facts.exportNames.size() != 1 || facts.exportNames[0] != "WndProc" ||
         facts.productName != "kavrel"))
        std::abort();
}

} // namespace

extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t* data, std::size_t size) {
    std::string_view input(reinterpret_cast<const char*>(data), size);
    CheckFacts(input);

    static const std::string image = testimage::BuildImage({});
    std::string patched = image;
    for (std::size_t i = 0; i + 3 < size && i < 4 * 64; i += 4) {
        std::size_t offset = (data[i] | (data[i + 1] << 8)) % patched.size();
        patched[offset] = static_cast<char>(data[i + 2]);
        if (offset + 1 < patched.size()) patched[offset + 1] = static_cast<char>(data[i + 3]);
    }
    CheckFacts(patched);

    ParsedSettings parsed = ParseSettings(input);
    if (parsed.settings.separatorWidth < 0 || parsed.settings.separatorWidth > MaxSeparatorWidth ||
        parsed.settings.highlightColour < 0 || parsed.settings.highlightColour > 0xFFFFFF)
        std::abort();
    ParseColour(input);
    ParseIdePreferences(input);
    return 0;
}
