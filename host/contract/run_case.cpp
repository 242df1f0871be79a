/*
 * Runs one row of the case table on a newly created editor control and compares the outcome with
 * the expected text. RunCase reads the settings, builds the control, loads the document and then
 * lets the first word of the action choose the messages to send. The answers are put together as
 * one string of raw bytes, which is compared with the unescaped expect field. A row that cannot be
 * understood, or a control that cannot be created, is reported through the error field and not as
 * a failed case.
 */
#include "contract/run_case.h"

#include <algorithm>
#include <charconv>
#include <cstdint>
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
    return DefWindowProcA(window, message, wParam, lParam);
}

// The window gets no visible style and is never shown. The result is null on failure, which
// CaseEditor passes on as a missing control.
HWND CreateParent() {
    WNDCLASSA windowClass{};
    windowClass.lpfnWndProc = ParentProc;
#ifdef _WIN32
    windowClass.hInstance = GetModuleHandleA(nullptr);
#endif
    windowClass.lpszClassName = ParentClassName;
    RegisterClassA(&windowClass); // fails harmlessly from the second case on
    return CreateWindowExA(0, ParentClassName, "kavrel-contract", 0, 0, 0, 800, 600, nullptr,
                           nullptr, windowClass.hInstance, nullptr);
}

// The parent outlives the control: the control is destroyed first.
struct CaseEditor {
    // Must stay declared before control, because members are initialised in this order and the
    // control is given this window.
    HWND parent = CreateParent();
    std::unique_ptr<EditorControl> control =
        parent != nullptr ? std::make_unique<EditorControl>(parent, 1) : nullptr;
    ~CaseEditor() {
        // Members are destroyed only after the destructor body has run, so without this reset the
        // parent would be destroyed while the control still exists.
        control.reset();
        if (parent != nullptr) DestroyWindow(parent);
    }
};

// Accepts decimal and 0x numbers with an optional minus sign, so "-0x10" gives -16. The sign and
// the prefix are removed by hand because from_chars does not accept a 0x prefix.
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
    // The number must fill the whole word: "12a", an empty word and a value too large for 64 bits
    // all give no number.
    if (error != std::errc() || end != text.data() + text.size() || text.empty())
        return std::nullopt;
    return negative ? -value : value;
}

// The action's first `count` words and the rest after the following blank (possibly empty).
struct ActionWords {
    // The verb is words[0] and the arguments follow. The views point into the action text, which
    // must outlive them.
    std::vector<std::string_view> words;
    std::string_view rest;
    // Has to be checked before words or rest are used, since a failed split leaves them partly
    // filled.
    bool complete = false;
};

// With withRest, "find 0 0 10 ab c" and count 4 give four words and the rest "ab c". Without it
// the action must have exactly count words, so "indent 2 4" fits a count of 3. Two blanks in a row
// make an empty word, which ParseNumber later refuses.
ActionWords SplitAction(std::string_view action, std::size_t count, bool withRest) {
    ActionWords out;
    std::size_t pos = 0;
    while (out.words.size() < count) {
        std::size_t blank = action.find(' ', pos);
        if (blank == std::string_view::npos) {
            // With withRest, the blank after the last word is required even when the rest is
            // empty: "find 0 0 10" is incomplete, but the same text with a blank at its end is
            // complete.
            if (withRest || out.words.size() + 1 < count) return out;
            out.words.push_back(action.substr(pos));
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

// These values hold for every key that the settings cell leaves out.
struct Settings {
    bool useTabs = true;
    int width = 8;
    std::int64_t caret = 0;
    int eol = sci::SC_EOL_LF;
};

// Reads items of the form key=value separated by commas. An unknown key or a bad value refuses the
// whole cell, and when a key is repeated the last one wins.
std::optional<Settings> ParseSettings(std::string_view text) {
    Settings settings;
    if (text == "-" || text.empty()) return settings;
    std::size_t pos = 0;
    // The comparison includes the end so that a trailing comma is noticed: in "width=4," pos
    // becomes 8, equal to the size, and the empty item there has no equals sign and is refused.
    while (pos <= text.size()) {
        std::size_t comma = text.find(',', pos);
        if (comma == std::string_view::npos) comma = text.size();
        std::string_view item = text.substr(pos, comma - pos);
        pos = comma + 1;
        std::size_t equals = item.find('=');
        if (equals == std::string_view::npos) return std::nullopt;
        std::string_view key = item.substr(0, equals);
        std::string_view value = item.substr(equals + 1);
        // Handled before ParseNumber, because its values are words and would be refused as
        // numbers.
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

LRESULT Send(const EditorControl& control, UINT message, std::int64_t w, std::int64_t l = 0) {
    return control.Send(message, static_cast<WPARAM>(w), static_cast<LPARAM>(l));
}
LRESULT SendPointer(const EditorControl& control, UINT message, std::int64_t w,
                    const void* pointer) {
    return control.Send(message, static_cast<WPARAM>(w), reinterpret_cast<LPARAM>(pointer));
}

std::string Number(std::int64_t value) {
    return std::to_string(value);
}

// Put into the result range before a search, so that a control which writes nothing there can be
// told from one which writes a position.
constexpr std::int32_t untouched = -77777;
constexpr std::int64_t utf8CodePage = 65001; // the table was measured in UTF-8

// One search as the table records it: ret and found, plus the tag when asked and found.
std::string Find(const EditorControl& control, std::int64_t flags, std::int64_t min,
                 std::int64_t max, const std::string& pattern, bool withTag) {
    sci::TextToFind record{};
    record.chrg.cpMin = static_cast<std::int32_t>(min);
    record.chrg.cpMax = static_cast<std::int32_t>(max);
    record.lpstrText = pattern.c_str();
    record.chrgText.cpMin = untouched;
    record.chrgText.cpMax = untouched;
    // The answer reads like "ret=3 found=3,5", or "ret=-1 found=untouched" when the search left
    // the range alone.
    std::int64_t ret = SendPointer(control, sci::SCI_FINDTEXT, flags, &record);
    std::string out = "ret=" + Number(ret) + " found=";
    if (record.chrgText.cpMin == untouched && record.chrgText.cpMax == untouched) {
        out += "untouched";
    } else {
        out += Number(record.chrgText.cpMin) + "," + Number(record.chrgText.cpMax);
    }
    if (withTag && ret >= 0) {
        // The tag is part of the document, so its length plus 16 spare zero bytes leaves room for
        // the text and its terminator. The tag belongs to the latest search, so no other search
        // may come in between.
        std::vector<char> tag(static_cast<std::size_t>(control.Length()) + 16, '\0');
        SendPointer(control, sci::SCI_GETTAG, 1, tag.data());
        out += " tag1=" + std::string(tag.data());
    }
    return out;
}

// Each search begins where the last match ended, so matches do not overlap: "aa" in "aaaa" gives
// "matches=0,2;2,4". With no match the list after the equals sign is empty.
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
        // An empty match is recorded once and ends the list, since the next search would start at
        // the same position again.
        if (record.chrgText.cpMax == record.chrgText.cpMin) break;
        pos = record.chrgText.cpMax;
    }
    return out;
}

std::string DocText(const EditorControl& control) {
    return control.Text();
}

} // namespace

CaseOutcome RunCase(const CaseRow& row) {
    CaseOutcome outcome;
    std::optional<Settings> settings = ParseSettings(row.settings);
    if (!settings) {
        outcome.error = "bad settings '" + row.settings + "'";
        return outcome;
    }
    CaseEditor editor;
    // Both are tested, because the control object can exist without having got its window.
    if (editor.control == nullptr || editor.control->Window() == nullptr) {
        outcome.error = "the editor control could not be created";
        return outcome;
    }
    const EditorControl& control = *editor.control;
    // The settings go in before the text, and the caret only after it, since a position needs text
    // to point into.
    Send(control, sci::SCI_SETCODEPAGE, utf8CodePage);
    Send(control, sci::SCI_SETUSETABS, settings->useTabs ? 1 : 0);
    Send(control, sci::SCI_SETTABWIDTH, settings->width);
    Send(control, sci::SCI_SETEOLMODE, settings->eol);
    // The length is passed along, so a zero byte in the document does not cut it short.
    SendPointer(control, sci::SCI_ADDTEXT, static_cast<std::int64_t>(row.doc.size()),
                row.doc.data());
    Send(control, sci::SCI_GOTOPOS, settings->caret);
    // Loading the document is thereby no longer a step that could be undone.
    Send(control, sci::SCI_EMPTYUNDOBUFFER, 0);

    std::string_view action = row.action;
    // For an action without a blank, find returns npos and the whole action is the verb.
    std::string_view verb = action.substr(0, action.find(' '));
    std::string raw; // the outcome in bytes
    // Converts every word after the verb. On a bad number out may be partly filled, so the callers
    // give up at once.
    auto numbers = [&](const ActionWords& words, std::vector<std::int64_t>& out) {
        for (std::size_t i = 1; i < words.words.size(); ++i) {
            std::optional<std::int64_t> n = ParseNumber(words.words[i]);
            if (!n) return false;
            out.push_back(*n);
        }
        return true;
    };
    std::vector<std::int64_t> n;
    if (verb == "find" || verb == "findtag" || verb == "findall") {
        // The three numbers are the search flags, the start and the end. All that follows is the
        // pattern, blanks included.
        ActionWords words = SplitAction(action, 4, true);
        if (!words.complete || !numbers(words, n)) {
            outcome.error = "bad action";
            return outcome;
        }
        // Unescaped only after the split, so an escaped character can never be taken for a
        // separator.
        std::string pattern = Unescape(words.rest);
        raw = verb == "findall" ? FindAll(control, n[0], n[1], n[2], pattern)
                                : Find(control, n[0], n[1], n[2], pattern, verb == "findtag");
    } else if (verb == "indent") {
        ActionWords words = SplitAction(action, 3, false);
        if (!words.complete || !numbers(words, n)) {
            outcome.error = "bad action";
            return outcome;
        }
        Send(control, sci::SCI_SETLINEINDENTATION, n[0], n[1]);
        // Reports what the control holds after the change: the document, the indentation of the
        // line and the position where its text starts.
        raw = "doc=" + DocText(control) +
              " indent=" + Number(Send(control, sci::SCI_GETLINEINDENTATION, n[0])) +
              " indentpos=" + Number(Send(control, sci::SCI_GETLINEINDENTPOSITION, n[0]));
    } else if (verb == "replacetarget") {
        ActionWords words = SplitAction(action, 3, true);
        if (!words.complete || !numbers(words, n)) {
            outcome.error = "bad action";
            return outcome;
        }
        std::string text = Unescape(words.rest);
        Send(control, sci::SCI_SETTARGETSTART, n[0]);
        Send(control, sci::SCI_SETTARGETEND, n[1]);
        // A length of -1 tells the control to read the text up to its terminating zero.
        std::int64_t ret = SendPointer(control, sci::SCI_REPLACETARGET, -1, text.c_str());
        raw = "ret=" + Number(ret) +
              " target=" + Number(Send(control, sci::SCI_GETTARGETSTART, 0)) + "," +
              Number(Send(control, sci::SCI_GETTARGETEND, 0)) + " doc=" + DocText(control);
    } else if (verb == "textrange") {
        ActionWords words = SplitAction(action, 3, false);
        if (!words.complete || !numbers(words, n)) {
            outcome.error = "bad action";
            return outcome;
        }
        // Room for whatever the range claims, plus the whole document, zero-filled.
        std::int64_t claimed = std::max<std::int64_t>(n[1] - n[0], 0);
        // For the range 2 to 6 in a document of 10 bytes this makes 4 + 10 + 16 = 30 bytes. An end
        // of -1, which means the end of the document, claims 0, and the document's length then
        // provides the room.
        std::vector<char> buffer(static_cast<std::size_t>(claimed + control.Length() + 16), '\0');
        sci::TextRange range{};
        range.chrg.cpMin = static_cast<std::int32_t>(n[0]);
        range.chrg.cpMax = static_cast<std::int32_t>(n[1]);
        range.lpstrText = buffer.data();
        std::int64_t ret = SendPointer(control, sci::SCI_GETTEXTRANGE, 0, &range);
        // The text is taken up to the first zero byte, which the zero-filled buffer guarantees;
        // ret still shows the length the control reported.
        raw = "ret=" + Number(ret) + " text=" + std::string(buffer.data());
    } else if (verb == "query") {
        ActionWords words = SplitAction(action, 4, false);
        if (!words.complete || !numbers(words, n)) {
            outcome.error = "bad action";
            return outcome;
        }
        // Sends any message by its number with two plain numbers, so it suits only messages that
        // take no pointer.
        raw = "ret=" + Number(Send(control, static_cast<UINT>(n[0]), n[1], n[2]));
    } else if (verb == "column") {
        ActionWords words = SplitAction(action, 2, false);
        if (!words.complete || !numbers(words, n)) {
            outcome.error = "bad action";
            return outcome;
        }
        raw = "ret=" + Number(Send(control, sci::SCI_GETCOLUMN, n[0]));
    } else {
        // A misspelt verb is an error in the table, so it is not counted as a failed case.
        outcome.error = "unknown action '" + std::string(verb) + "'";
        return outcome;
    }
    // The escaped form is for printing only. The comparison uses the raw bytes, so expect may
    // spell a zero byte as "\\0" or "\\x00" alike.
    outcome.actual = Escape(raw);
    // The real control aborted here: surviving is all that is asked.
    outcome.passed = row.expect == "crash" || Unescape(row.expect) == raw;
    return outcome;
}

} // namespace kavrel::contract
