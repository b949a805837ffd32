// Win32 files: what the library relies on from the five calls, and the
// stand-in's own guarantees (safe failure on bad handles and names, fault
// injection, open-handle counts).
#include <gtest/gtest.h>

#include <cstdint>
#include <string>

#include "tests/support/bmp_files.h"
#include "tests/support/dib_fixtures.h"

namespace zuzuviz::testing {
namespace {

using test_controls::PlatformCall;

HANDLE Open(const std::string& path, DWORD access, DWORD disposition) {
    return CreateFileA(path.c_str(), access, 0, nullptr, disposition, 0, nullptr);
}

HANDLE OpenForReading(const std::string& path) {
    return CreateFileA(path.c_str(), GENERIC_READ, FILE_SHARE_READ, nullptr, OPEN_EXISTING, 0, nullptr);
}

class Files : public FileTest {};

TEST_F(Files, CreateAlwaysCreatesOrEmptiesAndOpenExistingReadsBack) {
    const std::string path = Path("f.bin");
    for (const Bytes& content : {Pattern(10), Pattern(4, 9)}) {
        HANDLE file = Open(path, GENERIC_READ | GENERIC_WRITE, CREATE_ALWAYS);
        ASSERT_NE(file, INVALID_HANDLE_VALUE);
        DWORD written = 0;
        EXPECT_TRUE(WriteFile(file, content.data(), static_cast<DWORD>(content.size()), &written, nullptr));
        EXPECT_EQ(written, content.size());
        EXPECT_TRUE(CloseHandle(file));
        EXPECT_EQ(ReadFileBytes(path), content) << "a longer file before is emptied first";
    }

    HANDLE file = OpenForReading(path);
    ASSERT_NE(file, INVALID_HANDLE_VALUE);
    Bytes got(8, 0);
    DWORD arrived = 99;
    EXPECT_TRUE(ReadFile(file, got.data(), 8, &arrived, nullptr));
    EXPECT_EQ(arrived, 4u) << "the count stops at the end of the file";
    EXPECT_EQ(Bytes(got.begin(), got.begin() + 4), Pattern(4, 9));
    EXPECT_TRUE(ReadFile(file, got.data(), 8, &arrived, nullptr)) << "the end is no failure";
    EXPECT_EQ(arrived, 0u);
    EXPECT_TRUE(CloseHandle(file));
}

TEST_F(Files, FilePointerMovesFromTheStartTheCurrentPositionOrTheEnd) {
    WriteFileBytes(Path("f.bin"), Pattern(20));
    HANDLE file = OpenForReading(Path("f.bin"));
    ASSERT_NE(file, INVALID_HANDLE_VALUE);
    EXPECT_EQ(SetFilePointer(file, 0, nullptr, FILE_CURRENT), 0u) << "opened at offset 0";
    EXPECT_EQ(SetFilePointer(file, 12, nullptr, FILE_BEGIN), 12u);
    EXPECT_EQ(SetFilePointer(file, -5, nullptr, FILE_CURRENT), 7u);
    std::uint8_t byte = 0;
    DWORD arrived = 0;
    ReadFile(file, &byte, 1, &arrived, nullptr);
    EXPECT_EQ(byte, Pattern(20)[7]);
    EXPECT_EQ(SetFilePointer(file, -3, nullptr, FILE_END), 17u);
    EXPECT_EQ(SetFilePointer(file, 30, nullptr, FILE_BEGIN), 30u) << "past the end is allowed";
    ReadFile(file, &byte, 1, &arrived, nullptr);
    EXPECT_EQ(arrived, 0u);

    EXPECT_EQ(SetFilePointer(file, -31, nullptr, FILE_CURRENT), INVALID_SET_FILE_POINTER);
    EXPECT_EQ(SetFilePointer(file, 0, nullptr, FILE_CURRENT), 30u) << "a failed move moves nothing";

    LONG high = 1;
    EXPECT_EQ(SetFilePointer(file, 4, &high, FILE_BEGIN), 4u) << "the high part counts";
    EXPECT_EQ(high, 1);
    high = 0;
    EXPECT_EQ(SetFilePointer(file, 0, &high, FILE_BEGIN), 0u);
    EXPECT_EQ(high, 0);
    CloseHandle(file);
}

TEST_F(Files, OpeningFailsForMissingFilesFoldersAndBadNames) {
    EXPECT_EQ(OpenForReading(Path("missing.bin")), INVALID_HANDLE_VALUE);
    EXPECT_EQ(Open(Path("no-such-folder/f.bin"), GENERIC_WRITE, CREATE_ALWAYS), INVALID_HANDLE_VALUE);
    EXPECT_EQ(OpenForReading(Path("")), INVALID_HANDLE_VALUE) << "a folder";
    EXPECT_EQ(Open("", GENERIC_READ, OPEN_EXISTING), INVALID_HANDLE_VALUE);
    EXPECT_EQ(test_controls::LiveFileHandles(), 0u);
}

TEST_F(Files, NullNamesAndUnusableHandlesFailCleanly) {
    ZUZUVIZ_REQUIRE_STAND_IN();
    EXPECT_EQ(CreateFileA(nullptr, GENERIC_READ, 0, nullptr, OPEN_EXISTING, 0, nullptr), INVALID_HANDLE_VALUE);
    EXPECT_EQ(Open(Path("f.bin"), GENERIC_READ, CREATE_ALWAYS), INVALID_HANDLE_VALUE)
        << "emptying a file needs write access";
    EXPECT_FALSE(FileExists(Path("f.bin")));

    HANDLE closed = Open(Path("f.bin"), GENERIC_WRITE, CREATE_ALWAYS);
    ASSERT_NE(closed, INVALID_HANDLE_VALUE);
    ASSERT_TRUE(CloseHandle(closed));
    const HANDLE unknown = reinterpret_cast<HANDLE>(static_cast<std::uintptr_t>(0x7654326));
    for (HANDLE handle : {static_cast<HANDLE>(nullptr), INVALID_HANDLE_VALUE, unknown, closed}) {
        SCOPED_TRACE(handle);
        std::uint8_t byte = 0;
        DWORD count = 99;
        EXPECT_FALSE(ReadFile(handle, &byte, 1, &count, nullptr));
        EXPECT_EQ(count, 0u);
        count = 99;
        EXPECT_FALSE(WriteFile(handle, &byte, 1, &count, nullptr));
        EXPECT_EQ(count, 0u);
        EXPECT_EQ(SetFilePointer(handle, 0, nullptr, FILE_CURRENT), INVALID_SET_FILE_POINTER);
        EXPECT_FALSE(CloseHandle(handle));
    }

    HANDLE file = Open(Path("f.bin"), GENERIC_READ | GENERIC_WRITE, OPEN_EXISTING);
    DWORD count = 99;
    EXPECT_FALSE(ReadFile(file, nullptr, 1, &count, nullptr)) << "no buffer";
    EXPECT_FALSE(WriteFile(file, nullptr, 1, &count, nullptr));
    EXPECT_TRUE(WriteFile(file, nullptr, 0, &count, nullptr)) << "nothing to move needs none";
    EXPECT_EQ(SetFilePointer(file, 0, nullptr, 7), INVALID_SET_FILE_POINTER) << "unknown method";
    CloseHandle(file);
}

TEST_F(Files, AccessDecidesWhichTransfersAHandleAllows) {
    WriteFileBytes(Path("f.bin"), Pattern(4));
    std::uint8_t byte = 0;
    DWORD count = 0;
    HANDLE reading = OpenForReading(Path("f.bin"));
    EXPECT_FALSE(WriteFile(reading, &byte, 1, &count, nullptr));
    CloseHandle(reading);
    HANDLE writing = Open(Path("f.bin"), GENERIC_WRITE, OPEN_EXISTING);
    EXPECT_FALSE(ReadFile(writing, &byte, 1, &count, nullptr));
    CloseHandle(writing);
    EXPECT_EQ(ReadFileBytes(Path("f.bin")), Pattern(4));
}

TEST_F(Files, FaultsMakeTheNthCallFailOrComeUpShort) {
    ZUZUVIZ_REQUIRE_TEST_CONTROLS();
    WriteFileBytes(Path("f.bin"), Pattern(10));
    {
        ScopedFault fault(PlatformCall::CreateFile, 2);
        HANDLE first = OpenForReading(Path("f.bin"));
        EXPECT_NE(first, INVALID_HANDLE_VALUE);
        EXPECT_EQ(OpenForReading(Path("f.bin")), INVALID_HANDLE_VALUE);
        HANDLE third = OpenForReading(Path("f.bin"));
        EXPECT_NE(third, INVALID_HANDLE_VALUE);
        EXPECT_EQ(test_controls::LiveFileHandles(), 2u);
        CloseHandle(first);
        CloseHandle(third);
    }

    HANDLE file = OpenForReading(Path("f.bin"));
    // Room for a whole 10-byte request after the 3 bytes of the short read.
    Bytes got(13, 0);
    DWORD arrived = 99;
    test_controls::FailNthCall(PlatformCall::ReadFile, 1);
    EXPECT_FALSE(ReadFile(file, got.data(), 10, &arrived, nullptr));
    EXPECT_EQ(arrived, 0u);
    EXPECT_EQ(SetFilePointer(file, 0, nullptr, FILE_CURRENT), 0u) << "a failed read moves nothing";
    test_controls::ShortenNthCall(PlatformCall::ReadFile, 1, 3);
    EXPECT_TRUE(ReadFile(file, got.data(), 10, &arrived, nullptr));
    EXPECT_EQ(arrived, 3u);
    EXPECT_TRUE(ReadFile(file, got.data() + 3, 10, &arrived, nullptr));
    EXPECT_EQ(arrived, 7u) << "only the armed call is short: the rest of the file arrives";
    EXPECT_EQ(Bytes(got.begin(), got.begin() + 10), Pattern(10));
    CloseHandle(file);

    file = Open(Path("w.bin"), GENERIC_READ | GENERIC_WRITE, CREATE_ALWAYS);
    const Bytes content = Pattern(10, 3);
    DWORD written = 99;
    test_controls::FailNthCall(PlatformCall::WriteFile, 1);
    EXPECT_FALSE(WriteFile(file, content.data(), 10, &written, nullptr));
    EXPECT_EQ(written, 0u);
    test_controls::ShortenNthCall(PlatformCall::WriteFile, 1, 4);
    EXPECT_TRUE(WriteFile(file, content.data(), 10, &written, nullptr));
    EXPECT_EQ(written, 4u);
    CloseHandle(file);
    EXPECT_EQ(ReadFileBytes(Path("w.bin")), Pattern(4, 3));
}

TEST_F(Files, OpenHandlesAreCounted) {
    ZUZUVIZ_REQUIRE_TEST_CONTROLS();
    WriteFileBytes(Path("f.bin"), Pattern(1));
    const std::size_t before = test_controls::LiveFileHandles();
    HANDLE a = OpenForReading(Path("f.bin"));
    HANDLE b = OpenForReading(Path("f.bin"));
    EXPECT_NE(a, b);
    EXPECT_EQ(test_controls::LiveFileHandles(), before + 2);
    CloseHandle(a);
    EXPECT_EQ(test_controls::LiveFileHandles(), before + 1);
    CloseHandle(b);
    EXPECT_EQ(test_controls::LiveFileHandles(), before);
}

}  // namespace
}  // namespace zuzuviz::testing
