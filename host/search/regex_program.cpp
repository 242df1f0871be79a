/*
 * Compiles a regular expression into a flat list of nodes, byte sets and flags, in one pass and
 * without a syntax tree. Compile resets the program and calls CompileElement for each element; the
 * handlers share the cursor i_ and leave it on the last character they used. Literals, classes and
 * escapes append nodes, while a repeat character changes or duplicates the node appended last.
 * Groups become an open and a close node with the same tag number. A false result means the
 * pattern was refused, and the program may then hold the nodes of the part already read.
 */
#include "search/regex_program.h"

#include "search/word_classes.h"

namespace kavrel::host::search {

namespace {

// Tags run from 1 to 9, since a back reference is a single digit; slot 0 of the tag arrays is not
// assigned by the compiler.
constexpr int kMaxTag = 9;

bool IsAsciiLetter(unsigned char c) {
    return (c >= 'a' && c <= 'z') || (c >= 'A' && c <= 'Z');
}

int HexDigit(unsigned char c) {
    if (c >= '0' && c <= '9') return c - '0';
    if (c >= 'a' && c <= 'f') return c - 'a' + 10;
    if (c >= 'A' && c <= 'F') return c - 'A' + 10;
    return -1;
}

bool IsSpaceByte(unsigned char c) {
    return c == ' ' || (c >= '\t' && c <= '\r');
}

// \d \s \w and their negations; false for any other letter.
bool ClassEscape(unsigned char letter, ByteSet& set) {
    // Built apart from set, so that the flip for a negated class leaves earlier members alone:
    // "[a\D]" keeps its 'a'.
    ByteSet own;
    for (int b = 0; b < 256; ++b) {
        const auto byte = static_cast<unsigned char>(b);
        switch (letter) {
            case 'd':
            case 'D': own[b] = byte >= '0' && byte <= '9'; break;
            case 's':
            case 'S': own[b] = IsSpaceByte(byte); break;
            case 'w':
            case 'W': own[b] = IsWordByte(byte); break;
            // Reached on the first pass, before set is touched, so the caller can go on to read
            // the letter as a byte escape.
            default: return false;
        }
    }
    if (letter == 'D' || letter == 'S' || letter == 'W') own.flip();
    set |= own;
    return true;
}

// The byte an escape stands for, from pattern[i] (the character after the backslash) on; i is
// left on the escape's last character.
unsigned char ByteEscape(std::string_view pattern, std::size_t& i) {
    const auto c = static_cast<unsigned char>(pattern[i]);
    switch (c) {
        case 'a': return '\a';
        case 'b': return '\b'; // the backspace byte, never a word boundary
        case 'f': return '\f';
        case 'n': return '\n';
        case 'r': return '\r';
        case 't': return '\t';
        case 'v': return '\v';
        case 'x':
            // Exactly two hex digits are needed: "\x41" gives 4 * 16 + 1 = 65, while "\x4" gives a
            // plain 'x' and leaves the '4' to be read as a literal.
            if (i + 2 < pattern.size() && HexDigit(pattern[i + 1]) >= 0 &&
                HexDigit(pattern[i + 2]) >= 0) {
                const int value = HexDigit(pattern[i + 1]) * 16 + HexDigit(pattern[i + 2]);
                i += 2;
                return static_cast<unsigned char>(value);
            }
            return 'x';
        default: return c;
    }
}

// Good for one Compile call, because the tag state is not reset there. The pattern's text and the
// program are borrowed and must outlive the object.
class RegexCompiler {
public:
    RegexCompiler(std::string_view pattern, bool matchCase, bool posix, RegexProgram& program)
        : pattern_(pattern), matchCase_(matchCase), posix_(posix), program_(program) {}

    bool Compile() {
        program_ = RegexProgram{};
        program_.onlyLineEnd = pattern_ == "$";
        for (i_ = 0; i_ < pattern_.size(); ++i_) {
            if (!CompileElement()) return false;
        }
        // A group still open at the end refuses the pattern.
        return openTags_.empty();
    }

private:
    bool CompileElement() {
        const auto c = static_cast<unsigned char>(pattern_[i_]);
        switch (c) {
            case '.': Add(RegexOp::Any); return true;
            case '[': return CompileClass();
            case '^':
                // Only the very first character is an anchor, so a '^' right after an opening
                // group is an ordinary byte.
                if (i_ == 0)
                    Add(RegexOp::LineStart);
                else
                    AddByte(c, false);
                return true;
            case '$':
                if (i_ + 1 == pattern_.size())
                    Add(RegexOp::LineEnd);
                else
                    AddByte(c, false);
                return true;
            case '*':
            case '+':
            case '?': return CompileRepeat(c);
            case '\\': return CompileEscape();
            case '(':
                if (posix_) return OpenTag();
                AddByte(c, false);
                return true;
            case ')':
                if (posix_) return CloseTag();
                AddByte(c, false);
                return true;
            default: AddByte(c, !matchCase_); return true;
        }
    }

    bool CompileEscape() {
        if (++i_ >= pattern_.size()) return false;
        const auto c = static_cast<unsigned char>(pattern_[i_]);
        // Exactly one spelling of the parentheses groups: escaped without posix, plain with it.
        // The other spelling is a literal.
        if (c == '(' && !posix_) return OpenTag();
        if (c == ')' && !posix_) return CloseTag();
        if (c == '<' || c == '>') {
            Add(c == '<' ? RegexOp::WordStart : RegexOp::WordEnd);
            return true;
        }
        if (c >= '1' && c <= '9') {
            const int tag = c - '0';
            // The group must already be closed, so a reference from inside its own group is
            // refused.
            if (!closedTags_[tag]) return false;
            Add(RegexOp::BackReference, static_cast<unsigned char>(tag));
            // Makes the matcher stop remembering failed positions, since the outcome then depends
            // on the captured text as well.
            program_.hasBackReference = true;
            return true;
        }
        ByteSet set;
        if (ClassEscape(c, set)) {
            AddSet(set);
            return true;
        }
        // An escaped byte is taken exactly, whatever the case option.
        AddByte(ByteEscape(pattern_, i_), false);
        return true;
    }

    bool CompileClass() {
        std::size_t j = i_ + 1;
        const bool negate = j < pattern_.size() && pattern_[j] == '^';
        if (negate) ++j;
        ByteSet set;
        // A ']' in first place, also after '^', is a member and not the end: "[]a]" holds ']' and
        // 'a'.
        bool first = true;
        for (;;) {
            if (j >= pattern_.size()) return false;
            if (pattern_[j] == ']' && !first) break;
            first = false;
            int low = ClassMember(j, set);
            if (low == -2) return false;
            // A '-' just before the closing bracket is a literal, so "[a-]" holds 'a' and '-'.
            // After a class escape low is -1, so a '-' there is read as a member of its own.
            if (low >= 0 && j + 1 < pattern_.size() && pattern_[j] == '-' &&
                pattern_[j + 1] != ']') {
                ++j;
                const int high = ClassMember(j, set);
                if (high < low) return false; // a reversed range, or a class as its end
                for (int b = low; b <= high; ++b) set[b] = true;
            } else if (low >= 0) {
                set[low] = true;
            }
        }
        // Leaves the cursor on the ']', which the loop in Compile then steps over.
        i_ = j;
        // Both cases must be added before the negation. "[^a]" without match case collects 'a' and
        // 'A' and then excludes both; flipped first, the set would still hold 'A' and bring 'a'
        // back.
        if (!matchCase_) {
            for (int b = 'a'; b <= 'z'; ++b) {
                if (set[b] || set[b - 32]) set[b] = set[b - 32] = true;
            }
        }
        if (negate) set.flip();
        AddSet(set);
        return true;
    }

    // One member of a class at pattern[j]: its byte, or -1 after adding a class escape to set, or
    // -2 for a backslash that ends the pattern. j is left after the member.
    int ClassMember(std::size_t& j, ByteSet& set) {
        auto c = static_cast<unsigned char>(pattern_[j]);
        if (c != '\\') {
            ++j;
            return c;
        }
        if (++j >= pattern_.size()) return -2;
        c = static_cast<unsigned char>(pattern_[j]);
        if (ClassEscape(c, set)) {
            ++j;
            return -1;
        }
        const unsigned char byte = ByteEscape(pattern_, j);
        ++j;
        return byte;
    }

    bool CompileRepeat(unsigned char c) {
        if (program_.nodes.empty()) return false;
        RegexNode& previous = program_.nodes.back();
        if (previous.repeat == Repeat::Greedy || previous.repeat == Repeat::Lazy) {
            return true; // a repeat of a repeat is the same repeat
        }
        if (previous.repeat == Repeat::Optional) return false;
        // Only nodes that consume one byte can repeat, so a repeat after a group, an anchor or a
        // back reference is refused.
        if (previous.op != RegexOp::Byte && previous.op != RegexOp::Set &&
            previous.op != RegexOp::Any) {
            return false;
        }
        // The '?' of "*?" or "+?" is consumed here, or it would be taken for another repeat. '?'
        // itself has no lazy form.
        const bool lazy = c != '?' && i_ + 1 < pattern_.size() && pattern_[i_ + 1] == '?';
        if (lazy) ++i_;
        const Repeat repeat = lazy ? Repeat::Lazy : Repeat::Greedy;
        if (c == '?') {
            // The control's "zero or one" works for single bytes and '.', but a class under it
            // repeats like '*' (so does a letter without match case, which is a class then).
            previous.repeat = previous.op == RegexOp::Set ? Repeat::Greedy : Repeat::Optional;
        } else if (c == '*') {
            previous.repeat = repeat;
        } else {
            // "+" becomes one required node followed by a repeated copy, so "a+" compiles like
            // "aa*". The first node must stay Once to demand its byte.
            RegexNode more = previous;
            more.repeat = repeat;
            program_.nodes.push_back(more);
        }
        return true;
    }

    bool OpenTag() {
        if (nextTag_ > kMaxTag) return false;
        Add(RegexOp::TagOpen, static_cast<unsigned char>(nextTag_));
        // Tags are numbered in the order the groups open, and the stack closes the innermost
        // first: in "(a(b)c)" with posix, the first ')' closes 2 and the second closes 1.
        openTags_.push_back(nextTag_++);
        return true;
    }

    bool CloseTag() {
        if (openTags_.empty()) return false;
        const int tag = openTags_.back();
        openTags_.pop_back();
        closedTags_[tag] = true;
        Add(RegexOp::TagClose, static_cast<unsigned char>(tag));
        return true;
    }

    void Add(RegexOp op, unsigned char value = 0) {
        RegexNode node;
        node.op = op;
        node.value = value;
        program_.nodes.push_back(node);
    }

    void AddByte(unsigned char c, bool bothCases) {
        if (bothCases && IsAsciiLetter(c)) {
            ByteSet set;
            // Bit 5 is the only difference between the cases: 'k' is 0x6B and 'K' is 0x4B.
            set[c | 0x20] = set[c & ~0x20] = true;
            AddSet(set);
        } else {
            Add(RegexOp::Byte, c);
        }
    }

    void AddSet(const ByteSet& set) {
        RegexNode node;
        node.op = RegexOp::Set;
        // The index is taken before the push, so it names the set about to be added; unlike a
        // pointer, it stays valid when the vector grows.
        node.set = static_cast<std::uint32_t>(program_.sets.size());
        program_.sets.push_back(set);
        program_.nodes.push_back(node);
    }

    std::string_view pattern_;
    bool matchCase_;
    bool posix_;
    RegexProgram& program_;
    std::size_t i_ = 0;
    int nextTag_ = 1;
    std::vector<int> openTags_;
    bool closedTags_[kMaxTag + 1] = {};
};

} // namespace

// The program's earlier contents are lost even when the pattern is refused.
bool CompileRegex(std::string_view pattern, bool matchCase, bool posix, RegexProgram& program) {
    return RegexCompiler(pattern, matchCase, posix, program).Compile();
}

} // namespace kavrel::host::search
