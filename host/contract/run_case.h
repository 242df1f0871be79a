// Runs one reference case on a fresh editor control (our build of the real Scintilla) and compares
// with what the control gave where the table was measured.
#pragma once

#include <string>

#include "contract/case_table.h"

namespace kavrel::contract {

struct CaseOutcome {
    bool passed = false;
    std::string actual; // in the table's spelling
    std::string error;  // the row itself is malformed
};

CaseOutcome RunCase(const CaseRow& row);

} // namespace kavrel::contract
