/*
 * Finds the settings for a path while asking the EditorConfig library as seldom as it can. For
 * makes the path absolute, gets the chain of configuration files for its folder and builds a cache
 * key from both; only a key not seen before reaches Parse and the library. ChainOf builds a chain
 * upwards, folder by folder, from what File reads, and File parses just enough to know the section
 * names and whether the search stops there. Results, chains and files, failed ones included, are
 * kept as long as the object lives. In a build without the library, every look-up gives empty
 * settings.
 */
#include "formatter/editorconfig.h"

#include <algorithm>
#include <cctype>
#include <charconv>
#include <filesystem>
#include <string_view>
#include <system_error>
#include <utility>

#include "formatter/file_read.h"

#ifdef KAVREL_HAVE_EDITORCONFIG
#include <editorconfig/editorconfig.h>
#endif

namespace fs = std::filesystem;

namespace kavrel::formatter {

namespace {

// A configuration file larger than this is refused rather than read.
constexpr std::uint64_t kLargestConfigFile = 64ull << 20;

// Returns a view into the caller's text, so that text must outlive it; nothing but blanks gives an
// empty view. The casts to unsigned char matter because isspace is undefined for negative values,
// which UTF-8 bytes can be where char is signed.
std::string_view Trimmed(std::string_view text) {
    while (!text.empty() && std::isspace(static_cast<unsigned char>(text.front())))
        text.remove_prefix(1);
    while (!text.empty() && std::isspace(static_cast<unsigned char>(text.back())))
        text.remove_suffix(1);
    return text;
}

std::string Lower(std::string_view text) {
    std::string lower(text);
    for (char& c : lower) c = static_cast<char>(std::tolower(static_cast<unsigned char>(c)));
    return lower;
}

// What a section name can tell apart of a file name, when that is the name's ending alone:
// [*] nothing, [*.pb] whether the name ends in ".pb", [*.{pb,pbi}] in which of them. Any other
// section ([Makefile], [src/*.pb], [a*.pb]) may depend on the whole name or path.
struct NamePattern {
    bool always = false;
    // When this and always are both false, the section is one that only the library can judge, and
    // the whole file name has to go into the cache key.
    bool byEnding = false;
    std::vector<std::string> endings;
};

bool HasGlobCharacter(std::string_view text) {
    return text.find_first_of("*?[]{}\\,/") != std::string_view::npos;
}

// Gives up with the default pattern whenever a section is not plainly one of the known kinds.
// Giving up only costs more library calls, while a wrong ending would let two files share settings
// that differ.
NamePattern ClassifySection(std::string_view section) {
    NamePattern pattern;
    if (section.find('/') != std::string_view::npos) return pattern;
    std::string_view rest = section;
    while (rest.starts_with("*")) rest.remove_prefix(1);
    if (rest.size() == section.size()) return pattern; // no leading star
    if (rest.empty()) {
        pattern.always = true;
        return pattern;
    }
    const std::size_t open = rest.find('{');
    if (open == std::string_view::npos) {
        // A wildcard further on, as in [*a?.pb], means that the ending is no fixed text to compare
        // with.
        if (HasGlobCharacter(rest)) return pattern;
        pattern.byEnding = true;
        pattern.endings.emplace_back(rest);
        return pattern;
    }
    const std::size_t close = rest.find('}', open);
    if (close == std::string_view::npos) return pattern;
    // With [*.{pb,pbi}] the star is already gone here, so before is ".", choices is "pb,pbi" and
    // after is empty.
    const std::string_view before = rest.substr(0, open), after = rest.substr(close + 1);
    const std::string_view choices = rest.substr(open + 1, close - open - 1);
    // Nested groups, wildcards in or around the braces, a group without a comma and a range such
    // as {1..9} are not expanded here; they fall back to the whole name.
    if (HasGlobCharacter(before) || HasGlobCharacter(after) ||
        choices.find(',') == std::string_view::npos ||
        choices.find_first_of("*?[]{}\\/") != std::string_view::npos ||
        choices.find("..") != std::string_view::npos)
        return pattern;
    for (std::size_t start = 0;;) {
        const std::size_t comma = choices.find(',', start);
        // For "pb,pbi" the first round takes 2 characters from 0, and the second starts at 3 and
        // finds no comma; the huge length that npos then gives is cut by substr to the rest,
        // "pbi". The endings become ".pb" and ".pbi".
        const std::string_view choice = choices.substr(start, comma - start);
        pattern.endings.push_back(std::string(before) + std::string(choice) + std::string(after));
        if (comma == std::string_view::npos) break;
        start = comma + 1;
    }
    pattern.byEnding = true;
    return pattern;
}

} // namespace

struct EditorConfigLookup::ConfigFile {
    std::string path;
    // Also true when the path could not be looked at for a reason other than being absent, so an
    // error goes with a file that counts as existing.
    bool exists = false;
    std::string error; // "PATH: reason" when it exists but cannot be used
    // Kept after parsing because Warn searches it for the line that set a value.
    std::string text;
    bool root = false;
    std::vector<std::string> sections;
    bool sectionsClear = true; // every section line read as one
};

struct EditorConfigLookup::Chain {
    // The files belong to files_, which drops none of them while the look-up lives, so these
    // pointers stay good.
    std::vector<const ConfigFile*> files; // nearest first
    std::string error;
    bool byEnding = true; // every section of the chain is one of NamePattern's kinds
    // One for each section that goes by ending. For makes one character of the key from each;
    // sections that match every name are left out, as they tell no files apart.
    std::vector<NamePattern> patterns;
};

EditorConfigLookup::EditorConfigLookup(std::function<void(const std::string&)> warn)
    : warn_(std::move(warn)) {}

// Defined here and not in the header because the maps' unique_ptrs need ConfigFile and Chain to be
// complete types when they are destroyed.
EditorConfigLookup::~EditorConfigLookup() = default;

// Looks at each path once and remembers the outcome, including a missing or unusable file. The
// slot is filled in place, so each early return leaves a finished entry behind.
const EditorConfigLookup::ConfigFile& EditorConfigLookup::File(const std::string& path) {
    auto& slot = files_[path];
    if (slot) return *slot;
    slot = std::make_unique<ConfigFile>();
    ConfigFile& file = *slot;
    file.path = path;
    std::error_code error;
    const fs::file_status status = fs::status(path, error);
    if (!fs::exists(status)) {
        // A missing file, or a path that runs through something that is no folder, simply means
        // there is no configuration. Other failures, such as a refused access, must be reported,
        // since a file with settings may be there.
        if (error && error != std::errc::no_such_file_or_directory &&
            error != std::errc::not_a_directory)
            file.error = path + ": " + error.message();
        file.exists = !file.error.empty();
        return file;
    }
    file.exists = true;
    ReadResult read = ReadWholeFile(path, kLargestConfigFile, FileKinds::RegularOnly);
    if (!read.ok) {
        file.error = path + ": " + read.error;
        return file;
    }
    file.text = std::move(read.bytes);
    bool inPreamble = true;
    for (std::size_t start = 0; start < file.text.size();) {
        // With CRLF the line ends at the CR, and the LF then gives an empty line that is skipped.
        // On a last line without a break, min turns npos into the end of the text.
        const std::size_t end = std::min(file.text.find_first_of("\r\n", start), file.text.size());
        const std::string_view line =
            Trimmed(std::string_view(file.text).substr(start, end - start));
        start = end + 1;
        if (line.empty() || line[0] == ';' || line[0] == '#') continue;
        if (line[0] == '[') {
            inPreamble = false;
            // The last bracket is taken so that brackets inside the name stay part of it. A line
            // like "[*] ; see [x]" thus gives the odd name "*] ; see [x", which ClassifySection
            // does not accept as an ending, so the whole file name is used.
            const std::size_t close = line.rfind(']');
            if (close == std::string_view::npos || close == 0) {
                file.sectionsClear = false;
                continue;
            }
            file.sections.emplace_back(line.substr(1, close - 1));
            continue;
        }
        // Keys inside sections are left to the library; here only a root line above the first
        // section counts.
        if (!inPreamble) continue;
        const std::size_t equals = line.find_first_of("=:");
        if (equals == std::string_view::npos) continue;
        if (Lower(Trimmed(line.substr(0, equals))) == "root" &&
            Lower(Trimmed(line.substr(equals + 1))) == "true")
            file.root = true;
    }
    return file;
}

// Builds the chain for a folder once, by joining its own file to the finished chain of the parent.
// Sibling folders therefore share the work done for the folders above them.
const EditorConfigLookup::Chain& EditorConfigLookup::ChainOf(const std::string& folder) {
    auto& slot = chains_[folder];
    if (slot) return *slot;
    slot = std::make_unique<Chain>();
    Chain& chain = *slot;
    const ConfigFile& own = File((fs::path(folder) / ".editorconfig").string());
    // The folders above are not looked at and files stays empty, so a caller must test error
    // before it takes an empty chain to mean no configuration.
    if (!own.error.empty()) {
        chain.error = own.error;
        return chain;
    }
    if (own.exists) {
        chain.files.push_back(&own);
        chain.byEnding = own.sectionsClear;
        for (const auto& section : own.sections) {
            NamePattern pattern = ClassifySection(section);
            // One section that cannot be judged by ending is enough to make the key use whole
            // names for this folder and, through the join below, for the folders under it.
            if (!pattern.always && !pattern.byEnding) chain.byEnding = false;
            if (pattern.byEnding) chain.patterns.push_back(std::move(pattern));
        }
    }
    const fs::path parent = fs::path(folder).parent_path();
    // The climb ends at a root file, or at the top of the file system, where a path is its own
    // parent.
    if ((own.exists && own.root) || parent.empty() || parent == fs::path(folder)) return chain;
    // The map's nodes stay where they are, so the reference holds while the map grows.
    const Chain& above = ChainOf(parent.string());
    chain.error = above.error;
    chain.files.insert(chain.files.end(), above.files.begin(), above.files.end());
    chain.byEnding = chain.byEnding && above.byEnding;
    chain.patterns.insert(chain.patterns.end(), above.patterns.begin(), above.patterns.end());
    return chain;
}

void EditorConfigLookup::Warn(const Chain& chain, const std::string& property,
                              const std::string& value, const std::string& why) {
    // The nearest file that sets the property to that value is the one that said it.
    const ConfigFile* said = chain.files.empty() ? nullptr : chain.files.front();
    for (const ConfigFile* file : chain.files) {
        bool found = false;
        for (std::size_t start = 0; start < file->text.size() && !found;) {
            const std::size_t end =
                std::min(file->text.find_first_of("\r\n", start), file->text.size());
            const std::string_view line =
                Trimmed(std::string_view(file->text).substr(start, end - start));
            start = end + 1;
            const std::size_t equals = line.find_first_of("=:");
            if (equals == std::string_view::npos) continue;
            // Both sides are lower-cased because the library may hand over a value in another case
            // than the file has it. Which section the line stands in is not considered; if no line
            // matches, the nearest file is named.
            found = Lower(Trimmed(line.substr(0, equals))) == property &&
                    Lower(Trimmed(line.substr(equals + 1))) == Lower(value);
        }
        if (found) {
            said = file;
            break;
        }
    }
    const std::string where = said ? said->path : std::string(".editorconfig");
    // The zero bytes keep the three parts apart, so different combinations cannot run together
    // into one entry.
    if (!warned_.insert(where + '\0' + property + '\0' + value).second) return;
    warn_(where + ": " + property + " = " + value + " " + why + "; ignored");
}

#ifdef KAVREL_HAVE_EDITORCONFIG

namespace {

// The widths the command line accepts too.
std::optional<int> Width(std::string_view value) {
    int width = 0;
    const auto [end, error] = std::from_chars(value.data(), value.data() + value.size(), width);
    // The whole value must be a number: "4x" stops before the end, "0" and "300" are out of range,
    // and a number too big for int comes back as an error.
    if (error != std::errc() || end != value.data() + value.size() || width < 1 || width > 256)
        return std::nullopt;
    return width;
}

} // namespace

bool EditorConfigBuiltIn() {
    return true;
}

EditorConfigSettings EditorConfigLookup::Parse(const std::string& fullPath, const Chain& chain) {
    EditorConfigSettings settings;
    std::unique_ptr<void, int (*)(editorconfig_handle)> handle(editorconfig_handle_init(),
                                                               editorconfig_handle_destroy);
    if (!handle) {
        settings.error = ".editorconfig lookup: out of memory";
        return settings;
    }
    // Counted before the call, so failed look-ups are included in LibraryCalls.
    ++libraryCalls_;
    const int status = editorconfig_parse(fullPath.c_str(), handle.get());
    if (status != 0) {
        const char* file = editorconfig_handle_get_err_file(handle.get());
        // A positive status is the number of the line that did not parse; a negative one is an
        // error code that the library can put into words.
        settings.error = std::string(file ? file : ".editorconfig") +
                         (status > 0 ? ": syntax error on line " + std::to_string(status)
                                     : std::string(": ") + editorconfig_get_error_msg(status));
        return settings;
    }
    std::string indentSize, tabWidth;
    const int count = editorconfig_handle_get_name_value_count(handle.get());
    for (int i = 0; i < count; ++i) {
        const char* name = nullptr;
        const char* value = nullptr;
        editorconfig_handle_get_name_value(handle.get(), i, &name, &value);
        if (!name || !value) continue;
        // The library lower-cases names and the values of the properties it knows.
        const std::string key = name, text = value;
        if (key == "indent_size") {
            indentSize = text;
        } else if (key == "tab_width") {
            tabWidth = text;
        } else if (key == "indent_style") {
            // The value "unset" leaves the option empty without a warning, here and for the other
            // properties.
            if (text == "tab")
                settings.useTabs = true;
            else if (text == "space")
                settings.useTabs = false;
            else if (text != "unset")
                Warn(chain, key, text, "is neither tab nor space");
        } else if (key == "trim_trailing_whitespace" || key == "insert_final_newline") {
            std::optional<bool>& setting = key == "trim_trailing_whitespace"
                                               ? settings.trimTrailingWhitespace
                                               : settings.insertFinalNewline;
            if (text == "true" || text == "false")
                setting = text == "true";
            else if (text != "unset")
                Warn(chain, key, text, "is neither true nor false");
        } else if (key == "end_of_line") {
            if (text == "lf")
                settings.eol = EolChoice::Lf;
            else if (text == "crlf")
                settings.eol = EolChoice::CrLf;
            else if (text != "cr" && text != "unset")
                Warn(chain, key, text, "is none of lf, crlf and cr");
        }
    }
    constexpr const char* kNotAWidth = "is not a number from 1 to 256";
    // A usable indent_size wins: with 4 and a tab_width of 8 the width is 4. With "tab" the width
    // comes from tab_width. An indent_size of 0 that the library copied into tab_width warns once,
    // not twice, while 0 beside a tab_width of 4 warns and then gives 4.
    const bool sizeIsWidth = !indentSize.empty() && indentSize != "tab" && indentSize != "unset";
    if (sizeIsWidth) {
        settings.tabWidth = Width(indentSize);
        if (!settings.tabWidth) Warn(chain, "indent_size", indentSize, kNotAWidth);
    }
    // The library copies indent_size into an unset tab_width: that copy is no value of its own.
    if (!settings.tabWidth && !tabWidth.empty() && tabWidth != "unset" &&
        !(sizeIsWidth && tabWidth == indentSize)) {
        settings.tabWidth = Width(tabWidth);
        if (!settings.tabWidth) Warn(chain, "tab_width", tabWidth, kNotAWidth);
    }
    return settings;
}

EditorConfigSettings EditorConfigLookup::For(const std::string& path) {
    std::error_code error;
    // The folder a relative path starts from stays the run's: asked once, not once a file.
    const fs::path named(path);
    if (named.is_relative() && cwd_.empty()) cwd_ = fs::current_path(error);
    // Dots are resolved in the text alone, without following links, so "a/../b.pb" and "b.pb" lead
    // to the same folder and key.
    const fs::path full = (named.is_relative() ? cwd_ / named : named).lexically_normal();
    if (error) {
        EditorConfigSettings settings;
        settings.error = ".editorconfig lookup: " + error.message();
        return settings;
    }
    const std::string folder = full.parent_path().string();
    const std::string name = full.filename().string();
    const Chain& chain = ChainOf(folder);
    if (!chain.error.empty()) {
        EditorConfigSettings settings;
        settings.error = chain.error;
        return settings;
    }
    // No configuration applies, so the library need not be asked at all.
    if (chain.files.empty()) return {};
    std::string key = folder + '\0';
    if (chain.byEnding) {
        for (const auto& pattern : chain.patterns) {
            // The mark is 0 for no match, 1 when the name is nothing but the ending and 2 when
            // something stands before it. With [*.pb] and [*.{pb,pbi}], a.pb gives "22", a.pbi
            // gives "02" and a.txt gives "00"; b.pb then shares the answer for a.pb.
            char mark = '0';
            for (const auto& ending : pattern.endings)
                if (name.ends_with(ending)) mark = std::max(mark, name == ending ? '1' : '2');
            key += mark;
        }
    } else {
        key += name;
    }
    auto found = results_.find(key);
    // Parse gets the path of the first file with this key, and its answer, even an error, serves
    // later files with the same key.
    if (found == results_.end()) found = results_.emplace(key, Parse(full.string(), chain)).first;
    return found->second;
}

#else

bool EditorConfigBuiltIn() {
    return false;
}

EditorConfigSettings EditorConfigLookup::Parse(const std::string&, const Chain&) {
    return {};
}

EditorConfigSettings EditorConfigLookup::For(const std::string&) {
    return {};
}

#endif

} // namespace kavrel::formatter
