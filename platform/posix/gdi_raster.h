// Ternary raster operations over 24-bit pixels, with the pattern (a solid
// brush) folded in once per call so that a pixel costs a few bit operations.
#ifndef ZUZUVIZ_PLATFORM_POSIX_GDI_RASTER_H
#define ZUZUVIZ_PLATFORM_POSIX_GDI_RASTER_H

#include <cstdint>

#include "platform/posix/gdi_object_table.h"

namespace zuzuviz::gdi {

// The operation code's truth table: bit p*4 + s*2 + d holds the result for
// pattern bit p, source bit s and destination bit d.
inline std::uint8_t RopTable(DWORD rop) { return static_cast<std::uint8_t>(rop >> 16); }
inline bool RopUsesSource(DWORD rop) { return ((RopTable(rop) & 0xCC) >> 2) != (RopTable(rop) & 0x33); }
inline bool RopUsesPattern(DWORD rop) { return ((RopTable(rop) & 0xF0) >> 4) != (RopTable(rop) & 0x0F); }

class RasterOp {
  public:
    // `brush` gives the pattern; a hollow brush gives none (see PaintsNothing).
    RasterOp(DWORD rop, const Brush& brush);

    // True when the operation needs a pattern that the hollow brush lacks.
    bool PaintsNothing() const { return paintsNothing_; }
    bool CopiesSource() const { return copiesSource_; }

    // One pixel: `source` and `dest` are blue, green, red.
    void Apply(const std::uint8_t* source, std::uint8_t* dest) const {
        for (int channel = 0; channel < 3; ++channel) {
            const std::uint8_t* k = terms_[channel];
            const unsigned s = source[channel];
            const unsigned d = dest[channel];
            dest[channel] =
                static_cast<std::uint8_t>((k[0] & ~s & ~d) | (k[1] & ~s & d) | (k[2] & s & ~d) | (k[3] & s & d));
        }
    }

  private:
    // Per channel, the byte that each (source, destination) combination
    // selects, the pattern already applied.
    std::uint8_t terms_[3][4];
    bool paintsNothing_;
    bool copiesSource_;
};

// Combines a row of source pixels into a row of the surface.
void CombineRow(const RasterOp& op, const std::uint8_t* source, std::uint8_t* dest, std::int32_t pixels);

}  // namespace zuzuviz::gdi

#endif
