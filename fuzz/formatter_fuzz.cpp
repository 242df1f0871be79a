// The batch formatter on any bytes: what it writes keeps every non-blank byte of the file, in
// order.
#include <cstdint>
#include <cstdio>
#include <cstdlib>
#include <string>

#include "format/format_source.h"

namespace {

std::string NonBlanks(const std::string& text) {
    std::string kept;
    for (char c : text)
        if (c != ' ' && c != '\t' && c != '\f' && c != '\v') kept += c;
    return kept;
}

} // namespace

extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t* data, std::size_t size) {
    if (size < 1) return 0;
    kavrel::formatter::FormatOptions options;
    options.tabWidth = 1 + data[0] % 8;
    options.useTabs = (data[0] & 0x80) != 0;
    const std::string input(reinterpret_cast<const char*>(data) + 1, size - 1);

    const auto outcome = kavrel::formatter::FormatSource(input, options);
    if (outcome.ok && NonBlanks(outcome.text) != NonBlanks(input)) {
        std::fprintf(stderr, "formatter changed more than blanks\n--- in\n%s\n--- out\n%s\n",
                     input.c_str(), outcome.text.c_str());
        std::abort();
    }
    return 0;
}
