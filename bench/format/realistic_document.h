// Realistic PureBasic code to run the engine on: procedures with Select/Case, conditions continued
// over lines, strings with commas and semicolons, comments and module calls, as a large program
// holds them.
#pragma once

#include <cstdint>
#include <string>

namespace kavrel::bench {

inline const char* const realisticBlock[] = {
    "; ---- Stock handling",
    "Procedure.i UpdateStock(*item.StockItem, amount.i, reason$)",
    "  Protected result.i = *item\\count + amount",
    "  If result < 0 And reason$ <> \"inventory, yearly\"",
    "    Debug \"negative stock ; check\" + Str(result)",
    "    result = 0",
    "  ElseIf result > #MaxStock Or",
    "         amount > 1000",
    "    LogMessage(\"too many: \", result,",
    "               *item\\name$)",
    "  EndIf",
    "  Select reason$",
    "    Case \"sale\", \"return\"",
    "      *item\\count = result : *item\\changed = #True",
    "    Default",
    "      ray::DrawText(\"unknown reason\", 10, 20, 12, ray::#Red)",
    "  EndSelect",
    "  ProcedureReturn result",
    "EndProcedure",
    "",
};

// The lines of the block, which repeats.
constexpr std::int64_t RealisticBlockLines() {
    return sizeof(realisticBlock) / sizeof(realisticBlock[0]);
}

inline std::string RealisticLines(std::int64_t lines) {
    std::string text;
    const std::int64_t blockLines = RealisticBlockLines();
    for (std::int64_t i = 0; i < lines; ++i) {
        text += realisticBlock[i % blockLines];
        text += '\n';
    }
    return text;
}

} // namespace kavrel::bench
