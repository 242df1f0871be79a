// What the hostile-input tests share: the tool's record written by hand into a mapping of any
// size, time stamps as the tool sets them, a look at the calls the library made, and a comparison
// of texts that ignores blanks.
#pragma once

#include <gtest/gtest.h>

#include <algorithm>
#include <array>
#include <cstdint>
#include <cstring>
#include <string>
#include <vector>

#include "hook/shared_config.h"
#include "platform/win32.h"

namespace kavrel::test {

// The tool's record as the tool writes it, spelt out here apart from the library's own copy.
constexpr int RecordSize = 31;
using Record = std::array<unsigned char, RecordSize>;

inline void PutField(Record& record, int offset, std::int64_t value) {
    auto bits = static_cast<std::uint64_t>(value);
    for (int i = 0; i < 8; ++i, bits >>= 8)
        record[static_cast<std::size_t>(offset + i)] = static_cast<unsigned char>(bits);
}

inline std::int64_t FieldOf(const Record& record, int offset) {
    std::uint64_t bits = 0;
    for (int i = 7; i >= 0; --i) bits = (bits << 8) | record[static_cast<std::size_t>(offset + i)];
    return static_cast<std::int64_t>(bits);
}

inline Record MakeRecord(std::int64_t stamp, std::int64_t separatorWidth, std::int64_t colour) {
    Record record{};
    std::fill(record.begin() + 8, record.begin() + 15, 0xAB); // bytes the library does not read
    PutField(record, 0, stamp);
    PutField(record, 15, separatorWidth);
    PutField(record, 23, colour);
    return record;
}

inline Record CopyOf(const SharedConfig& config) {
    Record record{};
    std::memcpy(record.data(), config.Bytes, record.size());
    return record;
}

// The tool is another process and may publish anything: a mapping of the tool's name, of any
// size, whose bytes the test writes directly. Its handle and view are the test's own and stay
// open until it goes.
class ToolMapping {
public:
    explicit ToolMapping(DWORD size) : size_(size) {
        handle_ = CreateFileMappingA(INVALID_HANDLE_VALUE, nullptr, PAGE_READWRITE, 0, size,
                                     "KAVREL_SharedConfig");
        if (handle_ != nullptr)
            view_ =
                static_cast<unsigned char*>(MapViewOfFile(handle_, FILE_MAP_ALL_ACCESS, 0, 0, 0));
    }
    ~ToolMapping() {
        if (view_ != nullptr) UnmapViewOfFile(view_);
        if (handle_ != nullptr) CloseHandle(handle_);
    }
    ToolMapping(const ToolMapping&) = delete;
    ToolMapping& operator=(const ToolMapping&) = delete;

    bool Open() const { return view_ != nullptr; }
    // As much of the record as the mapping holds.
    void Write(const Record& record) {
        std::memcpy(view_, record.data(), std::min<std::size_t>(size_, record.size()));
    }

private:
    DWORD size_;
    HANDLE handle_ = nullptr;
    unsigned char* view_ = nullptr;
};

inline void SetStamp(HWND window, std::int64_t stamp) {
    SetPropA(window, "KAVREL_SharedConfig_Date",
             reinterpret_cast<HANDLE>(static_cast<std::intptr_t>(stamp)));
}

inline std::int64_t StampOf(HWND window) {
    return reinterpret_cast<std::intptr_t>(GetPropA(window, "KAVREL_SharedConfig_Date"));
}

inline void StartLog() {
    substitute::ClearLog();
    substitute::SetLogging(true);
}

inline std::size_t CountCalls(substitute::Call kind) {
    const auto& log = substitute::Log();
    return static_cast<std::size_t>(
        std::count_if(log.begin(), log.end(),
                      [kind](const substitute::LoggedCall& c) { return c.call == kind; }));
}

// The library may rewrite blanks anywhere it passes; everything else must stay as expected.
inline std::string WithoutBlanks(std::string text) {
    std::erase_if(text, [](char c) { return c == ' ' || c == '\t'; });
    return text;
}

// Every test starts and ends with nothing left over from another.
class RobustnessTest : public ::testing::Test {
protected:
    void SetUp() override { substitute::ResetAll(); }
    void TearDown() override { substitute::ResetAll(); }
};

} // namespace kavrel::test
