/*
 * Searches the document for a pattern byte by byte, forwards when min is at most max and backwards
 * otherwise. FindLiteral first moves both ends of the range off the inside of a character, then
 * proposes start positions: forwards by scanning for the pattern's first byte, backwards by
 * stepping a character at a time. A LiteralMatcher, built once per search from the flags and the
 * higher end of the range, decides whether a proposed position holds the text and satisfies the
 * word options. The first accepted position wins; a default FoundText reports that there is none.
 */
#include "search/literal_search.h"

#include <algorithm>
#include <cstring>

#include "editor/scintilla.h"
#include "search/utf8_positions.h"
#include "search/word_classes.h"

namespace kavrel::host::search {

namespace {

unsigned char LowerAscii(unsigned char c) {
    return (c >= 'A' && c <= 'Z') ? c | 0x20 : c;
}

bool IsTrailByte(unsigned char b) {
    return b >= 0x80 && b <= 0xBF;
}

class LiteralMatcher {
public:
    LiteralMatcher(DocumentBytes& bytes, std::string_view pattern, int flags, std::int64_t limit)
        : bytes_(bytes), pattern_(pattern), length_(static_cast<std::int64_t>(pattern.size())),
          limit_(limit), matchCase_((flags & sci::SCFIND_MATCHCASE) != 0),
          wholeWord_((flags & sci::SCFIND_WHOLEWORD) != 0),
          wordStart_((flags & sci::SCFIND_WORDSTART) != 0) {}

    std::int64_t Length() const { return length_; }
    bool MatchCase() const { return matchCase_; }

    // The limit test must stay first, because the contiguous comparison below reads the text
    // without a bounds test of its own. With a limit of 10 and a pattern of 3 bytes, position 7 is
    // the last that can pass.
    bool MatchesAt(std::int64_t pos) const {
        if (pos + length_ > limit_) return false;
        if (const unsigned char* whole = bytes_.Contiguous()) {
            if (!SameText(whole + pos)) return false;
        } else {
            for (std::int64_t i = 0; i < length_; ++i) {
                if (!SameByte(bytes_.At(pos + i), pattern_[i])) return false;
            }
        }
        // Without match case the control compares whole characters, so the match cannot end
        // inside one; with it the comparison is by bytes.
        if (!matchCase_ && EnclosingCharacterStart(bytes_, pos + length_) >= 0) return false;
        return MatchesWordOptions(pos);
    }

private:
    bool SameByte(unsigned char have, char want) const {
        const auto wanted = static_cast<unsigned char>(want);
        return matchCase_ ? have == wanted : LowerAscii(have) == LowerAscii(wanted);
    }

    bool SameText(const unsigned char* text) const {
        if (matchCase_) return std::memcmp(text, pattern_.data(), pattern_.size()) == 0;
        for (std::size_t i = 0; i < pattern_.size(); ++i) {
            if (!SameByte(text[i], pattern_[i])) return false;
        }
        return true;
    }

    // With both options set, either one is enough: "cat" in "cats" fails as a whole word but still
    // passes as a word start.
    bool MatchesWordOptions(std::int64_t pos) const {
        if (!wholeWord_ && !wordStart_) return true;
        if (wholeWord_ && length_ > 0 && IsWordStartAt(pos) && IsWordEndAt(pos + length_)) {
            return true;
        }
        return wordStart_ && IsWordStartAt(pos);
    }

    // A run of punctuation counts as a word too, so a change between letters and punctuation is a
    // boundary. The end of the document is tested first, so position 0 of an empty document starts
    // no word.
    bool IsWordStartAt(std::int64_t pos) const {
        if (pos >= bytes_.Length()) return false;
        if (pos <= 0) return true;
        const CharacterClass here = ClassOfCharacter(CharacterAfter(bytes_, pos));
        const CharacterClass before = ClassOfCharacter(CharacterBefore(bytes_, pos));
        return (here == CharacterClass::Word || here == CharacterClass::Punctuation) &&
               here != before;
    }

    bool IsWordEndAt(std::int64_t pos) const {
        if (pos <= 0) return false;
        if (pos >= bytes_.Length()) return true;
        const CharacterClass here = ClassOfCharacter(CharacterAfter(bytes_, pos));
        const CharacterClass before = ClassOfCharacter(CharacterBefore(bytes_, pos));
        return (before == CharacterClass::Word || before == CharacterClass::Punctuation) &&
               before != here;
    }

    DocumentBytes& bytes_;
    std::string_view pattern_;
    std::int64_t length_;
    std::int64_t limit_;
    bool matchCase_;
    bool wholeWord_;
    bool wordStart_;
};

FoundText Found(std::int64_t start, std::int64_t length) {
    FoundText found;
    found.start = start;
    found.end = start + length;
    return found;
}

} // namespace

FoundText FindLiteral(DocumentBytes& bytes, std::int64_t min, std::int64_t max,
                      std::string_view pattern, int flags) {
    const bool forward = min <= max;
    const std::int64_t startPos = MoveOutsideCharacter(bytes, min, forward);
    const std::int64_t endPos = MoveOutsideCharacter(bytes, max, forward);
    const LiteralMatcher matcher(bytes, pattern, flags, std::max(startPos, endPos));

    if (forward) {
        // A match starts on a character, which every ASCII and lead byte does; a trail byte
        // does only when it is not inside a well-formed character.
        const auto firstByte = static_cast<unsigned char>(pattern.front());
        const unsigned char first = matcher.MatchCase() ? firstByte : LowerAscii(firstByte);
        // One past the last start from which the pattern still fits: endPos 10 and length 3 give
        // 8, so 7 is the last candidate. A pattern longer than the range leaves no candidates.
        const std::int64_t candidatesEnd = endPos - matcher.Length() + 1;
        for (std::int64_t pos = startPos; pos < candidatesEnd; ++pos) {
            pos = bytes.FindByte(pos, candidatesEnd, first, !matcher.MatchCase());
            if (pos < 0) break;
            if (IsTrailByte(first) && EnclosingCharacterStart(bytes, pos) >= 0) continue;
            if (matcher.MatchesAt(pos)) return Found(pos, matcher.Length());
        }
        return {};
    }

    // Backwards the control starts one character before the range's start and steps back a
    // character at a time down to its end.
    for (std::int64_t pos = PreviousCharacterPosition(bytes, startPos); pos >= endPos;
         pos = PreviousCharacterPosition(bytes, pos)) {
        // The limit is startPos here, so a match may not run past it: from 10, a 3-byte pattern is
        // refused at 9 and 8.
        if (matcher.MatchesAt(pos)) return Found(pos, matcher.Length());
        // Position 0 has nothing before it; if the step back stayed at 0, an endPos of 0 would
        // keep the loop running forever.
        if (pos == 0) break;
    }
    return {};
}

} // namespace kavrel::host::search
