/*
 * Turns the program's arguments into RunOptions and a list of paths, then hands both to RunBatch
 * or prints help or version text. Parse looks each argument up in one option table, whose entries
 * write into a Parsed; a bad argument throws UsageError, which RunCommandLine turns into a message
 * and exit code 2. Settings that depend on several options, or on the terminal, are settled after
 * parsing. A list of file names is read last, and its names are added to those from the command
 * line before the batch starts.
 */
#include "formatter/command_line.h"

#include <pcre.h>

#include <cctype>
#include <cerrno>
#include <charconv>
#include <cstdint>
#include <cstdlib>
#include <cstring>
#include <functional>
#include <iostream>
#include <iterator>
#include <optional>
#include <ostream>
#include <string>
#include <string_view>
#include <vector>

#include "formatter/batch_run.h"
#include "formatter/file_read.h"
#include "formatter/help_text.h"

#ifndef KAVREL_VERSION
// Has to be a string literal, since VersionText joins it to its neighbours by placing literals
// side by side.
#define KAVREL_VERSION "unknown"
#endif
#ifndef KAVREL_SCINTILLA_VERSION
#define KAVREL_SCINTILLA_VERSION "unknown"
#endif

namespace kavrel::formatter {

namespace {

// Colour on a terminal that can show it, unless the user asked for none (no-color.org).
bool ColourWanted(const std::string& when, bool outIsTerminal) {
    // An explicit choice skips the environment and the terminal test, so "always" colours a diff
    // even when it goes into a pipe.
    if (when != "auto") return when == "always";
    const char* noColor = std::getenv("NO_COLOR");
    const char* term = std::getenv("TERM");
    // NO_COLOR set to an empty string counts as not set.
    if (noColor && *noColor) return false;
#ifndef _WIN32
    // Outside Windows a missing TERM is treated like "dumb"; on Windows TERM has no say.
    if (!term || std::string(term) == "dumb") return false;
#else
    (void)term;
#endif
    return outIsTerminal;
}

// A bad command line, said in the formatter's own words.
struct UsageError {
    // Without the program's name or a final newline: RunCommandLine adds both.
    std::string message;
};

// The whole text must be digits that fit: from_chars stops at the first character it can't use, so
// "12x" leaves end short of the text's end and gives nullopt. So do an empty text, a sign, a
// leading space and a number too large for the type.
std::optional<unsigned long long> Number(std::string_view text) {
    unsigned long long value = 0;
    const auto [end, error] = std::from_chars(text.data(), text.data() + text.size(), value);
    if (text.empty() || error != std::errc() || end != text.data() + text.size())
        return std::nullopt;
    return value;
}

// Both bounds are allowed values. Callers narrow the result with a cast, so the upper bound they
// pass must fit the type they cast to.
unsigned long long NumberIn(std::string_view option, std::string_view text,
                            unsigned long long least, unsigned long long most) {
    const auto value = Number(text);
    if (!value || *value < least || *value > most)
        throw UsageError{std::string(option) + " takes a whole number from " +
                         std::to_string(least) + " to " + std::to_string(most) + ", not '" +
                         std::string(text) + "'"};
    return *value;
}

// The largest --max-size: far beyond what one editor can hold, so that no real limit is refused,
// and small enough that every sum of sizes stays in range.
constexpr std::uint64_t kLargestSize = std::uint64_t{1} << 40;

// "100", "64K", "100M", "1G", "2GiB", "512kb": powers of 1024, as the help says.
std::uint64_t Size(std::string_view option, std::string_view text) {
    std::size_t digits = 0;
    while (digits < text.size() && std::isdigit(static_cast<unsigned char>(text[digits]))) ++digits;
    std::string suffix;
    for (const char c : text.substr(digits))
        suffix += static_cast<char>(std::tolower(static_cast<unsigned char>(c)));
    // Stays -1 when no suffix matches, as with "64 K", whose suffix is " k". The test below looks
    // at shift before it shifts by it, because shifting by a negative count is undefined.
    int shift = -1;
    for (const auto& [names, bits] : {std::pair<std::vector<std::string>, int>{{"", "b"}, 0},
                                      {{"k", "kb", "kib"}, 10},
                                      {{"m", "mb", "mib"}, 20},
                                      {{"g", "gb", "gib"}, 30},
                                      {{"t", "tb", "tib"}, 40}})
        for (const auto& name : names)
            if (suffix == name) shift = bits;
    const auto value = Number(text.substr(0, digits));
    // Zero or a size beyond any editor's reach is a mistake, not a limit; and nothing may wrap
    // round to mean no limit at all.
    if (!value || shift < 0 || *value == 0 || *value > (kLargestSize >> shift))
        throw UsageError{std::string(option) +
                         " takes a size from 1 to 1T such as 64K, 100M or 1G, not '" +
                         std::string(text) + "'"};
    // For "2GiB", digits is 1, the suffix becomes "gib" and shift 30; the limit 2^40 >> 30 is
    // 1024, 2 is within it, and the result is 2147483648. "1025G" is refused. Shifting the limit
    // down, not the value up, keeps the test itself from overflowing.
    return *value << shift;
}

// The match is exact and case matters: "LF" is refused where "lf" is a choice.
std::string OneOf(std::string_view option, std::string_view text,
                  const std::vector<std::string>& choices) {
    for (const auto& choice : choices)
        if (text == choice) return choice;
    std::string list;
    // Three choices come out as "auto, always or never": nothing before the first, " or " before
    // the last, a comma before those between.
    for (std::size_t i = 0; i < choices.size(); ++i)
        list += (i == 0 ? "" : i + 1 == choices.size() ? " or " : ", ") + choices[i];
    throw UsageError{std::string(option) + " takes " + list + ", not '" + std::string(text) + "'"};
}

// What the arguments said, before it is all settled. Tabs and spaces have a flag each, so that
// asking for both can be refused and asking for neither can be told from asking for spaces.
struct Parsed {
    bool help = false, version = false;
    bool useTabs = false, useSpaces = false, noEditorconfig = false;
    std::vector<std::string> paths;
    RunOptions options;
    std::string eol = "keep", color = "auto";
    // Kept apart from the values because a default looks the same as a choice: "--eol keep" must
    // count as given, though eol already holds "keep".
    bool tabWidthGiven = false, eolGiven = false;
    std::optional<std::string> filesFrom;
};

// One option under all its spellings. Names include their dashes, since Find compares them whole.
struct KnownOption {
    std::vector<std::string_view> names; // "--long" and "-s"
    bool takesValue;
    // The name arrives as the user typed it, so messages quote that spelling; value is empty for
    // options that take none. For a short option the name is a view of a local string in Parse, so
    // apply must copy it if it is to be kept.
    std::function<void(Parsed&, std::string_view name, std::string_view value)> apply;
};

// Built on the first call and kept for the life of the program, which Find relies on when it
// returns pointers into it. A repeated option with a value replaces the earlier one, except
// --exclude, which adds to its list.
const std::vector<KnownOption>& Options() {
    static const std::vector<KnownOption> known = {
        {{"-h", "--help"}, false, [](Parsed& p, auto, auto) { p.help = true; }},
        {{"--version"}, false, [](Parsed& p, auto, auto) { p.version = true; }},
        {{"-i", "--in-place"}, false, [](Parsed& p, auto, auto) { p.options.inPlace = true; }},
        {{"--check"}, false, [](Parsed& p, auto, auto) { p.options.check = true; }},
        {{"--diff"}, false, [](Parsed& p, auto, auto) { p.options.diff = true; }},
        {{"--color", "--colour"},
         true,
         [](Parsed& p, auto name, auto value) {
             p.color = OneOf(name, value, {"auto", "always", "never"});
         }},
        {{"-q", "--quiet"}, false, [](Parsed& p, auto, auto) { p.options.quiet = true; }},
        {{"--tab-width"},
         true,
         [](Parsed& p, auto name, auto value) {
             p.options.format.tabWidth = static_cast<int>(NumberIn(name, value, 1, 256));
             p.tabWidthGiven = true;
         }},
        {{"--use-tabs"}, false, [](Parsed& p, auto, auto) { p.useTabs = true; }},
        {{"--use-spaces"}, false, [](Parsed& p, auto, auto) { p.useSpaces = true; }},
        {{"--eol"},
         true,
         [](Parsed& p, auto name, auto value) {
             p.eol = OneOf(name, value, {"lf", "crlf", "keep"});
             p.eolGiven = true;
         }},
        {{"--no-editorconfig"}, false, [](Parsed& p, auto, auto) { p.noEditorconfig = true; }},
        {{"--stdin-filepath"},
         true,
         [](Parsed& p, auto name, auto value) {
             // An empty stdinPath means the option was not given, so an empty value can't be let
             // through.
             if (value.empty()) throw UsageError{std::string(name) + " needs a path, not ''"};
             p.options.stdinPath = value;
         }},
        {{"--exclude"},
         true,
         [](Parsed& p, auto, auto value) { p.options.walk.excludes.emplace_back(value); }},
        {{"--no-ignore"}, false, [](Parsed& p, auto, auto) { p.options.walk.gitIgnore = false; }},
        {{"--files-from"},
         true,
         [](Parsed& p, auto name, auto value) {
             if (value.empty()) throw UsageError{std::string(name) + " needs a file, or -"};
             p.filesFrom = std::string(value);
         }},
        {{"--include-forms"},
         false,
         [](Parsed& p, auto, auto) { p.options.walk.includeForms = true; }},
        {{"-j", "--jobs"},
         true,
         [](Parsed& p, auto name, auto value) {
             // Zero is refused here because jobs uses it for one process per processor; leaving
             // the option out gives that.
             p.options.jobs = static_cast<unsigned>(NumberIn(name, value, 1, 1024));
         }},
        {{"--max-size"},
         true,
         [](Parsed& p, auto name, auto value) { p.options.sizeLimit = Size(name, value); }},
    };
    return known;
}

// Exact names, with no abbreviations: "--col" finds nothing and gives nullptr.
const KnownOption* Find(std::string_view name) {
    for (const auto& option : Options())
        for (const auto& known : option.names)
            if (known == name) return &option;
    return nullptr;
}

// Long options as --name VALUE or --name=VALUE, short ones bundled (-iq) and with their value
// attached (-j4) or apart (-j 4); "--" ends the options, and "-" alone is standard input.
Parsed Parse(int argc, const char* const* argv) {
    Parsed parsed;
    bool optionsEnded = false;
    for (int i = 1; i < argc; ++i) {
        const std::string_view arg = argv[i];
        // After "--" everything is a path, even "--check" or a second "--". An empty argument
        // doesn't start with a dash, so it is taken as a path too.
        if (optionsEnded || arg == "-" || !arg.starts_with("-")) {
            parsed.paths.emplace_back(arg);
            continue;
        }
        if (arg == "--") {
            optionsEnded = true;
            continue;
        }
        // Moves i on, so the outer loop doesn't see the value again as an argument; call it once
        // per option and only when the value is really apart. The next argument is taken whatever
        // it looks like: "--exclude --check" excludes "--check".
        auto valueAfter = [&](std::string_view name) -> std::string_view {
            if (i + 1 >= argc)
                throw UsageError{
                    std::string(name) + " needs a value" +
                    (name == "--stdin-filepath" ? std::string(" (a path)") : std::string())};
            return argv[++i];
        };
        if (arg.starts_with("--")) {
            // Splits at the first equals sign, so "--exclude=a=b" has the value "a=b". With none,
            // equals is npos and the name is the whole argument.
            const std::size_t equals = arg.find('=');
            const std::string_view name = arg.substr(0, equals);
            const KnownOption* option = Find(name);
            if (!option) throw UsageError{"unknown option '" + std::string(name) + "'"};
            if (!option->takesValue && equals != std::string_view::npos)
                throw UsageError{std::string(name) + " takes no value"};
            const std::string_view value = !option->takesValue ? std::string_view()
                                           : equals != std::string_view::npos
                                               ? arg.substr(equals + 1)
                                               : valueAfter(name);
            option->apply(parsed, name, value);
            continue;
        }
        // In "-iqj4", i and q are applied as flags, then j takes the rest, "4". In "-qj 4" nothing
        // follows j, so the next argument is its value.
        for (std::size_t k = 1; k < arg.size(); ++k) {
            const std::string name = std::string("-") + arg[k];
            const KnownOption* option = Find(name);
            if (!option) throw UsageError{"unknown option '" + name + "'"};
            if (!option->takesValue) {
                option->apply(parsed, name, {});
                continue;
            }
            const std::string_view value =
                k + 1 < arg.size() ? arg.substr(k + 1) : valueAfter(name);
            option->apply(parsed, name, value);
            // The rest of the argument was the value, not more options: "-j4q" is refused as the
            // number "4q".
            break;
        }
    }
    // Checked once all arguments are in, so the order they came in doesn't matter.
    const RunOptions& options = parsed.options;
    if (options.inPlace && options.check)
        throw UsageError{"-i and --check do not go together: --check changes nothing"};
    if (options.inPlace && options.diff)
        throw UsageError{"-i and --diff do not go together: --diff changes nothing"};
    if (parsed.useTabs && parsed.useSpaces)
        throw UsageError{"--use-tabs and --use-spaces do not go together"};
    // An unset filesFrom compares unequal to "-", so it needs no test of its own.
    if (parsed.filesFrom == "-")
        for (const auto& path : parsed.paths)
            if (path == kStandardInput)
                throw UsageError{"--files-from - reads the names from standard input, so - cannot "
                                 "name it as a file too"};
    return parsed;
}

// Text that is all the run has to say: a failure to write it is the run's failure.
int WriteAll(std::ostream& out, std::ostream& err, const std::string& text) {
    // Cleared so that an error left by some earlier call isn't named as the reason.
    errno = 0;
    // The flush brings out a failure that would otherwise sit in the buffer until after the exit
    // code was chosen.
    out << text << std::flush;
    if (out) return kExitDone;
    err << "kavrel-format: standard output: write error: "
        << (errno ? std::strerror(errno) : "output failed") << "\n";
    return kExitTrouble;
}

// The names in a --files-from list: NUL-separated when it holds a NUL (git ls-files -z, find
// -print0), one a line otherwise; empty names are passed over.
std::vector<std::string> NamesInList(std::string_view list) {
    // A single NUL anywhere decides for the whole list; newlines are then part of the names.
    const char separator = list.find('\0') != std::string_view::npos ? '\0' : '\n';
    std::vector<std::string> names;
    while (!list.empty()) {
        const std::size_t end = list.find(separator);
        std::string_view name = list.substr(0, end);
        // The last name may lack a separator. Then end is npos, and npos + 1 would wrap to 0,
        // remove nothing and loop for ever.
        list.remove_prefix(end == std::string_view::npos ? list.size() : end + 1);
        // Lets a list with CRLF line ends work: "a\r\nb" gives "a" and "b". In a NUL-separated
        // list the carriage return belongs to the name.
        if (separator == '\n' && name.ends_with('\r')) name.remove_suffix(1);
        if (!name.empty()) names.emplace_back(name);
    }
    return names;
}

// Reads the list; false with a message on err when it cannot be read.
bool ReadList(const std::string& from, std::istream& in, std::ostream& err,
              std::vector<std::string>& paths) {
    std::string list;
    if (from == kStandardInput) {
        // Through the descriptor where it is the process's own: a failed read is no end.
        if (&in == &std::cin) {
            ReadResult read = ReadWholeDescriptor(0, kLargestSize);
            if (!read.ok) {
                err << "kavrel-format: --files-from -: standard input could not be read ("
                    << read.error << ")\n";
                return false;
            }
            list = std::move(read.bytes);
        } else {
            list.assign(std::istreambuf_iterator<char>(in), std::istreambuf_iterator<char>());
        }
        if (in.bad()) {
            err << "kavrel-format: --files-from -: standard input could not be read\n";
            return false;
        }
    } else {
        // Any kind of file: a list may well come from a pipe, as <(git ls-files -z) gives it.
        ReadResult read = ReadWholeFile(from, kLargestSize, FileKinds::Any);
        if (!read.ok) {
            err << "kavrel-format: " << from
                << ": the list of files could not be read: " << read.error << "\n";
            return false;
        }
        list = std::move(read.bytes);
    }
    const auto names = NamesInList(list);
    // Listed names come after those on the command line; duplicates are not removed here.
    paths.insert(paths.end(), names.begin(), names.end());
    return true;
}

// The PCRE version is asked of the library at run time, while the other two are fixed when this is
// built. The std::string in front makes + join text, as two plain char pointers can't be added.
std::string VersionText() {
    return std::string("kavrel-format " KAVREL_VERSION " (Scintilla " KAVREL_SCINTILLA_VERSION
                       ", PCRE ") +
           pcre_version() + ")\n";
}

} // namespace

// Returns the process's exit code. Help wins over version, and both are answered before any list
// is read, but after Parse has accepted the whole line: a bad option beside --help is still an
// error.
int RunCommandLine(int argc, const char* const* argv, std::istream& in, std::ostream& out,
                   std::ostream& err, bool errIsTerminal, bool outIsTerminal, bool inIsTerminal) {
    Parsed parsed;
    try {
        parsed = Parse(argc, argv);
        // Nothing named: standard input only when that is plainly meant. A CI job's --check
        // with an empty input must not pass for want of files, and a terminal would only wait.
        if (!parsed.help && !parsed.version && !parsed.filesFrom && parsed.paths.empty() &&
            parsed.options.stdinPath.empty() && !parsed.options.inPlace &&
            (parsed.options.check || parsed.options.diff || inIsTerminal))
            throw UsageError{"no files named: give files, folders, or - for standard input"};
    } catch (const UsageError& e) {
        err << "kavrel-format: " << e.message << "\nTry 'kavrel-format --help' for more.\n";
        return kExitTrouble;
    }
    if (parsed.help) return WriteAll(out, err, HelpForTerminal());
    if (parsed.version) return WriteAll(out, err, VersionText());
    RunOptions& options = parsed.options;
    options.tabWidthGiven = parsed.tabWidthGiven;
    // --use-spaces counts as given too, though useTabs stays false; otherwise .editorconfig could
    // still decide.
    options.useTabsGiven = parsed.useTabs || parsed.useSpaces;
    options.format.useTabs = parsed.useTabs;
    options.eolGiven = parsed.eolGiven;
    options.editorconfig = !parsed.noEditorconfig;
    options.format.eol = parsed.eol == "lf"     ? EolChoice::Lf
                         : parsed.eol == "crlf" ? EolChoice::CrLf
                                                : EolChoice::Keep;
    // Without --diff there is nothing to colour, so --color is accepted but has no effect.
    options.color = options.diff && ColourWanted(parsed.color, outIsTerminal);
    // The progress line would be mixed into output that goes elsewhere.
    options.progress = errIsTerminal && outIsTerminal;
    if (parsed.filesFrom) {
        if (!ReadList(*parsed.filesFrom, in, err, parsed.paths)) return kExitTrouble;
        // Must not reach RunBatch, which takes empty paths to mean standard input. An empty list
        // is a run with nothing to do, and so exits with 0.
        if (parsed.paths.empty()) {
            if ((options.check || options.inPlace) && !options.quiet)
                err << "kavrel-format: the list names no files\n";
            return kExitDone;
        }
    }
    // Standard input itself is read through its descriptor, so that a failed read is not taken
    // for its end.
    return RunBatch(parsed.paths, options, {in, out, err, &in == &std::cin ? 0 : -1});
}

} // namespace kavrel::formatter
