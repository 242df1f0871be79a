// What the library, the companion tool and the IDE stand-in agree on: the window properties, the
// named mapping and the configuration record the tool publishes in it, and the indicator the
// library marks occurrences with. One copy, on the library's side; the tool and the stand-in
// include it, the tests spell the values out themselves so that a change here shows up there.
#pragma once

#include <cstdint>

namespace kavrel::contract {

// On each editor the tool serves, any nonzero value.
inline constexpr char ServedEditorProperty[] = "KAVREL_Scintilla";
// On the editors' parent: the tool's window, which is sent WM_CLOSE when the parent goes.
inline constexpr char ToolWindowProperty[] = "KAVREL_Tool";
// The stamp of the newest record: set on the parent by the tool, copied to each editor by the
// library once the editor is styled for it.
inline constexpr char ConfigStampProperty[] = "KAVREL_SharedConfig_Date";
// The page-file mapping whose first bytes are the record.
inline constexpr char ConfigMappingName[] = "KAVREL_SharedConfig";

// The record: packed, little-endian signed 64-bit fields and one byte of switches; bytes 9 to 14
// are the tool's own.
inline constexpr int ConfigRecordSize = 31;
inline constexpr int FieldWidth = 8;
inline constexpr int StampOffset = 0;
// Each switch is off in a record that predates it (an older tool writes zeros there), so that
// such a record keeps everything as it was.
inline constexpr int SwitchesOffset = 8;
// The IDE highlights the selected word itself: the library leaves the selection unmarked.
inline constexpr unsigned char SwitchHighlightOff = 0x01;
inline constexpr int SeparatorWidthOffset = 15;
inline constexpr int HighlightColourOffset = 23;
static_assert(StampOffset + FieldWidth <= SwitchesOffset);
static_assert(SwitchesOffset < SeparatorWidthOffset);
static_assert(SeparatorWidthOffset + FieldWidth <= HighlightColourOffset);
static_assert(HighlightColourOffset + FieldWidth <= ConfigRecordSize);

// The editor indicator that marks the occurrences of the selection.
inline constexpr int OccurrenceIndicator = 8;

// The registered window message (RegisterWindowMessage) the tool sends a served editor to have
// its whole source reformatted. wParam: a window of the sender's, which gets the same message
// posted back (wParam the editor, lParam 1) once the reformat is done; 0 for no answer. The
// editor's own procedure ignores it.
inline constexpr char FormatRequestMessageName[] = "KAVREL_FormatSource";

constexpr std::int64_t ReadField(const unsigned char* record, int offset) {
    std::uint64_t value = 0;
    for (int i = FieldWidth - 1; i >= 0; --i) value = (value << 8) | record[offset + i];
    return static_cast<std::int64_t>(value);
}

constexpr void WriteField(unsigned char* record, int offset, std::int64_t value) {
    auto bits = static_cast<std::uint64_t>(value);
    for (int i = 0; i < FieldWidth; ++i, bits >>= 8)
        record[offset + i] = static_cast<unsigned char>(bits & 0xFF);
}

} // namespace kavrel::contract
