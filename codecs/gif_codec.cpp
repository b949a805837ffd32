#include "codecs/gif_codec.h"

#include <gif_lib.h>

#include <algorithm>
#include <cstring>
#include <memory>
#include <new>

#include "codecs/gif_canvas.h"

namespace zuzuviz::codecs {
namespace {

struct MemoryReader {
    const std::uint8_t* data = nullptr;
    std::size_t size = 0;
    std::size_t at = 0;
};

int ReadFromMemory(GifFileType* gif, GifByteType* buffer, int length) {
    auto* reader = static_cast<MemoryReader*>(gif->UserData);
    if (length <= 0) return 0;
    const std::size_t count = std::min(reader->size - reader->at, static_cast<std::size_t>(length));
    std::memcpy(buffer, reader->data + reader->at, count);
    reader->at += count;
    return static_cast<int>(count);
}

struct GifCloser {
    void operator()(GifFileType* gif) const {
        int error = 0;
        DGifCloseFile(gif, &error);
    }
};
using GifHandle = std::unique_ptr<GifFileType, GifCloser>;

std::string GifError(int code) {
    const char* text = GifErrorString(code);
    return text != nullptr ? text : "giflib error " + std::to_string(code);
}

// The colour table a frame is drawn with, its transparent entry at alpha 0.
std::vector<PaletteEntry> ColourTable(const ColorMapObject* map, int transparent) {
    std::vector<PaletteEntry> table;
    if (map == nullptr || map->Colors == nullptr) return table;
    table.resize(static_cast<std::size_t>(std::clamp(map->ColorCount, 0, 256)));
    for (std::size_t i = 0; i < table.size(); ++i) {
        table[i] = PaletteEntry{map->Colors[i].Red, map->Colors[i].Green, map->Colors[i].Blue, 255};
    }
    if (transparent >= 0 && static_cast<std::size_t>(transparent) < table.size()) table[transparent].alpha = 0;
    return table;
}

// The picture's row of stored row `row` of an interlaced frame: rows 0, 8,
// 16, ... come first, then 4, 12, ..., then 2, 6, ..., then 1, 3, ....
std::uint32_t InterlacedRow(std::uint32_t row, std::uint32_t height) {
    static constexpr std::uint32_t kStart[4] = {0, 4, 2, 1};
    static constexpr std::uint32_t kStep[4] = {8, 8, 4, 2};
    for (unsigned pass = 0; pass < 4; ++pass) {
        const std::uint32_t rows = height > kStart[pass] ? (height - kStart[pass] + kStep[pass] - 1) / kStep[pass] : 0;
        if (row < rows) return kStart[pass] + row * kStep[pass];
        row -= rows;
    }
    return height;
}

// Makes an RGBA picture RGB in its own buffer when every pixel is opaque.
void DropOpaqueAlpha(Picture& picture) {
    for (std::uint32_t y = 0; y < picture.Height(); ++y) {
        const std::uint8_t* pixel = picture.Row(y);
        for (std::uint32_t x = 0; x < picture.Width(); ++x, pixel += 4) {
            if (pixel[3] != 255) return;
        }
    }
    const std::size_t pixels = std::size_t{picture.Width()} * picture.Height();
    std::uint8_t* bytes = picture.Data();
    for (std::size_t i = 0; i < pixels; ++i) {  // forwards: 3i never passes 4i
        bytes[3 * i] = bytes[4 * i];
        bytes[3 * i + 1] = bytes[4 * i + 1];
        bytes[3 * i + 2] = bytes[4 * i + 2];
    }
    PictureInfo info = std::move(picture.info);
    picture.Allocate(picture.Width(), picture.Height(), 3, 8);  // fits the buffer it has: keeps the bytes
    picture.info = std::move(info);
}

std::uint8_t DepthOfTable(std::size_t colours) {
    if (colours <= 2) return 1;
    if (colours <= 4) return 2;
    if (colours <= 16) return 4;
    return 8;
}

// One pass over the file's records: frames up to the one asked for are
// drawn, the rest only counted.
class GifReader {
  public:
    GifReader(GifFileType* gif, const DecodeOptions& options, Picture& picture)
        : gif_(gif), options_(options), picture_(picture), wanted_(options.page == 0 ? 1 : options.page) {}

    DecodeResult Run() {
        DecodeResult result = CheckScreen();
        if (!result.ok()) return result;
        for (bool more = true; more;) {
            GifRecordType type = UNDEFINED_RECORD_TYPE;
            if (DGifGetRecordType(gif_, &type) == GIF_ERROR) {
                // Many files end without their trailer; a frame cut short
                // fails inside it instead.
                if (gif_->Error == D_GIF_ERR_READ_FAILED && frames_ > 0) {
                    notes_.push_back("the file ends without its trailer");
                    break;
                }
                result = Fault(GifError(gif_->Error));
                if (!result.ok()) return result;
                break;
            }
            switch (type) {
                case IMAGE_DESC_RECORD_TYPE:
                    result = ReadFrame();
                    break;
                case EXTENSION_RECORD_TYPE:
                    result = ReadExtension();
                    break;
                case TERMINATE_RECORD_TYPE:
                    more = false;
                    break;
                default:
                    result = Fault("an unknown record");
                    break;
            }
            if (!result.ok()) return result;
            if (!damage_.empty()) break;
        }
        return Finish();
    }

  private:
    DecodeResult CheckScreen() {
        if (gif_->SWidth < 0 || gif_->SHeight < 0) return DecodeFailure(DecodeStatus::Damaged, "a negative size");
        return DecodeResult();
    }

    // A fault in the file: refused, unless damaged files are read and the
    // frame asked for has been reached (what it was drawn to is kept).
    DecodeResult Fault(const std::string& what) {
        if (!options_.acceptDamaged || !reachedWanted_) return DecodeFailure(DecodeStatus::Damaged, what);
        damage_ = what;
        return DecodeResult();
    }

    DecodeResult ReadExtension() {
        int code = 0;
        GifByteType* block = nullptr;
        if (DGifGetExtension(gif_, &code, &block) == GIF_ERROR) return Fault(GifError(gif_->Error));
        if (code == GRAPHICS_EXT_FUNC_CODE && block != nullptr) {
            GraphicsControlBlock gcb;
            if (DGifExtensionToGCB(block[0], block + 1, &gcb) == GIF_OK) {
                control_.disposal = gcb.DisposalMode;
                control_.transparent = gcb.TransparentColor;
            }
        }
        while (block != nullptr) {
            if (DGifGetExtensionNext(gif_, &block) == GIF_ERROR) return Fault(GifError(gif_->Error));
        }
        return DecodeResult();
    }

    DecodeResult ReadFrame() {
        if (DGifGetImageDesc(gif_) == GIF_ERROR) return Fault(GifError(gif_->Error));
        const GifImageDesc& desc = gif_->Image;
        ++frames_;
        const GifFrameControl control = control_;
        control_ = GifFrameControl();
        if (desc.Width <= 0 || desc.Height <= 0 || desc.Left < 0 || desc.Top < 0) {
            return Fault("frame " + std::to_string(frames_) + " has no pixels");
        }
        if (frames_ > wanted_) return SkipFrame();
        GifFrameRect rect{static_cast<std::uint32_t>(desc.Left), static_cast<std::uint32_t>(desc.Top),
                          static_cast<std::uint32_t>(desc.Width), static_cast<std::uint32_t>(desc.Height)};
        DecodeResult result = CheckPixelLimit(rect.width, rect.height, options_);
        if (!result.ok()) return result;
        std::vector<PaletteEntry> table = desc.ColorMap != nullptr ? ColourTable(desc.ColorMap, control.transparent)
                                                                   : ColourTable(gif_->SColorMap, control.transparent);
        if (frames_ == 1) {
            result = StartScreen(rect, table, control);
            if (!result.ok()) return result;
        }
        if (frames_ == wanted_) {
            reachedWanted_ = true;
            palette_ = table;
        }
        if (table.empty()) return Fault("frame " + std::to_string(frames_) + " has no colour table");
        result = canvas_.BeginFrame(rect, control);
        if (!result.ok()) return result;
        std::vector<std::uint8_t> line;
        try {
            line.resize(rect.width);
        } catch (const std::bad_alloc&) {
            return DecodeFailure(DecodeStatus::OutOfMemory);
        }
        for (std::uint32_t row = 0; row < rect.height; ++row) {
            if (DGifGetLine(gif_, line.data(), desc.Width) == GIF_ERROR) return Fault(GifError(gif_->Error));
            const std::uint32_t y = desc.Interlace ? InterlacedRow(row, rect.height) : row;
            if (!canvas_.DrawRow(y, line.data(), table.data(), static_cast<unsigned>(table.size())) &&
                outsideTable_.empty()) {
                outsideTable_ = "a pixel of frame " + std::to_string(frames_) + " passes its colour table";
            }
        }
        if (!outsideTable_.empty()) {
            result = Fault(outsideTable_);
            if (!result.ok()) return result;
        }
        if (frames_ < wanted_) canvas_.EndFrame();
        return DecodeResult();
    }

    // The screen is the logical screen, grown to hold the first frame
    // where a file says less (Pillow and the browsers do the same).
    DecodeResult StartScreen(const GifFrameRect& first, const std::vector<PaletteEntry>& table,
                             const GifFrameControl& control) {
        const auto width = std::max(static_cast<std::uint32_t>(gif_->SWidth), first.left + first.width);
        const auto height = std::max(static_cast<std::uint32_t>(gif_->SHeight), first.top + first.height);
        DecodeResult result = CheckPixelLimit(width, height, options_);
        if (!result.ok()) return result;
        // A screen that a few bytes of frames leave bare still costs its
        // pixels: the file pays for them.
        const std::size_t fileBytes = static_cast<const MemoryReader*>(gif_->UserData)->size;
        result = CheckDataPaysForPicture(width, height, 4, fileBytes, "GIF data", options_);
        if (!result.ok()) return result;
        // What no frame covers shows the transparent entry's colour, so
        // that a palette picture keeps its palette.
        PaletteEntry clear;
        if (control.transparent >= 0 && static_cast<std::size_t>(control.transparent) < table.size()) {
            clear = table[control.transparent];
        }
        return canvas_.Start(picture_, width, height, clear);
    }

    DecodeResult SkipFrame() {
        int codeSize = 0;
        GifByteType* block = nullptr;
        if (DGifGetCode(gif_, &codeSize, &block) == GIF_ERROR) return Fault(GifError(gif_->Error));
        while (block != nullptr) {
            if (DGifGetCodeNext(gif_, &block) == GIF_ERROR) return Fault(GifError(gif_->Error));
        }
        return DecodeResult();
    }

    DecodeResult Finish() {
        if (frames_ == 0) return DecodeFailure(DecodeStatus::Damaged, "no frame");
        if (frames_ < wanted_) {
            return DecodeFailure(DecodeStatus::NoSuchPage, "asked for frame " + std::to_string(wanted_) +
                                                               ", the file has " + std::to_string(frames_));
        }
        DropOpaqueAlpha(picture_);
        PictureInfo& info = picture_.info;
        info.sourceFormat = FileFormat::Gif;
        info.layout = PixelLayout::Palette;
        info.bitDepth = DepthOfTable(palette_.size());
        info.palette = std::move(palette_);
        if (!damage_.empty()) info.damage.push_back(damage_);
        info.notes = std::move(notes_);
        if (frames_ > 1) {
            const std::string of = "frame " + std::to_string(wanted_) + " of " + std::to_string(frames_);
            info.notes.push_back(options_.page == 0 ? of + " read; --page N for another" : of + " read");
        }
        return DecodeResult();
    }

    GifFileType* gif_;
    const DecodeOptions& options_;
    Picture& picture_;
    const std::uint32_t wanted_;
    std::uint32_t frames_ = 0;
    bool reachedWanted_ = false;
    GifFrameControl control_;
    GifCanvas canvas_;
    std::vector<PaletteEntry> palette_;
    std::vector<std::string> notes_;
    std::string damage_;
    std::string outsideTable_;
};

}  // namespace

bool LooksLikeGif(const std::uint8_t* data, std::size_t size) {
    return data != nullptr && size >= 6 && (std::memcmp(data, "GIF87a", 6) == 0 || std::memcmp(data, "GIF89a", 6) == 0);
}

DecodeResult DecodeGif(const std::uint8_t* data, std::size_t size, const DecodeOptions& options, Picture& picture) {
    picture.Clear();
    picture.info = PictureInfo();
    if (!LooksLikeGif(data, size)) return DecodeFailure(DecodeStatus::NotAnImage);
    MemoryReader reader{data, size, 0};
    int error = 0;
    GifHandle gif(DGifOpen(&reader, ReadFromMemory, &error));
    if (!gif) {
        if (error == D_GIF_ERR_NOT_ENOUGH_MEM) return DecodeFailure(DecodeStatus::OutOfMemory);
        return DecodeFailure(DecodeStatus::Damaged, GifError(error));
    }
    GifReader gifReader(gif.get(), options, picture);
    DecodeResult result = gifReader.Run();
    if (!result.ok()) {
        picture.Clear();
        picture.info = PictureInfo();
    }
    return result;
}

}  // namespace zuzuviz::codecs
