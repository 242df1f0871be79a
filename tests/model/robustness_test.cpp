// Out-of-range and backwards arguments: the model survives every message with any value and stays
// consistent.
#include <climits>

#include "model_fixture.h"

namespace kavrel::host::testing {
namespace {

// Sends numeric messages to the model with each pair of values drawn from a list that runs from
// hugely negative through ordinary to hugely positive. For each pair the document is loaded
// afresh, the message sent, and a replacement made through whatever target is then in force. A
// text range is also read when its ends are small. The length, caret, anchor, line count and first
// visible line are then checked against the limits that any text must satisfy. Most answers to the
// messages themselves are not compared; only the state left behind counts.
TEST_F(ModelTest, EveryMessageSurvivesNastyArguments) {
    // Messages whose arguments are numbers only.
    const UINT messages[] = {sci::SCI_GETCHARAT,
                             sci::SCI_GETSTYLEAT,
                             sci::SCI_GOTOPOS,
                             sci::SCI_SETLINEINDENTATION,
                             sci::SCI_GETLINEINDENTATION,
                             sci::SCI_GETLINEINDENTPOSITION,
                             sci::SCI_GETCOLUMN,
                             sci::SCI_GETLINEENDPOSITION,
                             sci::SCI_LINEFROMPOSITION,
                             sci::SCI_POSITIONFROMLINE,
                             sci::SCI_SETTARGETSTART,
                             sci::SCI_SETTARGETEND,
                             sci::SCI_GETLINEVISIBLE,
                             sci::SCI_SETINDICATORCURRENT,
                             sci::SCI_INDICATORFILLRANGE,
                             sci::SCI_INDICATORCLEARRANGE,
                             sci::SCI_INDICATORVALUEAT,
                             sci::SCI_INDICATORSTART,
                             sci::SCI_INDICATOREND,
                             sci::SCI_INDICSETSTYLE,
                             sci::SCI_INDICGETALPHA,
                             sci::SCI_SETCURRENTPOS,
                             sci::SCI_SETANCHOR,
                             sci::SCI_SETSEL,
                             sci::SCI_SETSELECTIONSTART,
                             sci::SCI_SETSELECTIONEND,
                             sci::SCI_LINELENGTH,
                             sci::SCI_SETFIRSTVISIBLELINE,
                             sci::SCI_VISIBLEFROMDOCLINE,
                             sci::SCI_DOCLINEFROMVISIBLE,
                             sci::SCI_SHOWLINES,
                             sci::SCI_HIDELINES,
                             sci::SCI_SETTABWIDTH,
                             sci::SCI_SETCARETWIDTH,
                             sci::SCI_SETEOLMODE,
                             sci::SCI_CLEAR,
                             sci::SCI_UNDO,
                             sci::SCI_REDO,
                             sci::SCI_SELECTALL,
                             sci::SCI_SCROLLCARET,
                             sci::SCI_SETTARGETRANGE,
                             sci::SCI_ENDUNDOACTION,
                             2999};
    // The extremes are halved, so adding two of them still fits in 64 bits. The small values fall
    // on awkward spots of the document below: 1 is inside the two-byte é, 3 is between CR and LF,
    // 7 and 9 start lines, and 100 is past the end.
    const std::int64_t values[] = {INT64_MIN / 2, -65535,    -2,           -1, 0, 1, 3, 7, 8, 9,
                                   100,           INT32_MAX, INT64_MAX / 2};
    // Twelve bytes in four lines, which start at 0, 4, 7 and 9, so CRLF, a lone CR and a lone LF
    // each end one line.
    const std::string doc = "é\r\nab\rc\n\t x";
    for (UINT message : messages) {
        for (std::int64_t w : values) {
            for (std::int64_t l : values) {
                // Reloading inside the innermost loop gives every pair the same text and caret,
                // whatever the previous message did to them.
                Load(doc, 4);
                Send(message, w, l);
                // A replacement with whatever target the message left.
                SendText(sci::SCI_REPLACETARGET, -1, "z");
                char buffer[64] = {};
                sci::TextRange range{{static_cast<std::int32_t>(w), static_cast<std::int32_t>(l)},
                                     buffer};
                // The casts above keep only the low 32 bits, so a huge value can turn into a small
                // one. Testing the 64-bit originals keeps such pairs out, and two ends from 0 to 8
                // span at most 8 of the buffer's 64 bytes.
                if (w >= -1 && w <= 8 && l >= -1 && l <= 8) {
                    model.Message(sci::SCI_GETTEXTRANGE, 0, reinterpret_cast<LPARAM>(&range));
                }
                std::int64_t length = Send(sci::SCI_GETLENGTH);
                // The reported length must equal the byte count of the real text, since the caret
                // and anchor are measured against it next.
                ASSERT_EQ(static_cast<std::int64_t>(model.Text().size()), length);
                ASSERT_GE(model.Caret(), 0);
                ASSERT_LE(model.Caret(), length);
                ASSERT_LE(model.Anchor(), length);
                // Even an empty text has one line, so zero would be wrong after any message.
                ASSERT_GE(Send(sci::SCI_GETLINECOUNT), 1);
                ASSERT_GE(Send(sci::SCI_GETFIRSTVISIBLELINE), 0);
            }
        }
    }
}

} // namespace
} // namespace kavrel::host::testing
