#include "codecs/tiff_sample_rows.h"

#include <cstring>
#include <utility>

namespace zuzuviz::codecs {

TiffSampleRows::TiffSampleRows(const TiffLayout& layout, std::vector<SampleDestination> destinations)
    : layout_(layout), destinations_(std::move(destinations)) {
    for (unsigned s = 0; s < destinations_.size(); ++s) {
        if (destinations_[s].picture != nullptr)
            used_.push_back({s, destinations_[s].picture, destinations_[s].channel});
    }
    direct_ = !layout.separatePlanes && used_.size() == layout.samplesPerPixel && used_.size() > 0 &&
              used_.front().picture->Channels() == layout.samplesPerPixel;
    for (unsigned k = 0; k < used_.size() && direct_; ++k) {
        direct_ = used_[k].picture == used_.front().picture && used_[k].channel == k;
    }
}

void TiffSampleRows::Store(const std::uint8_t* samples, std::uint32_t x, std::uint32_t count, std::uint32_t y,
                           std::uint16_t plane) {
    if (used_.empty() || count == 0) return;
    const bool wide = layout_.bitsPerSample == 16;
    if (layout_.bitsPerSample < 8 || layout_.photometric == PHOTOMETRIC_PALETTE) {
        StorePacked(samples, x, count, y);
    } else if (!layout_.separatePlanes) {
        if (wide) {
            StoreInterleaved<std::uint16_t>(samples, x, count, y);
        } else {
            StoreInterleaved<std::uint8_t>(samples, x, count, y);
        }
    } else {
        for (const Used& used : used_) {
            if (used.sample != plane) continue;
            if (wide) {
                StorePlane<std::uint16_t>(samples, used, x, count, y);
            } else {
                StorePlane<std::uint8_t>(samples, used, x, count, y);
            }
        }
    }
}

std::uint8_t* TiffSampleRows::StoredRow(std::uint32_t y, std::size_t rowBytes) const {
    const bool asStored = direct_ && (layout_.bitsPerSample == 8 || layout_.bitsPerSample == 16) &&
                          layout_.photometric != PHOTOMETRIC_PALETTE;
    if (!asStored) return nullptr;
    Picture& picture = *used_.front().picture;
    return picture.Stride() == rowBytes && y < picture.Height() ? picture.Row(y) : nullptr;
}

// Samples are read through memcpy: a strip's bytes are no array of them.
template <typename Sample>
void TiffSampleRows::StoreInterleaved(const std::uint8_t* samples, std::uint32_t x, std::uint32_t count,
                                      std::uint32_t y) {
    const unsigned perPixel = layout_.samplesPerPixel;
    if (direct_) {
        Picture& picture = *used_.front().picture;
        std::memcpy(picture.Row(y) + std::size_t{x} * picture.BytesPerPixel(), samples,
                    std::size_t{count} * perPixel * sizeof(Sample));
        return;
    }
    for (const Used& used : used_) {
        Picture& picture = *used.picture;
        const unsigned step = picture.Channels();
        std::uint8_t* out = picture.Row(y) + (std::size_t{x} * step + used.channel) * sizeof(Sample);
        const std::uint8_t* in = samples + std::size_t{used.sample} * sizeof(Sample);
        const std::size_t inStep = std::size_t{perPixel} * sizeof(Sample);
        const std::size_t outStep = std::size_t{step} * sizeof(Sample);
        for (std::uint32_t i = 0; i < count; ++i, in += inStep, out += outStep) std::memcpy(out, in, sizeof(Sample));
    }
}

template <typename Sample>
void TiffSampleRows::StorePlane(const std::uint8_t* samples, const Used& used, std::uint32_t x, std::uint32_t count,
                                std::uint32_t y) {
    Picture& picture = *used.picture;
    const unsigned step = picture.Channels();
    std::uint8_t* out = picture.Row(y) + (std::size_t{x} * step + used.channel) * sizeof(Sample);
    const std::size_t outStep = std::size_t{step} * sizeof(Sample);
    for (std::uint32_t i = 0; i < count; ++i, samples += sizeof(Sample), out += outStep) {
        std::memcpy(out, samples, sizeof(Sample));
    }
}

// One sample a pixel, of 1, 2, 4 or 8 bits: a grey value, scaled to 8 bits,
// or a palette index, stored as its colour.
void TiffSampleRows::StorePacked(const std::uint8_t* samples, std::uint32_t x, std::uint32_t count, std::uint32_t y) {
    const unsigned bits = layout_.bitsPerSample;
    const unsigned mask = (1u << bits) - 1u;
    const unsigned perByte = 8 / bits;
    const bool palette = layout_.photometric == PHOTOMETRIC_PALETTE;
    const unsigned scale = palette ? 1 : 255 / mask;  // 255, 85, 17 or 1: exact
    Picture& picture = *used_.front().picture;
    std::uint8_t* out = picture.Row(y) + std::size_t{x} * picture.Channels();
    const auto valueAt = [&](std::uint32_t i) {
        // NOLINTNEXTLINE(clang-analyzer-core.DivideZero): the directory refuses 16-bit palettes
        return (samples[i / perByte] >> (8 - bits * (1 + i % perByte))) & mask;
    };
    if (palette) {
        for (std::uint32_t i = 0; i < count; ++i) {
            const PaletteEntry& entry = layout_.palette[valueAt(i)];
            *out++ = entry.red;
            *out++ = entry.green;
            *out++ = entry.blue;
        }
    } else {
        for (std::uint32_t i = 0; i < count; ++i) *out++ = static_cast<std::uint8_t>(valueAt(i) * scale);
    }
}

}  // namespace zuzuviz::codecs
