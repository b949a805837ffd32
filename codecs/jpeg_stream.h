// A JPEG stream walked marker by marker before it is decoded: its frame
// (precision, size, components, coding), its scans and how many bytes of
// entropy-coded data each holds, and whether it reaches its end-of-image
// marker.  From these the decoder knows, before it allocates anything,
// whether the file is truncated and whether its data could ever fill the
// picture its frame declares: a scan that carries the DC coefficients
// spends at least a bit on every block it covers (two in sequential
// Huffman scans), so a few hundred bytes cannot hold 26000 x 26000 pixels.
#ifndef ZUZUVIZ_CODECS_JPEG_STREAM_H
#define ZUZUVIZ_CODECS_JPEG_STREAM_H

#include <cstddef>
#include <cstdint>
#include <string>

namespace zuzuviz::codecs {

struct JpegFrame {
    bool found = false;
    std::uint8_t marker = 0;  // SOF0 to SOF15
    unsigned precision = 0;   // bits a sample
    std::uint32_t width = 0;
    std::uint32_t height = 0;  // 0: given by a DNL marker after the first scan
    unsigned components = 0;
    unsigned horizontal[4] = {};  // sampling factors, for up to four components
    unsigned vertical[4] = {};
    std::uint8_t ids[4] = {};
    bool progressive = false;
    bool arithmetic = false;
    bool lossless = false;
    bool hierarchical = false;
};

struct JpegStream {
    JpegFrame frame;
    unsigned scans = 0;
    bool adobe = false;       // an APP14 "Adobe" segment
    bool reachesEnd = false;  // the end-of-image marker was found
    // What is wrong with the markers, or with the data a scan holds; empty
    // when nothing is.
    std::string fault;
};

// Walks the stream from its start-of-image marker to its end-of-image
// marker or the end of the data, whichever comes first.
JpegStream WalkJpegStream(const std::uint8_t* data, std::size_t size);

}  // namespace zuzuviz::codecs

#endif
