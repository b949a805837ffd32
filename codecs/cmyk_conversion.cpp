#include "codecs/cmyk_conversion.h"

#include <lcms2.h>

#include <cstring>
#include <limits>
#include <mutex>

namespace zuzuviz::codecs {
namespace {

// Ink amounts a (0 = none) and k give back (255 - a)(255 - k) / 255,
// rounded; 255 is odd, so there are no ties.
inline std::uint8_t Remaining(unsigned ink, unsigned black) {
    return static_cast<std::uint8_t>(((255u - ink) * (255u - black) + 127u) / 255u);
}

void DropMessage(cmsContext, cmsUInt32Number, const char*) {}

// The data colour space of the 128-byte header, bytes 16 to 19.
bool SaysCmyk(const std::vector<std::uint8_t>& profile) {
    return profile.size() >= 128 && std::memcmp(profile.data() + 16, "CMYK", 4) == 0;
}

}  // namespace

// A LittleCMS context of its own, so that conversions on several threads
// share nothing.
struct CmykConverter::Transform {
    cmsContext context = nullptr;
    cmsHTRANSFORM transform = nullptr;
    ~Transform() {
        if (transform != nullptr) cmsDeleteTransform(transform);
        if (context != nullptr) cmsDeleteContext(context);
    }
};

CmykConverter::CmykConverter(bool inverted, const std::vector<std::uint8_t>& iccProfile) : inverted_(inverted) {
    const std::string formula = std::string("converted from CMYK with the ") +
                                (inverted ? "inverted-Adobe formula" : "plain ink formula") + ", no profile";
    note_ = formula;
    if (iccProfile.empty()) return;
    if (!SaysCmyk(iccProfile)) {
        note_ = formula + " (its ICC profile is not a CMYK one)";
        return;
    }
    auto made = std::make_unique<Transform>();
    made->context = cmsCreateContext(nullptr, nullptr);
    if (made->context == nullptr || iccProfile.size() > std::numeric_limits<cmsUInt32Number>::max()) {
        note_ = formula + " (its ICC profile cannot be used)";
        return;
    }
    cmsSetLogErrorHandlerTHR(made->context, DropMessage);
    cmsHPROFILE input =
        cmsOpenProfileFromMemTHR(made->context, iccProfile.data(), static_cast<cmsUInt32Number>(iccProfile.size()));
    const bool cmyk = input != nullptr && cmsGetColorSpace(input) == cmsSigCmykData;
    cmsHPROFILE output = cmyk ? cmsCreate_sRGBProfileTHR(made->context) : nullptr;
    if (output != nullptr) {
        // Adobe's inverted values are LittleCMS's reversed CMYK.
        made->transform = cmsCreateTransformTHR(made->context, input, inverted ? TYPE_CMYK_8_REV : TYPE_CMYK_8, output,
                                                TYPE_RGB_8, INTENT_PERCEPTUAL, 0);
    }
    if (input != nullptr) cmsCloseProfile(input);
    if (output != nullptr) cmsCloseProfile(output);
    if (made->transform == nullptr) {
        note_ = formula + " (its ICC profile cannot be used)";
        return;
    }
    transform_ = std::move(made);
    note_ = "converted from CMYK through its ICC profile to sRGB";
}

CmykConverter::~CmykConverter() = default;

void CmykConverter::Convert(const std::uint8_t* cmyk, std::size_t pixels, std::uint8_t* rgb) const {
    if (transform_) {
        // LittleCMS counts pixels in 32 bits: long runs go in pieces.
        constexpr std::size_t kPiece = std::size_t{1} << 24;
        for (std::size_t done = 0; done < pixels; done += kPiece) {
            const std::size_t count = pixels - done < kPiece ? pixels - done : kPiece;
            cmsDoTransform(transform_->transform, cmyk + 4 * done, rgb + 3 * done, static_cast<cmsUInt32Number>(count));
        }
        return;
    }
    const unsigned flip = inverted_ ? 255u : 0u;  // to 0 for no ink
    for (std::size_t i = 0; i < pixels; ++i, cmyk += 4, rgb += 3) {
        const unsigned black = cmyk[3] ^ flip;
        rgb[0] = Remaining(cmyk[0] ^ flip, black);
        rgb[1] = Remaining(cmyk[1] ^ flip, black);
        rgb[2] = Remaining(cmyk[2] ^ flip, black);
    }
}

const std::vector<std::uint8_t>& SrgbProfile() {
    static std::once_flag once;
    static std::vector<std::uint8_t> profile;
    std::call_once(once, [] {
        cmsContext context = cmsCreateContext(nullptr, nullptr);
        if (context == nullptr) return;
        cmsHPROFILE srgb = cmsCreate_sRGBProfileTHR(context);
        cmsUInt32Number bytes = 0;
        if (srgb != nullptr && cmsSaveProfileToMem(srgb, nullptr, &bytes) && bytes > 0) {
            profile.resize(bytes);
            if (!cmsSaveProfileToMem(srgb, profile.data(), &bytes)) profile.clear();
        }
        if (srgb != nullptr) cmsCloseProfile(srgb);
        cmsDeleteContext(context);
    });
    return profile;
}

bool ConvertCmykToRgb(const std::uint8_t* cmyk, std::size_t pixels, bool inverted,
                      const std::vector<std::uint8_t>& iccProfile, std::uint8_t* rgb, std::string& note) {
    if (pixels != 0 && (cmyk == nullptr || rgb == nullptr)) {
        note = "no pixels to convert from CMYK";
        return false;
    }
    const CmykConverter converter(inverted, iccProfile);
    converter.Convert(cmyk, pixels, rgb);
    note = converter.Note();
    return true;
}

}  // namespace zuzuviz::codecs
