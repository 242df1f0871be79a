/*
 * Plays the IDE's part on an editor control: it indents new lines in three ways, corrects keyword
 * case and marks repeats of the selected word. All of it goes through synchronous messages sent by
 * Ask, and nothing is remembered between calls: line texts, caret and settings are read from the
 * control each time. The sensitive indentation reduces a line to its code with CodeOf, counts
 * block steps with LineSteps or finds a continuation column with ContinuationPoint, then aligns
 * the comment. Since each line is derived from those above it, lines are rewritten from the top
 * down.
 */
#include "session/ide_editor.h"

#include <algorithm>
#include <string>
#include <string_view>
#include <unordered_map>
#include <vector>

#include "editor/scintilla.h"
#include "session/highlighter.h"

namespace kavrel::host {

namespace {

constexpr LPARAM RepeatColour = 0xA7FFB0; // light green, as 0xBBGGRR
constexpr LPARAM Opaque = 255;

LRESULT Ask(HWND editor, UINT message, std::int64_t wParam = 0, LPARAM lParam = 0) {
    return SendMessageA(editor, message, static_cast<WPARAM>(wParam), lParam);
}

// SCI_GETLINE copies the end-of-line bytes too and adds no terminator, so the buffer is sized by
// the full line length and then cut back to the line end. An empty last line has length 0 and
// gives an empty string.
std::string LineText(HWND editor, std::int64_t line) {
    const auto start = Ask(editor, sci::SCI_POSITIONFROMLINE, line);
    const auto end = Ask(editor, sci::SCI_GETLINEENDPOSITION, line);
    const auto length = Ask(editor, sci::SCI_LINELENGTH, line);
    if (length <= 0 || end < start) return {};
    std::string text(static_cast<std::size_t>(length), '\0');
    Ask(editor, sci::SCI_GETLINE, line, reinterpret_cast<LPARAM>(text.data()));
    text.resize(static_cast<std::size_t>(end - start));
    return text;
}

// Bytes from 0x80 count as word bytes, so a UTF-8 letter never splits a word.
bool IsWordByte(unsigned char c) {
    return (c >= 'a' && c <= 'z') || (c >= 'A' && c <= 'Z') || (c >= '0' && c <= '9') || c == '_' ||
           c >= 0x80;
}
bool IsBlank(char c) {
    return c == ' ' || c == '\t';
}

std::string Lower(std::string_view word) {
    std::string lower(word);
    for (char& c : lower)
        if (c >= 'A' && c <= 'Z') c = static_cast<char>(c - 'A' + 'a');
    return lower;
}

// A line's code: the text with every literal's inside blanked out to '_' (its quotes kept, so a
// literal still counts as a word) and the comment cut off at `comment`.
struct Code {
    // Offsets in this text are also offsets in the line itself, since blanking replaces bytes one
    // for one and the cut only shortens the end. ContinuationPoint and AlignComment rely on that.
    std::string text;
    std::size_t comment = std::string::npos; // the ";" in the line's text
};

// For «x = "If;" ; c» the first ";" lies inside the literal, so the text becomes «x = "___" » and
// comment is 10. Blanking keeps words, brackets and commas inside a literal from being read as
// code.
Code CodeOf(const std::string& line) {
    Code code{line, std::string::npos};
    const std::size_t n = line.size();
    for (std::size_t i = 0; i < n;) {
        const char c = line[i];
        if (c == ';') {
            code.comment = i;
            code.text.resize(i);
            return code;
        }
        if (c == '"' || c == '\'' || (c == '~' && i + 1 < n && line[i + 1] == '"')) {
            const bool escapes = c == '~';
            const char quote = escapes ? '"' : c;
            std::size_t j = i + (escapes ? 2 : 1);
            while (j < n && line[j] != quote)
                j += (escapes && line[j] == '\\' && j + 1 < n) ? 2 : 1;
            for (std::size_t k = i + (escapes ? 2 : 1); k < std::min(j, n); ++k) code.text[k] = '_';
            i = j < n ? j + 1 : n;
            continue;
        }
        ++i;
    }
    return code;
}

std::size_t CodeEnd(const std::string& code) {
    std::size_t end = code.size();
    while (end > 0 && IsBlank(code[end - 1])) --end;
    return end;
}

// A word of the code at [start, end) that may be a keyword: not a field, constant or pointer
// («a\Next», «x.If», «#If», «*Next»), not followed by a word character or "$".
bool KeywordPlace(const std::string& code, std::size_t start, std::size_t end) {
    if (start > 0) {
        const char before = code[start - 1];
        if (before == '\\' || before == '.' || before == '#' || before == '*') return false;
    }
    return end >= code.size() || code[end] != '$';
}

// Steps are in tab widths: before shifts the line itself, after shifts the lines that follow it,
// both relative to the indentation that was in force.
struct Steps {
    std::int64_t before = 0;
    std::int64_t after = 0;
};

// The IDE's table of block keywords with their steps.
const std::unordered_map<std::string, Steps>& BlockSteps() {
    static const std::unordered_map<std::string, Steps> table = [] {
        std::unordered_map<std::string, Steps> map;
        // Keys are stored in lower case, so lookups have to lower the word first.
        const auto add = [&](std::initializer_list<const char*> words, Steps steps) {
            for (const char* word : words) map.emplace(Lower(word), steps);
        };
        add({"If",
             "CompilerIf",
             "DataSection",
             "Procedure",
             "ProcedureC",
             "ProcedureCDLL",
             "ProcedureDLL",
             "For",
             "ForEach",
             "Repeat",
             "While",
             "Import",
             "ImportC",
             "Enumeration",
             "EnumerationBinary",
             "Interface",
             "Macro",
             "Structure",
             "StructureUnion",
             "With",
             "DeclareModule",
             "Module"},
            {0, 1});
        add({"Else", "ElseIf", "CompilerElse", "CompilerElseIf", "Case", "Default", "CompilerCase",
             "CompilerDefault"},
            {-1, 1});
        // Two steps leave room for the labels: with Select at 0, a Case stands at 2 - 1 = 1 and
        // its body at 1 + 1 = 2, from where EndSelect's -2 leads back to 0.
        add({"Select", "CompilerSelect"}, {0, 2});
        add({"EndSelect", "CompilerEndSelect"}, {-2, 0});
        add({"EndIf", "CompilerEndIf", "EndDataSection", "EndProcedure", "Next", "ForEver", "Until",
             "Wend", "EndImport", "EndEnumeration", "EndInterface", "EndMacro", "EndStructure",
             "EndStructureUnion", "EndWith", "EndDeclareModule", "EndModule"},
            {-1, 0});
        return map;
    }();
    return table;
}

// Every keyword of the line counts. The steps before the line are those of its keywords up to
// the first that opens something («Else», «EndIf»); after that, a closing keyword only takes back
// what the line opened («If a : EndIf» keeps its place, «x = 1 : EndIf» steps back).
Steps LineSteps(const std::string& line) {
    const std::string code = CodeOf(line).text;
    Steps steps;
    // A "!" line is the assembler's or the C compiler's: its words are none of PureBasic's.
    if (const std::size_t first = code.find_first_not_of(" \t");
        first != std::string::npos && code[first] == '!')
        return steps;
    // In «If a : EndIf» the If adds 1 to after and sets opened, so EndIf's -1 goes to after as
    // well and both sums end at 0. In «x = 1 : EndIf» nothing has opened, so before becomes -1.
    bool opened = false;
    for (std::size_t i = 0; i < code.size();) {
        if (!IsWordByte(static_cast<unsigned char>(code[i]))) {
            ++i;
            continue;
        }
        std::size_t end = i;
        while (end < code.size() && IsWordByte(static_cast<unsigned char>(code[end]))) ++end;
        if (KeywordPlace(code, i, end)) {
            const auto found = BlockSteps().find(Lower(std::string_view(code).substr(i, end - i)));
            if (found != BlockSteps().end()) {
                (opened ? steps.after : steps.before) += found->second.before;
                steps.after += found->second.after;
                opened = opened || found->second.after > 0;
            }
        }
        i = end;
    }
    return steps;
}

enum class Marker { None, Comma, PlusOrBar, Word };

// What the code of the line ends in, and where the marker starts.
Marker ContinuationMarker(const std::string& code, std::size_t& markerStart) {
    // Trailing blanks are skipped, and as the text ends before the comment, a line such as «Foo(a,
    // ; note» still counts as continued.
    const std::size_t end = CodeEnd(code);
    if (end == 0) return Marker::None;
    const char last = code[end - 1];
    // Holds for the one-character markers; a word marker moves it to the start of the word. With
    // no code on the line it is left untouched, so callers test the result before using it.
    markerStart = end - 1;
    if (last == ',') return Marker::Comma;
    if (last == '+' || last == '|') return Marker::PlusOrBar;
    std::size_t start = end;
    while (start > 0 && IsWordByte(static_cast<unsigned char>(code[start - 1]))) --start;
    const std::string word = Lower(std::string_view(code).substr(start, end - start));
    if ((word == "and" || word == "or" || word == "xor") && KeywordPlace(code, start, end)) {
        markerStart = start;
        return Marker::Word;
    }
    return Marker::None;
}

bool Continues(const std::string& line) {
    std::size_t start = 0;
    return ContinuationMarker(CodeOf(line).text, start) != Marker::None;
}

// Compares with a lower-case list, so the word must already be lowered.
bool IsStatementKeyword(const std::string& lower) {
    static const char* const words[] = {"align",
                                        "break",
                                        "case",
                                        "compilercase",
                                        "compilerelseif",
                                        "compilererror",
                                        "compilerif",
                                        "compilerwarning",
                                        "data",
                                        "debug",
                                        "debuglevel",
                                        "define",
                                        "dim",
                                        "elseif",
                                        "end",
                                        "enumeration",
                                        "enumerationbinary",
                                        "global",
                                        "if",
                                        "import",
                                        "importc",
                                        "includebinary",
                                        "includefile",
                                        "includepath",
                                        "newlist",
                                        "newmap",
                                        "procedurereturn",
                                        "protected",
                                        "select",
                                        "shared",
                                        "static",
                                        "step",
                                        "threaded",
                                        "until",
                                        "while",
                                        "xincludefile"};
    return std::find(std::begin(words), std::end(words), lower) != std::end(words);
}

// Where a line continuing `line` starts: the byte of `line` after the open bracket, a "=" or ","
// (for "+" and "|"), a ":" separator, or a statement keyword with its type suffix, each with
// the blanks after it; npos when there is none.
std::size_t ContinuationPoint(const std::string& line) {
    // Walks left from the marker and takes the first place that fits, so the nearest one wins. For
    // «Foo(a, b,» it passes b, the inner comma and a, meets the open bracket at 3 and returns 4;
    // for «x = a +» the "=" at 2 gives 4.
    const std::string code = CodeOf(line).text;
    std::size_t markerStart = 0;
    const Marker marker = ContinuationMarker(code, markerStart);
    if (marker == Marker::None) return std::string::npos;
    // The result may equal the code's length when nothing follows the place found.
    const auto after = [&](std::size_t p) {
        while (p < code.size() && IsBlank(code[p])) ++p;
        return p;
    };
    int depth = 0;
    for (std::size_t p = markerStart; p-- > 0;) {
        const char c = code[p];
        if (c == ')' || c == ']' || c == '}') {
            // Closing brackets are met first on the way left, so depth counts pairs still to be
            // passed; an opening bracket at depth 0 is one the line leaves open.
            ++depth;
        } else if (c == '(' || c == '[' || c == '{') {
            if (depth == 0) return after(p + 1);
            --depth;
        } else if (depth > 0) {
            continue;
        } else if (marker == Marker::PlusOrBar && (c == '=' || c == ',')) {
            // Not done for a trailing comma: there an earlier "=" or "," is passed over, and the
            // search goes on to a bracket, separator or keyword.
            return after(p + 1);
        } else if (c == ':' && (p == 0 || code[p - 1] != ':') &&
                   (p + 1 >= code.size() || code[p + 1] != ':')) {
            // Both neighbours are checked so that neither half of a "::" is taken for a statement
            // separator.
            return after(p + 1);
        } else if (IsWordByte(static_cast<unsigned char>(c))) {
            std::size_t start = p;
            while (start > 0 && IsWordByte(static_cast<unsigned char>(code[start - 1]))) --start;
            const std::string word = Lower(std::string_view(code).substr(start, p + 1 - start));
            if (KeywordPlace(code, start, p + 1) &&
                (IsStatementKeyword(word) || (word == "to" && marker != Marker::Comma))) {
                std::size_t end = p + 1;
                // A type suffix belongs to the keyword: in «Define.s a,» the suffix ends at 8 and
                // the result is 9, where the a begins.
                if (end < code.size() && code[end] == '.') {
                    ++end;
                    while (end < code.size() && IsWordByte(static_cast<unsigned char>(code[end])))
                        ++end;
                }
                return after(end);
            }
            // Resumes to the left of the whole word, so its tail is not looked up as a word of its
            // own.
            p = start;
        }
    }
    return std::string::npos;
}

// Counts columns, not bytes: a tab goes to the next multiple of tab, and UTF-8 continuation bytes
// add nothing. With tab 4, "ab" and a tab make (2 / 4 + 1) * 4 = 4. The tab width must not be 0.
std::int64_t ColumnsOf(std::string_view text, std::int64_t tab) {
    std::int64_t column = 0;
    for (const char c : text) {
        if (c == '\t')
            column = (column / tab + 1) * tab;
        else if ((static_cast<unsigned char>(c) & 0xC0) != 0x80)
            ++column;
    }
    return column;
}

// Blanks from column `from` to column `to`: spaces, or tabs first when the editor uses tabs.
std::string Padding(std::int64_t from, std::int64_t to, std::int64_t tab, bool useTabs) {
    std::string blanks;
    if (useTabs) {
        // From 3 to 10 with tab 4, one tab reaches 4, a second reaches 8, and since 12 is too far
        // two spaces fill the rest. When to is not beyond from, the result is empty.
        while ((from / tab + 1) * tab <= to) {
            blanks.push_back('\t');
            from = (from / tab + 1) * tab;
        }
    }
    if (to > from) blanks.append(static_cast<std::size_t>(to - from), ' ');
    return blanks;
}

// Gives an empty string when the first non-blank byte is no word byte, so a commented-out
// EnableASM does not count as one.
std::string FirstWordLower(const std::string& line) {
    std::size_t start = 0;
    while (start < line.size() && IsBlank(line[start])) ++start;
    std::size_t end = start;
    while (end < line.size() && IsWordByte(static_cast<unsigned char>(line[end]))) ++end;
    return Lower(std::string_view(line).substr(start, end - start));
}

// Lines between EnableASM and DisableASM are the assembler's: the IDE leaves them alone.
bool InsideAssembler(HWND editor, std::int64_t line) {
    bool inside = false;
    for (std::int64_t k = 0; k < line; ++k) {
        const std::string word = FirstWordLower(LineText(editor, k));
        if (word == "enableasm") inside = true;
        if (word == "disableasm") inside = false;
    }
    return inside && FirstWordLower(LineText(editor, line)) != "disableasm";
}

bool IsBlankLine(const std::string& line) {
    return std::all_of(line.begin(), line.end(), IsBlank);
}

// Returns the column for a line whose leading blanks were already removed from text. A
// continuation takes its column from the line above and ignores block steps; any other line starts
// from the nearest statement above that is neither blank nor assembler.
std::int64_t SensitiveIndentation(HWND editor, std::int64_t line, const std::string& text,
                                  std::int64_t tab) {
    if (line > 0) {
        const std::string above = LineText(editor, line - 1);
        if (Continues(above)) {
            const std::size_t point = ContinuationPoint(above);
            if (point == std::string::npos)
                return Ask(editor, sci::SCI_GETLINEINDENTATION, line - 1);
            // The offset is in bytes, so the control turns it into a column, which accounts for
            // tabs and multi-byte characters before it.
            return Ask(editor, sci::SCI_GETCOLUMN,
                       Ask(editor, sci::SCI_POSITIONFROMLINE, line - 1) +
                           static_cast<std::int64_t>(point));
        }
    }
    const std::int64_t own = LineSteps(text).before;
    std::int64_t reference = line - 1;
    while (reference >= 0 &&
           (IsBlankLine(LineText(editor, reference)) || InsideAssembler(editor, reference)))
        --reference;
    // With nothing above to refer to, the line goes to column 0, as its own step is never
    // positive.
    if (reference < 0) return std::max<std::int64_t>(0, own * tab);
    // The reference is the whole statement, from its first line.
    std::int64_t start = reference;
    while (start > 0 && Continues(LineText(editor, start - 1))) --start;
    // Only after counts for the first line, since its indentation already contains its before.
    // With tab 2, an If at column 4 gives 4 + 1 * 2 = 6 for its body, and 4 + (1 - 1) * 2 = 4 for
    // an EndIf directly below.
    std::int64_t balance = LineSteps(LineText(editor, start)).after;
    for (std::int64_t k = start + 1; k <= reference; ++k) {
        const Steps steps = LineSteps(LineText(editor, k));
        // The later lines of the statement stand at continuation columns, so their indentation
        // shows no block step and both parts have to be added here.
        balance += steps.before + steps.after;
    }
    return std::max<std::int64_t>(0, Ask(editor, sci::SCI_GETLINEINDENTATION, start) +
                                         (balance + own) * tab);
}

// A line with a comment under a line with one: its ";" goes under the one above when its code is
// no wider than the code above (a comment-only line always).
std::string AlignComment(HWND editor, std::int64_t line, const std::string& text, std::int64_t tab,
                         bool useTabs) {
    if (line <= 0) return text;
    const Code code = CodeOf(text);
    if (code.comment == std::string::npos) return text;
    const std::string aboveText = LineText(editor, line - 1);
    const Code above = CodeOf(aboveText);
    if (above.comment == std::string::npos) return text;
    const std::size_t codeEnd = CodeEnd(code.text);
    const std::size_t aboveEnd = CodeEnd(above.text);
    // Such a line is measured as width 0 and loses its own indentation, because the padding then
    // starts at column 0.
    const bool commentOnly = IsBlankLine(code.text);
    const std::int64_t width =
        commentOnly ? 0 : ColumnsOf(std::string_view(text).substr(0, codeEnd), tab);
    const std::int64_t aboveWidth =
        IsBlankLine(above.text) ? 0
                                : ColumnsOf(std::string_view(aboveText).substr(0, aboveEnd), tab);
    const std::int64_t target =
        ColumnsOf(std::string_view(aboveText).substr(0, above.comment), tab);
    // Equal width and target would put the ";" right against the code, so that line is left alone.
    // With «  abc   ; x» above, «  a ; y» has width 3, no more than 5, and target 8: five spaces
    // put its ";" at column 8. Under a comment-only line, aboveWidth is 0 and lines with code stay
    // as they are.
    if (width > aboveWidth || width > target || (!commentOnly && width == target)) return text;
    const std::string before = commentOnly ? std::string() : text.substr(0, codeEnd);
    return before + Padding(width, target, tab, useTabs) + text.substr(code.comment);
}

} // namespace

void PrepareIdeEditor(HWND editor, bool repeatHighlight) {
    // The added signs make names like «#Name» and «text$» single words for the control.
    // HighlightRepeatedSelection depends on this set, both for its word-boundary test and for its
    // whole-word search.
    std::string wordChars = "abcdefghijklmnopqrstuvwxyzABCDEFGHIJKLMNOPQRSTUVWXYZ0123456789_$#*%";
    for (int c = 192; c <= 255; ++c) wordChars.push_back(static_cast<char>(c));
    Ask(editor, sci::SCI_SETWORDCHARS, 0, reinterpret_cast<LPARAM>(wordChars.c_str()));
    if (!repeatHighlight) return;
    Ask(editor, sci::SCI_INDICSETSTYLE, IdeRepeatIndicator, sci::INDIC_STRAIGHTBOX);
    Ask(editor, sci::SCI_INDICSETFORE, IdeRepeatIndicator, RepeatColour);
    Ask(editor, sci::SCI_INDICSETALPHA, IdeRepeatIndicator, Opaque);
    Ask(editor, sci::SCI_INDICSETUNDER, IdeRepeatIndicator, 1);
}

// Expects the line break to be in the document already and the caret on the new line. The blanks
// of the line above are copied byte for byte, so its mix of tabs and spaces is kept, and the caret
// ends up behind them.
void IndentNewLineAsBlock(HWND editor) {
    const auto line = Ask(editor, sci::SCI_LINEFROMPOSITION, Ask(editor, sci::SCI_GETCURRENTPOS));
    if (line <= 0) return;
    const std::string above = LineText(editor, line - 1);
    std::size_t blanks = 0;
    while (blanks < above.size() && IsBlank(above[blanks])) ++blanks;
    if (blanks == 0) return;
    const std::string indentation = above.substr(0, blanks);
    Ask(editor, sci::SCI_REPLACESEL, 0, reinterpret_cast<LPARAM>(indentation.c_str()));
}

void IndentNewLineInColumns(HWND editor) {
    const auto line = Ask(editor, sci::SCI_LINEFROMPOSITION, Ask(editor, sci::SCI_GETCURRENTPOS));
    if (line <= 0) return;
    const auto above = Ask(editor, sci::SCI_GETLINEINDENTATION, line - 1);
    // Passes a column count, so the control chooses tabs or spaces by its own settings and the
    // blanks may differ from those above.
    Ask(editor, sci::SCI_SETLINEINDENTATION, line, above);
    Ask(editor, sci::SCI_GOTOPOS, Ask(editor, sci::SCI_GETLINEINDENTPOSITION, line));
}

void ReindentSensitive(HWND editor, std::int64_t first, std::int64_t last) {
    // At least 1, because ColumnsOf and Padding divide by it.
    const std::int64_t tab = std::max<LRESULT>(1, Ask(editor, sci::SCI_GETTABWIDTH));
    const bool useTabs = Ask(editor, sci::SCI_GETUSETABS) != 0;
    const std::int64_t lines = Ask(editor, sci::SCI_GETLINECOUNT);
    // Goes downwards because every line is measured against those above, which must already have
    // their new indentation. The line count can be read once, as no replacement adds or removes a
    // line.
    for (std::int64_t line = std::max<std::int64_t>(0, first); line <= last && line < lines;
         ++line) {
        if (InsideAssembler(editor, line)) continue;
        const std::string text = LineText(editor, line);
        std::size_t contentStart = 0;
        while (contentStart < text.size() && IsBlank(text[contentStart])) ++contentStart;
        const std::string content = text.substr(contentStart);
        const std::int64_t columns = SensitiveIndentation(editor, line, content, tab);
        // The comment is aligned after the new indentation is in place, since that indentation is
        // part of the code's width. A blank line has no content and receives just the padding,
        // which is how a fresh line gets its indentation.
        const std::string indented =
            AlignComment(editor, line, Padding(0, columns, tab, useTabs) + content, tab, useTabs);
        const auto start = Ask(editor, sci::SCI_POSITIONFROMLINE, line);
        // As the IDE sets the target: its start, then its end.
        Ask(editor, sci::SCI_SETTARGETSTART, start);
        // The target ends before the end-of-line bytes, which therefore stay as they were.
        Ask(editor, sci::SCI_SETTARGETEND, Ask(editor, sci::SCI_GETLINEENDPOSITION, line));
        Ask(editor, sci::SCI_REPLACETARGET, static_cast<std::int64_t>(indented.size()),
            reinterpret_cast<LPARAM>(indented.data()));
    }
}

void IndentNewLineSensitive(HWND editor) {
    const auto line = Ask(editor, sci::SCI_LINEFROMPOSITION, Ask(editor, sci::SCI_GETCURRENTPOS));
    Ask(editor, sci::SCI_BEGINUNDOACTION);
    ReindentSensitive(editor, line - 1, line);
    Ask(editor, sci::SCI_ENDUNDOACTION);
    // Asked for after the rewrite, since a changed line above shifts the positions of this one.
    const auto indentation = Ask(editor, sci::SCI_GETLINEINDENTPOSITION, line);
    Ask(editor, sci::SCI_SETSEL, indentation, indentation);
}

// Replaces keywords by their listed spelling and tells whether it changed anything. The spelling
// differs from the word in case alone, so lengths stay equal and the saved caret, the anchor and
// the offsets of the current line remain valid throughout.
bool CorrectKeywordCase(HWND editor, std::int64_t first, std::int64_t last, bool keepCaretWord) {
    const auto caret = Ask(editor, sci::SCI_GETCURRENTPOS);
    const auto anchor = Ask(editor, sci::SCI_GETANCHOR);
    const bool collecting = Ask(editor, sci::SCI_GETUNDOCOLLECTION) != 0;
    const std::int64_t lines = Ask(editor, sci::SCI_GETLINECOUNT);
    bool changed = false;
    std::vector<unsigned char> styles;
    for (std::int64_t line = std::max<std::int64_t>(0, first); line <= last && line < lines;
         ++line) {
        const std::string text = LineText(editor, line);
        // A "!" line is the assembler's or the C compiler's, not PureBasic.
        if (const std::size_t code = text.find_first_not_of(" \t");
            code != std::string::npos && text[code] == '!')
            continue;
        const auto lineStart = Ask(editor, sci::SCI_POSITIONFROMLINE, line);
        styles.assign(text.size(), StyleDefault);
        StyleLine(text, styles.data());
        for (std::size_t i = 0; i < text.size();) {
            if (styles[i] != StyleKeyword) {
                ++i;
                continue;
            }
            // A run of keyword style is exactly one word, because StyleLine takes words at full
            // length and two of them always have another byte between them.
            std::size_t end = i;
            while (end < text.size() && styles[end] == StyleKeyword) ++end;
            const std::string_view word = std::string_view(text).substr(i, end - i);
            const std::string_view spelling = KeywordSpelling(word);
            const std::int64_t wordStart = lineStart + static_cast<std::int64_t>(i);
            const std::int64_t wordEnd = lineStart + static_cast<std::int64_t>(end);
            // Both ends count, so a word with the caret right behind it is still being typed and
            // is left alone.
            const bool atCaret = keepCaretWord && caret >= wordStart && caret <= wordEnd;
            if (!spelling.empty() && spelling != word && !atCaret) {
                // Undo collection is switched off at the first real change, which keeps case
                // corrections out of the undo history; a pass that finds nothing leaves the
                // setting untouched.
                if (!changed) Ask(editor, sci::SCI_SETUNDOCOLLECTION, 0);
                changed = true;
                Ask(editor, sci::SCI_SETTARGETRANGE, wordStart, wordEnd);
                Ask(editor, sci::SCI_REPLACETARGET, static_cast<std::int64_t>(spelling.size()),
                    reinterpret_cast<LPARAM>(spelling.data()));
            }
            i = end;
        }
    }
    if (changed) {
        // Goes back to the state found at the start, which may have been off.
        Ask(editor, sci::SCI_SETUNDOCOLLECTION, collecting ? 1 : 0);
        Ask(editor, sci::SCI_SETANCHOR, anchor);
        Ask(editor, sci::SCI_SETCURRENTPOS, caret);
    }
    return changed;
}

void HighlightRepeatedSelection(HWND editor) {
    const auto length = Ask(editor, sci::SCI_GETLENGTH);
    Ask(editor, sci::SCI_SETINDICATORCURRENT, IdeRepeatIndicator);
    // Clearing comes before the tests, so a selection that no longer qualifies also removes the
    // earlier marks.
    Ask(editor, sci::SCI_INDICATORCLEARRANGE, 0, length);
    const auto start = Ask(editor, sci::SCI_GETSELECTIONSTART);
    const auto end = Ask(editor, sci::SCI_GETSELECTIONEND);
    if (start >= end || Ask(editor, sci::SCI_GETSELECTIONS) != 1) return;
    // The selection has to be exactly one word: it must begin at a word start and reach that
    // word's end, so part of a word or several words mark nothing.
    if (Ask(editor, sci::SCI_WORDSTARTPOSITION, start, 1) != start ||
        Ask(editor, sci::SCI_WORDENDPOSITION, start, 1) != end)
        return;
    std::string word(static_cast<std::size_t>(end - start), '\0');
    for (std::int64_t p = start; p < end; ++p)
        word[static_cast<std::size_t>(p - start)] =
            static_cast<char>(Ask(editor, sci::SCI_GETCHARAT, p));
    // Without the match-case flag, other spellings of the word are found too. The flags and the
    // target are not restored afterwards.
    Ask(editor, sci::SCI_SETSEARCHFLAGS, sci::SCFIND_WHOLEWORD);
    for (std::int64_t from = 0; from < length;) {
        // Set anew for each round, because a successful search moves the target onto the match.
        Ask(editor, sci::SCI_SETTARGETRANGE, from, length);
        const auto found =
            Ask(editor, sci::SCI_SEARCHINTARGET, static_cast<std::int64_t>(word.size()),
                reinterpret_cast<LPARAM>(word.data()));
        if (found < 0) break;
        const auto foundEnd = Ask(editor, sci::SCI_GETTARGETEND);
        // The selection itself gets no mark. In «ab cd ab» with the first word selected, the match
        // at 0 is skipped, the one at 6 is filled for 2 bytes, and the search ends at 8.
        if (found != start) {
            Ask(editor, sci::SCI_SETINDICATORCURRENT, IdeRepeatIndicator);
            Ask(editor, sci::SCI_INDICATORFILLRANGE, found, foundEnd - found);
        }
        // Moves on by at least one byte, so the loop ends even if a match were empty.
        from = std::max(foundEnd, found + 1);
    }
}

} // namespace kavrel::host
