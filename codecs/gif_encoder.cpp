#include <gif_lib.h>

#include <cstring>
#include <memory>
#include <new>

#include "codecs/gif_codec.h"
#include "codecs/output_plan.h"
#include "codecs/picture_depth.h"

namespace zuzuviz::codecs {
namespace {

int WriteToVector(GifFileType* gif, const GifByteType* bytes, int length) {
    auto* out = static_cast<std::vector<std::uint8_t>*>(gif->UserData);
    try {
        out->insert(out->end(), bytes, bytes + length);
    } catch (const std::bad_alloc&) {
        return 0;
    }
    return length;
}

struct MapFree {
    void operator()(ColorMapObject* map) const { GifFreeMapObject(map); }
};

// The colours a GIF is written with and each pixel's index, from the
// picture's output plan.
struct IndexedPicture {
    std::vector<PaletteEntry> colours;
    std::vector<std::uint8_t> indices;
    int transparent = -1;
};

// Grey values become the entries they are, in the order they appear.
void IndexGrey(const Picture& picture, IndexedPicture& indexed) {
    int entryOf[256];
    std::fill(std::begin(entryOf), std::end(entryOf), -1);
    const unsigned step = picture.Channels();
    indexed.indices.resize(std::size_t{picture.Width()} * picture.Height());
    std::uint8_t* index = indexed.indices.data();
    for (std::uint32_t y = 0; y < picture.Height(); ++y) {
        const std::uint8_t* pixel = picture.Row(y);
        for (std::uint32_t x = 0; x < picture.Width(); ++x, pixel += step) {
            if (entryOf[*pixel] < 0) {
                entryOf[*pixel] = static_cast<int>(indexed.colours.size());
                indexed.colours.push_back(PaletteEntry{*pixel, *pixel, *pixel, 255});
            }
            *index++ = static_cast<std::uint8_t>(entryOf[*pixel]);
        }
    }
}

// Every pixel of alpha 0 takes one transparent entry (the first such one
// of the palette); other alphas but full cannot be written.
bool MergeTransparentEntries(IndexedPicture& indexed) {
    std::vector<std::uint8_t> remap(indexed.colours.size());
    for (std::size_t i = 0; i < indexed.colours.size(); ++i) {
        remap[i] = static_cast<std::uint8_t>(i);
        const std::uint8_t alpha = indexed.colours[i].alpha;
        if (alpha == 255) continue;
        if (alpha != 0) return false;
        if (indexed.transparent < 0) indexed.transparent = static_cast<int>(i);
        remap[i] = static_cast<std::uint8_t>(indexed.transparent);
    }
    if (indexed.transparent < 0) return true;
    for (std::uint8_t& index : indexed.indices) index = remap[index];
    return true;
}

bool HasPartialAlpha(const Picture& picture) {
    if (!picture.HasAlpha()) return false;
    const unsigned step = picture.Channels();
    const unsigned alpha = step - 1;
    for (std::uint32_t y = 0; y < picture.Height(); ++y) {
        const std::uint8_t* pixel = picture.Row(y);
        for (std::uint32_t x = 0; x < picture.Width(); ++x, pixel += step) {
            if (pixel[alpha] != 0 && pixel[alpha] != 255) return true;
        }
    }
    return false;
}

// Alpha 0 pixels of a grey picture share one transparent entry after the
// grey ones.
void MarkTransparentGrey(const Picture& picture, IndexedPicture& indexed) {
    const unsigned step = picture.Channels();
    std::uint8_t* index = indexed.indices.data();
    for (std::uint32_t y = 0; y < picture.Height(); ++y) {
        const std::uint8_t* pixel = picture.Row(y);
        for (std::uint32_t x = 0; x < picture.Width(); ++x, pixel += step, ++index) {
            if (pixel[step - 1] != 0) continue;
            if (indexed.transparent < 0) {
                indexed.transparent = static_cast<int>(indexed.colours.size());
                indexed.colours.push_back(PaletteEntry{0, 0, 0, 0});
            }
            *index = static_cast<std::uint8_t>(indexed.transparent);
        }
    }
}

// The indexed form of an 8-bit picture, or the reason it has none.
bool IndexPicture(const Picture& picture, IndexedPicture& indexed, std::string& error) {
    if (HasPartialAlpha(picture)) {
        error = "GIF holds only pixels that are opaque or fully transparent: write PNG or WebP for this picture";
        return false;
    }
    FormatCapabilities capabilities;
    capabilities.sixteenBit = false;
    OutputPlan plan = PlanOutput(picture, capabilities);
    if (plan.layout == PixelLayout::Grey || plan.layout == PixelLayout::GreyAlpha) {
        IndexGrey(picture, indexed);
        if (picture.HasAlpha()) MarkTransparentGrey(picture, indexed);
        if (indexed.colours.size() <= 256) return true;
        error = "GIF holds at most 256 colours: this picture has 256 grey levels and transparency";
        return false;
    }
    if (plan.layout != PixelLayout::Palette) {
        error = picture.info.layout == PixelLayout::Palette
                    ? "GIF holds at most 256 colours and this picture now has more: write PNG or WebP for it"
                    : "GIF holds palette pictures of at most 256 colours and this one is full colour: write PNG "
                      "or WebP for it";
        return false;
    }
    indexed.colours = std::move(plan.palette);
    indexed.indices = std::move(plan.indices);
    return MergeTransparentEntries(indexed);
}

}  // namespace

EncodeStatus EncodeGif(const Picture& picture, std::vector<std::uint8_t>& gif, std::string& error) {
    gif.clear();
    error.clear();
    if (picture.Empty()) return EncodeStatus::NoImage;
    if (picture.Width() > kGifLargestSide || picture.Height() > kGifLargestSide) {
        error = "GIF files hold at most 65535 x 65535 pixels";
        return EncodeStatus::Failed;
    }
    Picture reduced;
    const Picture* source = &picture;
    IndexedPicture indexed;
    try {
        if (picture.BitsPerSample() == 16) {
            if (!ReducedCopy(picture, reduced).ok()) return EncodeStatus::OutOfMemory;
            source = &reduced;
        }
        if (!IndexPicture(*source, indexed, error)) return EncodeStatus::Failed;
    } catch (const std::bad_alloc&) {
        return EncodeStatus::OutOfMemory;
    }

    int bits = 1;
    while ((std::size_t{1} << bits) < indexed.colours.size()) ++bits;
    std::unique_ptr<ColorMapObject, MapFree> map(GifMakeMapObject(1 << bits, nullptr));
    if (!map) return EncodeStatus::OutOfMemory;
    std::memset(map->Colors, 0, sizeof(GifColorType) * static_cast<std::size_t>(map->ColorCount));
    for (std::size_t i = 0; i < indexed.colours.size(); ++i) {
        map->Colors[i] = GifColorType{indexed.colours[i].red, indexed.colours[i].green, indexed.colours[i].blue};
    }

    int code = 0;
    GifFileType* file = EGifOpen(&gif, WriteToVector, &code);
    if (file == nullptr) {
        error = GifErrorString(code);
        return EncodeStatus::Failed;
    }
    EGifSetGifVersion(file, true);
    const int width = static_cast<int>(picture.Width());
    const int height = static_cast<int>(picture.Height());
    bool ok = EGifPutScreenDesc(file, width, height, bits, 0, map.get()) == GIF_OK;
    if (ok && indexed.transparent >= 0) {
        GraphicsControlBlock control{DISPOSAL_UNSPECIFIED, false, 0, indexed.transparent};
        GifByteType extension[4];
        const std::size_t length = EGifGCBToExtension(&control, extension);
        ok = EGifPutExtension(file, GRAPHICS_EXT_FUNC_CODE, static_cast<int>(length), extension) == GIF_OK;
    }
    ok = ok && EGifPutImageDesc(file, 0, 0, width, height, false, nullptr) == GIF_OK;
    for (int y = 0; ok && y < height; ++y) {
        ok = EGifPutLine(file, indexed.indices.data() + static_cast<std::size_t>(y) * picture.Width(), width) == GIF_OK;
    }
    const int failure = ok ? 0 : file->Error;
    const bool closed = EGifCloseFile(file, &code) == GIF_OK;
    if (!ok || !closed) {
        gif.clear();
        if ((ok ? code : failure) == E_GIF_ERR_NOT_ENOUGH_MEM) return EncodeStatus::OutOfMemory;
        error = GifErrorString(ok ? code : failure);
        return EncodeStatus::Failed;
    }
    return EncodeStatus::Ok;
}

}  // namespace zuzuviz::codecs
