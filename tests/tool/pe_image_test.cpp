#include "pe_image.h"

#include <cstring>

#include <gtest/gtest.h>

#include "test_image.h"

namespace kavrel::tool {
namespace {

using testimage::BuildImage;
using testimage::ImageSpec;

TEST(DllFacts, KavrelAsBuiltIsAccepted) {
    DllFacts facts = ReadDllFacts(BuildImage({}));
    EXPECT_TRUE(facts.valid);
    EXPECT_TRUE(facts.x64);
    EXPECT_TRUE(facts.isDll);
    EXPECT_EQ(facts.exportCount, 1);
    EXPECT_EQ(facts.exportNames, std::vector<std::string>{"WndProc"});
    EXPECT_EQ(facts.productName, "kavrel");
    EXPECT_EQ(facts.productVersion, "0.1.0");
    EXPECT_EQ(WhyNotKavrel(facts), "");
}

TEST(DllFacts, AnythingElseIsRefusedWithItsReason) {
    struct Case {
        const char* what;
        ImageSpec spec;
        const char* reason;
    };
    // Each row departs from the accepted image in one respect, so the reason can only come from
    // that. The ordinal-only row leaves the list of names as it was, which means the number of
    // exports has to be checked too.
    std::vector<Case> cases = {
        {"32-bit", {.machine = 0x14C, .magic = 0x10B}, "not a 64-bit DLL"},
        {"PE32+ header on another machine", {.machine = 0xAA64}, "not a 64-bit DLL"},
        {"a program", {.characteristics = 0x0022}, "a program"},
        {"no version resource", {.productName = nullptr}, "version information"},
        {"someone else's product", {.productName = "kavrelx"}, "version information"},
        {"two exports", {.exports = {"WndProc", "Other"}}, "exactly the hook procedure"},
        {"an export by ordinal only", {.extraUnnamedExports = 1}, "exactly the hook procedure"},
        {"the wrong name", {.exports = {"_WndProc@12"}}, "exactly the hook procedure"},
        {"no exports", {.exports = {}}, "exactly the hook procedure"},
    };
    for (const Case& c : cases) {
        std::string why = WhyNotKavrel(ReadDllFacts(BuildImage(c.spec)));
        // Only a fragment of the reason is compared, so the full wording may change around it.
        EXPECT_NE(why.find(c.reason), std::string::npos) << c.what << ": " << why;
    }
    EXPECT_EQ(WhyNotKavrel(ReadDllFacts("not a DLL at all")), "it is not a Windows DLL");
}

TEST(DllFacts, ATruncatedOrCorruptFileIsReadSafely) {
    std::string image = BuildImage({});
    // The product name is the last fact read; cut anywhere before its end, the file is refused.
    std::size_t nameEnd = image.find(std::string("k\0a\0v\0r\0e\0l\0\0\0", 14)) + 14;
    ASSERT_LT(nameEnd, image.size());
    for (std::size_t size = 0; size < nameEnd; size += 3)
        EXPECT_NE(WhyNotKavrel(ReadDllFacts(std::string_view(image).substr(0, size))), "") << size;
    // The header's own offset pointing past the end.
    for (std::uint32_t bad : {0x2000u, 0x1FFFFu, 0xFFFFFFFFu}) {
        std::string corrupt = image;
        // In a DOS header the four bytes at 0x3C hold the file offset of the PE signature.
        std::memcpy(&corrupt[0x3C], &bad, 4);
        EXPECT_EQ(WhyNotKavrel(ReadDllFacts(corrupt)), "it is not a Windows DLL") << bad;
    }
    // Directory addresses pointing anywhere, including past the end and into the headers.
    for (std::uint32_t bad : {0x0u, 0x10u, 0xFFFFFFF0u, 0x1FFFu}) {
        std::string corrupt = image;
        // The optional header starts at 0x58 in this image, and a PE32+ header has its data
        // directories 112 bytes in. Entries are 8 bytes long, so this is the export directory's
        // address and the one 16 bytes further on the resource directory's.
        std::memcpy(&corrupt[0x58 + 112], &bad, 4);
        std::memcpy(&corrupt[0x58 + 112 + 16], &bad, 4);
        DllFacts facts = ReadDllFacts(corrupt);
        // Any reason will do, as it depends on what the bad address happens to hit.
        EXPECT_NE(WhyNotKavrel(facts), "") << bad;
    }
}

// A crafted file whose export names all point at one 8 MB string: the reader asks for a few
// kilobytes, keeps a few names, each cut, and refuses the file.
TEST(DllFacts, AHostileExportTableIsReadWithinBounds) {
    testimage::ImageWriter w;
    w.bytes = BuildImage({});
    constexpr std::uint32_t sectionRva = 0x1000, sectionFile = 0x200;
    constexpr std::uint32_t table = 0x1000, text = table + 4 * 4096, textSize = 8 << 20;
    const std::uint32_t sectionSize = text + textSize + 1;
    w.bytes.resize(sectionFile + sectionSize, '\0');
    const std::size_t sectionHeader = 0x58 + 240;
    w.U32(sectionHeader + 8, sectionSize);
    w.U32(sectionHeader + 16, sectionSize);
    w.U32(sectionFile + 20, 4096);
    w.U32(sectionFile + 24, 4096);
    w.U32(sectionFile + 32, sectionRva + table);
    for (std::uint32_t i = 0; i < 4096; ++i) w.U32(sectionFile + table + 4 * i, sectionRva + text);
    std::fill_n(w.bytes.begin() + sectionFile + text, textSize, 'W');

    const std::string& image = w.bytes;
    std::uint64_t requested = 0;
    DllFacts facts = ReadDllFacts([&](std::uint64_t offset, std::size_t length) {
        requested += length;
        return offset >= image.size() ? std::string() : image.substr(offset, length);
    });
    EXPECT_LT(requested, 64u * 1024);
    EXPECT_EQ(facts.exportCount, 4096);
    ASSERT_EQ(facts.exportNames.size(), MaxExportNamesRead);
    for (const std::string& name : facts.exportNames)
        EXPECT_EQ(name, std::string(MaxExportNameLength, 'W') + "...");
    EXPECT_NE(WhyNotKavrel(facts).find("exactly the hook procedure"), std::string::npos);
    // The same over the bytes in memory.
    EXPECT_EQ(ReadDllFacts(image).exportNames, facts.exportNames);
}

} // namespace
} // namespace kavrel::tool
