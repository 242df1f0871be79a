// Named mappings: creation, opening by name, views, access, lifetime and leak counts.
#include <cstring>

#include "substitute_fixture.h"

namespace platform_test {
namespace {

// INVALID_HANDLE_VALUE asks for memory backed by the paging file instead of a file on disk. The
// size goes into the low half, with the high half 0, and a null name makes an unnamed mapping.
HANDLE CreateNamed(const char* name, DWORD size) {
    return CreateFileMappingA(INVALID_HANDLE_VALUE, nullptr, PAGE_READWRITE, 0, size, name);
}

// Bytes from the address to the end of its view, or 0 where no view lies. The tests count on exact
// sizes, not sizes rounded up to pages: ten bytes into a view of 31 leaves 21.
SIZE_T RegionSize(const void* address) {
    MEMORY_BASIC_INFORMATION info{};
    if (VirtualQuery(address, &info, sizeof info) == 0) return 0;
    return info.RegionSize;
}

TEST_F(SubstituteTest, CreatedMappingIsZeroFilledAndSharedByName) {
    HANDLE created = CreateNamed("KAVREL_SharedConfig", 31);
    ASSERT_NE(created, nullptr);
    auto* writer = static_cast<unsigned char*>(MapViewOfFile(created, FILE_MAP_WRITE, 0, 0, 0));
    ASSERT_NE(writer, nullptr);
    for (int i = 0; i < 31; ++i) EXPECT_EQ(writer[i], 0) << i;
    // The first and last bytes are written so that the second view, opened by name, proves it
    // shares the whole block.
    writer[0] = 0x2A;
    writer[30] = 0x7F;

    HANDLE again = CreateNamed("KAVREL_SharedConfig", 4096); // opens, keeps the first size
    HANDLE opened = OpenFileMappingA(FILE_MAP_READ, FALSE, "KAVREL_SharedConfig");
    ASSERT_NE(again, nullptr);
    ASSERT_NE(opened, nullptr);
    // Each create or open gives a handle of its own, even though all three refer to one block.
    EXPECT_NE(again, created);
    EXPECT_NE(opened, created);
    const auto* reader =
        static_cast<const unsigned char*>(MapViewOfFile(opened, FILE_MAP_READ, 0, 0, 0));
    ASSERT_NE(reader, nullptr);
    EXPECT_EQ(reader[0], 0x2A);
    EXPECT_EQ(reader[30], 0x7F);
    // Still 31, although the second creation asked for 4096.
    EXPECT_EQ(RegionSize(reader), 31u);
    EXPECT_EQ(RegionSize(reader + 10), 21u);
    EXPECT_EQ(RegionSize(reader + 31), 0u) << "past the view";
    EXPECT_EQ(OpenFileMappingA(FILE_MAP_READ, FALSE, "kavrel_sharedconfig"), nullptr)
        << "kernel object names keep their case";
    EXPECT_EQ(OpenFileMappingA(FILE_MAP_READ, FALSE, "Other"), nullptr);
}

TEST_F(SubstituteTest, ViewsHonourTheHandlesAccessAndTheMappingsSize) {
    HANDLE created = CreateNamed("M", 20);
    HANDLE readOnly = OpenFileMappingA(FILE_MAP_READ, FALSE, "M");
    HANDLE full = OpenFileMappingA(FILE_MAP_ALL_ACCESS, FALSE, "M");
    struct Case {
        const char* what;
        HANDLE handle;
        DWORD access, offset;
        SIZE_T bytes;
        bool maps;
    };
    // A byte count of 0 maps everything from the offset to the end. With 20 bytes in the mapping,
    // offset 8 leaves 12 to map, while offset 20 leaves none and fails. A handle opened for
    // reading cannot give a view with write access.
    const Case cases[] = {
        {"whole mapping", created, FILE_MAP_ALL_ACCESS, 0, 0, true},
        {"exact size", readOnly, FILE_MAP_READ, 0, 20, true},
        {"larger than the mapping", full, FILE_MAP_READ, 0, 21, false},
        {"write through a read handle", readOnly, FILE_MAP_WRITE, 0, 0, false},
        {"all access through a read handle", readOnly, FILE_MAP_ALL_ACCESS, 0, 0, false},
        {"read through an all-access handle", full, FILE_MAP_READ, 0, 0, true},
        {"offset inside", created, FILE_MAP_READ, 8, 0, true},
        {"offset at the end", created, FILE_MAP_READ, 20, 0, false},
        {"no access asked", created, 0, 0, 0, false},
        {"not a handle", reinterpret_cast<HANDLE>(0x123), FILE_MAP_READ, 0, 0, false},
    };
    std::size_t views = 0;
    for (const Case& c : cases) {
        void* view = MapViewOfFile(c.handle, c.access, 0, c.offset, c.bytes);
        EXPECT_EQ(view != nullptr, c.maps) << c.what;
        // The comparison adds 1 or 0, so the total is the number of views that were made. The
        // count checked below shows that failed attempts are not counted.
        views += view != nullptr;
    }
    EXPECT_EQ(substitute::MappedViewCount(), views);
}

TEST_F(SubstituteTest, BlockLivesWhileAHandleOrViewRefersToItAndCountsShowLeaks) {
    HANDLE created = CreateNamed("Lifetime", 31);
    HANDLE opened = OpenFileMappingA(FILE_MAP_READ, FALSE, "Lifetime");
    auto* view = static_cast<unsigned char*>(MapViewOfFile(created, FILE_MAP_ALL_ACCESS, 0, 0, 0));
    view[3] = 9;
    EXPECT_EQ(substitute::OpenHandleCount(), 2u);
    EXPECT_EQ(substitute::MappedViewCount(), 1u);

    // Both handles go while the view stays, so from here on only the view holds the block and its
    // name.
    EXPECT_TRUE(CloseHandle(created));
    EXPECT_TRUE(CloseHandle(opened));
    EXPECT_FALSE(CloseHandle(opened)) << "closed twice";
    EXPECT_EQ(substitute::OpenHandleCount(), 0u);
    HANDLE reopened = OpenFileMappingA(FILE_MAP_READ, FALSE, "Lifetime");
    ASSERT_NE(reopened, nullptr) << "the view keeps the block alive";
    // This second view is never unmapped. It is the one still counted below, and it keeps the name
    // open to the end of the test.
    EXPECT_EQ(static_cast<unsigned char*>(MapViewOfFile(reopened, FILE_MAP_READ, 0, 0, 0))[3], 9);

    EXPECT_TRUE(UnmapViewOfFile(view));
    // An address that is no view is refused and leaves the count alone.
    EXPECT_FALSE(UnmapViewOfFile(reinterpret_cast<void*>(0x10)));
    EXPECT_EQ(substitute::MappedViewCount(), 1u);
    CloseHandle(reopened);
    // The handle from this call stays open on purpose. ResetAll then has both a handle and a view
    // to clear away, and the name with them.
    EXPECT_NE(OpenFileMappingA(FILE_MAP_READ, FALSE, "Lifetime"), nullptr);
    substitute::ResetAll();
    EXPECT_EQ(OpenFileMappingA(FILE_MAP_READ, FALSE, "Lifetime"), nullptr);
    EXPECT_EQ(substitute::OpenHandleCount(), 0u);
    EXPECT_EQ(substitute::MappedViewCount(), 0u);
}

TEST_F(SubstituteTest, LastReleaseFreesTheName) {
    HANDLE created = CreateNamed("Fresh", 8);
    auto* view = static_cast<unsigned char*>(MapViewOfFile(created, FILE_MAP_WRITE, 0, 0, 0));
    // A mark that would still show if the name led back to the old block.
    view[0] = 1;
    UnmapViewOfFile(view);
    CloseHandle(created);
    EXPECT_EQ(OpenFileMappingA(FILE_MAP_READ, FALSE, "Fresh"), nullptr);
    HANDLE recreated = CreateNamed("Fresh", 8);
    EXPECT_EQ(static_cast<unsigned char*>(MapViewOfFile(recreated, FILE_MAP_READ, 0, 0, 0))[0], 0)
        << "a new, zero-filled block";
}

TEST_F(SubstituteTest, CreationNeedsAPagingFileBackingReadWriteAndASize) {
    EXPECT_EQ(CreateNamed("Empty", 0), nullptr);
    // A null file handle is not the paging file value, so it is refused although size and
    // protection are valid.
    EXPECT_EQ(CreateFileMappingA(nullptr, nullptr, PAGE_READWRITE, 0, 8, "File"), nullptr);
    EXPECT_EQ(CreateFileMappingA(INVALID_HANDLE_VALUE, nullptr, PAGE_READONLY, 0, 8, "RO"),
              nullptr);
    HANDLE unnamed = CreateNamed(nullptr, 8);
    EXPECT_NE(unnamed, nullptr);
    EXPECT_NE(CreateNamed(nullptr, 8), unnamed) << "unnamed mappings are separate";
    // Only the two unnamed mappings hold handles. The three refused creations left none.
    EXPECT_EQ(substitute::OpenHandleCount(), 2u);
}

#if defined(__SANITIZE_ADDRESS__)
// GCC announces the address sanitizer with a macro, Clang through __has_feature. The feature test
// below sits in its own #if because a preprocessor without __has_feature could not parse it on the
// #elif line.
#define KAVREL_UNDER_ASAN 1
#elif defined(__has_feature)
#if __has_feature(address_sanitizer)
#define KAVREL_UNDER_ASAN 1
#endif
#endif

#ifdef KAVREL_UNDER_ASAN
// Built only under the address sanitizer, since it needs the read to abort the process. It passes
// when the block is a heap allocation of exactly the mapping's size.
TEST_F(SubstituteTest, ReadingPastTheMappingIsCaught) {
    HANDLE created = CreateNamed("Small", 20);
    const auto* view =
        static_cast<const volatile unsigned char*>(MapViewOfFile(created, FILE_MAP_READ, 0, 0, 0));
    // Index 20 is the first byte past the 20. The volatile view keeps the unused read from being
    // optimised away, and the death test runs it in a child process.
    EXPECT_DEATH({ (void)view[20]; }, "heap-buffer-overflow");
}
#endif

} // namespace
} // namespace platform_test
