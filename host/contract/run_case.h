// Runs one reference case against a fresh editor model and compares with what the real control
// gave.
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
