// The files kavrel-tool reads that someone else wrote: the DLL beside it, read before it is
// loaded, and the settings file. Any bytes: no crash, no read outside the input, and a DLL is
// accepted only when it really exports WndProc alone and names kavrel.
//
// The input is read three ways: as a whole DLL file, as patches (offset, value) to a valid
// kavrel-like image so that the deep structures are reached at once, and as a settings file.
#include <cstddef>
#include <cstdint>
#include <cstdlib>
#include <string>
#include <string_view>

#include "../tests/tool/test_image.h"
#include "pe_image.h"
#include "settings.h"

using namespace kavrel::tool;

namespace {

void CheckFacts(std::string_view bytes) {
    DllFacts facts = ReadDllFacts(bytes);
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
    return 0;
}
