#include "codecs/tiff_codec.h"

#include <algorithm>
#include <cstring>
#include <new>
#include <utility>

#include "codecs/cmyk_conversion.h"
#include "codecs/icc_profile.h"
#include "codecs/output_plan.h"
#include "codecs/picture_depth.h"
#include "codecs/picture_geometry.h"
#include "codecs/picture_orientation.h"
#include "codecs/picture_premultiplied.h"
#include "codecs/planned_rows.h"
#include "codecs/resolution_units.h"
#include "codecs/tiff_directory.h"
#include "codecs/tiff_memory_io.h"
#include "codecs/tiff_pixel_reader.h"
#include "codecs/tiff_sample_rows.h"
#include "codecs/tiff_strip_writer.h"

namespace zuzuviz::codecs {
namespace {

// Classic TIFF addresses 4 GiB; files that may come near it are written
// as BigTIFF, with room left for the directory and the compressor's worst
// case.
constexpr std::uint64_t kClassicTiffBytes = std::uint64_t{3} << 30;

DecodeResult Damaged(const TiffMessages& messages, const std::string& fallback) {
    return DecodeFailure(DecodeStatus::Damaged, messages.FirstProblem(fallback));
}

// Grey, palette and RGB samples straight into the picture.
DecodeResult ReadSamples(TIFF* tiff, const TiffLayout& layout, const TiffMessages& messages,
                         const TiffPieceThreads& threads, Picture& picture) {
    DecodeResult result = picture.Allocate(layout.width, layout.height, layout.channels, layout.pictureBits);
    if (!result.ok()) return result;
    std::vector<SampleDestination> destinations(layout.samplesPerPixel);
    const unsigned stored = layout.photometric == PHOTOMETRIC_PALETTE ? 1 : layout.colourSamples;
    for (unsigned s = 0; s < stored; ++s) destinations[s] = {&picture, s};
    if (layout.alpha != TiffAlpha::None) destinations[layout.colourSamples] = {&picture, layout.colourSamples};
    TiffSampleRows rows(layout, std::move(destinations));
    result = ReadTiffPieces(tiff, layout, rows, messages, threads);
    if (!result.ok()) return result;
    if (layout.minIsWhite) InvertColours(picture);
    if (layout.alpha == TiffAlpha::Premultiplied) UndoPremultipliedAlpha(picture);
    return DecodeResult();
}

// Lays an alpha channel into the picture's fourth samples, where the first
// three of each pixel lie packed at the start of its buffer.  Backwards,
// each pixel is read before anything is written over it.
void SpreadWithAlpha(Picture& picture, const Picture& alpha) {
    const std::size_t pixels = std::size_t{picture.Width()} * picture.Height();
    std::uint8_t* bytes = picture.Data();
    const std::uint8_t* alphas = alpha.Data();
    for (std::size_t i = pixels; i-- > 0;) {
        const std::uint8_t red = bytes[3 * i];
        const std::uint8_t green = bytes[3 * i + 1];
        const std::uint8_t blue = bytes[3 * i + 2];
        bytes[4 * i] = red;
        bytes[4 * i + 1] = green;
        bytes[4 * i + 2] = blue;
        bytes[4 * i + 3] = alphas[i];
    }
}

// CMYK samples into a picture of their own, then through the conversion.
DecodeResult ReadCmyk(TIFF* tiff, const TiffLayout& layout, const TiffMessages& messages,
                      const TiffPieceThreads& threads, const std::vector<std::uint8_t>& iccProfile, Picture& picture,
                      std::string& note) {
    const unsigned bits = layout.bitsPerSample;
    Picture cmyk;
    Picture alpha;
    DecodeResult result = cmyk.Allocate(layout.width, layout.height, 4, bits);
    if (result.ok() && layout.alpha != TiffAlpha::None) result = alpha.Allocate(layout.width, layout.height, 1, bits);
    if (!result.ok()) return result;
    std::vector<SampleDestination> destinations(layout.samplesPerPixel);
    for (unsigned s = 0; s < 4; ++s) destinations[s] = {&cmyk, s};
    if (layout.alpha != TiffAlpha::None) destinations[4] = {&alpha, 0};
    TiffSampleRows rows(layout, std::move(destinations));
    result = ReadTiffPieces(tiff, layout, rows, messages, threads);
    if (!result.ok()) return result;
    ReduceToEightBits(cmyk);
    ReduceToEightBits(alpha);

    const bool withAlpha = layout.alpha != TiffAlpha::None;
    result = picture.Allocate(layout.width, layout.height, withAlpha ? 4 : 3, 8);
    if (!result.ok()) return result;
    if (!ConvertCmykToRgb(cmyk.Data(), std::size_t{layout.width} * layout.height, false, iccProfile, picture.Data(),
                          note)) {
        return DecodeFailure(DecodeStatus::UnsupportedLayout, note);
    }
    if (withAlpha) {
        SpreadWithAlpha(picture, alpha);
        if (layout.alpha == TiffAlpha::Premultiplied) UndoPremultipliedAlpha(picture);
    }
    if (bits == 16) note += " (at 8 bits)";
    return DecodeResult();
}

std::vector<std::uint8_t> ReadIccProfile(TIFF* tiff) {
    std::uint32_t bytes = 0;
    void* data = nullptr;
    if (!TIFFGetField(tiff, TIFFTAG_ICCPROFILE, &bytes, &data) || data == nullptr || bytes == 0) return {};
    const auto* begin = static_cast<const std::uint8_t*>(data);
    return std::vector<std::uint8_t>(begin, begin + bytes);
}

Resolution ReadResolution(TIFF* tiff) {
    float x = 0;
    float y = 0;
    std::uint16_t unit = RESUNIT_INCH;
    if (!TIFFGetField(tiff, TIFFTAG_XRESOLUTION, &x) || !TIFFGetField(tiff, TIFFTAG_YRESOLUTION, &y)) return {};
    TIFFGetFieldDefaulted(tiff, TIFFTAG_RESOLUTIONUNIT, &unit);
    Resolution resolution;
    if (unit == RESUNIT_INCH) {
        resolution.x = PixelsPerMetreFromInch(x);
        resolution.y = PixelsPerMetreFromInch(y);
    } else if (unit == RESUNIT_CENTIMETER) {
        resolution.x = PixelsPerMetreFromCentimetre(x);
        resolution.y = PixelsPerMetreFromCentimetre(y);
    }
    return resolution.known() ? resolution : Resolution();
}

std::string Pages(tdir_t count) { return std::to_string(count) + (count == 1 ? " page" : " pages"); }

// Moves to the page asked for.
DecodeResult ChoosePage(TIFF* tiff, const DecodeOptions& options, const TiffMessages& messages, tdir_t& pages) {
    pages = TIFFNumberOfDirectories(tiff);
    if (messages.Damaged()) return Damaged(messages, "the pages cannot be counted");
    if (options.page > pages) {
        return DecodeFailure(DecodeStatus::NoSuchPage,
                             "asked for page " + std::to_string(options.page) + ", the file has " + Pages(pages));
    }
    if (options.page > 1 && (!TIFFSetDirectory(tiff, static_cast<tdir_t>(options.page - 1)) || messages.Damaged())) {
        return Damaged(messages, "page " + std::to_string(options.page) + " cannot be read");
    }
    return DecodeResult();
}

// `fileBytes` pay for the picture: fax rows and single-colour strips can
// declare gigabytes in a few bytes.
DecodeResult DecodePage(TIFF* tiff, const TiffFileReader& file, const DecodeOptions& options,
                        const TiffMessages& messages, Picture& picture) {
    const std::uint64_t fileBytes = file.Size();
    TiffLayout layout;
    DecodeResult result = ReadTiffLayout(tiff, layout);
    if (!result.ok()) return result;
    if (messages.Damaged()) return Damaged(messages, "the directory cannot be read");
    result = CheckPixelLimit(layout.width, layout.height, options);
    if (!result.ok()) return result;
    // The picture's samples, or the file's where its strips hold more.
    const unsigned stored = (layout.samplesPerPixel * layout.bitsPerSample + 7u) / 8u;
    const unsigned made = layout.road == TiffRoad::Samples ? layout.channels * layout.pictureBits / 8 : 4;
    const unsigned bytesPerPixel = std::max(stored, made);
    result = CheckDataPaysForPicture(layout.width, layout.height, bytesPerPixel, fileBytes, "TIFF data", options);
    if (!result.ok()) return result;
    result = CheckTiffPieces(tiff, layout);
    if (!result.ok()) return result;

    PictureInfo& info = picture.info;
    info.iccProfile = ReadIccProfile(tiff);
    std::string conversion;
    TiffPieceThreads threads;
    threads.file = &file;
    threads.directory = TIFFCurrentDirectory(tiff);
    threads.threads = options.threads;
    switch (layout.road) {
        case TiffRoad::Samples:
            result = ReadSamples(tiff, layout, messages, threads, picture);
            break;
        case TiffRoad::Cmyk:
            result = ReadCmyk(tiff, layout, messages, threads, info.iccProfile, picture, conversion);
            info.iccProfile.clear();  // the pixels are sRGB or unprofiled RGB now
            break;
        case TiffRoad::RgbaImage:
            result = ReadTiffThroughRgba(tiff, layout, picture, messages);
            if (layout.photometric == PHOTOMETRIC_CIELAB) {
                conversion = "converted from CIE L*a*b* to RGB";
                info.iccProfile.clear();
            }
            break;
    }
    if (!result.ok()) return result;
    if (messages.Damaged()) return Damaged(messages, "the pixels cannot be read");
    if (!conversion.empty()) info.notes.push_back(std::move(conversion));

    info.sourceFormat = FileFormat::Tiff;
    info.layout = layout.layout;
    info.bitDepth = static_cast<std::uint8_t>(layout.road == TiffRoad::Samples ? layout.bitsPerSample : 8);
    info.palette = layout.palette;
    info.tiffCompression = layout.compression;
    info.resolution = ReadResolution(tiff);
    return MakeUpright(picture, layout.orientation);
}

TiffCompression SourceCompression(const PictureInfo& info) {
    if (info.sourceFormat != FileFormat::Tiff) return TiffCompression::Deflate;
    switch (info.tiffCompression) {
        case COMPRESSION_NONE:
            return TiffCompression::None;
        case COMPRESSION_LZW:
            return TiffCompression::Lzw;
        case COMPRESSION_PACKBITS:
            return TiffCompression::PackBits;
        default:
            return TiffCompression::Deflate;
    }
}

std::uint16_t CompressionTag(TiffCompression compression) {
    switch (compression) {
        case TiffCompression::None:
            return COMPRESSION_NONE;
        case TiffCompression::Lzw:
            return COMPRESSION_LZW;
        case TiffCompression::PackBits:
            return COMPRESSION_PACKBITS;
        case TiffCompression::Deflate:
        case TiffCompression::Default:
            break;
    }
    return COMPRESSION_ADOBE_DEFLATE;
}

std::uint16_t Photometric(PixelLayout layout) {
    switch (layout) {
        case PixelLayout::Grey:
        case PixelLayout::GreyAlpha:
            return PHOTOMETRIC_MINISBLACK;
        case PixelLayout::Palette:
            return PHOTOMETRIC_PALETTE;
        case PixelLayout::Rgb:
        case PixelLayout::Rgba:
            break;
    }
    return PHOTOMETRIC_RGB;
}

// The tags of the one page; false when libtiff refuses one.  libtiff reads
// 16-bit values through int, as the promotion passes them.
bool SetTags(TIFF* tiff, const Picture& picture, const OutputPlan& plan, std::uint16_t compression) {
    const unsigned samples = PlannedSamplesPerPixel(plan.layout);
    const bool alpha = plan.layout == PixelLayout::GreyAlpha || plan.layout == PixelLayout::Rgba;
    bool ok = TIFFSetField(tiff, TIFFTAG_IMAGEWIDTH, picture.Width()) &&
              TIFFSetField(tiff, TIFFTAG_IMAGELENGTH, picture.Height()) &&
              TIFFSetField(tiff, TIFFTAG_BITSPERSAMPLE, static_cast<int>(plan.bitDepth)) &&
              TIFFSetField(tiff, TIFFTAG_SAMPLESPERPIXEL, static_cast<int>(samples)) &&
              TIFFSetField(tiff, TIFFTAG_PHOTOMETRIC, static_cast<int>(Photometric(plan.layout))) &&
              TIFFSetField(tiff, TIFFTAG_PLANARCONFIG, static_cast<int>(PLANARCONFIG_CONTIG)) &&
              TIFFSetField(tiff, TIFFTAG_COMPRESSION, static_cast<int>(compression));
    if (ok && alpha) {
        const std::uint16_t kinds[1] = {EXTRASAMPLE_UNASSALPHA};
        ok = TIFFSetField(tiff, TIFFTAG_EXTRASAMPLES, 1, kinds);
    }
    // Differences between neighbours compress photographs far better;
    // palette indices have no such order.
    const bool predict = (compression == COMPRESSION_LZW || compression == COMPRESSION_ADOBE_DEFLATE) &&
                         plan.bitDepth >= 8 && plan.layout != PixelLayout::Palette;
    if (ok && predict) ok = TIFFSetField(tiff, TIFFTAG_PREDICTOR, static_cast<int>(PREDICTOR_HORIZONTAL));
    if (ok && plan.layout == PixelLayout::Palette) {
        // Every index the depth can hold has an entry; v x 257 is v at 16 bits.
        const std::size_t entries = std::size_t{1} << plan.bitDepth;
        std::vector<std::uint16_t> red(entries), green(entries), blue(entries);
        for (std::size_t i = 0; i < plan.palette.size() && i < entries; ++i) {
            red[i] = static_cast<std::uint16_t>(plan.palette[i].red * 257u);
            green[i] = static_cast<std::uint16_t>(plan.palette[i].green * 257u);
            blue[i] = static_cast<std::uint16_t>(plan.palette[i].blue * 257u);
        }
        ok = TIFFSetField(tiff, TIFFTAG_COLORMAP, red.data(), green.data(), blue.data());
    }
    const PictureInfo& info = picture.info;
    const bool grey = plan.layout == PixelLayout::Grey || plan.layout == PixelLayout::GreyAlpha;
    if (ok && IccProfileFits(info.iccProfile, grey) && info.iccProfile.size() <= UINT32_MAX) {
        ok = TIFFSetField(tiff, TIFFTAG_ICCPROFILE, static_cast<std::uint32_t>(info.iccProfile.size()),
                          info.iccProfile.data());
    }
    if (ok && info.resolution.known()) {
        ok = TIFFSetField(tiff, TIFFTAG_XRESOLUTION, DotsPerInch(info.resolution.x)) &&
             TIFFSetField(tiff, TIFFTAG_YRESOLUTION, DotsPerInch(info.resolution.y)) &&
             TIFFSetField(tiff, TIFFTAG_RESOLUTIONUNIT, static_cast<int>(RESUNIT_INCH));
    }
    // libtiff's strips of about 8 KiB, but never more rows than the picture has.
    const std::uint32_t rowsPerStrip = std::min(TIFFDefaultStripSize(tiff, 0), picture.Height());
    return ok && TIFFSetField(tiff, TIFFTAG_ROWSPERSTRIP, rowsPerStrip);
}

}  // namespace

bool LooksLikeTiff(const std::uint8_t* data, std::size_t size) {
    if (size < 4) return false;
    const bool little = data[0] == 'I' && data[1] == 'I' && data[3] == 0 && (data[2] == 42 || data[2] == 43);
    const bool big = data[0] == 'M' && data[1] == 'M' && data[2] == 0 && (data[3] == 42 || data[3] == 43);
    return little || big;
}

DecodeResult DecodeTiff(const std::uint8_t* data, std::size_t size, const DecodeOptions& options, Picture& picture) {
    if (data == nullptr || !LooksLikeTiff(data, size)) {
        picture.Clear();
        picture.info = PictureInfo();
        return DecodeFailure(DecodeStatus::NotAnImage);
    }
    return DecodeTiff(TiffBytesReader(data, size), options, picture);
}

DecodeResult DecodeTiff(const TiffFileReader& file, const DecodeOptions& options, Picture& picture) {
    picture.Clear();
    picture.info = PictureInfo();
    std::uint8_t head[4] = {};
    if (file.ReadAt(0, head, sizeof head) != sizeof head || !LooksLikeTiff(head, sizeof head)) {
        return DecodeFailure(DecodeStatus::NotAnImage);
    }
    TiffSource source;
    source.file = &file;
    TiffMessages messages;
    TiffHandle tiff = OpenTiffForReading(source, messages);
    if (!tiff || messages.Damaged()) return Damaged(messages, "libtiff cannot open it");

    tdir_t pages = 0;
    DecodeResult result = ChoosePage(tiff.get(), options, messages, pages);
    if (result.ok()) result = DecodePage(tiff.get(), file, options, messages, picture);
    if (!result.ok()) {
        picture.Clear();
        picture.info = PictureInfo();
        return result;
    }
    for (std::string& note : messages.Notes()) picture.info.notes.push_back(std::move(note));
    if (options.page == 0 && pages > 1) {
        picture.info.notes.push_back("page 1 of " + std::to_string(pages) + " read; --page N for another");
    }
    if (options.reduceSixteenBit) ReduceToEightBits(picture);
    return DecodeResult();
}

EncodeStatus EncodeTiff(const Picture& picture, const TiffSettings& settings, std::vector<std::uint8_t>& tiff,
                        std::string& error) {
    tiff.clear();
    error.clear();
    if (picture.Empty()) return EncodeStatus::NoImage;
    // Room once for the rows as they are and the tags: the file then never
    // moves as it grows strip by strip (a compressed one needs less; room
    // never written is never backed).  Without it, growing is the fallback.
    const std::uint64_t room = std::uint64_t{picture.ByteCount()} + picture.info.iccProfile.size() +
                               picture.info.exif.size() + (std::uint64_t{1} << 16);
    if (room <= tiff.max_size()) {
        try {
            tiff.reserve(static_cast<std::size_t>(room));
        } catch (const std::bad_alloc&) {}
    }
    TiffBytesWriter writer(tiff);
    const EncodeStatus status = EncodeTiff(picture, settings, static_cast<TiffFileWriter&>(writer), error);
    if (status != EncodeStatus::Ok) tiff.clear();
    if (writer.outOfMemory) {
        error.clear();
        return EncodeStatus::OutOfMemory;
    }
    return status;
}

EncodeStatus EncodeTiff(const Picture& picture, const TiffSettings& settings, TiffFileWriter& file,
                        std::string& error) {
    error.clear();
    if (picture.Empty()) return EncodeStatus::NoImage;

    FormatCapabilities capabilities;
    capabilities.paletteAlpha = false;  // a TIFF colour map has no alpha
    OutputPlan plan;
    try {
        plan = PlanOutput(picture, capabilities);
    } catch (const std::bad_alloc&) {
        return EncodeStatus::OutOfMemory;
    }
    PlannedRows rows(picture, plan);
    if (!rows.Prepare()) return EncodeStatus::OutOfMemory;

    const TiffCompression chosen =
        settings.compression == TiffCompression::Default ? SourceCompression(picture.info) : settings.compression;
    const std::uint64_t pixelBytes = static_cast<std::uint64_t>(rows.RowBytes()) * picture.Height();
    const bool bigTiff = pixelBytes >= kClassicTiffBytes;
    TiffSink sink;
    sink.file = &file;
    TiffMessages messages;
    TiffHandle handle = OpenTiffForWriting(sink, bigTiff, messages);
    if (!handle) {
        error = messages.FirstProblem("libtiff cannot start a file");
        return EncodeStatus::Failed;
    }
    const std::uint16_t compression = CompressionTag(chosen);
    bool ok = SetTags(handle.get(), picture, plan, compression);
    // Each thread compressing strips writes a page of its own, alike.
    const TiffPageOpener openPage = [&](TiffSink& pageSink, TiffMessages& pageMessages) {
        TiffHandle page = OpenTiffForWriting(pageSink, bigTiff, pageMessages);
        if (page && !SetTags(page.get(), picture, plan, compression)) page.reset();
        return page;
    };
    std::string problem;
    ok = ok && WriteTiffStrips(handle.get(), picture, plan, compression, settings.threads, openPage, problem);
    ok = ok && TIFFWriteDirectory(handle.get()) == 1;
    handle.reset();
    if (!ok || messages.Damaged()) {
        error = messages.FirstProblem(problem.empty() ? "libtiff could not write the file" : problem);
        return EncodeStatus::Failed;
    }
    return EncodeStatus::Ok;
}

}  // namespace zuzuviz::codecs
