#include "codecs/cmyk_conversion.h"

#include <lcms2.h>

#include <limits>
#include <memory>
#include <type_traits>

namespace zuzuviz::codecs {
namespace {

// LittleCMS reports through its context; each conversion has its own, so
// that threads converting at once never share one.
struct ContextDeleter {
    void operator()(cmsContext context) const { cmsDeleteContext(context); }
};
struct ProfileDeleter {
    void operator()(void* profile) const { cmsCloseProfile(static_cast<cmsHPROFILE>(profile)); }
};
struct TransformDeleter {
    void operator()(void* transform) const { cmsDeleteTransform(static_cast<cmsHTRANSFORM>(transform)); }
};
using Context = std::unique_ptr<std::remove_pointer_t<cmsContext>, ContextDeleter>;
using Profile = std::unique_ptr<void, ProfileDeleter>;
using Transform = std::unique_ptr<void, TransformDeleter>;

void DropMessage(cmsContext, cmsUInt32Number, const char*) {}

// Ink amounts a (0 = none) and k give back (255 - a)(255 - k) / 255,
// rounded; 255 is odd, so there are no ties.
inline std::uint8_t Remaining(unsigned ink, unsigned black) {
    return static_cast<std::uint8_t>(((255u - ink) * (255u - black) + 127u) / 255u);
}

void ConvertByFormula(const std::uint8_t* cmyk, std::size_t pixels, bool inverted, std::uint8_t* rgb) {
    const unsigned flip = inverted ? 255u : 0u;
    for (std::size_t i = 0; i < pixels; ++i, cmyk += 4, rgb += 3) {
        const unsigned black = cmyk[3] ^ flip;
        rgb[0] = Remaining(cmyk[0] ^ flip, black);
        rgb[1] = Remaining(cmyk[1] ^ flip, black);
        rgb[2] = Remaining(cmyk[2] ^ flip, black);
    }
}

// False when the profile is no CMYK profile LittleCMS can use.
bool ConvertByProfile(const std::uint8_t* cmyk, std::size_t pixels, bool inverted,
                      const std::vector<std::uint8_t>& iccProfile, std::uint8_t* rgb) {
    if (iccProfile.size() > std::numeric_limits<cmsUInt32Number>::max()) return false;
    Context context(cmsCreateContext(nullptr, nullptr));
    if (!context) return false;
    cmsSetLogErrorHandlerTHR(context.get(), DropMessage);
    Profile input(cmsOpenProfileFromMemTHR(context.get(), iccProfile.data(),
                                           static_cast<cmsUInt32Number>(iccProfile.size())));
    if (!input || cmsGetColorSpace(input.get()) != cmsSigCmykData) return false;
    Profile output(cmsCreate_sRGBProfileTHR(context.get()));
    if (!output) return false;
    Transform transform(cmsCreateTransformTHR(context.get(), input.get(), inverted ? TYPE_CMYK_8_REV : TYPE_CMYK_8,
                                              output.get(), TYPE_RGB_8, INTENT_PERCEPTUAL, 0));
    if (!transform) return false;
    // cmsDoTransform counts pixels in 32 bits.
    constexpr std::size_t kChunk = std::size_t{1} << 24;
    for (std::size_t done = 0; done < pixels; done += kChunk) {
        const std::size_t count = pixels - done < kChunk ? pixels - done : kChunk;
        cmsDoTransform(transform.get(), cmyk + 4 * done, rgb + 3 * done, static_cast<cmsUInt32Number>(count));
    }
    return true;
}

}  // namespace

bool ConvertCmykToRgb(const std::uint8_t* cmyk, std::size_t pixels, bool inverted,
                      const std::vector<std::uint8_t>& iccProfile, std::uint8_t* rgb, std::string& note) {
    if (pixels != 0 && (cmyk == nullptr || rgb == nullptr)) {
        note = "no pixels to convert from CMYK";
        return false;
    }
    if (!iccProfile.empty() && ConvertByProfile(cmyk, pixels, inverted, iccProfile, rgb)) {
        note = "converted from CMYK through its ICC profile to sRGB";
        return true;
    }
    ConvertByFormula(cmyk, pixels, inverted, rgb);
    const char* formula = inverted ? "the inverted-Adobe formula" : "the plain ink formula";
    note = std::string("converted from CMYK with ") + formula +
           (iccProfile.empty() ? ", no profile" : ", its profile being no usable CMYK profile");
    return true;
}

}  // namespace zuzuviz::codecs
