// The shipped programs as the system sees their files: the subsystem each is linked for (the GUI
// kavrel-tool.exe opens no console window when the IDE starts it; kavrel-tool.com and
// kavrel-format.exe are console programs, which cmd.exe and PowerShell wait for) and one
// version, product name and copyright in every version resource.
#include <windows.h>

#include <string>
#include <vector>

#include "test_harness.h"
#include "tool_session.h"

using namespace kavrel::wintest;

namespace {

// The optional header's Subsystem field, read from the file: 2 GUI, 3 console; 0 unreadable.
int Subsystem(const std::string& path) {
    std::string bytes = ReadText(path);
    if (bytes.size() < 0x40 || bytes.compare(0, 2, "MZ") != 0) return 0;
    std::uint32_t pe = 0;
    for (int i = 3; i >= 0; --i) pe = (pe << 8) | static_cast<unsigned char>(bytes[0x3C + i]);
    std::size_t field = std::size_t{pe} + 4 + 20 + 68; // signature, file header, then offset 68
    if (field + 2 > bytes.size() || bytes.compare(pe, 4, std::string("PE\0\0", 4)) != 0) return 0;
    return static_cast<unsigned char>(bytes[field]) | static_cast<unsigned char>(bytes[field + 1])
                                                          << 8;
}

std::string VersionString(const std::string& path, const wchar_t* key) {
    std::wstring file = Wide(path);
    DWORD handle = 0;
    DWORD size = GetFileVersionInfoSizeW(file.c_str(), &handle);
    if (size == 0) return "(no version resource)";
    std::vector<unsigned char> data(size);
    if (!GetFileVersionInfoW(file.c_str(), 0, size, data.data())) return "(unreadable)";
    std::wstring query = std::wstring(L"\\StringFileInfo\\040904B0\\") + key;
    wchar_t* value = nullptr;
    UINT length = 0;
    if (!VerQueryValueW(data.data(), query.c_str(), reinterpret_cast<void**>(&value), &length) ||
        value == nullptr)
        return "(none)";
    return Utf8(std::wstring(value, length > 0 ? length - 1 : 0));
}

} // namespace

WINDOWS_TEST(EachProgramHasItsSubsystemAndTheSameVersionInformation) {
    struct File {
        const char* name;
        int subsystem; // 0: a DLL, not looked at
    };
    const File files[] = {
        {"kavrel-tool.exe", IMAGE_SUBSYSTEM_WINDOWS_GUI},
        {"kavrel-tool.com", IMAGE_SUBSYSTEM_WINDOWS_CUI},
        {"kavrel-format.exe", IMAGE_SUBSYSTEM_WINDOWS_CUI},
        {"kavrel.dll", 0},
    };
    const std::string folder = ThisProgramFolder();
    const std::string version = VersionString(folder + "\\kavrel.dll", L"ProductVersion");
    const std::string copyright = VersionString(folder + "\\kavrel.dll", L"LegalCopyright");
    CHECK(version.find('.') != std::string::npos);
    CHECK(copyright.starts_with("Copyright (c) "));
    for (const File& file : files) {
        const std::string path = folder + "\\" + file.name;
        if (file.subsystem != 0 && Subsystem(path) != file.subsystem)
            ReportFailure(__FILE__, __LINE__,
                          std::string(file.name) + ": subsystem " +
                              std::to_string(Subsystem(path)));
        for (const auto& [key, expected] :
             {std::pair<const wchar_t*, std::string>{L"ProductName", "kavrel"},
              {L"ProductVersion", version},
              {L"FileVersion", version},
              {L"LegalCopyright", copyright},
              {L"OriginalFilename", file.name}}) {
            std::string got = VersionString(path, key);
            if (got != expected)
                ReportFailure(__FILE__, __LINE__,
                              std::string(file.name) + ": " + Utf8(key) + " is \"" + got +
                                  "\", not \"" + expected + "\"");
        }
    }
}
