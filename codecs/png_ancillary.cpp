#include "codecs/png_ancillary.h"

#include <cstring>
#include <map>

namespace zuzuviz::codecs {
namespace {

constexpr std::size_t kSignatureBytes = 8;
constexpr std::size_t kChunkFrameBytes = 12;  // length, type, CRC

std::uint32_t Big32(const std::uint8_t* bytes) {
    return static_cast<std::uint32_t>(bytes[0]) << 24 | static_cast<std::uint32_t>(bytes[1]) << 16 |
           static_cast<std::uint32_t>(bytes[2]) << 8 | bytes[3];
}

// How many chunks of each type the file holds, as far as it goes.
std::map<std::string, unsigned> CountChunks(const std::uint8_t* data, std::size_t size) {
    std::map<std::string, unsigned> counts;
    std::size_t at = kSignatureBytes;
    while (size - at >= kChunkFrameBytes) {
        const std::uint64_t length = Big32(data + at);
        const std::string type(reinterpret_cast<const char*>(data + at + 4), 4);
        if (length > size - at - kChunkFrameBytes) break;
        ++counts[type];
        if (type == "IEND") break;
        at += kChunkFrameBytes + static_cast<std::size_t>(length);
    }
    return counts;
}

// Whether libspng kept a chunk of a type that appears at most once.
bool Kept(spng_ctx* context, const std::string& type) {
    union {
        spng_chrm_int chrm;
        std::uint32_t gama;
        spng_iccp iccp;
        spng_sbit sbit;
        std::uint8_t srgb;
        spng_bkgd bkgd;
        spng_hist hist;
        spng_trns trns;
        spng_phys phys;
        spng_time time;
        spng_offs offs;
        spng_exif exif;
    } value;
    std::memset(&value, 0, sizeof value);
    int error = SPNG_ECHUNKAVAIL;
    if (type == "cHRM") error = spng_get_chrm_int(context, &value.chrm);
    if (type == "gAMA") error = spng_get_gama_int(context, &value.gama);
    if (type == "iCCP") error = spng_get_iccp(context, &value.iccp);
    if (type == "sBIT") error = spng_get_sbit(context, &value.sbit);
    if (type == "sRGB") error = spng_get_srgb(context, &value.srgb);
    if (type == "bKGD") error = spng_get_bkgd(context, &value.bkgd);
    if (type == "hIST") error = spng_get_hist(context, &value.hist);
    if (type == "tRNS") error = spng_get_trns(context, &value.trns);
    if (type == "pHYs") error = spng_get_phys(context, &value.phys);
    if (type == "tIME") error = spng_get_time(context, &value.time);
    if (type == "oFFs") error = spng_get_offs(context, &value.offs);
    if (type == "eXIf") error = spng_get_exif(context, &value.exif);
    return error == 0;
}

constexpr const char* kSingleChunks[] = {"cHRM", "gAMA", "iCCP", "sBIT", "sRGB", "bKGD",
                                         "hIST", "tRNS", "pHYs", "tIME", "oFFs", "eXIf"};

}  // namespace

std::vector<std::string> DroppedPngChunks(spng_ctx* context, const std::uint8_t* data, std::size_t size) {
    std::vector<std::string> dropped;
    if (size < kSignatureBytes) return dropped;
    std::map<std::string, unsigned> counts = CountChunks(data, size);
    for (const char* type : kSingleChunks) {
        const unsigned held = counts[type];
        if (held == 0) continue;
        if (!Kept(context, type)) {
            dropped.push_back(std::string("its ") + type + " chunk is invalid or out of place, dropped");
        } else if (held > 1) {
            dropped.push_back(std::string("it has ") + std::to_string(held) + " " + type + " chunks, all but the " +
                              "first dropped");
        }
    }
    const unsigned texts = counts["tEXt"] + counts["zTXt"] + counts["iTXt"];
    std::uint32_t keptTexts = 0;
    if (texts > 0 && spng_get_text(context, nullptr, &keptTexts) != 0) keptTexts = 0;
    if (keptTexts < texts) {
        dropped.push_back(std::to_string(texts - keptTexts) + " of its " + std::to_string(texts) +
                          " text chunks are invalid or out of place, dropped");
    }
    std::uint32_t keptPalettes = 0;
    if (counts["sPLT"] > 0 && spng_get_splt(context, nullptr, &keptPalettes) != 0) keptPalettes = 0;
    if (keptPalettes < counts["sPLT"]) {
        dropped.push_back(std::to_string(counts["sPLT"] - keptPalettes) + " of its sPLT chunks are invalid, dropped");
    }
    return dropped;
}

}  // namespace zuzuviz::codecs
