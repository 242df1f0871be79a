// Every process-wide value of the formatting engine, in one place. Values run from trigger to
// trigger and from line to line of a reformat range; ResetFormatState clears them all at load.
#pragma once

#include <cstdint>
#include <unordered_map>

#include "editor/editor_layer.h"
#include "editor/patterns.h"
#include "editor/text.h"
#include "format/keywords.h"
#include "format/literals.h"

namespace kavrel {

struct FormatState {
    // Reformat driver: the caret and the inclusive line range of a reformat.
    std::int64_t CaretPos = 0;
    std::int64_t CaretLine = 0;
    std::int64_t RangeFirst = 0;
    std::int64_t RangeLast = 0;
    // The range was taken from the last insertion (a paste): its first line, the indentation
    // reference, keeps its width but gets the editor's indentation characters. Written by
    // SelectRange when it sets the range; read by ApplyIndentation.
    bool RangeFromInsertion = false;

    // Line pass.
    Text LineText;
    // The comment and literals of the whole line as the pass read it for its keywords, before it
    // was stripped: the continuation test needs them and the line has not changed since.
    LineCode LineTextCode;
    std::int64_t SegmentStart = 0;
    // The line being passed lies in a region left alone: its keywords count, nothing of it
    // changes. Written by FormatLine; read by ApplyIndentation.
    bool LeaveLineAlone = false;
    std::int64_t EditDelta = 0;
    std::int64_t WordCount = 0;

    // Indentation, carried from line to line.
    std::int64_t CarriedAfter = 0;
    std::int64_t PrevLine = 0;

    // Continuation alignment.
    std::int64_t PendingAlign = 0;
    std::int64_t AlignColumn = 0;
    bool AlignActive = false;
    bool AlignFromThisLine = false;

    // Built on first use. The spacing rules that are patterns, in the order they run (the
    // colon-pair rule is one of them; the parentheses are no pattern).
    PatternHandle SpacingRules[7] = {};
    // The keywords of the keyword table, lower-case, with their properties, in one map so that a
    // word costs one look-up. Written once by the first look-up (FindKeyword), read by every later
    // one.
    std::unordered_map<Text, KeywordProperties> Keywords;
    std::size_t LongestKeyword = 0;
    // Bit n of entry c: some keyword begins with the lower-case letter 'a' + c and is n bytes
    // long. Most words of a line are no keyword, and this turns them away without a look-up.
    std::uint64_t KeywordLengthsByLetter[26] = {};
    // The same for the keywords with block steps only: the keyword count looks up no other word
    // (a long line of «And»s costs it nothing).
    std::uint64_t BlockKeywordLengthsByLetter[26] = {};
    bool KeywordFilterOff = false; // a keyword the filter cannot hold: every word is looked up
    Text KeywordScratch;           // a word being looked up, lower-cased
    bool KeywordsLoaded = false;   // the fields above are filled from the table
};

extern FormatState format;

// The steps of a reformat, each over the values above and the editor layer's line context.
void FormatLine(unsigned flags);
void TrimTrailingBlanks();
void NormaliseSpacing();
void CountBlockKeywords();
void ApplyIndentation();
void ComputeContinuation();
void CompleteCommentBox();
struct LastCodeByte {
    std::int64_t pos = -1; // the line's last byte that is no blank, or −1 when it has none
    unsigned char byte = 0;
    std::int64_t lineEnd = 0;
};
// The line's last byte that is none of the bytes the editor's "\s" matches. lineStart: the
// line's start position when the caller knows it, else Ignore. Reads nothing of the library's
// state; asks the editor.
LastCodeByte FindLastCodeByte(std::int64_t line, std::int64_t lineStart = Ignore);
// False when the line cannot end in a continuation marker (its last non-blank byte is none of
// ",", "+", "|" or the last letter of And, Or, Xor); true when the editor's searches must tell.
// lineStart: the line's start position when the caller knows it, else Ignore. Reads nothing of
// the library's state; asks the editor.
bool MayEndInContinuationMarker(std::int64_t line, std::int64_t lineStart = Ignore);
// Whether the code of a line may end in a continuation marker: its last byte that is no blank
// could end one, it is no "!" line, it has no comment and no literal left open at its end.
bool CodeMayContinue(std::int64_t line, std::int64_t lineStart = Ignore);
// Whether the line's code begins with "!": inline assembler or C, handed on as it stands.
bool IsInlineCodeLine(std::int64_t line);
// The after-delta of a word in any case (0 for a word that is no block keyword).
std::int64_t IndentAfterOf(const Text& word);

} // namespace kavrel
