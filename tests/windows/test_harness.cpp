/*
 * Runs the registered cases one after another and turns their failures into printed lines and an
 * exit code. Static TestRegistration objects fill the registry before main starts. main then sets
 * the shared counter and case name before each body, and ReportFailure reads both.
 */
#include "test_harness.h"

#include <cstdio>
#include <vector>

namespace kavrel::wintest {
namespace {

struct RegisteredTest {
    const char* name;
    TestBody body;
};

// The vector is built on first use, so a registration made during another source file's static
// initialisation finds it ready, whatever order the files are initialised in.
std::vector<RegisteredTest>& Registry() {
    static std::vector<RegisteredTest> tests;
    return tests;
}

int failuresInCase = 0;
const char* runningCase = "";

} // namespace

TestRegistration::TestRegistration(const char* name, TestBody body) {
    Registry().push_back({name, body});
}

void ReportFailure(const char* file, int line, const std::string& what) {
    ++failuresInCase;
    std::printf("  %s:%d: in %s: %s\n", file, line, runningCase, what.c_str());
}

void CheckEqual(const char* file, int line, const char* expression, std::int64_t actual,
                std::int64_t expected) {
    if (actual == expected) return;
    ReportFailure(file, line,
                  std::string(expression) + " is " + std::to_string(actual) + ", expected " +
                      std::to_string(expected));
}

} // namespace kavrel::wintest

int main() {
    using namespace kavrel::wintest;
    // Unbuffered, so that a crash under Wine does not lose the lines before it.
    std::setvbuf(stdout, nullptr, _IONBF, 0);
    int failedCases = 0;
    for (const RegisteredTest& test : Registry()) {
        failuresInCase = 0;
        runningCase = test.name;
        test.body();
        std::printf("%s %s\n", failuresInCase == 0 ? "ok" : "FAIL", test.name);
        if (failuresInCase != 0) ++failedCases;
    }
    std::printf("%zu passed, %d failed\n", Registry().size() - failedCases, failedCases);
    return failedCases == 0 ? 0 : 1;
}
