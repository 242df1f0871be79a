// Formatting what kavrel-format wrote changes nothing: the example corpus and the golden cases
// are fixed points of the engine.
#include <gtest/gtest.h>

#include "formatter/format_source.h"
#include "tool_runner.h"

namespace kavrel::formatter::testing {
namespace {

namespace fs = std::filesystem;

std::string Format(const std::string& bytes) {
    const FormatOutcome outcome = FormatSource(bytes, {});
    EXPECT_TRUE(outcome.ok) << outcome.error;
    return outcome.text;
}

std::size_t ModuleReferences(const std::string& text) {
    std::size_t count = 0;
    for (std::size_t at = text.find("::"); at != std::string::npos; at = text.find("::", at + 2))
        ++count;
    return count;
}

TEST(StabilityTest, SecondFormatOfTheCorpusChangesNothing) {
    std::vector<fs::path> sources;
    for (const auto& entry : fs::directory_iterator(KAVREL_EXAMPLES_DIR))
        sources.push_back(entry.path());
    for (const auto& entry : fs::directory_iterator(KAVREL_FORMATTER_CASES_DIR))
        if (entry.path().string().ends_with(".pb")) sources.push_back(entry.path());
    ASSERT_GE(sources.size(), 3u);
    for (const auto& source : sources) {
        const std::string bytes = ReadBytes(source);
        const std::string once = Format(bytes);
        EXPECT_EQ(Format(once), once) << source;
        // Only blanks change, and none comes between the two colons of a module reference.
        EXPECT_EQ(ModuleReferences(once), ModuleReferences(bytes)) << source;
    }
}

TEST(StabilityTest, ModuleOperatorSettlesAfterOneFormat) {
    // "::" and the colon rule have a history: a colon once got blanks on both sides, which made
    // "A::B" into "A :  : B". Whatever form a file holds, one format must reach a text that
    // formatting leaves alone.
    for (const std::string source : {"x = A::B\n", "x = A :  : B\n", "x = A : : B\n",
                                     "Debug Shapes::Area(2 ,3)\ny = 1:z = 2\n"}) {
        const std::string once = Format(source);
        EXPECT_EQ(Format(once), once) << source;
    }
}

} // namespace
} // namespace kavrel::formatter::testing
