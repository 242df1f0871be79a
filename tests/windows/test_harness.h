// A minimal test runner for the programs that run under Wine, where googletest is not built: cases
// register themselves, checks print what differed, and the program exits 1 if any case failed.
#pragma once

#include <cstdint>
#include <string>

namespace kavrel::wintest {

using TestBody = void (*)();

struct TestRegistration {
    TestRegistration(const char* name, TestBody body);
};

// Records a failure of the running case; the case goes on, so one run shows every difference.
void ReportFailure(const char* file, int line, const std::string& what);

void CheckEqual(const char* file, int line, const char* expression, std::int64_t actual,
                std::int64_t expected);

} // namespace kavrel::wintest

#define KAVREL_TEST_CONCAT2(a, b) a##b
#define KAVREL_TEST_CONCAT(a, b) KAVREL_TEST_CONCAT2(a, b)

#define WINDOWS_TEST(name)                                                                         \
    static void name();                                                                            \
    static const ::kavrel::wintest::TestRegistration KAVREL_TEST_CONCAT(name, _registration)(      \
        #name, name);                                                                              \
    static void name()

#define CHECK(condition)                                                                           \
    do {                                                                                           \
        if (!(condition)) ::kavrel::wintest::ReportFailure(__FILE__, __LINE__, #condition);        \
    } while (0)

#define CHECK_EQ(actual, expected)                                                                 \
    ::kavrel::wintest::CheckEqual(__FILE__, __LINE__, #actual, static_cast<std::int64_t>(actual),  \
                                  static_cast<std::int64_t>(expected))
