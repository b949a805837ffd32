// The BMP reader: header forms, colour counts, where the bits are found,
// truncated files, hostile headers, and platform failures, with no block
// left allocated and no file left open on any path.
#include <gtest/gtest.h>

#include <algorithm>
#include <cstdint>
#include <cstring>
#include <limits>
#include <string>
#include <vector>

#include "dib/bmp_file.h"
#include "dib/bmp_header.h"
#include "dib/dib_layout.h"
#include "tests/support/bmp_files.h"
#include "tests/support/dib_fixtures.h"

namespace zuzuviz::testing {
namespace {

using test_controls::PlatformCall;

BITMAPINFOHEADER Header(std::int32_t width, std::int32_t height, std::uint16_t bitCount, std::uint32_t clrUsed = 0,
                        std::uint32_t sizeImage = 0) {
    BITMAPINFOHEADER header = InfoHeader(width, height, bitCount, clrUsed);
    header.biSizeImage = sizeImage;
    return header;
}

class BmpReader : public FileTest {
  protected:
    // Loads `file` written to disk; the caller owns the block.
    HGLOBAL Load(const Bytes& file) {
        WriteFileBytes(Path("in.bmp"), file);
        return LoadDIBFromFile(Path("in.bmp").c_str());
    }
};

TEST_F(BmpReader, LoadsAnInfoHeaderFileIntoAnUnlockedBlock) {
    const Bytes bits = Pattern(16);
    OwnedBlock dib(Load(Join({FileHeaderBytes(54, 70), AsBytes(Header(2, 2, 24, 0, 16)), bits})));
    ASSERT_NE(dib.get(), nullptr);
    EXPECT_EQ(LockCount(dib.get()), 0u);
    EXPECT_EQ(BlockBytes(dib.get()), Join({AsBytes(Header(2, 2, 24, 0, 16)), bits}));
}

TEST_F(BmpReader, FindsTheBitsWithOrWithoutAFileHeader) {
    const BITMAPINFOHEADER header = Header(4, 2, 8, 4, 8);
    const Bytes table = QuadTable(4);
    const Bytes bits = Pattern(8);
    const Bytes gap(10, 0xEE);
    const Bytes block = Join({AsBytes(header), table, bits});
    struct Case {
        const char* name;
        Bytes file;
    };
    const Case cases[] = {
        {"bare bitmap header", Join({AsBytes(header), table, bits})},
        {"bfOffBits 0: bits after the table", Join({FileHeaderBytes(0), AsBytes(header), table, bits})},
        {"bfOffBits past a gap", Join({FileHeaderBytes(14 + 40 + 16 + 10), AsBytes(header), table, gap, bits})},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        OwnedBlock dib(Load(c.file));
        ASSERT_NE(dib.get(), nullptr);
        EXPECT_EQ(BlockBytes(dib.get()), block);
    }
}

TEST_F(BmpReader, EmbeddedImageCountsBfOffBitsFromItsOwnFileHeader) {
    const std::uint32_t offBits = 14 + 40 + 16 + 6;
    const Bytes bmp =
        Join({FileHeaderBytes(offBits), AsBytes(Header(4, 2, 8, 4, 8)), QuadTable(4), Bytes(6, 0xEE), Pattern(8)});
    WriteFileBytes(Path("outer.bin"), Join({Bytes(100, 0xAA), bmp}));

    HANDLE file =
        CreateFileA(Path("outer.bin").c_str(), GENERIC_READ, FILE_SHARE_READ, nullptr, OPEN_EXISTING, 0, nullptr);
    ASSERT_NE(file, INVALID_HANDLE_VALUE);
    ASSERT_EQ(SetFilePointer(file, 100, nullptr, FILE_BEGIN), 100u);
    OwnedBlock dib(ReadDIBFromHandle(file));
    ASSERT_NE(dib.get(), nullptr);
    EXPECT_EQ(BlockBytes(dib.get()), Join({AsBytes(Header(4, 2, 8, 4, 8)), QuadTable(4)}))
        << "the block holds header and table, no bits";
    EXPECT_EQ(SetFilePointer(file, 0, nullptr, FILE_CURRENT), 100 + offBits);
    Bytes bits(8);
    DWORD arrived = 0;
    ReadFile(file, bits.data(), 8, &arrived, nullptr);
    EXPECT_EQ(bits, Pattern(8));
    CloseHandle(file);
}

TEST_F(BmpReader, CoreHeaderBecomesAnInfoHeaderWithQuadsInFileOrder) {
    const Bytes bits = Pattern(8);
    OwnedBlock dib(Load(Join({FileHeaderBytes(0), CoreHeaderBytes(4, 2, 8), TripleTable(256), bits})));
    ASSERT_NE(dib.get(), nullptr);
    BITMAPINFOHEADER expected = Header(4, 2, 8, 256, 8);
    expected.biClrImportant = 256;
    EXPECT_EQ(BlockBytes(dib.get()), Join({AsBytes(expected), QuadTable(256), bits}))
        << "biSize 40, compression and resolutions 0, every quad ending in 0";

    OwnedBlock trueColour(Load(Join({CoreHeaderBytes(4, 3, 24), Pattern(36, 9)})));
    ASSERT_NE(trueColour.get(), nullptr);
    EXPECT_EQ(BlockBytes(trueColour.get()), Join({AsBytes(Header(4, 3, 24, 0, 36)), Pattern(36, 9)}))
        << "no colour table at 24 bits";
}

TEST_F(BmpReader, CoreHeaderImageNeedsFortyBytesFromItsHeaderOn) {
    // 1 bit, 8 x 2: 14 + 12 + 6 + 8 = 40 bytes, 26 of them from the header on.
    const Bytes file = Join({FileHeaderBytes(0), CoreHeaderBytes(8, 2, 1), TripleTable(2), Pattern(8)});
    ASSERT_EQ(file.size(), 40u);
    EXPECT_EQ(Load(file), nullptr);

    OwnedBlock padded(Load(Join({file, Bytes(14, 0)})));
    ASSERT_NE(padded.get(), nullptr) << "with 40 bytes from the header on it loads";
    EXPECT_EQ(GlobalSize(padded.get()), 40u + 8 + 8);
}

TEST_F(BmpReader, ColourCountFollowsClrUsedThenTheBitCount) {
    struct Case {
        std::uint16_t bitCount;
        std::uint32_t clrUsedInFile;
        std::uint32_t entriesInFile;
        std::uint32_t clrUsedInBlock;
        std::size_t trailingBytes;  // after the bits, unread
    };
    // Room for 65537 entries, of which one is read, is made only for a
    // file that reaches that far.
    for (const Case& c : {Case{8, 0, 256, 256, 0}, Case{8, 16, 16, 16, 0}, Case{1, 0, 2, 2, 0}, Case{0, 0, 1, 1, 0},
                          Case{24, 65537, 1, 65537, 4 * 65537}}) {
        SCOPED_TRACE(::testing::Message() << c.bitCount << " bits, biClrUsed " << c.clrUsedInFile);
        const BITMAPINFOHEADER header = Header(2, 2, c.bitCount, c.clrUsedInFile);
        const std::uint32_t bitsBytes = RowStride(c.bitCount, 2) * 2;
        const Bytes table = QuadTable(c.entriesInFile);
        const Bytes bits = Pattern(bitsBytes, 5);
        OwnedBlock dib(Load(Join({FileHeaderBytes(0), AsBytes(header), table, bits, Bytes(c.trailingBytes, 0xEE)})));
        ASSERT_NE(dib.get(), nullptr);

        const Bytes block = BlockBytes(dib.get());
        BITMAPINFOHEADER stored;
        std::memcpy(&stored, block.data(), sizeof stored);
        EXPECT_EQ(stored.biClrUsed, c.clrUsedInBlock);
        EXPECT_EQ(stored.biSizeImage, bitsBytes);
        const std::size_t bitsAt = 40 + 4 * static_cast<std::size_t>(c.clrUsedInBlock);
        ASSERT_EQ(block.size(), bitsAt + bitsBytes);
        EXPECT_EQ(Bytes(block.begin() + 40, block.begin() + 40 + table.size()), table);
        EXPECT_EQ(Bytes(block.begin() + 40 + table.size(), block.begin() + bitsAt),
                  Bytes(bitsAt - 40 - table.size(), 0))
            << "room for entries that were not read is zero";
        EXPECT_EQ(Bytes(block.begin() + bitsAt, block.end()), bits);
    }
}

TEST_F(BmpReader, LongerHeaderIsCarriedThroughWithItsSizesFilledIn) {
    BITMAPINFOHEADER header = Header(3, 2, 8);  // biClrUsed and biSizeImage 0
    header.biSize = 124;
    const Bytes extra = Pattern(84, 3);
    const Bytes bits = Pattern(8, 11);
    OwnedBlock dib(Load(Join({FileHeaderBytes(0), AsBytes(header), extra, QuadTable(256), bits})));
    ASSERT_NE(dib.get(), nullptr);
    BITMAPINFOHEADER filled = header;
    filled.biClrUsed = 256;
    filled.biSizeImage = 8;
    EXPECT_EQ(BlockBytes(dib.get()), Join({AsBytes(filled), extra, QuadTable(256), bits}));
}

TEST_F(BmpReader, TopDownHeaderIsSizedByItsAbsoluteHeight) {
    const Bytes bits = Pattern(24);
    OwnedBlock dib(Load(Join({FileHeaderBytes(54), AsBytes(Header(2, -3, 24)), bits})));
    ASSERT_NE(dib.get(), nullptr);
    EXPECT_EQ(BlockBytes(dib.get()), Join({AsBytes(Header(2, -3, 24, 0, 24)), bits}));
}

TEST_F(BmpReader, FilesCutShortInTheHeadersAreRefused) {
    BITMAPINFOHEADER longHeader = Header(2, 2, 24, 0, 16);
    longHeader.biSize = 124;
    const Bytes info = Join({FileHeaderBytes(0), AsBytes(Header(2, 2, 24, 0, 16))});
    const Bytes longFile = Join({FileHeaderBytes(0), AsBytes(longHeader), Pattern(84), Pattern(16)});
    struct Case {
        const char* name;
        Bytes file;
    };
    const Case cases[] = {
        {"13 bytes", Pattern(13)},
        {"bitmap header ends before its 40th byte", Bytes(info.begin(), info.end() - 1)},
        {"bare bitmap header of 39 bytes", Bytes(info.begin() + 14, info.end() - 1)},
        {"further header bytes end before the 124th", Bytes(longFile.begin(), longFile.begin() + 14 + 123)},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        EXPECT_EQ(Load(c.file), nullptr);
        EXPECT_EQ(test_controls::LiveGlobalBlocks(), 0u);
    }
}

TEST_F(BmpReader, TableOrBitsCutShortStillLoadWithZeroBytesForTheRest) {
    const BITMAPINFOHEADER header = Header(4, 4, 8, 256, 16);
    const Bytes table = QuadTable(256);
    const Bytes bits = Pattern(16);
    const Bytes whole = Join({FileHeaderBytes(0), AsBytes(header), table, bits});
    const std::size_t tableAt = 14 + 40;
    const std::size_t bitsAt = tableAt + 1024;
    for (std::size_t cut : {tableAt + 40, bitsAt, bitsAt + 5}) {
        SCOPED_TRACE(::testing::Message() << "file of " << cut << " bytes");
        OwnedBlock dib(Load(Bytes(whole.begin(), whole.begin() + cut)));
        ASSERT_NE(dib.get(), nullptr);
        Bytes expected = Join({AsBytes(header), table, bits});
        std::fill(expected.begin() + (cut - 14), expected.end(), 0);
        EXPECT_EQ(BlockBytes(dib.get()), expected) << "full size, zero where nothing arrived";
    }
}

// The 40 bytes at a bitmap header, for the header check itself.
BitmapHeaderFault Check(const BITMAPINFOHEADER& header, std::uint64_t bytesFromHeader = UINT64_MAX) {
    std::uint8_t raw[kBitmapHeaderReadBytes];
    std::memcpy(raw, &header, sizeof raw);
    BitmapHeaderPlan plan;
    return PlanBitmapHeader(raw, bytesFromHeader, &plan);
}

TEST_F(BmpReader, RefusesHeadersThatCannotBeLaidOut) {
    struct Case {
        const char* name;
        BITMAPINFOHEADER header;
        BitmapHeaderFault fault;
    };
    auto with = [](BITMAPINFOHEADER header, auto change) {
        change(header);
        return header;
    };
    const BITMAPINFOHEADER base = Header(2, 2, 24, 0, 16);
    const Case cases[] = {
        {"biSize 0", with(base, [](auto& h) { h.biSize = 0; }), BitmapHeaderFault::HeaderSize},
        {"biSize 11", with(base, [](auto& h) { h.biSize = 11; }), BitmapHeaderFault::HeaderSize},
        {"biSize 13", with(base, [](auto& h) { h.biSize = 13; }), BitmapHeaderFault::HeaderSize},
        {"biSize 39", with(base, [](auto& h) { h.biSize = 39; }), BitmapHeaderFault::HeaderSize},
        {"biSize past the end", with(base, [](auto& h) { h.biSize = 1000; }), BitmapHeaderFault::PastEndOfFile},
        {"biSize 2^32 - 1", with(base, [](auto& h) { h.biSize = 0xFFFFFFFF; }), BitmapHeaderFault::PastEndOfFile},
        {"4 x biClrUsed past 32 bits", with(base, [](auto& h) { h.biClrUsed = 0x40000000; }),
         BitmapHeaderFault::TooLarge},
        {"run-length biSizeImage past 32 bits with the header",
         with(Header(2, 2, 8, 2),
              [](auto& h) {
                  h.biCompression = BI_RLE8;
                  h.biSizeImage = 0xFFFFFFF0;
              }),
         BitmapHeaderFault::TooLarge},
        {"room for more colours than the file holds", with(base, [](auto& h) { h.biClrUsed = 0x1FFFFFF0; }),
         BitmapHeaderFault::TablePastEndOfFile},
        {"uncompressed bits of a negative width, biSizeImage set",
         with(Header(-2, 2, 24), [](auto& h) { h.biSizeImage = 16; }), BitmapHeaderFault::NegativeWidth},
        {"stride past 32 bits", Header(0x7FFFFFFF, 1, 24), BitmapHeaderFault::TooLarge},
        {"stride x height past 32 bits", Header(0x10000000, 16, 8, 1), BitmapHeaderFault::TooLarge},
        {"most negative height", Header(1, std::numeric_limits<std::int32_t>::min(), 8, 1),
         BitmapHeaderFault::TooLarge},
        {"negative width by the stride rule", Header(-2, 2, 24), BitmapHeaderFault::NegativeWidth},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        const Bytes file = Join({FileHeaderBytes(0), AsBytes(c.header)});
        EXPECT_EQ(Check(c.header, file.size() - 14), c.fault) << BitmapHeaderFaultText(c.fault);
        EXPECT_EQ(Load(file), nullptr);
    }
    EXPECT_EQ(Check(with(base, [](auto& h) { h.biSize = 100; }), 100), BitmapHeaderFault::None)
        << "a header that ends with the file is no fault";
}

TEST_F(BmpReader, LayoutOfStoredBitsAtTheThirtyTwoBitLimit) {
    BITMAPINFOHEADER header = Header(1, 1, 24, 0, 0xFFFFFFFFu - 40);
    PackedDibLayout layout;
    ASSERT_EQ(DescribeStoredDib(header, &layout), LayoutFault::None);
    EXPECT_EQ(layout.totalBytes, 0xFFFFFFFFu);
    header.biSizeImage += 1;
    EXPECT_EQ(DescribeStoredDib(header, &layout), LayoutFault::TooLarge);

    header = Header(3, -2, 24);  // biSizeImage 0: by the stride rule
    ASSERT_EQ(DescribeStoredDib(header, &layout), LayoutFault::None);
    EXPECT_EQ(layout.pixelBytes, 24u);
    header.biSizeImage = 5;  // otherwise as stored
    ASSERT_EQ(DescribeStoredDib(header, &layout), LayoutFault::None);
    EXPECT_EQ(layout.pixelBytes, 5u);
    EXPECT_EQ(layout.totalBytes, 45u);
}

// A header can make the reader allocate no more than the file supports:
// uncompressed bits as the geometry needs them, compressed ones as far as
// the file holds them, biSizeImage in the block saying what it holds.  A
// short 24-bit size gets every row the file holds, so that the block meets
// the rule its pixel walkers keep.
TEST_F(BmpReader, BitsAreBoundedByTheGeometryOrByTheFile) {
    auto with = [](BITMAPINFOHEADER header, DWORD compression, std::uint32_t sizeImage) {
        header.biCompression = compression;
        header.biSizeImage = sizeImage;
        return header;
    };
    const BITMAPINFOHEADER runs = Header(4, 4, 8, 2);  // 16 bytes of geometry
    struct Case {
        const char* name;
        BITMAPINFOHEADER header;
        Bytes tableAndMasks;
        std::size_t bitsInFile;
        std::uint32_t bitsInBlock;
    };
    const Case cases[] = {
        {"2 GiB of uncompressed bits in a 1 KiB file", Header(2, 2, 24, 0, 0x7FFFFF00), {}, 970, 16},
        {"bit fields", with(Header(2, 2, 32), BI_BITFIELDS, 0x7FFFFF00), MaskBytes({0xFF0000, 0xFF00, 0xFF}), 16, 16},
        {"uncompressed bits cut short", Header(2, 2, 24, 0, 0x7FFFFF00), {}, 5, 16},
        // A 24-bit biSizeImage short of the rows: every row when the file
        // holds them, else as it says; other bit counts as they say.
        {"24 bits, biSizeImage short, every row there", Header(2, 2, 24, 0, 10), {}, 16, 16},
        {"24 bits, biSizeImage short, rows missing", Header(2, 2, 24, 0, 10), {}, 12, 10},
        {"8 bits, biSizeImage short", Header(4, 4, 8, 2, 10), QuadTable(2), 16, 10},
        {"2 GiB of run lengths", with(runs, BI_RLE8, 0x7FFFFF00), QuadTable(2), 10, 10},
        {"run lengths by the stride rule", with(runs, BI_RLE8, 0), QuadTable(2), 10, 10},
        {"run lengths shorter than the file", with(runs, BI_RLE8, 6), QuadTable(2), 10, 6},
        {"an unknown compression", with(runs, 99, 0x7FFFFF00), QuadTable(2), 3, 3},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        const Bytes bits = Pattern(c.bitsInFile);
        OwnedBlock dib(Load(Join({FileHeaderBytes(0), AsBytes(c.header), c.tableAndMasks, bits})));
        ASSERT_NE(dib.get(), nullptr);
        const std::size_t bitsAt = 40 + c.tableAndMasks.size();
        EXPECT_EQ(GlobalSize(dib.get()), bitsAt + c.bitsInBlock);
        LockedBlock locked(dib.get());
        EXPECT_EQ(locked.header()->biSizeImage, c.bitsInBlock);
        const std::size_t kept = std::min<std::size_t>(c.bitsInFile, c.bitsInBlock);
        EXPECT_EQ(Bytes(locked.bytes() + bitsAt, locked.bytes() + bitsAt + kept),
                  Bytes(bits.begin(), bits.begin() + kept));
    }
    EXPECT_EQ(Load(Join({FileHeaderBytes(0), AsBytes(with(runs, BI_RLE8, 16)), QuadTable(2)})), nullptr)
        << "run lengths of which the file holds nothing";
}

// After a 40-byte header that says BI_BITFIELDS (3 masks) or
// BI_ALPHABITFIELDS (4), the masks come before the colour table; the block
// keeps them there and counts them in biClrUsed, so that the bits lie at
// biSize + 4 x biClrUsed as in every block.
TEST_F(BmpReader, BitFieldMasksAreKeptBeforeTheColourTable) {
    for (const MaskedPicture& picture : MaskedPictures()) {
        SCOPED_TRACE(picture.name);
        OwnedBlock dib(Load(picture.File(6)));
        ASSERT_NE(dib.get(), nullptr);
        BITMAPINFOHEADER inBlock = picture.Header();
        inBlock.biClrUsed += static_cast<std::uint32_t>(picture.masks.size() / 4);
        EXPECT_EQ(BlockBytes(dib.get()),
                  Join({AsBytes(inBlock), picture.masks, QuadTable(picture.entries), picture.Bits()}))
            << "the bits come from bfOffBits, past the gap";
    }

    // A longer header holds its masks itself: nothing more is read.
    BITMAPINFOHEADER v5 = InfoHeader(3, 2, 16);
    v5.biSize = 124;
    v5.biCompression = BI_BITFIELDS;
    const Bytes rest = Join({MaskBytes({0xF800, 0x07E0, 0x001F, 0}), Pattern(68, 3)});
    OwnedBlock dib(Load(Join({FileHeaderBytes(0), AsBytes(v5), rest, Pattern(16)})));
    ASSERT_NE(dib.get(), nullptr);
    EXPECT_EQ(BlockBytes(dib.get()), Join({AsBytes(v5), rest, Pattern(16)}));
}

TEST_F(BmpReader, RefusesMissingFilesAndUnusableHandles) {
    EXPECT_EQ(LoadDIBFromFile(nullptr), nullptr);
    EXPECT_EQ(LoadDIBFromFile(Path("missing.bmp").c_str()), nullptr);
    EXPECT_EQ(LoadDIBFromFile(Path("").c_str()), nullptr) << "a folder is no file";
    EXPECT_EQ(ReadDIBFromHandle(INVALID_HANDLE_VALUE), nullptr);
    EXPECT_EQ(ReadDIBFromHandle(nullptr), nullptr);
}

TEST_F(BmpReader, PlatformFailuresLeaveNothingBehind) {
    ZUZUVIZ_REQUIRE_TEST_CONTROLS();
    BITMAPINFOHEADER header = Header(2, 2, 8, 2, 8);
    header.biSize = 44;
    WriteFileBytes(Path("in.bmp"), Join({FileHeaderBytes(0), AsBytes(header), Bytes(4, 0), QuadTable(2), Pattern(8)}));
    struct Case {
        const char* name;
        PlatformCall call;
        unsigned n;
    };
    const Case cases[] = {
        {"open", PlatformCall::CreateFile, 1},
        {"file header read", PlatformCall::ReadFile, 1},
        {"bitmap header read", PlatformCall::ReadFile, 2},
        {"further header bytes read", PlatformCall::ReadFile, 3},
        {"allocation", PlatformCall::GlobalAlloc, 1},
        {"lock while reading the header", PlatformCall::GlobalLock, 1},
        {"lock before growing", PlatformCall::GlobalLock, 2},
        {"growing for the bits", PlatformCall::GlobalReAlloc, 1},
        {"lock for the bits", PlatformCall::GlobalLock, 3},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        ScopedFault fault(c.call, c.n);
        EXPECT_EQ(LoadDIBFromFile(Path("in.bmp").c_str()), nullptr);
        EXPECT_EQ(test_controls::LiveGlobalBlocks(), 0u);
        EXPECT_EQ(test_controls::LiveFileHandles(), 0u);
    }
    test_controls::ShortenNthCall(PlatformCall::ReadFile, 3, 3);
    EXPECT_EQ(LoadDIBFromFile(Path("in.bmp").c_str()), nullptr) << "further header bytes cut short";
    test_controls::ClearFaults();
}

TEST_F(BmpReader, FailedTableOrBitsReadsStillLoadAsZeroBytes) {
    ZUZUVIZ_REQUIRE_TEST_CONTROLS();
    const BITMAPINFOHEADER header = Header(2, 2, 8, 2, 8);
    // bfOffBits places the bits, wherever a failed read left the position.
    WriteFileBytes(Path("in.bmp"), Join({FileHeaderBytes(62), AsBytes(header), QuadTable(2), Pattern(8)}));
    struct Case {
        const char* name;
        unsigned read;
        Bytes expected;
    };
    const Case cases[] = {
        {"table read fails", 3, Join({AsBytes(header), Bytes(8, 0), Pattern(8)})},
        {"bits read fails", 4, Join({AsBytes(header), QuadTable(2), Bytes(8, 0)})},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        ScopedFault fault(PlatformCall::ReadFile, c.read);
        OwnedBlock dib(LoadDIBFromFile(Path("in.bmp").c_str()));
        ASSERT_NE(dib.get(), nullptr);
        EXPECT_EQ(BlockBytes(dib.get()), c.expected);
    }
}

}  // namespace
}  // namespace zuzuviz::testing
