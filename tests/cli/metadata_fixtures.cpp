#include "tests/cli/metadata_fixtures.h"

#include <lcms2.h>

namespace zuzuviz::testing {
namespace {

constexpr std::uint16_t kShort = 3;
constexpr std::uint16_t kLong = 4;
constexpr std::uint16_t kRational = 5;

class TiffWriter {
  public:
    explicit TiffWriter(bool bigEndian) : big_(bigEndian) {}

    void Put16(std::uint32_t value) {
        if (big_) {
            bytes.push_back(static_cast<std::uint8_t>(value >> 8));
            bytes.push_back(static_cast<std::uint8_t>(value));
        } else {
            bytes.push_back(static_cast<std::uint8_t>(value));
            bytes.push_back(static_cast<std::uint8_t>(value >> 8));
        }
    }
    void Put32(std::uint32_t value) {
        if (big_) {
            Put16(value >> 16);
            Put16(value & 0xFFFFu);
        } else {
            Put16(value & 0xFFFFu);
            Put16(value >> 16);
        }
    }
    // One directory entry whose value fits in its 4 bytes.
    void Entry(std::uint16_t tag, std::uint16_t type, std::uint32_t value) {
        Put16(tag);
        Put16(type);
        Put32(1);
        if (type == kShort) {
            Put16(value);
            Put16(0);
        } else {
            Put32(value);
        }
    }

    std::vector<std::uint8_t> bytes;

  private:
    bool big_;
};

std::uint32_t DirectoryBytes(std::uint32_t entries) { return 2 + 12 * entries + 4; }

// CMYK in 0..65535 to Lab encoded as a version 2 profile holds it: the formula's RGB,
// darkened and warmed, through sRGB.
cmsInt32Number Sample(const cmsUInt16Number in[], cmsUInt16Number out[], void* cargo) {
    const double k = in[3] / 65535.0;
    double rgb[3];
    for (int c = 0; c < 3; ++c) rgb[c] = (1 - in[c] / 65535.0) * (1 - k);
    const double ink = (in[0] + in[1] + in[2] + in[3]) / (4 * 65535.0);
    rgb[0] = rgb[0] * (1 - 0.1 * ink);
    rgb[1] = rgb[1] * (1 - 0.2 * ink);
    rgb[2] = rgb[2] * (1 - 0.4 * ink);
    cmsCIELab lab;
    cmsDoTransform(static_cast<cmsHTRANSFORM>(cargo), rgb, &lab, 1);
    cmsFloat2LabEncodedV2(out, &lab);
    return 1;
}

}  // namespace

std::vector<std::uint8_t> ExifBytes(const ExifFixture& fixture) {
    const bool resolution = fixture.dpi != 0;
    const bool exifIfd = fixture.pixelWidth != 0;
    const bool thumbnail = !fixture.thumbnail.empty();
    const std::uint32_t ifd0Entries = (fixture.orientation != 0 ? 1 : 0) + (resolution ? 3 : 0) + (exifIfd ? 1 : 0);
    const std::uint32_t ifd0At = 8;
    const std::uint32_t rationalsAt = ifd0At + DirectoryBytes(ifd0Entries);
    const std::uint32_t exifAt = rationalsAt + (resolution ? 16 : 0);
    const std::uint32_t ifd1At = exifAt + (exifIfd ? DirectoryBytes(2) : 0);
    const std::uint32_t thumbnailAt = ifd1At + DirectoryBytes(3);

    TiffWriter out(fixture.bigEndian);
    out.bytes =
        fixture.bigEndian ? std::vector<std::uint8_t>{'M', 'M', 0, 42} : std::vector<std::uint8_t>{'I', 'I', 42, 0};
    out.Put32(ifd0At);
    out.Put16(ifd0Entries);
    if (fixture.orientation != 0) out.Entry(0x0112, kShort, fixture.orientation);
    if (resolution) {
        out.Entry(0x011A, kRational, rationalsAt);
        out.Entry(0x011B, kRational, rationalsAt + 8);
        out.Entry(0x0128, kShort, fixture.resolutionUnit);
    }
    if (exifIfd) out.Entry(0x8769, kLong, exifAt);
    out.Put32(thumbnail ? ifd1At : 0);
    if (resolution) {
        for (int i = 0; i < 2; ++i) {
            out.Put32(fixture.dpi);
            out.Put32(1);
        }
    }
    if (exifIfd) {
        const std::uint16_t type = fixture.shortDimensions ? kShort : kLong;
        out.Put16(2);
        out.Entry(0xA002, type, fixture.pixelWidth);
        out.Entry(0xA003, type, fixture.pixelHeight);
        out.Put32(0);
    }
    if (thumbnail) {
        out.Put16(3);
        out.Entry(0x0103, kShort, 6);  // JPEG
        out.Entry(0x0201, kLong, thumbnailAt);
        out.Entry(0x0202, kLong, static_cast<std::uint32_t>(fixture.thumbnail.size()));
        out.Put32(0);
        out.bytes.insert(out.bytes.end(), fixture.thumbnail.begin(), fixture.thumbnail.end());
    }
    return out.bytes;
}

std::vector<std::uint8_t> CmykTestProfile() {
    cmsHPROFILE srgb = cmsCreate_sRGBProfile();
    cmsHPROFILE lab = cmsCreateLab4Profile(nullptr);
    cmsHTRANSFORM toLab = cmsCreateTransform(srgb, TYPE_RGB_DBL, lab, TYPE_Lab_DBL, INTENT_PERCEPTUAL, 0);
    cmsHPROFILE profile = cmsCreateProfilePlaceholder(nullptr);
    cmsSetProfileVersion(profile, 2.1);
    cmsSetDeviceClass(profile, cmsSigOutputClass);
    cmsSetColorSpace(profile, cmsSigCmykData);
    cmsSetPCS(profile, cmsSigLabData);
    cmsMLU* description = cmsMLUalloc(nullptr, 1);
    cmsMLUsetASCII(description, "en", "US", "zuzuviz test CMYK");
    cmsWriteTag(profile, cmsSigProfileDescriptionTag, description);
    cmsWriteTag(profile, cmsSigMediaWhitePointTag, cmsD50_XYZ());
    cmsPipeline* toPcs = cmsPipelineAlloc(nullptr, 4, 3);
    cmsStage* table = cmsStageAllocCLut16bit(nullptr, 9, 4, 3, nullptr);
    cmsStageSampleCLut16bit(table, Sample, toLab, 0);
    cmsPipelineInsertStage(toPcs, cmsAT_BEGIN, table);
    cmsWriteTag(profile, cmsSigAToB0Tag, toPcs);
    cmsUInt32Number bytes = 0;
    cmsSaveProfileToMem(profile, nullptr, &bytes);
    std::vector<std::uint8_t> saved(bytes);
    cmsSaveProfileToMem(profile, saved.data(), &bytes);
    cmsPipelineFree(toPcs);
    cmsMLUfree(description);
    cmsCloseProfile(profile);
    cmsDeleteTransform(toLab);
    cmsCloseProfile(lab);
    cmsCloseProfile(srgb);
    return saved;
}

}  // namespace zuzuviz::testing
