// Plays a scenario in a fresh session through the library's hook entry and checks each expect and
// marks section against the editor.
#pragma once

#include <ostream>
#include <string>

#include "replay/scenario.h"

namespace kavrel::replay {

struct RunOutcome {
    bool passed = true;
    std::string report; // for a failure: what the first differing check expected and found
};

// Checks every section. Throws ScenarioError for an action the document cannot take (a place
// that does not exist, a word that is not there).
RunOutcome RunScenario(const Scenario& scenario);

// Plays the scenario with the library's line shortcuts and without them and compares the two:
// the text, selection and marks after each keys section and after each step of undoing it all.
// Checks none of the file's own sections.
RunOutcome CompareShortcuts(const Scenario& scenario);

// Checks nothing: writes the state after each keys section as expect (and marks, when there are
// indicator runs) sections, ready to paste into the file.
void PrintScenario(const Scenario& scenario, std::ostream& out);

} // namespace kavrel::replay
