#include "codecs/webp_chunks.h"

#include <webp/demux.h>
#include <webp/mux.h>

#include <cstring>
#include <memory>
#include <new>

namespace zuzuviz::codecs {
namespace {

constexpr std::uint8_t kJpegExifPrefix[6] = {'E', 'x', 'i', 'f', 0, 0};

struct DemuxDeleter {
    void operator()(WebPDemuxer* demux) const { WebPDemuxDelete(demux); }
};
struct MuxDeleter {
    void operator()(WebPMux* mux) const { WebPMuxDelete(mux); }
};

std::vector<std::uint8_t> ChunkOf(const WebPDemuxer* demux, const char* fourcc) {
    WebPChunkIterator chunk;
    std::vector<std::uint8_t> bytes;
    if (WebPDemuxGetChunk(demux, fourcc, 1, &chunk)) {
        bytes.assign(chunk.chunk.bytes, chunk.chunk.bytes + chunk.chunk.size);
        WebPDemuxReleaseChunkIterator(&chunk);
    }
    return bytes;
}

}  // namespace

WebpMetadata ReadWebpMetadata(const std::uint8_t* data, std::size_t size) {
    WebpMetadata metadata;
    const WebPData file = {data, size};
    std::unique_ptr<WebPDemuxer, DemuxDeleter> demux(WebPDemux(&file));
    if (!demux) return metadata;
    metadata.iccProfile = ChunkOf(demux.get(), "ICCP");
    metadata.exif = ChunkOf(demux.get(), "EXIF");
    if (metadata.exif.size() >= sizeof kJpegExifPrefix &&
        std::memcmp(metadata.exif.data(), kJpegExifPrefix, sizeof kJpegExifPrefix) == 0) {
        metadata.exif.erase(metadata.exif.begin(), metadata.exif.begin() + sizeof kJpegExifPrefix);
    }
    return metadata;
}

bool AddWebpMetadata(std::vector<std::uint8_t>& webp, const WebpMetadata& metadata) {
    if (metadata.iccProfile.empty() && metadata.exif.empty()) return true;
    const WebPData image = {webp.data(), webp.size()};
    std::unique_ptr<WebPMux, MuxDeleter> mux(WebPMuxCreate(&image, 0));  // reads `webp` in place
    if (!mux) return false;
    const WebPData profile = {metadata.iccProfile.data(), metadata.iccProfile.size()};
    const WebPData exif = {metadata.exif.data(), metadata.exif.size()};
    if ((profile.size != 0 && WebPMuxSetChunk(mux.get(), "ICCP", &profile, 0) != WEBP_MUX_OK) ||
        (exif.size != 0 && WebPMuxSetChunk(mux.get(), "EXIF", &exif, 0) != WEBP_MUX_OK)) {
        return false;
    }
    WebPData assembled;
    WebPDataInit(&assembled);
    if (WebPMuxAssemble(mux.get(), &assembled) != WEBP_MUX_OK) return false;
    bool copied = true;
    try {
        std::vector<std::uint8_t> whole(assembled.bytes, assembled.bytes + assembled.size);
        webp.swap(whole);
    } catch (const std::bad_alloc&) {
        copied = false;
    }
    WebPDataClear(&assembled);
    return copied;
}

}  // namespace zuzuviz::codecs
