// kavrel-contract [FILE]: runs every reference case on the host's editor control, prints each
// failing row with what the control gave, and ends with "N passed, N failed".
#include <cstdio>
#include <fstream>
#include <sstream>
#include <string>

#include "contract/case_table.h"
#include "contract/run_case.h"

// Exits with 0 when every case passed, 1 when some failed, and 2 when the arguments, the file, the
// table or a case could not be used.
int main(int argc, char** argv) {
    if (argc > 2) {
        std::fprintf(stderr, "usage: kavrel-contract [FILE]\n");
        return 2;
    }
    std::string path = argc == 2 ? argv[1] : KAVREL_DEFAULT_CASES;
    // Binary mode keeps line ends as they are in the file; the parser handles a carriage return
    // itself.
    std::ifstream file(path, std::ios::binary);
    if (!file) {
        std::fprintf(stderr, "kavrel-contract: cannot read %s\n", path.c_str());
        return 2;
    }
    std::stringstream content;
    content << file.rdbuf();
    // The string passed here lives only for this call, which is enough because the table holds
    // copies.
    kavrel::contract::CaseTable table = kavrel::contract::ParseCaseTable(content.str());
    if (!table.error.empty()) {
        std::fprintf(stderr, "kavrel-contract: %s: %s\n", path.c_str(), table.error.c_str());
        return 2;
    }
    int passed = 0;
    int failed = 0;
    for (const kavrel::contract::CaseRow& row : table.rows) {
        kavrel::contract::CaseOutcome outcome = kavrel::contract::RunCase(row);
        if (!outcome.error.empty()) {
            std::fprintf(stderr, "kavrel-contract: %s:%d: %s: %s\n", path.c_str(), row.lineNumber,
                         row.id.c_str(), outcome.error.c_str());
            // A case that cannot be run ends the program without totals, while a mere mismatch is
            // printed and counted.
            return 2;
        }
        if (outcome.passed) {
            ++passed;
            continue;
        }
        ++failed;
        std::printf("FAIL %s\t%s\n  expected: %s\n  actual:   %s\n", row.id.c_str(),
                    row.action.c_str(), row.expect.c_str(), outcome.actual.c_str());
    }
    std::printf("%d passed, %d failed\n", passed, failed);
    return failed == 0 ? 0 : 1;
}
