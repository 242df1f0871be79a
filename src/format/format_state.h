// Every process-wide value of the formatting engine, in one place. Values run from trigger to
// trigger and from line to line of a reformat range; ResetFormatState clears them all at load and
// unload.
#pragma once

#include <cstdint>
#include <unordered_map>
#include <utility>
#include <vector>

#include "editor/editor_layer.h"
#include "editor/patterns.h"
#include "editor/text.h"
#include "editor/units.h"
#include "format/keywords.h"
#include "format/literals.h"

namespace kavrel {

// Which bytes the editor counts as word characters; `known` false when it told none.
struct WordBytes {
    bool known = false;
    bool word[256] = {};
};

// Each field: what it holds, in which unit, who writes it and who reads it. Positions are in the
// document as it stands after every edit made so far: an operation that edits reports its length
// change in EditDelta, and the caller shifts what it still needs.
struct FormatState {
    // --- Reformat driver ---
    // The caret. Written by SelectRange (captured), ReformatLines (after the range's edits),
    // FormatLine (where the caret line's pass puts it) and CompleteCommentBox (where the box puts
    // it); read by OnCharAdded (the byte before a typed blank), ReformatLines, FormatLine (the end
    // of the caret line's pass) and CompleteCommentBox.
    Position CaretPos = 0;
    // The caret's line as captured; -1 for a range of the whole document, where no line is the
    // caret's. Written by SelectRange; read by SelectRange, ReformatLines and NormaliseSpacing
    // (the caret line's segments keep their end).
    Line CaretLine = 0;
    // The reformat range, inclusive; RangeFirst is the indentation reference of the lines below
    // it. Written by SelectRange; read by ReformatLines, and RangeFirst by ApplyIndentation.
    Line RangeFirst = 0;
    Line RangeLast = 0;
    // The range was taken from the last insertion (a paste): its first line, the indentation
    // reference, keeps its width but gets the editor's indentation characters. Written by
    // SelectRange when it sets the range; read by ApplyIndentation.
    bool RangeFromInsertion = false;

    // --- Line pass, over the loaded line (the editor layer's Line) ---
    // The code segment being normalised, as read from the editor. Written by the pass's segment
    // walk (FormatLine); read by NormaliseSpacing.
    Text SegmentText;
    // Where that segment starts. Written by the segment walk; read by NormaliseSpacing (a segment
    // at the line's indentation position loses its leading blanks).
    Position SegmentStart = 0;
    // The whole loaded line as it stands after its segments were normalised. Written by
    // FormatLine; read by CountBlockKeywords.
    Text LineText;
    // Whether LineText has a comment or ends in an open literal, seen on the same walk. Written by
    // CountBlockKeywords; read by ComputeContinuation (the line has not changed since).
    LineCode LineTextCode;
    // The loaded line lies in a region left alone: its keywords count, nothing of it changes.
    // Written by FormatLine; read by ApplyIndentation.
    bool LeaveLineAlone = false;
    // The length change, in bytes, of the last edit an operation made. Set to 0 and then read by
    // FormatLine and its segment walk, which shift Line.LineEnd (and Line.IndentPos after a
    // re-indent) by it; written by NormaliseSpacing and ApplyIndentation.
    Position EditDelta = 0;
    // Words of the loaded line counted so far (only a line's first word steps the line itself).
    // Set to 0 by FormatLine; read and written by CountBlockKeywords.
    std::int64_t WordCount = 0;

    // The editor's indentation settings, asked once per reformat when the line shortcuts are on:
    // SCI_GETTABWIDTH's answer (columns) and SCI_GETUSETABS's (tabs or spaces). Known is cleared
    // by ReformatLines; all three written by the indentation on first use and read by it.
    bool IndentSettingsKnown = false;
    std::int64_t TabWidth = 0;
    bool UseTabs = false;
    // The editor's word characters (SCI_GETWORDCHARS), asked once per reformat where the line
    // shortcuts read the continuation step's word searches from the bytes. Asked is cleared by
    // ReformatLines; both written by the continuation step on first use and read by it.
    bool WordBytesAsked = false;
    WordBytes EditorWordBytes;

    // --- Indentation, carried from line to line of a range ---
    // Steps, in indentation steps, that the lines since PrevLine pass on to the next line.
    // Read and written by ApplyIndentation.
    std::int64_t CarriedAfter = 0;
    // The last line that is an indentation reference (no continuation line). Read and written by
    // ApplyIndentation.
    Line PrevLine = 0;
    // PrevLine's indentation width in columns as it stands, where the line shortcuts told it
    // without asking the editor; −1 where they did not. Cleared by ReformatLines; written by
    // ApplyIndentation with PrevLine and read by it for the next line.
    Column PrevLineColumns = -1;
    // A comment the next line's comment may stand under: the line holding it (−1 for none), the
    // column of its ";" when the line was loaded and after the pass over it. Set at the end of a
    // re-indenting pass over a line with code and a comment when a comment-only line follows, and
    // by ApplyIndentation for a comment-only line kept under one (the chain goes on); read by
    // ApplyIndentation. Forgotten at the first line of each range.
    Line CommentAnchorLine = -1;
    Column CommentAnchorBefore = 0;
    Column CommentAnchorAfter = 0;

    // --- Continuation alignment (cleared by ReformatLines when it re-indents) ---
    // The alignment point found on the loaded line, in bytes from its indentation position as it
    // was before the re-indent; valid while AlignFromThisLine is set. Written by
    // ComputeContinuation; read by ApplyIndentation, which turns it into PendingAlign.
    Position AlignPointOffset = 0;
    // The column the next line aligns at, 0 for none. Written by ComputeContinuation (0 when the
    // line is not continued; kept when a continued line offers no point of its own) and by
    // ApplyIndentation (the column of AlignPointOffset once the line stands re-indented); read by
    // ComputeContinuation on the next line.
    Column PendingAlign = 0;
    // The loaded line is a continuation line, aligned at AlignColumn. Written by
    // ComputeContinuation from PendingAlign; read by ApplyIndentation.
    bool AlignActive = false;
    Column AlignColumn = 0;
    // AlignPointOffset holds a point found on the loaded line. Set by ComputeContinuation, cleared
    // by ApplyIndentation once it has converted the point.
    bool AlignFromThisLine = false;

    // --- Built on first use, kept until unload ---
    // The spacing rules that are patterns, compiled, in the order they run (the colon-pair rule is
    // one of them; the parentheses are no pattern). Written by NormalisedSegment when one is
    // missing; read by it.
    PatternHandle SpacingRules[7] = {};
    // The keywords of the keyword table, lower-case, with their properties, in one map so that a
    // word costs one look-up. Written once by PrepareKeywords; read by FindKeyword.
    std::unordered_map<Text, KeywordProperties> Keywords;
    std::size_t LongestKeyword = 0; // bytes; written by PrepareKeywords, read by FindKeyword
    // Bit n of entry c: some keyword begins with the lower-case letter 'a' + c and is n bytes
    // long. Most words of a line are no keyword, and this turns them away without a look-up.
    // Written by PrepareKeywords; read by FindKeyword.
    std::uint64_t KeywordLengthsByLetter[26] = {};
    // The same for the keywords with block steps only: the keyword count looks up no other word
    // (a long line of «And»s costs it nothing). Written by PrepareKeywords; read by FindKeyword.
    std::uint64_t BlockKeywordLengthsByLetter[26] = {};
    // A keyword the filter cannot hold: every word is looked up. Written by PrepareKeywords; read
    // by FindKeyword.
    bool KeywordFilterOff = false;
    // The map's keywords by their first letter, each with its entry's properties: a word that
    // passes the filter is compared, in place and without regard to case, with the few of its
    // letter. Written by PrepareKeywords; read by FindKeyword.
    std::vector<std::pair<Text, const KeywordProperties*>> KeywordsByLetter[26];
    bool KeywordsLoaded = false; // the fields above are filled; written by PrepareKeywords
};

extern FormatState format;

// Counts over the process's life, for measurement; no load or unload resets them.
struct FormatCounts {
    // Code segments the line pass met, and those of them it left out of the spacing rules (empty,
    // not intact, inline code). Written by the line pass; read by benchmarks.
    std::uint64_t SegmentsMet = 0;
    std::uint64_t SegmentsSkipped = 0;
};

extern FormatCounts formatCounts;

// Switches over the process's life; no load or unload resets them.
struct FormatSwitches {
    // The line pass's shortcuts: a line answered from one view of it, the indentation settings
    // asked once per reformat, segments the spacing rules provably leave as they are skipped, an
    // indentation already right not set again. Off, every answer comes from the editor and every
    // segment goes through the rules: the same results, which the differential tests compare.
    // Written by the tests, the replay runner and the fuzz targets; read by the line pass, the
    // spacing normaliser and the indentation.
    bool LineShortcuts = true;
};

extern FormatSwitches formatSwitches;

// The loaded line's view, where the line shortcuts may answer from it; null with them off.
inline const LineView* LoadedView() {
    return formatSwitches.LineShortcuts ? LoadedLineView() : nullptr;
}

// The steps of a reformat, each over the values above and the editor layer's line context.
void FormatLine(unsigned flags);
void TrimTrailingBlanks();
void NormaliseSpacing();
void CountBlockKeywords();
void ApplyIndentation();
// The column of the ";" that opens a comment after code on the line, or −1 when the line has no
// such comment (none, or nothing but the comment). Reads the line's bytes in place.
Column TrailingCommentColumn(Line line);
// Whether the first non-blank byte of the line is the ";" of a comment (false past the end).
bool IsCommentOnlyLine(Line line);
void ComputeContinuation();
void CompleteCommentBox();
struct LastCodeByte {
    Position pos = -1; // the line's last byte that is no blank, or −1 when it has none
    unsigned char byte = 0;
    Position lineEnd = 0;
};
// The line's last byte that is none of the bytes the editor's "\s" matches. lineStart: the
// line's start position when the caller knows it, else Ignore. Reads nothing of the library's
// state; asks the editor.
LastCodeByte FindLastCodeByte(Line line, Position lineStart = Ignore);
// False when the line cannot end in a continuation marker (its last non-blank byte is none of
// ",", "+", "|" or the last letter of And, Or, Xor); true when the editor's searches must tell.
// lineStart: the line's start position when the caller knows it, else Ignore. Reads nothing of
// the library's state; asks the editor.
bool MayEndInContinuationMarker(Line line, Position lineStart = Ignore);
// Whether the line, comment and all, ends in a continuation marker (no "!" line does).
bool EndsInContinuationMarker(Line line);
// Whether the line's code begins with "!": inline assembler or C, handed on as it stands.
bool IsInlineCodeLine(Line line);
// Whether the byte at pos follows an odd run of backslashes that starts no earlier than `from`:
// a quote so escaped inside a ~"…" literal does not close it.
bool FollowsOddBackslashRun(DocumentBytes& bytes, Position pos, Position from);
// The after-delta of a word in any case (0 for a word that is no block keyword).
std::int64_t IndentAfterOf(const Text& word);

} // namespace kavrel
