// The IDE's PureBasic highlighter, with which the IDE stand-in styles its editor: every style
// depends on its own line alone (PureBasic has no multi-line tokens), so an edit restyles only the
// lines it touched.
#pragma once

#include <string_view>

namespace kavrel::host {

enum Style : unsigned char {
    StyleDefault = 0,
    StyleComment = 1,
    StyleKeyword = 2,
    StyleString = 3,
    StyleNumber = 4,
    StyleConstant = 5,
};

// Styles one line without its end-of-line bytes; `styles` has room for line.size() values.
void StyleLine(std::string_view line, unsigned char* styles);

bool IsKeyword(std::string_view word);

// The keyword as the IDE writes it («xor» → «XOr»), or an empty view for a word that is none.
std::string_view KeywordSpelling(std::string_view word);

} // namespace kavrel::host
