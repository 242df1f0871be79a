#include "pe_image.h"

#include <cstring>

#include <gtest/gtest.h>

namespace kavrel::tool {
namespace {

// A minimal PE file as a linker lays it out: headers, then one section at address 0x1000 (file
// offset 0x200) holding the export directory and, when asked, a version resource.
struct ImageSpec {
    std::uint16_t machine = 0x8664;
    std::uint16_t magic = 0x20B;
    std::uint16_t characteristics = 0x2022; // DLL, executable, large addresses
    std::vector<std::string> exports = {"WndProc"};
    int extraUnnamedExports = 0;
    const char* productName = "kavrel"; // null: no version resource
};

class ImageWriter {
public:
    std::string bytes = std::string(0x200 + 0x1000, '\0');

    void U16(std::size_t at, std::uint32_t v) { Put(at, v, 2); }
    void U32(std::size_t at, std::uint32_t v) { Put(at, v, 4); }
    void Text(std::size_t at, const std::string& s) { bytes.replace(at, s.size(), s); }
    void Wide(std::size_t at, const std::string& s) {
        for (std::size_t i = 0; i < s.size(); ++i) bytes[at + 2 * i] = s[i];
    }

private:
    void Put(std::size_t at, std::uint32_t v, int width) {
        for (int i = 0; i < width; ++i) bytes[at + i] = static_cast<char>((v >> (8 * i)) & 0xFF);
    }
};

std::string BuildImage(const ImageSpec& spec) {
    ImageWriter w;
    constexpr std::uint32_t sectionRva = 0x1000, sectionFile = 0x200, sectionSize = 0x1000;
    auto rva = [&](std::uint32_t intoSection) { return sectionRva + intoSection; };
    auto file = [&](std::uint32_t intoSection) { return sectionFile + intoSection; };
    w.Text(0, "MZ");
    w.U32(0x3C, 0x40);
    w.Text(0x40, std::string("PE\0\0", 4));
    w.U16(0x44, spec.machine);
    w.U16(0x46, 1);   // sections
    w.U16(0x54, 240); // optional header size
    w.U16(0x56, spec.characteristics);
    const std::size_t opt = 0x58;
    w.U16(opt, spec.magic);
    w.U32(opt + 108, 16); // data directories
    w.Text(opt + 240, ".rdata");
    w.U32(opt + 240 + 8, sectionSize);
    w.U32(opt + 240 + 12, sectionRva);
    w.U32(opt + 240 + 16, sectionSize);
    w.U32(opt + 240 + 20, sectionFile);

    // Exports at the section's start, the name table at 0x40, the names from 0x80.
    w.U32(opt + 112, rva(0));
    w.U32(opt + 116, 40);
    w.U32(file(20), static_cast<std::uint32_t>(spec.exports.size() + spec.extraUnnamedExports));
    w.U32(file(24), static_cast<std::uint32_t>(spec.exports.size()));
    w.U32(file(32), rva(0x40));
    std::uint32_t name = 0x80;
    for (std::size_t i = 0; i < spec.exports.size(); ++i) {
        w.U32(file(0x40 + 4 * static_cast<std::uint32_t>(i)), rva(name));
        w.Text(file(name), spec.exports[i]);
        name += static_cast<std::uint32_t>(spec.exports[i].size()) + 1;
    }

    if (spec.productName != nullptr) {
        // Type 16, name 1, language 0x409, then the data entry and a block with the two strings.
        const std::uint32_t res = 0x400;
        w.U32(opt + 112 + 16, rva(res));
        w.U32(opt + 112 + 20, 0x200);
        std::uint32_t levels[] = {0, 0x18, 0x30}, ids[] = {16, 1, 0x409};
        for (int level = 0; level < 3; ++level) {
            w.U16(file(res + levels[level] + 14), 1);
            w.U32(file(res + levels[level] + 16), ids[level]);
            w.U32(file(res + levels[level] + 20),
                  level < 2 ? 0x80000000u | levels[level + 1] : 0x48);
        }
        const std::uint32_t block = res + 0x60;
        w.U32(file(res + 0x48), rva(block));
        w.U32(file(res + 0x4C), 0x100);
        // As in a String entry: three words, then the key at offset 6, padding, the value.
        w.Wide(file(block + 6), "ProductName");
        w.Wide(file(block + 32), spec.productName);
        w.Wide(file(block + 0x80 + 6), "ProductVersion");
        w.Wide(file(block + 0x80 + 36), "0.1.0");
    }
    return w.bytes;
}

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
    // Directory addresses pointing anywhere, including past the end and into the headers.
    for (std::uint32_t bad : {0x0u, 0x10u, 0xFFFFFFF0u, 0x1FFFu}) {
        std::string corrupt = image;
        std::memcpy(&corrupt[0x58 + 112], &bad, 4);
        std::memcpy(&corrupt[0x58 + 112 + 16], &bad, 4);
        DllFacts facts = ReadDllFacts(corrupt);
        EXPECT_NE(WhyNotKavrel(facts), "") << bad;
    }
}

} // namespace
} // namespace kavrel::tool
