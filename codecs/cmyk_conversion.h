// CMYK pixels to RGB: through the file's own ICC profile into sRGB with
// LittleCMS when it has a CMYK profile LittleCMS can use, else with the ink
// formula, each channel (255 - C) x (255 - K) / 255 rounded (values stored
// the Adobe way, 255 for no ink, are read inverted first).  Shared by the
// JPEG and TIFF decoders.
#ifndef ZUZUVIZ_CODECS_CMYK_CONVERSION_H
#define ZUZUVIZ_CODECS_CMYK_CONVERSION_H

#include <cstddef>
#include <cstdint>
#include <memory>
#include <string>
#include <vector>

namespace zuzuviz::codecs {

// One conversion, set up once for a picture and then run row by row (a
// profile's transform costs far more to make than to run).  It may be used
// from one thread at a time.
class CmykConverter {
  public:
    // `inverted`: the values are stored the Adobe way, 255 for no ink.
    // An empty, broken or non-CMYK profile gives the formula.
    CmykConverter(bool inverted, const std::vector<std::uint8_t>& iccProfile);
    ~CmykConverter();
    CmykConverter(const CmykConverter&) = delete;
    CmykConverter& operator=(const CmykConverter&) = delete;

    // `pixels` x 4 bytes of C, M, Y, K into `pixels` x 3 of R, G, B, which
    // must not overlap them.
    void Convert(const std::uint8_t* cmyk, std::size_t pixels, std::uint8_t* rgb) const;

    // Whether the profile is used; the output is then sRGB.
    bool ThroughProfile() const { return transform_ != nullptr; }
    // Which conversion runs, in words for the user.
    const std::string& Note() const { return note_; }

  private:
    struct Transform;
    std::unique_ptr<Transform> transform_;
    bool inverted_;
    std::string note_;
};

// The sRGB profile that pictures converted through a profile carry.
const std::vector<std::uint8_t>& SrgbProfile();

// Converts `pixels` CMYK pixels (4 bytes each, 0 = no ink; with
// `inverted`, as Adobe writes them, 255 = no ink) into RGB pixels (3 bytes
// each) in `rgb`, which must not overlap `cmyk`: a CmykConverter used
// once.  False, with `note` holding the reason, when nothing could be
// converted; otherwise `note` says which conversion ran: "converted from
// CMYK through its ICC profile to sRGB", or "converted from CMYK with the
// inverted-Adobe formula, no profile" (the plain ink formula when not
// inverted), with the reason a profile it had was not used.
bool ConvertCmykToRgb(const std::uint8_t* cmyk, std::size_t pixels, bool inverted,
                      const std::vector<std::uint8_t>& iccProfile, std::uint8_t* rgb, std::string& note);

}  // namespace zuzuviz::codecs

#endif
