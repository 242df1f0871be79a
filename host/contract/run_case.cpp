/*
 * Runs one table row against a newly created editor control and compares what the control did with
 * what the row expects. RunCase first parses the settings and looks up the action's verb in a
 * table, so a malformed row is reported without opening a window. PrepareControl then loads the
 * document, and the chosen handler sends its messages and writes the replies as one line of text.
 * That line is compared as raw bytes and escaped for the report. Between cases nothing is kept
 * here but the registered window class.
 */
#include "contract/run_case.h"

#include <algorithm>
#include <charconv>
#include <cstdint>
#include <iterator>
#include <memory>
#include <optional>
#include <string_view>
#include <vector>

#include "control/editor_control.h"
#include "editor/scintilla.h"

namespace kavrel::contract {
namespace {

using host::EditorControl;

// Each case gets a fresh control in a parent window that ignores its notifications, as the table
// was measured: no lexer, no host behind it.
constexpr char ParentClassName[] = "KavrelContractParent";

LRESULT CALLBACK ParentProc(HWND window, UINT message, WPARAM wParam, LPARAM lParam) {
    if (message == WM_NOTIFY) return 0;
    // Creation messages need the default answer too: a plain 0 for WM_NCCREATE would make
    // CreateWindowExA fail.
    return DefWindowProcA(window, message, wParam, lParam);
}

HWND CreateParent() {
    WNDCLASSA windowClass{};
    windowClass.lpfnWndProc = ParentProc;
#ifdef _WIN32
    windowClass.hInstance = GetModuleHandleA(nullptr);
#endif
    windowClass.lpszClassName = ParentClassName;
    RegisterClassA(&windowClass); // fails harmlessly from the second case on
    // Style 0 lacks WS_VISIBLE, so the parent is not shown. The result is null on failure, which
    // CaseEditor checks before it builds a control.
    return CreateWindowExA(0, ParentClassName, "kavrel-contract", 0, 0, 0, 800, 600, nullptr,
                           nullptr, windowClass.hInstance, nullptr);
}

// The parent outlives the control: the control is destroyed first.
struct CaseEditor {
    // Members are initialised in the order they are declared, and the control's initialiser reads
    // parent, so parent has to stay first.
    HWND parent = CreateParent();
    std::unique_ptr<EditorControl> control =
        parent != nullptr ? std::make_unique<EditorControl>(parent, 1) : nullptr;
    ~CaseEditor() {
        // Members are destroyed after the destructor's body, so without this reset the parent
        // window would go first.
        control.reset();
        if (parent != nullptr) DestroyWindow(parent);
    }
};

// Accepts decimal or 0x hexadecimal with an optional minus sign, and the whole text must be used
// up: "-0x10" gives -16, while "12a", an empty text and a value too large for 64 bits give
// nothing. The sign and prefix are removed by hand because from_chars does not read a 0x prefix.
std::optional<std::int64_t> ParseNumber(std::string_view text) {
    int base = 10;
    bool negative = false;
    if (!text.empty() && text[0] == '-') {
        negative = true;
        text.remove_prefix(1);
    }
    if (text.size() > 2 && text[0] == '0' && (text[1] == 'x' || text[1] == 'X')) {
        base = 16;
        text.remove_prefix(2);
    }
    std::int64_t value = 0;
    auto [end, error] = std::from_chars(text.data(), text.data() + text.size(), value, base);
    if (error != std::errc() || end != text.data() + text.size() || text.empty())
        return std::nullopt;
    return negative ? -value : value;
}

// The action's first `count` words and the rest after the following blank (possibly empty).
struct ActionWords {
    std::vector<std::string_view> words;
    std::string_view rest;
    bool complete = false;
};

// Without a rest the action must have exactly count words: "indent 0 4" fits a count of 3, and a
// fourth word leaves complete false. With a rest, a blank must follow the last counted word even
// if the text after it is empty. The words are views into action, which must outlive them.
ActionWords SplitAction(std::string_view action, std::size_t count, bool withRest) {
    ActionWords out;
    std::size_t pos = 0;
    while (out.words.size() < count) {
        std::size_t blank = action.find(' ', pos);
        if (blank == std::string_view::npos) {
            if (withRest || out.words.size() + 1 < count) return out;
            out.words.push_back(action.substr(pos));
            // A trailing blank, as in "column ", gives an empty last word and so an incomplete
            // action. Empty words further forward pass here and are refused later by ParseNumber.
            out.complete = !out.words.back().empty();
            return out;
        }
        out.words.push_back(action.substr(pos, blank - pos));
        pos = blank + 1;
    }
    if (!withRest) return out; // more words than expected
    out.rest = action.substr(pos);
    out.complete = true;
    return out;
}

// These values apply to a row whose settings are empty or "-", and to keys that a row leaves out.
struct Settings {
    bool useTabs = true;
    int width = 8;
    std::int64_t caret = 0;
    int eol = sci::SC_EOL_LF;
};

std::optional<Settings> ParseSettings(std::string_view text) {
    Settings settings;
    if (text == "-" || text.empty()) return settings;
    std::size_t pos = 0;
    // The bound includes the end of the text, so a trailing comma yields one more, empty item,
    // which is refused for lack of '='. When a key is repeated the last one wins.
    while (pos <= text.size()) {
        std::size_t comma = text.find(',', pos);
        if (comma == std::string_view::npos) comma = text.size();
        std::string_view item = text.substr(pos, comma - pos);
        pos = comma + 1;
        std::size_t equals = item.find('=');
        if (equals == std::string_view::npos) return std::nullopt;
        std::string_view key = item.substr(0, equals);
        std::string_view value = item.substr(equals + 1);
        // Handled before the number is parsed, because its value is a word.
        if (key == "eol") {
            if (value == "lf") {
                settings.eol = sci::SC_EOL_LF;
            } else if (value == "crlf") {
                settings.eol = sci::SC_EOL_CRLF;
            } else if (value == "cr") {
                settings.eol = sci::SC_EOL_CR;
            } else {
                return std::nullopt;
            }
            continue;
        }
        std::optional<std::int64_t> number = ParseNumber(value);
        if (!number) return std::nullopt;
        if (key == "tabs") {
            settings.useTabs = *number != 0;
        } else if (key == "width") {
            settings.width = static_cast<int>(*number);
        } else if (key == "caret") {
            settings.caret = *number;
        } else {
            return std::nullopt;
        }
    }
    return settings;
}

// The arguments are signed so that a row can pass -1, which the casts turn into the all-ones
// value.
LRESULT Send(const EditorControl& control, UINT message, std::int64_t w, std::int64_t l = 0) {
    return control.Send(message, static_cast<WPARAM>(w), static_cast<LPARAM>(l));
}
// The pointer is const so that input text can be passed, but SCI_GETTAG and others write through
// it; such calls need writable memory behind it.
LRESULT SendPointer(const EditorControl& control, UINT message, std::int64_t w,
                    const void* pointer) {
    return control.Send(message, static_cast<WPARAM>(w), reinterpret_cast<LPARAM>(pointer));
}

std::string Number(std::int64_t value) {
    return std::to_string(value);
}

// Put in both result fields before a search, so that a control that leaves them alone can be told
// from one that writes a value such as -1.
constexpr std::int32_t untouched = -77777;

// One search as the table records it: ret and found, plus the tag when asked and found.
std::string Find(const EditorControl& control, std::int64_t flags, std::int64_t min,
                 std::int64_t max, const std::string& pattern, bool withTag) {
    // A result reads like "ret=3 found=3,6". The found part depends on whether the fields were
    // written, not on ret, so a failed search that writes them is recorded with its numbers.
    sci::TextToFind record{};
    record.chrg.cpMin = static_cast<std::int32_t>(min);
    record.chrg.cpMax = static_cast<std::int32_t>(max);
    record.lpstrText = pattern.c_str();
    record.chrgText.cpMin = untouched;
    record.chrgText.cpMax = untouched;
    std::int64_t ret = SendPointer(control, sci::SCI_FINDTEXT, flags, &record);
    std::string out = "ret=" + Number(ret) + " found=";
    if (record.chrgText.cpMin == untouched && record.chrgText.cpMax == untouched) {
        out += "untouched";
    } else {
        out += Number(record.chrgText.cpMin) + "," + Number(record.chrgText.cpMax);
    }
    if (withTag && ret >= 0) {
        // A tag is a piece of the document, so the document's length plus some slack is room
        // enough, and the zero fill ends the string. The tag belongs to the latest search, so no
        // other search may come between.
        std::vector<char> tag(static_cast<std::size_t>(control.Length()) + 16, '\0');
        SendPointer(control, sci::SCI_GETTAG, 1, tag.data());
        out += " tag1=" + std::string(tag.data());
    }
    return out;
}

// Collects successive matches, each search starting where the last match ended: "ab" in "abab"
// from 0 to 4 gives "matches=0,2;2,4". A start at or past end gives an empty list.
std::string FindAll(const EditorControl& control, std::int64_t flags, std::int64_t start,
                    std::int64_t end, const std::string& pattern) {
    std::string out = "matches=";
    bool first = true;
    for (std::int64_t pos = start; pos < end;) {
        sci::TextToFind record{};
        record.chrg.cpMin = static_cast<std::int32_t>(pos);
        record.chrg.cpMax = static_cast<std::int32_t>(end);
        record.lpstrText = pattern.c_str();
        if (SendPointer(control, sci::SCI_FINDTEXT, flags, &record) < 0) break;
        if (!first) out += ";";
        first = false;
        out += Number(record.chrgText.cpMin) + "," + Number(record.chrgText.cpMax);
        // An empty match is recorded and then ends the loop, since the next search would start at
        // the same place.
        if (record.chrgText.cpMax == record.chrgText.cpMin) break;
        pos = record.chrgText.cpMax;
    }
    return out;
}

std::string DocText(const EditorControl& control) {
    return control.Text();
}

// The line is n[0] and the wanted indentation n[1]. The queries follow the change, so they record
// what the control made of it rather than what was asked.
std::string SetIndentation(const EditorControl& control, const std::vector<std::int64_t>& n,
                           const std::string&) {
    Send(control, sci::SCI_SETLINEINDENTATION, n[0], n[1]);
    return "doc=" + DocText(control) +
           " indent=" + Number(Send(control, sci::SCI_GETLINEINDENTATION, n[0])) +
           " indentpos=" + Number(Send(control, sci::SCI_GETLINEINDENTPOSITION, n[0]));
}

std::string ReplaceTarget(const EditorControl& control, const std::vector<std::int64_t>& n,
                          const std::string& text) {
    Send(control, sci::SCI_SETTARGETSTART, n[0]);
    Send(control, sci::SCI_SETTARGETEND, n[1]);
    // A length of -1 means that the text ends at its NUL, so a \0 written in the row cuts the
    // replacement short. The target is read back afterwards to record where the control left it.
    std::int64_t ret = SendPointer(control, sci::SCI_REPLACETARGET, -1, text.c_str());
    return "ret=" + Number(ret) + " target=" + Number(Send(control, sci::SCI_GETTARGETSTART, 0)) +
           "," + Number(Send(control, sci::SCI_GETTARGETEND, 0)) + " doc=" + DocText(control);
}

std::string GetTextRange(const EditorControl& control, const std::vector<std::int64_t>& n,
                         const std::string&) {
    // Room for whatever the range claims, plus the whole document, zero-filled; a backwards
    // range gets room before the text too, as the control puts its NUL at max - min there.
    const std::int64_t claimed = std::max<std::int64_t>(n[1] - n[0], 0);
    // An end of -1 means the end of the document and is not a backwards range. For 5 to 2, before
    // is 3 and claimed is 0, so a NUL written at text[-3] lands on the buffer's first byte.
    const std::int64_t before = n[1] == -1 ? 0 : std::max<std::int64_t>(n[0] - n[1], 0);
    std::vector<char> buffer(static_cast<std::size_t>(before + claimed + control.Length() + 16),
                             '\0');
    char* const text = buffer.data() + before;
    sci::TextRange range{};
    range.chrg.cpMin = static_cast<std::int32_t>(n[0]);
    range.chrg.cpMax = static_cast<std::int32_t>(n[1]);
    range.lpstrText = text;
    std::int64_t ret = SendPointer(control, sci::SCI_GETTEXTRANGE, 0, &range);
    // Reads up to the first NUL, which the zero fill provides even if the control writes nothing.
    return "ret=" + Number(ret) + " text=" + std::string(text);
}

// The actions a row may ask for: the verb, how many words it takes with its numbers, whether a
// text follows them, and what the row records.
struct Action {
    std::string_view verb;
    // The verb is counted, so 4 means three numbers. Handlers index numbers without checking,
    // relying on ParseAction to supply words - 1 of them; a handler that needs another number
    // needs this count raised.
    std::size_t words;
    bool withText;
    // A plain function pointer suffices because the lambdas capture nothing, which also lets the
    // table be constexpr.
    std::string (*run)(const EditorControl&, const std::vector<std::int64_t>& numbers,
                       const std::string& text);
};

constexpr Action Actions[] = {
    {"find", 4, true,
     [](const EditorControl& c, const std::vector<std::int64_t>& n, const std::string& text) {
         return Find(c, n[0], n[1], n[2], text, false);
     }},
    {"findtag", 4, true,
     [](const EditorControl& c, const std::vector<std::int64_t>& n, const std::string& text) {
         return Find(c, n[0], n[1], n[2], text, true);
     }},
    {"findall", 4, true,
     [](const EditorControl& c, const std::vector<std::int64_t>& n, const std::string& text) {
         return FindAll(c, n[0], n[1], n[2], text);
     }},
    {"indent", 3, false, SetIndentation},
    {"replacetarget", 3, true, ReplaceTarget},
    {"textrange", 3, false, GetTextRange},
    {"query", 4, false,
     [](const EditorControl& c, const std::vector<std::int64_t>& n, const std::string&) {
         // Sends whatever message the row names, with both arguments as plain numbers, so it suits
         // messages that expect no pointer.
         return "ret=" + Number(Send(c, static_cast<UINT>(n[0]), n[1], n[2]));
     }},
    {"column", 2, false,
     [](const EditorControl& c, const std::vector<std::int64_t>& n, const std::string&) {
         return "ret=" + Number(Send(c, sci::SCI_GETCOLUMN, n[0]));
     }},
};

// A row's action read for the verb it names: its numbers and its text (unescaped).
struct ParsedAction {
    std::vector<std::int64_t> numbers;
    std::string text;
};

std::optional<ParsedAction> ParseAction(const Action& action, std::string_view text) {
    const ActionWords words = SplitAction(text, action.words, action.withText);
    if (!words.complete) return std::nullopt;
    ParsedAction parsed;
    // Starts at 1 to skip the verb. "findall 0 0 9 a b" gives the numbers 0, 0 and 9 and the text
    // "a b", blank included.
    for (std::size_t i = 1; i < words.words.size(); ++i) {
        std::optional<std::int64_t> number = ParseNumber(words.words[i]);
        if (!number) return std::nullopt;
        parsed.numbers.push_back(*number);
    }
    // Unescaped after the split, so escapes in the text cannot affect where the words end.
    parsed.text = Unescape(words.rest);
    return parsed;
}

// The document and settings of the row, in the control as the table was measured: UTF-8, the
// caret placed, nothing to undo.
void PrepareControl(const EditorControl& control, const Settings& settings,
                    const std::string& doc) {
    Send(control, sci::SCI_SETCODEPAGE, sci::SC_CP_UTF8);
    Send(control, sci::SCI_SETUSETABS, settings.useTabs ? 1 : 0);
    Send(control, sci::SCI_SETTABWIDTH, settings.width);
    Send(control, sci::SCI_SETEOLMODE, settings.eol);
    // The length is passed explicitly, so NUL bytes in the document go in as well.
    SendPointer(control, sci::SCI_ADDTEXT, static_cast<std::int64_t>(doc.size()), doc.data());
    // The caret can be placed only once the text is there; in an empty document the position would
    // be limited to 0.
    Send(control, sci::SCI_GOTOPOS, settings.caret);
    // Comes after the insertion, which would otherwise remain as a step to undo.
    Send(control, sci::SCI_EMPTYUNDOBUFFER, 0);
}

} // namespace

// A row that cannot be run returns early with error set, which keeps it apart from a row that ran
// and gave another result.
CaseOutcome RunCase(const CaseRow& row) {
    CaseOutcome outcome;
    const std::optional<Settings> settings = ParseSettings(row.settings);
    if (!settings) {
        outcome.error = "bad settings '" + row.settings + "'";
        return outcome;
    }
    // With no blank in the action, find gives npos and the whole action is the verb. Verbs are
    // compared in full, so "find" does not catch "findall".
    const std::string_view verb = std::string_view(row.action).substr(0, row.action.find(' '));
    const auto action = std::find_if(std::begin(Actions), std::end(Actions),
                                     [&](const Action& a) { return a.verb == verb; });
    if (action == std::end(Actions)) {
        outcome.error = "unknown action '" + std::string(verb) + "'";
        return outcome;
    }
    const std::optional<ParsedAction> parsed = ParseAction(*action, row.action);
    if (!parsed) {
        outcome.error = "bad action";
        return outcome;
    }
    // Lives until the return, so the handler has finished with the control before both windows are
    // destroyed.
    CaseEditor editor;
    if (editor.control == nullptr || editor.control->Window() == nullptr) {
        outcome.error = "the editor control could not be created";
        return outcome;
    }
    PrepareControl(*editor.control, *settings, row.doc);
    const std::string raw = action->run(*editor.control, parsed->numbers, parsed->text);
    // The escaped form is for the report. The comparison below uses raw bytes, so a row may spell
    // a tab as \t or \x09 and match either way.
    outcome.actual = Escape(raw);
    // The real control aborted here: surviving is all that is asked.
    outcome.passed = row.expect == "crash" || Unescape(row.expect) == raw;
    return outcome;
}

} // namespace kavrel::contract
