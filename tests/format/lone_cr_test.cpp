// A line of blanks alone between a lone CR and an LF: taking its blanks away would make the CR
// and the LF one line end. The format command, with the engine's line shortcuts and without
// them, keeps every line end and every line of such a document.
#include <gtest/gtest.h>

#include <string>

#include "editor/text.h"
#include "format/format_state.h"
#include "session/session.h"

namespace kavrel {
namespace {

std::string WithoutBlanks(const std::string& text) {
    std::string kept;
    for (char c : text)
        if (!IsSpaceOrTab(c)) kept += c;
    return kept;
}

TEST(LoneCrTest, ABlankLineBetweenACrAndAnLfKeepsTheLineEndsApart) {
    const std::string documents[] = {
        "x\r \n  \n",
        "\r\n)( \";}++\r \n  \n",
        "If a\r  \n  y\nEndIf\n",
    };
    for (const std::string& document : documents) {
        for (const bool shortcuts : {true, false}) {
            SCOPED_TRACE(document + (shortcuts ? " with the shortcuts" : " without them"));
            formatSwitches.LineShortcuts = shortcuts;
            host::SessionSettings settings;
            settings.eolMode = sci::SC_EOL_CRLF;
            host::Session session(settings, document);
            session.Start(0, 0);
            const std::int64_t lines = session.Control().LineCount();
            session.RequestFormat();
            formatSwitches.LineShortcuts = true;
            EXPECT_EQ(WithoutBlanks(session.Control().Text()), WithoutBlanks(document));
            EXPECT_EQ(session.Control().LineCount(), lines);
        }
    }
}

} // namespace
} // namespace kavrel
