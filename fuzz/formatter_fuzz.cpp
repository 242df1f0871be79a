// The batch formatter on any bytes, as its own bytes or grown into a long document: what it
// writes keeps every non-blank byte of the file in order (line ends as the option asks), a
// refusal prints the input untouched, a second pass changes nothing, and the time it takes stays
// within a bound per byte.
#include <fuzzer/FuzzedDataProvider.h>

#include <algorithm>
#include <cstdint>
#include <cstdio>
#include <cstdlib>
#include <sstream>
#include <string>

#include "cpu_time_bound.h"
#include "formatter/batch_run.h"
#include "formatter/engine_paste.h"
#include "formatter/format_source.h"
#include "grown_document.h"

using kavrel::formatter::EolChoice;
using kavrel::formatter::FormatOptions;
using kavrel::formatter::FormatSource;

namespace {

// Formatting costs some 15 us per byte in this build (coverage and sanitizers); a rule that is
// quadratic in a run of blanks exceeds the bound from about ten thousand blanks on.
constexpr kavrel::fuzzing::TimeBound kFormatBound{0.25, 40e-6};

// What a check found wrong: what, and the two texts that show it.
struct Finding {
    const char* what = nullptr;
    std::string in, out;
};

std::string NonBlanks(const std::string& text) {
    std::string kept;
    for (char c : text)
        if (c != ' ' && c != '\t') kept += c;
    return kept;
}

// Every line end as one LF.
std::string PlainLineEnds(const std::string& text) {
    std::string plain;
    for (std::size_t i = 0; i < text.size(); ++i) {
        if (text[i] != '\r') {
            plain += text[i];
        } else {
            plain += '\n';
            if (i + 1 < text.size() && text[i + 1] == '\n') ++i;
        }
    }
    return plain;
}

bool AllLineEndsAre(const std::string& text, EolChoice eol) {
    for (std::size_t i = 0; i < text.size(); ++i) {
        const bool cr = text[i] == '\r', lf = text[i] == '\n';
        if (eol == EolChoice::Lf && cr) return false;
        if (eol == EolChoice::CrLf && cr && (i + 1 == text.size() || text[i + 1] != '\n'))
            return false;
        if (eol == EolChoice::CrLf && lf && (i == 0 || text[i - 1] != '\r')) return false;
    }
    return true;
}

// Every line is indented at least as far as the first, the paste's reference: a first line of
// thousands of tabs makes each line that long, which is right but no test of anything here.
bool OutputWouldBeHuge(const std::string& input) {
    std::size_t indent = 0;
    while (indent < input.size() && (input[indent] == ' ' || input[indent] == '\t')) ++indent;
    const auto lines = static_cast<std::size_t>(std::count(input.begin(), input.end(), '\n') +
                                                std::count(input.begin(), input.end(), '\r'));
    return indent * 8 * (lines + 1) > (std::size_t{1} << 24);
}

} // namespace

extern "C" int LLVMFuzzerInitialize(int*, char***) {
    // As kavrel-format runs: one engine for every text, emptied in between. Its start cost more
    // than the formatting of a short text.
    kavrel::formatter::ReuseEngineBetweenTexts(true);
    return 0;
}

namespace {

// Every check of one input; the engine is whatever FormatSource uses at the time.
Finding CheckInput(const std::uint8_t* data, std::size_t size) {
    // The first byte chooses the options: tab width (bits 0-2), line ends (3-4), whether the rest
    // is the file itself or a description to grow it from (5), tabs (7).
    FormatOptions options;
    // As the command-line layer bounds it, so that both refuse the same files.
    options.largestOutput = kavrel::formatter::LargestOutput(kavrel::formatter::kDefaultSizeLimit);
    options.tabWidth = 1 + data[0] % 8;
    options.useTabs = (data[0] & 0x80) != 0;
    const int eol = (data[0] >> 3) & 3;
    options.eol = eol == 1 ? EolChoice::Lf : eol == 2 ? EolChoice::CrLf : EolChoice::Keep;
    std::string input;
    if ((data[0] & 0x20) != 0) {
        FuzzedDataProvider description(data + 1, size - 1);
        input = kavrel::fuzzing::GrowDocument(description, 1 << 16);
    } else {
        input.assign(reinterpret_cast<const char*>(data) + 1, size - 1);
    }

    if (OutputWouldBeHuge(input)) return {};

    const kavrel::fuzzing::TimedWork timed;
    const auto outcome = FormatSource(input, options);
    timed.Check(kFormatBound, input.size() + outcome.text.size(), "formatting");

    if (!outcome.ok) {
        if (outcome.error.empty() || !outcome.text.empty())
            return Finding{"a refusal gave no reason or some text", input, outcome.text};
    } else {
        const bool keep = options.eol == EolChoice::Keep;
        if (NonBlanks(keep ? outcome.text : PlainLineEnds(outcome.text)) !=
            NonBlanks(keep ? input : PlainLineEnds(input)))
            return Finding{"formatter changed more than blanks", input, outcome.text};
        if (!keep && !AllLineEndsAre(outcome.text, options.eol))
            return Finding{"a line end is not the one asked for", input, outcome.text};
        const kavrel::fuzzing::TimedWork timedAgain;
        const auto again = FormatSource(outcome.text, options);
        timedAgain.Check(kFormatBound, 2 * outcome.text.size(), "formatting the formatted text");
        // A formatted text above the size limit is one the program would not take as input: its
        // second pass may be refused for the growth it could have, and that is no instability.
        const bool tooLargeToTakeAgain =
            !again.ok && outcome.text.size() > kavrel::formatter::kDefaultSizeLimit;
        if (!tooLargeToTakeAgain && (!again.ok || again.text != outcome.text))
            return Finding{"a second pass changed the formatted text", outcome.text, again.text};
    }

    // Through the command-line layer, printed: a refusal passes the input through untouched.
    kavrel::formatter::RunOptions run;
    run.format = options;
    run.jobs = 1;
    std::istringstream in(input);
    std::ostringstream out, err;
    const kavrel::fuzzing::TimedWork timedRun;
    const int exitCode = kavrel::formatter::RunBatch({}, run, {in, out, err});
    timedRun.Check(kFormatBound, input.size() + out.str().size(), "the command-line run");
    const std::string& expected = outcome.ok ? outcome.text : input;
    if (exitCode != (outcome.ok ? 0 : 2) || out.str() != expected)
        return Finding{"the printed output is not the formatted text or, refused, the input",
                       expected, out.str()};
    return {};
}

} // namespace

extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t* data, std::size_t size) {
    if (size < 1) return 0;
    const Finding finding = CheckInput(data, size);
    if (finding.what == nullptr) return 0;
    std::fprintf(stderr, "%s\n--- in (%zu bytes)\n%s\n--- out (%zu bytes)\n%s\n", finding.what,
                 finding.in.size(), finding.in.c_str(), finding.out.size(), finding.out.c_str());
    // The engine is kept from input to input, so a fault may need what an earlier input left in
    // it, and then its input passes when replayed alone: say which it is, from a new engine.
    kavrel::formatter::ReuseEngineBetweenTexts(false);
    const Finding alone = CheckInput(data, size);
    if (alone.what == nullptr)
        std::fprintf(stderr, "in a new engine this input passes: the fault needs what an earlier "
                             "input left in the kept engine\n");
    else
        std::fprintf(stderr, "in a new engine this input fails too: %s\n", alone.what);
    std::abort();
}
