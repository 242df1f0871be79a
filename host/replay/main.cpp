// kavrel-replay [--print] [--notifications 64|32] [--ide-defaults] [--messages-only] [--both-ways]
// FILE...:
// plays scenario files through the library's hook entry. --notifications sets the layout for files
// that do not set it; --ide-defaults plays every file in the IDE as installed (Sensitive
// indentation, case correction, its own highlight), skipping a file written for other IDE
// preferences that has no checks for that play; --messages-only has the control give no direct
// function, so the library reaches it by messages; --both-ways plays each file with the library's
// line shortcuts and without them and compares the two plays instead of the file's checks.
#include <fstream>
#include <iostream>
#include <sstream>

#include "replay/scenario.h"
#include "replay/scenario_runner.h"

namespace {

enum class Result { Passed, Skipped, Failed, Malformed };

Result RunFile(const std::string& path, bool print, bool ideDefaults, bool bothWays,
               const kavrel::host::SessionSettings& defaults) {
    std::ifstream file(path, std::ios::binary);
    if (!file) {
        std::cerr << path << ":0: cannot be read\n";
        return Result::Malformed;
    }
    std::ostringstream content;
    content << file.rdbuf();
    try {
        kavrel::replay::Scenario scenario = kavrel::replay::ParseScenario(content.str(), defaults);
        if (ideDefaults && !kavrel::replay::PrepareIdeDefaultsPlay(scenario)) {
            std::cout << "skip " << path << " (written for other IDE preferences)\n";
            return Result::Skipped;
        }
        if (print) {
            std::cout << "=== " << path << "\n";
            kavrel::replay::PrintScenario(scenario, std::cout);
            return Result::Passed;
        }
        const kavrel::replay::RunOutcome outcome = bothWays
                                                       ? kavrel::replay::CompareShortcuts(scenario)
                                                       : kavrel::replay::RunScenario(scenario);
        if (outcome.passed) {
            std::cout << "ok " << path << "\n";
            return Result::Passed;
        }
        std::cout << "FAIL " << path << "\n" << outcome.report;
        return Result::Failed;
    } catch (const kavrel::replay::ScenarioError& error) {
        std::cerr << path << ":" << error.line << ": " << error.what() << "\n";
        return Result::Malformed;
    } catch (const std::exception& error) {
        std::cout << "FAIL " << path << "\n  stopped: " << error.what() << "\n";
        return Result::Failed;
    }
}

} // namespace

int main(int argc, char** argv) {
    // Unbuffered, so that a crash keeps every line printed before it.
    std::cout << std::unitbuf;
    const char* const usage =
        "usage: kavrel-replay [--print] [--notifications 64|32] [--ide-defaults] "
        "[--messages-only] [--both-ways] FILE...\n";
    bool print = false;
    bool ideDefaults = false;
    bool bothWays = false;
    kavrel::host::SessionSettings defaults = kavrel::replay::ScenarioDefaults();
    std::vector<std::string> files;
    for (int i = 1; i < argc; ++i) {
        const std::string argument = argv[i];
        if (argument == "--print") {
            print = true;
        } else if (argument == "--ide-defaults") {
            ideDefaults = true;
        } else if (argument == "--both-ways") {
            bothWays = true;
        } else if (argument == "--messages-only") {
            defaults.directFunction = false;
        } else if (argument == "--notifications") {
            const std::string layout = i + 1 < argc ? argv[++i] : "";
            if (layout == "64") {
                defaults.notifications = kavrel::host::NotificationLayout::Pointer64;
            } else if (layout == "32") {
                defaults.notifications = kavrel::host::NotificationLayout::Position32;
            } else {
                std::cerr << "kavrel-replay: --notifications takes 64 or 32\n" << usage;
                return 2;
            }
        } else {
            files.push_back(argument);
        }
    }
    if (files.empty()) {
        std::cerr << usage;
        return 2;
    }
    int passed = 0;
    int skipped = 0;
    int failed = 0;
    bool malformed = false;
    for (const std::string& path : files) {
        const Result result = RunFile(path, print, ideDefaults, bothWays, defaults);
        if (result == Result::Passed)
            ++passed;
        else if (result == Result::Skipped)
            ++skipped;
        else
            ++failed;
        malformed = malformed || result == Result::Malformed;
    }
    if (!print) {
        std::cout << passed << " passed, " << failed << " failed";
        if (skipped > 0) std::cout << ", " << skipped << " skipped";
        std::cout << "\n";
    }
    return malformed ? 2 : (failed > 0 ? 1 : 0);
}
