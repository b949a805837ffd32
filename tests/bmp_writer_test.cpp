// The BMP writer: file header fields and lengths, byte-for-byte round trips
// through the reader, refused blocks, and what failed writes leave on disk.
#include <gtest/gtest.h>

#include <cstdint>
#include <cstring>
#include <string>
#include <vector>

#include "dib/bmp_file.h"
#include "dib/dib_layout.h"
#include "tests/support/bmp_files.h"
#include "tests/support/dib_fixtures.h"

namespace zuzuviz::testing {
namespace {

using test_controls::PlatformCall;

BITMAPINFOHEADER Header(std::int32_t width, std::int32_t height, std::uint16_t bitCount, std::uint32_t clrUsed = 0) {
    return InfoHeader(width, height, bitCount, clrUsed);
}

HGLOBAL NewBlock(const BITMAPINFOHEADER& header, const Bytes& table, const Bytes& bits) {
    return NewPackedDib(header, Quads(table), bits);
}

class BmpWriter : public FileTest {};

TEST_F(BmpWriter, TwoByTwoTrueColourImageMakesA70ByteFile) {
    const Bytes bits = Pattern(16);
    OwnedBlock dib(NewBlock(Header(2, 2, 24), {}, bits));
    const Bytes before = BlockBytes(dib.get());
    ASSERT_EQ(WriteDIBToFile(Path("out.bmp").c_str(), dib.get()), 1);
    EXPECT_EQ(ReadFileBytes(Path("out.bmp")), Join({FileHeaderBytes(54, 70), AsBytes(Header(2, 2, 24)), bits}))
        << "bfSize 70, bfOffBits 54, reserved fields 0";
    EXPECT_EQ(BlockBytes(dib.get()), before);
    EXPECT_EQ(LockCount(dib.get()), 0u);
}

TEST_F(BmpWriter, EightBitImageWithAFullTableMakesA1090ByteFile) {
    const BITMAPINFOHEADER header = Header(4, 3, 8, 256);
    ASSERT_EQ(header.biSizeImage, 12u);
    OwnedBlock dib(NewBlock(header, QuadTable(256), Pattern(12)));
    LockedBlock heldByCaller(dib.get());
    ASSERT_EQ(WriteDIBToFile(Path("out.bmp").c_str(), dib.get()), 1);
    EXPECT_EQ(ReadFileBytes(Path("out.bmp")),
              Join({FileHeaderBytes(1078, 1090), AsBytes(header), QuadTable(256), Pattern(12)}));
    EXPECT_EQ(LockCount(dib.get()), 1u) << "the caller's lock is kept";
}

TEST_F(BmpWriter, ZeroSizeImageIsWrittenByTheStrideRuleAndKeptZero) {
    for (std::int32_t height : {2, -2}) {
        SCOPED_TRACE(height);
        BITMAPINFOHEADER header = Header(2, height, 24);
        header.biSizeImage = 0;
        OwnedBlock dib(NewBlock(header, {}, Pattern(16)));
        ASSERT_EQ(WriteDIBToFile(Path("out.bmp").c_str(), dib.get()), 1);
        EXPECT_EQ(ReadFileBytes(Path("out.bmp")), Join({FileHeaderBytes(54, 70), AsBytes(header), Pattern(16)}));
    }
}

TEST_F(BmpWriter, WrittenBlocksLoadBackByteForByte) {
    BITMAPINFOHEADER longHeader = Header(2, 2, 24);
    longHeader.biSize = 124;
    struct Case {
        const char* name;
        BITMAPINFOHEADER header;
        std::size_t entries;
    };
    const Case cases[] = {
        {"24 bits, padded rows", Header(3, 2, 24), 0},
        {"8 bits, 16 entries", Header(5, 3, 8, 16), 16},
        {"4 bits, 16 entries", Header(3, 2, 4, 16), 16},
        {"1 bit, padded rows", Header(9, 3, 1, 2), 2},
        {"top-down", Header(2, -3, 24), 0},
        {"124-byte header", longHeader, 0},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        OwnedBlock dib(NewPackedDib(c.header, Quads(QuadTable(c.entries)), Pattern(c.header.biSizeImage, 17)));
        if (c.header.biSize > 40) {
            LockedBlock locked(dib.get());
            const Bytes extra = Pattern(c.header.biSize - 40, 77);
            std::memcpy(locked.bytes() + 40, extra.data(), extra.size());
        }
        ASSERT_EQ(WriteDIBToFile(Path("out.bmp").c_str(), dib.get()), 1);
        const Bytes file = ReadFileBytes(Path("out.bmp"));
        const Bytes block = BlockBytes(dib.get());
        EXPECT_EQ(Bytes(file.begin() + 14, file.end()), block) << "every header byte is written";
        OwnedBlock back(LoadDIBFromFile(Path("out.bmp").c_str()));
        ASSERT_NE(back.get(), nullptr);
        EXPECT_EQ(BlockBytes(back.get()), block);
    }
}

// A block keeps its colour masks as the first entries after a 40-byte
// header and counts them in biClrUsed; a file counts only the colour table.
TEST_F(BmpWriter, MasksCountedInTheBlockAreTakenOffTheFilesBiClrUsed) {
    const Bytes masks = MaskBytes({0x7C00, 0x03E0, 0x001F});
    BITMAPINFOHEADER header = Header(3, 2, 16, 3 + 2);
    header.biCompression = BI_BITFIELDS;
    const Bytes bits = Pattern(header.biSizeImage);
    OwnedBlock dib(NewBlock(header, Join({masks, QuadTable(2)}), bits));
    const Bytes block = BlockBytes(dib.get());
    ASSERT_EQ(WriteDIBToFile(Path("out.bmp").c_str(), dib.get()), 1);
    BITMAPINFOHEADER inFile = header;
    inFile.biClrUsed = 2;
    const Bytes expected =
        Join({FileHeaderBytes(14 + 40 + 12 + 8, 14 + 40 + 12 + 8 + 16), AsBytes(inFile), masks, QuadTable(2), bits});
    EXPECT_EQ(ReadFileBytes(Path("out.bmp")), expected) << "bfOffBits counts the masks";
    EXPECT_EQ(BlockBytes(dib.get()), block) << "the block is not changed";
    OwnedBlock back(LoadDIBFromFile(Path("out.bmp").c_str()));
    ASSERT_NE(back.get(), nullptr);
    EXPECT_EQ(BlockBytes(back.get()), block);

    if (test_controls::Available()) {
        test_controls::FailNthCall(PlatformCall::WriteFile, 3);
        EXPECT_EQ(WriteDIBToFile(Path("failed.bmp").c_str(), dib.get()), 0);
        test_controls::ClearFaults();
        EXPECT_EQ(ReadFileBytes(Path("failed.bmp")), Bytes(expected.begin(), expected.begin() + 54))
            << "the file's header went before the rest of the block";
    }

    // A block whose biClrUsed does not count the masks holds none: it is
    // written as it stands.
    header.biClrUsed = 0;
    OwnedBlock bare(NewBlock(header, {}, bits));
    ASSERT_EQ(WriteDIBToFile(Path("bare.bmp").c_str(), bare.get()), 1);
    EXPECT_EQ(ReadFileBytes(Path("bare.bmp")), Join({FileHeaderBytes(54, 70), AsBytes(header), bits}));
}

TEST_F(BmpWriter, EightBitBlockWithoutTableLoadsBackWithItsBitsAsTheTable) {
    const Bytes bits = Pattern(32 * 40, 3);
    OwnedBlock dib(NewBlock(Header(32, 40, 8), {}, bits));
    ASSERT_EQ(WriteDIBToFile(Path("out.bmp").c_str(), dib.get()), 1);
    const Bytes file = ReadFileBytes(Path("out.bmp"));
    ASSERT_EQ(file.size(), 54u + bits.size());
    BITMAPFILEHEADER fileHeader;
    std::memcpy(&fileHeader, file.data(), sizeof fileHeader);
    const DWORD offBits = fileHeader.bfOffBits;  // a packed field: no reference to it
    EXPECT_EQ(offBits, 54u) << "no colour table is written";

    OwnedBlock back(LoadDIBFromFile(Path("out.bmp").c_str()));
    ASSERT_NE(back.get(), nullptr);
    EXPECT_EQ(BlockBytes(back.get()),
              Join({AsBytes(Header(32, 40, 8, 256)), Bytes(bits.begin(), bits.begin() + 1024), bits}))
        << "the table is the 1024 bytes after the header; the bits are read from bfOffBits";
}

TEST_F(BmpWriter, ReplacesAnExistingFileCompletely) {
    WriteFileBytes(Path("out.bmp"), Pattern(500));
    OwnedBlock dib(NewBlock(Header(2, 2, 24), {}, Pattern(16)));
    ASSERT_EQ(WriteDIBToFile(Path("out.bmp").c_str(), dib.get()), 1);
    EXPECT_EQ(ReadFileBytes(Path("out.bmp")).size(), 70u);
}

TEST_F(BmpWriter, RefusedBlocksTouchNoFile) {
    BITMAPINFOHEADER sizeImageTooLong = Header(2, 2, 24);
    sizeImageTooLong.biSizeImage = 100;
    BITMAPINFOHEADER longHeader = Header(2, 2, 24);
    longHeader.biSize = 124;
    BITMAPINFOHEADER shortHeader = Header(2, 2, 24);
    shortHeader.biSize = 12;
    BITMAPINFOHEADER hugeTable = Header(2, 2, 24, 0x40000000);
    struct Case {
        const char* name;
        HGLOBAL dib;
    };
    OwnedBlock blocks[] = {
        OwnedBlock(NewBlock(sizeImageTooLong, {}, Pattern(16))),
        OwnedBlock(NewBlock(Header(4, 3, 8, 256), {}, Pattern(12))),
        OwnedBlock(NewPackedDib(longHeader, {}, {})),
        OwnedBlock(GlobalAlloc(GMEM_MOVEABLE | GMEM_ZEROINIT, 20)),
        OwnedBlock(NewBlock(shortHeader, {}, Pattern(16))),
        OwnedBlock(NewBlock(hugeTable, {}, Pattern(16))),
    };
    const Case cases[] = {
        {"biSizeImage beyond the block", blocks[0].get()},
        {"biClrUsed entries missing", blocks[1].get()},
        {"longer header, bits missing", blocks[2].get()},
        {"block shorter than a header", blocks[3].get()},
        {"biSize 12", blocks[4].get()},
        {"4 x biClrUsed past 32 bits", blocks[5].get()},
        {"null block", nullptr},
    };
    WriteFileBytes(Path("kept.bmp"), Pattern(9));
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        const unsigned locks = c.dib == nullptr ? 0 : LockCount(c.dib);
        EXPECT_EQ(WriteDIBToFile(Path("kept.bmp").c_str(), c.dib), 0);
        EXPECT_EQ(ReadFileBytes(Path("kept.bmp")), Pattern(9)) << "an existing file is untouched";
        EXPECT_EQ(WriteDIBToFile(Path("new.bmp").c_str(), c.dib), 0);
        EXPECT_FALSE(FileExists(Path("new.bmp"))) << "no file is created";
        if (c.dib != nullptr) {
            EXPECT_EQ(LockCount(c.dib), locks);
        }
    }
    EXPECT_EQ(WriteDIBToFile(nullptr, blocks[0].get()), 0);
}

TEST_F(BmpWriter, FailedWritesLeaveWhatWasWritten) {
    ZUZUVIZ_REQUIRE_TEST_CONTROLS();
    OwnedBlock dib(NewBlock(Header(2, 2, 24), {}, Pattern(16)));
    const Bytes whole = Join({FileHeaderBytes(54, 70), BlockBytes(dib.get())});
    struct Case {
        const char* name;
        PlatformCall call;
        unsigned n;
        bool shorten;  // a short transfer of `bytes` rather than a failure
        std::uint32_t bytes;
        bool fileExists;
        std::size_t fileBytes;  // what the file holds afterwards
    };
    const Case cases[] = {
        {"create fails", PlatformCall::CreateFile, 1, false, 0, false, 0},
        {"lock fails", PlatformCall::GlobalLock, 1, false, 0, false, 0},
        {"file header write fails", PlatformCall::WriteFile, 1, false, 0, true, 0},
        {"block write fails", PlatformCall::WriteFile, 2, false, 0, true, 14},
        {"file header written short", PlatformCall::WriteFile, 1, true, 5, true, 5},
        {"block written short", PlatformCall::WriteFile, 2, true, 20, true, 34},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        const std::string path = Path(std::string(c.name) + ".bmp");
        if (c.shorten) {
            test_controls::ShortenNthCall(c.call, c.n, c.bytes);
        } else {
            test_controls::FailNthCall(c.call, c.n);
        }
        EXPECT_EQ(WriteDIBToFile(path.c_str(), dib.get()), 0);
        test_controls::ClearFaults();
        ASSERT_EQ(FileExists(path), c.fileExists);
        if (c.fileExists) {
            EXPECT_EQ(ReadFileBytes(path), Bytes(whole.begin(), whole.begin() + c.fileBytes));
        }
        EXPECT_EQ(LockCount(dib.get()), 0u);
    }
}

}  // namespace
}  // namespace zuzuviz::testing
