// A synthetic PE file for the tests and the fuzz target of the tool's DLL reader.
#pragma once

#include <cstdint>
#include <string>
#include <vector>

namespace kavrel::tool::testimage {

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

inline std::string BuildImage(const ImageSpec& spec) {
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

} // namespace kavrel::tool::testimage
