// EXIF orientation and metadata: the eight orientations turned upright
// with alpha moving along, the edits an output needs (orientation 1, its
// own pixel dimensions and resolution, no stale thumbnail), and the
// resolution going between EXIF, JFIF and pHYs.
#include <gtest/gtest.h>
#include <libexif/exif-data.h>

#include <cstring>
#include <memory>
#include <ostream>
#include <string>
#include <vector>

#include "codecs/exif_metadata.h"
#include "codecs/exif_orientation.h"
#include "codecs/jpeg_codec.h"
#include "codecs/png_codec.h"
#include "tests/cli/metadata_fixtures.h"
#include "tests/cli/picture_fixtures.h"

namespace zuzuviz::testing {
namespace {

using Bytes = std::vector<std::uint8_t>;

// What libexif reads back from the data: orientation, dimensions, whether
// a thumbnail is there.
struct ExifView {
    unsigned orientation = 0;
    unsigned width = 0;
    unsigned height = 0;
    bool thumbnail = false;
    bool thumbnailDirectory = false;
};

ExifView View(const Bytes& exif) {
    Bytes framed = {'E', 'x', 'i', 'f', 0, 0};
    framed.insert(framed.end(), exif.begin(), exif.end());
    std::unique_ptr<::ExifData, void (*)(::ExifData*)> data(
        exif_data_new_from_data(framed.data(), static_cast<unsigned int>(framed.size())), exif_data_unref);
    ExifView view;
    if (!data) return view;
    const ExifByteOrder order = exif_data_get_byte_order(data.get());
    const auto number = [&](ExifIfd ifd, ExifTag tag) -> unsigned {
        ExifEntry* entry = exif_content_get_entry(data->ifd[ifd], tag);
        if (entry == nullptr) return 0;
        return entry->format == EXIF_FORMAT_SHORT ? exif_get_short(entry->data, order)
                                                  : exif_get_long(entry->data, order);
    };
    view.orientation = number(EXIF_IFD_0, EXIF_TAG_ORIENTATION);
    view.width = number(EXIF_IFD_EXIF, EXIF_TAG_PIXEL_X_DIMENSION);
    view.height = number(EXIF_IFD_EXIF, EXIF_TAG_PIXEL_Y_DIMENSION);
    view.thumbnail = data->data != nullptr && data->size > 0;
    view.thumbnailDirectory = data->ifd[EXIF_IFD_1]->count > 0;
    return view;
}

const Bytes kThumbnail = {0xFF, 0xD8, 0xFF, 0xD9};

struct OrientationCase {
    unsigned orientation;
    std::uint32_t width;  // as stored
    std::uint32_t height;
    std::vector<std::uint32_t> stored;  // row by row, each the upright picture's 10 y + x
};

void PrintTo(const OrientationCase& c, std::ostream* out) { *out << "orientation " << c.orientation; }

class ExifOrientation : public ::testing::TestWithParam<OrientationCase> {};

// Upright, the picture is 3 x 2: 0 1 2 over 10 11 12; alpha 100 more.
TEST_P(ExifOrientation, TurnsThePictureUpright) {
    const OrientationCase& c = GetParam();
    codecs::Picture picture;
    FillSamples(picture, c.width, c.height, 2, 8, [&](std::uint32_t x, std::uint32_t y, unsigned s) {
        const std::uint32_t value = c.stored[y * c.width + x];
        return s == 0 ? value : value + 100;
    });
    ExifFixture fixture;
    fixture.orientation = static_cast<std::uint16_t>(c.orientation);
    picture.info.exif = ExifBytes(fixture);
    picture.info.resolution = {1000, 2000};
    bool turned = false;
    ASSERT_TRUE(codecs::TurnUpright(picture, &turned).ok());
    EXPECT_EQ(turned, c.orientation != 1);
    ASSERT_EQ(picture.Width(), 3u);
    ASSERT_EQ(picture.Height(), 2u);
    for (std::uint32_t y = 0; y < 2; ++y) {
        for (std::uint32_t x = 0; x < 3; ++x) {
            EXPECT_EQ(SampleAt(picture, x, y, 0), 10 * y + x) << x << ", " << y;
            EXPECT_EQ(SampleAt(picture, x, y, 1), 10 * y + x + 100);
        }
    }
    const bool quarter = c.orientation >= 5;
    EXPECT_EQ(picture.info.resolution.x, quarter ? 2000u : 1000u);
}

INSTANTIATE_TEST_SUITE_P(EightOrientations, ExifOrientation,
                         ::testing::Values(OrientationCase{1, 3, 2, {0, 1, 2, 10, 11, 12}},
                                           OrientationCase{2, 3, 2, {2, 1, 0, 12, 11, 10}},   // mirrored left to right
                                           OrientationCase{3, 3, 2, {12, 11, 10, 2, 1, 0}},   // half a turn
                                           OrientationCase{4, 3, 2, {10, 11, 12, 0, 1, 2}},   // mirrored top to bottom
                                           OrientationCase{5, 2, 3, {0, 10, 1, 11, 2, 12}},   // transposed
                                           OrientationCase{6, 2, 3, {2, 12, 1, 11, 0, 10}},   // turned anticlockwise
                                           OrientationCase{7, 2, 3, {12, 2, 11, 1, 10, 0}},   // transversed
                                           OrientationCase{8, 2, 3, {10, 0, 11, 1, 12, 2}}),  // turned clockwise
                         [](const ::testing::TestParamInfo<OrientationCase>& info) {
                             return "Orientation" + std::to_string(info.param.orientation);
                         });

TEST(ExifMetadata, ReadsOrientationAndResolutionInEitherByteOrder) {
    for (bool bigEndian : {false, true}) {
        ExifFixture fixture;
        fixture.bigEndian = bigEndian;
        fixture.orientation = 6;
        fixture.dpi = 300;
        EXPECT_EQ(codecs::ExifOrientation(ExifBytes(fixture)), 6u);
        EXPECT_EQ(codecs::ExifResolution(ExifBytes(fixture)).x, 11811u);
        fixture.resolutionUnit = 3;  // per centimetre
        EXPECT_EQ(codecs::ExifResolution(ExifBytes(fixture)).y, 30000u);
        fixture.orientation = 9;
        EXPECT_EQ(codecs::ExifOrientation(ExifBytes(fixture)), 1u);
    }
    EXPECT_EQ(codecs::ExifOrientation({1, 2, 3, 4, 5, 6, 7, 8, 9}), 1u);
    EXPECT_FALSE(codecs::ExifResolution({}).known());
}

TEST(ExifMetadata, EditsChangeWhatTheySayAndNothingElse) {
    ExifFixture fixture;
    fixture.orientation = 6;
    fixture.dpi = 72;
    fixture.pixelWidth = 3;
    fixture.pixelHeight = 2;
    fixture.thumbnail = kThumbnail;
    const Bytes original = ExifBytes(fixture);
    ASSERT_TRUE(View(original).thumbnail);

    Bytes edited = original;
    codecs::ExifEdits edits;
    edits.upright = true;
    edits.width = 70000;  // past a SHORT: the tag becomes a LONG
    edits.height = 2;
    edits.dropThumbnail = true;
    edits.resolution = {11811, 11811};
    ASSERT_TRUE(codecs::EditExif(edited, edits));
    const ExifView view = View(edited);
    EXPECT_EQ(view.orientation, 1u);
    EXPECT_EQ(view.width, 70000u);
    EXPECT_EQ(view.height, 2u);
    EXPECT_FALSE(view.thumbnail);
    EXPECT_FALSE(view.thumbnailDirectory);
    EXPECT_EQ(codecs::ExifResolution(edited).x, 11811u);

    // Nothing to change: the bytes stay as they were.
    Bytes same = original;
    codecs::ExifEdits none;
    none.width = 3;
    none.height = 2;
    ASSERT_TRUE(codecs::EditExif(same, none));
    EXPECT_EQ(same, original);
    Bytes garbage = {'I', 'I', 42, 0, 200, 0, 0, 0, 1, 2};
    const Bytes kept = garbage;
    EXPECT_FALSE(codecs::EditExif(garbage, edits));
    EXPECT_EQ(garbage, kept);
}

// An output's EXIF says its own size and resolution, in PNG and JPEG.
TEST(ExifMetadata, OutputsCarryTheirOwnSizeAndResolution) {
    codecs::Picture picture;
    FillPicture(picture, 5, 4, [](int x, int y) {
        return Rgb{static_cast<std::uint8_t>(x * 50), static_cast<std::uint8_t>(y * 60), 7};
    });
    ExifFixture fixture;
    fixture.dpi = 72;
    fixture.pixelWidth = 3;
    fixture.pixelHeight = 2;
    picture.info.exif = ExifBytes(fixture);
    picture.info.resolution = {11811, 11811};
    for (const Bytes& file : {EncodePngBytes(picture), EncodeJpegBytes(picture, 90)}) {
        codecs::Picture decoded;
        ASSERT_TRUE((file[0] == 0xFF ? codecs::DecodeJpeg(file.data(), file.size(), {}, decoded)
                                     : codecs::DecodePng(file.data(), file.size(), {}, decoded))
                        .ok());
        const ExifView view = View(decoded.info.exif);
        EXPECT_EQ(view.width, 5u);
        EXPECT_EQ(view.height, 4u);
        EXPECT_EQ(codecs::ExifResolution(decoded.info.exif).x, 11811u);
        EXPECT_EQ(decoded.info.resolution.x, 11811u);
    }
}

// JFIF density in dots per inch when that is whole, else per centimetre;
// without a density the EXIF resolution is the picture's.
TEST(JpegDensity, ResolutionTravelsThroughJfifAndExif) {
    codecs::Picture picture;
    FillPicture(picture, 8, 8, [](int, int) { return Rgb{1, 2, 3}; });
    struct Case {
        std::uint32_t perMetre;
        std::uint8_t units;
        std::uint16_t density;
    };
    for (const Case& c : {Case{11811, 1, 300}, Case{3937, 1, 100}, Case{12000, 2, 120}}) {
        picture.info.resolution = {c.perMetre, c.perMetre};
        const Bytes jpeg = EncodeJpegBytes(picture, 90);
        ASSERT_EQ(std::memcmp(jpeg.data() + 6, "JFIF", 5), 0);
        EXPECT_EQ(jpeg[13], c.units);
        EXPECT_EQ(jpeg[14] << 8 | jpeg[15], c.density);
        codecs::Picture decoded;
        ASSERT_TRUE(codecs::DecodeJpeg(jpeg.data(), jpeg.size(), {}, decoded).ok());
        EXPECT_EQ(decoded.info.resolution.y, c.perMetre);
    }
    picture.info.resolution = {};
    ExifFixture fixture;
    fixture.dpi = 72;
    picture.info.exif = ExifBytes(fixture);
    const Bytes jpeg = EncodeJpegBytes(picture, 90);
    codecs::Picture decoded;
    ASSERT_TRUE(codecs::DecodeJpeg(jpeg.data(), jpeg.size(), {}, decoded).ok());
    EXPECT_EQ(decoded.info.resolution.x, 2835u);
}

}  // namespace
}  // namespace zuzuviz::testing
