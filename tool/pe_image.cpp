#include "pe_image.h"

#include <algorithm>
#include <optional>

namespace kavrel::tool {

namespace {

// Little-endian reads that fail on bytes past the end instead of reading them.
struct Bytes {
    const ReadAt& read;

    std::optional<std::uint32_t> U(std::uint64_t offset, int width) const {
        std::string got = read(offset, static_cast<std::size_t>(width));
        if (got.size() != static_cast<std::size_t>(width)) return std::nullopt;
        std::uint32_t value = 0;
        for (int i = width - 1; i >= 0; --i)
            value = (value << 8) | static_cast<unsigned char>(got[static_cast<std::size_t>(i)]);
        return value;
    }
    std::optional<std::uint32_t> U16(std::uint64_t offset) const { return U(offset, 2); }
    std::optional<std::uint32_t> U32(std::uint64_t offset) const { return U(offset, 4); }
};

// One section's place in memory and in the file; the two differ because memory and file use
// different alignment.
struct Section {
    std::uint32_t virtualAddress, virtualSize, rawOffset, rawSize;
};

struct Image {
    Bytes bytes;
    std::vector<Section> sections;

    // The file offset of an address of the loaded image.
    std::optional<std::uint64_t> Offset(std::uint32_t rva) const {
        for (const Section& s : sections) {
            // Either size can be the larger: the raw size is padded to the file alignment, while
            // the virtual size can include zero fill. With virtualAddress 0x1000 and rawOffset
            // 0x400, the address 0x1010 maps to 0x410.
            std::uint32_t size = std::max(s.virtualSize, s.rawSize);
            if (rva >= s.virtualAddress && rva - s.virtualAddress < size) {
                std::uint32_t into = rva - s.virtualAddress;
                if (into >= s.rawSize) return std::nullopt; // zero fill, not in the file
                return std::uint64_t{s.rawOffset} + into;
            }
        }
        // Addresses outside the sections, the headers among them, have no offset here.
        return std::nullopt;
    }

    // A NUL-ended name, cut to MaxExportNameLength (and marked so) when longer.
    std::optional<std::string> CString(std::uint32_t rva) const {
        std::optional<std::uint64_t> at = Offset(rva);
        if (!at) return std::nullopt;
        std::string text = bytes.read(*at, MaxExportNameLength + 1);
        std::size_t end = text.find('\0');
        if (end != std::string::npos) return text.substr(0, end);
        if (text.size() <= MaxExportNameLength) return std::nullopt; // the file ends first
        text.resize(MaxExportNameLength);
        return text + "...";
    }
};

// Our version block is about a kilobyte; the reader takes no more than this of any.
constexpr std::size_t MaxVersionBlock = 64 * 1024;
// A DLL has a handful of sections; the headers of more than this are not read.
constexpr std::uint32_t MaxSections = 96;

constexpr std::uint32_t MachineAmd64 = 0x8664;
constexpr std::uint32_t Pe32Plus = 0x20B;
constexpr std::uint32_t FileDll = 0x2000;
constexpr std::uint32_t ResourceVersion = 16;
constexpr std::uint32_t SubdirectoryBit = 0x80000000u;

void ReadExports(const Image& image, std::uint32_t rva, DllFacts& facts) {
    std::optional<std::uint64_t> dir = image.Offset(rva);
    if (!dir) return;
    std::optional<std::uint32_t> functions = image.bytes.U32(*dir + 20);
    std::optional<std::uint32_t> names = image.bytes.U32(*dir + 24);
    std::optional<std::uint32_t> nameTable = image.bytes.U32(*dir + 32);
    if (!functions || !names || !nameTable) return;
    facts.exportCount = static_cast<int>(std::min<std::uint32_t>(*functions, 1u << 20));
    std::optional<std::uint64_t> table = image.Offset(*nameTable);
    for (std::uint32_t i = 0; table && i < *names && i < MaxExportNamesRead; ++i) {
        std::optional<std::uint32_t> nameRva = image.bytes.U32(*table + 4ull * i);
        std::optional<std::string> name = nameRva ? image.CString(*nameRva) : std::nullopt;
        if (!name) break;
        facts.exportNames.push_back(*name);
    }
}

// The first entry of a resource directory level, or the one with this id; its offset word.
std::optional<std::uint32_t> ResourceEntry(const Image& image, std::uint64_t dir,
                                           std::optional<std::uint32_t> id) {
    std::optional<std::uint32_t> named = image.bytes.U16(dir + 12);
    std::optional<std::uint32_t> ids = image.bytes.U16(dir + 14);
    if (!named || !ids) return std::nullopt;
    // A version resource sits among a few dozen types; a directory claiming thousands of entries
    // is looked at no further than that.
    for (std::uint32_t i = 0; i < std::min<std::uint32_t>(*named + *ids, 256); ++i) {
        std::uint64_t entry = dir + 16 + 8ull * i;
        std::optional<std::uint32_t> name = image.bytes.U32(entry);
        std::optional<std::uint32_t> offset = image.bytes.U32(entry + 4);
        if (!name || !offset) return std::nullopt;
        if (!id || *name == *id) return offset;
    }
    return std::nullopt;
}

// The VS_VERSIONINFO block: type RT_VERSION, then its first name and first language.
std::optional<std::string> VersionBlock(const Image& image, std::uint32_t rva) {
    std::optional<std::uint64_t> base = image.Offset(rva);
    if (!base) return std::nullopt;
    std::uint64_t dir = *base;
    std::optional<std::uint32_t> id = ResourceVersion;
    for (int level = 0; level < 3; ++level) {
        std::optional<std::uint32_t> offset = ResourceEntry(image, dir, id);
        if (!offset) return std::nullopt;
        bool subdirectory = (*offset & SubdirectoryBit) != 0;
        if (subdirectory != (level < 2)) return std::nullopt;
        dir = *base + (*offset & ~SubdirectoryBit);
        id = std::nullopt;
    }
    std::optional<std::uint32_t> dataRva = image.bytes.U32(dir);
    std::optional<std::uint32_t> size = image.bytes.U32(dir + 4);
    if (!dataRva || !size) return std::nullopt;
    std::optional<std::uint64_t> data = image.Offset(*dataRva);
    if (!data) return std::nullopt;
    return image.bytes.read(*data, std::min<std::size_t>(*size, MaxVersionBlock));
}

// A string value of the version block: the UTF-16 key and its NUL, padding to a 32-bit
// boundary, then the value up to its NUL. Our resources hold ASCII only.
std::string VersionString(std::string_view block, std::string_view key) {
    std::string pattern;
    for (char c : key) pattern += {c, '\0'};
    // A literal "\0\0" would append nothing, since it ends at its first NUL.
    pattern += std::string(2, '\0');
    for (std::size_t at = block.find(pattern); at != std::string_view::npos;
         at = block.find(pattern, at + 2)) {
        // UTF-16 units start at even offsets in the block, so an odd match straddles two
        // characters. It also keeps the padding loop below in steps of 2 that do reach a multiple
        // of 4: "ProductName" takes 24 bytes with its NUL, so a match at 6 ends at 30 and the
        // value starts at 32.
        if (at % 2 != 0) continue;
        std::size_t value = at + pattern.size();
        while (value % 4 != 0) value += 2;
        std::string text;
        for (; value + 1 < block.size(); value += 2) {
            char low = block[value], high = block[value + 1];
            if (low == '\0' && high == '\0') return text;
            text += high == '\0' ? low : '?';
        }
        // The block ended before the value's NUL, so the partial text is dropped.
        return std::string();
    }
    return std::string();
}

} // namespace

DllFacts ReadDllFacts(const ReadAt& read) {
    DllFacts facts;
    Image image{Bytes{read}, {}};
    const Bytes& b = image.bytes;
    if (read(0, 2) != "MZ") return facts;
    std::optional<std::uint32_t> pe = b.U32(0x3C);
    if (!pe || read(*pe, 4) != std::string_view("PE\0\0", 4)) return facts;
    std::uint64_t header = *pe + 4ull;
    std::optional<std::uint32_t> machine = b.U16(header);
    std::optional<std::uint32_t> sectionCount = b.U16(header + 2);
    std::optional<std::uint32_t> optionalSize = b.U16(header + 16);
    std::optional<std::uint32_t> characteristics = b.U16(header + 18);
    if (!machine || !sectionCount || !optionalSize || !characteristics) return facts;
    std::uint64_t optional = header + 20;
    std::optional<std::uint32_t> magic = b.U16(optional);
    if (!magic) return facts;
    facts.valid = true;
    facts.isDll = (*characteristics & FileDll) != 0;
    facts.x64 = *machine == MachineAmd64 && *magic == Pe32Plus;
    if (!facts.x64) return facts; // the directories below are laid out for PE32+ only

    std::uint64_t sectionTable = optional + *optionalSize;
    if (*sectionCount > MaxSections) return facts; // no loader would take it: no sections known
    for (std::uint32_t i = 0; i < *sectionCount; ++i) {
        std::uint64_t s = sectionTable + 40ull * i;
        std::optional<std::uint32_t> vsize = b.U32(s + 8), va = b.U32(s + 12),
                                     rsize = b.U32(s + 16), raw = b.U32(s + 20);
        if (!vsize || !va || !rsize || !raw) return facts;
        image.sections.push_back({*va, *vsize, *raw, *rsize});
    }
    std::optional<std::uint32_t> directories = b.U32(optional + 108);
    auto directory = [&](std::uint32_t index) -> std::optional<std::uint32_t> {
        if (!directories || index >= *directories) return std::nullopt;
        std::optional<std::uint32_t> rva = b.U32(optional + 112 + 8ull * index);
        if (!rva || *rva == 0) return std::nullopt;
        return rva;
    };
    if (std::optional<std::uint32_t> exports = directory(0)) ReadExports(image, *exports, facts);
    if (std::optional<std::uint32_t> resources = directory(2)) {
        if (std::optional<std::string> block = VersionBlock(image, *resources)) {
            facts.productName = VersionString(*block, "ProductName");
            facts.productVersion = VersionString(*block, "ProductVersion");
        }
    }
    return facts;
}

DllFacts ReadDllFacts(std::string_view bytes) {
    return ReadDllFacts([bytes](std::uint64_t offset, std::size_t length) {
        if (offset >= bytes.size()) return std::string();
        return std::string(bytes.substr(static_cast<std::size_t>(offset), length));
    });
}

// The order matters: exports and version strings are read only for 64-bit images, so testing those
// first would give a misleading reason.
std::string WhyNotKavrel(const DllFacts& facts) {
    if (!facts.valid) return "it is not a Windows DLL";
    if (!facts.x64) return "it is not a 64-bit DLL";
    if (!facts.isDll) return "it is a program, not a DLL";
    if (facts.productName != "kavrel") return "it does not carry kavrel's version information";
    // Both counts are needed: a second export by ordinal alone adds no name, but does raise
    // exportCount.
    if (facts.exportCount != 1 || facts.exportNames.size() != 1 ||
        facts.exportNames[0] != "WndProc")
        return "it does not export exactly the hook procedure WndProc";
    return std::string();
}

} // namespace kavrel::tool
