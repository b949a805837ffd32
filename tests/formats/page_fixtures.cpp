#include "tests/formats/page_fixtures.h"

#include <gtest/gtest.h>
#include <jxl/encode.h>
#include <jxl/encode_cxx.h>

#include <algorithm>

#include "tests/cli/tiff_fixtures.h"

namespace zuzuviz::testing {
namespace {

int WriteToVector(GifFileType* gif, const GifByteType* bytes, int length) {
    auto* out = static_cast<std::vector<std::uint8_t>*>(gif->UserData);
    out->insert(out->end(), bytes, bytes + length);
    return length;
}

ColorMapObject* MapOf(const std::vector<GifColorType>& colours) {
    int size = 2;
    while (size < static_cast<int>(colours.size())) size *= 2;
    std::vector<GifColorType> padded = colours;
    padded.resize(static_cast<std::size_t>(size), GifColorType{0, 0, 0});
    return GifMakeMapObject(size, padded.data());
}

}  // namespace

const std::vector<GifColorType> kGifColours = {{255, 0, 0}, {0, 255, 0}, {0, 0, 255}, {255, 255, 255}};

std::vector<std::uint8_t> GifBytes(int width, int height, const std::vector<GifFrame>& frames, bool trailer,
                                   const std::vector<GifColorType>& colours) {
    std::vector<std::uint8_t> bytes;
    int error = 0;
    GifFileType* gif = EGifOpen(&bytes, WriteToVector, &error);
    EXPECT_NE(gif, nullptr);
    EGifSetGifVersion(gif, true);
    ColorMapObject* global = MapOf(colours);
    EXPECT_EQ(EGifPutScreenDesc(gif, width, height, 8, 0, global), GIF_OK);
    for (const GifFrame& frame : frames) {
        GraphicsControlBlock control{frame.disposal, false, 10, frame.transparent};
        GifByteType extension[4];
        EGifGCBToExtension(&control, extension);
        EGifPutExtension(gif, GRAPHICS_EXT_FUNC_CODE, 4, extension);
        ColorMapObject* local = frame.localColours.empty() ? nullptr : MapOf(frame.localColours);
        EXPECT_EQ(EGifPutImageDesc(gif, frame.left, frame.top, frame.width, frame.height, frame.interlace, local),
                  GIF_OK);
        GifFreeMapObject(local);
        std::vector<std::uint8_t> stored = frame.indices;
        if (frame.interlace) {  // the rows in the order the passes store them
            stored.clear();
            for (int pass = 0; pass < 4; ++pass) {
                static const int kStart[4] = {0, 4, 2, 1}, kStep[4] = {8, 8, 4, 2};
                for (int y = kStart[pass]; y < frame.height; y += kStep[pass]) {
                    stored.insert(stored.end(), frame.indices.begin() + y * frame.width,
                                  frame.indices.begin() + (y + 1) * frame.width);
                }
            }
        }
        for (int y = 0; y < frame.height; ++y) EGifPutLine(gif, stored.data() + y * frame.width, frame.width);
    }
    EGifCloseFile(gif, &error);
    GifFreeMapObject(global);
    if (!trailer && !bytes.empty() && bytes.back() == ';') bytes.pop_back();
    KeepAsFuzzSeed(bytes, "gif_fuzz");
    return bytes;
}

std::vector<std::uint8_t> LibjxlFile(const std::vector<const codecs::Picture*>& frames, JxlOrientation orientation) {
    JxlEncoderPtr encoder = JxlEncoderMake(nullptr);
    JxlBasicInfo info;
    JxlEncoderInitBasicInfo(&info);
    info.xsize = frames[0]->Width();
    info.ysize = frames[0]->Height();
    info.bits_per_sample = 8;
    info.num_color_channels = 3;
    info.uses_original_profile = JXL_TRUE;
    info.orientation = orientation;
    if (frames.size() > 1) {
        info.have_animation = JXL_TRUE;
        info.animation.tps_numerator = 10;
        info.animation.tps_denominator = 1;
    }
    EXPECT_EQ(JxlEncoderSetBasicInfo(encoder.get(), &info), JXL_ENC_SUCCESS);
    JxlColorEncoding srgb;
    JxlColorEncodingSetToSRGB(&srgb, JXL_FALSE);
    JxlEncoderSetColorEncoding(encoder.get(), &srgb);
    JxlEncoderFrameSettings* settings = JxlEncoderFrameSettingsCreate(encoder.get(), nullptr);
    JxlEncoderSetFrameLossless(settings, JXL_TRUE);
    const JxlPixelFormat format{3, JXL_TYPE_UINT8, JXL_NATIVE_ENDIAN, 0};
    for (const codecs::Picture* frame : frames) {
        JxlFrameHeader header;
        JxlEncoderInitFrameHeader(&header);
        header.duration = 1;
        JxlEncoderSetFrameHeader(settings, &header);
        EXPECT_EQ(JxlEncoderAddImageFrame(settings, &format, frame->Data(), frame->ByteCount()), JXL_ENC_SUCCESS);
    }
    JxlEncoderCloseInput(encoder.get());
    std::vector<std::uint8_t> bytes(1 << 16);
    std::uint8_t* next = bytes.data();
    std::size_t room = bytes.size();
    EXPECT_EQ(JxlEncoderProcessOutput(encoder.get(), &next, &room), JXL_ENC_SUCCESS);
    bytes.resize(bytes.size() - room);
    KeepAsFuzzSeed(bytes, "jxl_fuzz");
    return bytes;
}

std::vector<std::uint8_t> LibheifFile(const std::vector<const codecs::Picture*>& pictures, heif_orientation orientation,
                                      std::size_t primary, const std::vector<std::uint8_t>& exif) {
    heif_context* context = heif_context_alloc();
    heif_encoder* encoder = nullptr;
    EXPECT_EQ(heif_context_get_encoder_for_format(context, heif_compression_HEVC, &encoder).code, heif_error_Ok);
    heif_encoder_set_lossless(encoder, 1);
    heif_encoder_set_parameter(encoder, "chroma", "444");
    heif_encoding_options* options = heif_encoding_options_alloc();
    heif_color_profile_nclx* nclx = heif_nclx_color_profile_alloc();
    nclx->matrix_coefficients = heif_matrix_coefficients_RGB_GBR;
    nclx->full_range_flag = 1;
    options->output_nclx_profile = nclx;
    std::vector<heif_image_handle*> handles;
    for (std::size_t i = 0; i < pictures.size(); ++i) {
        const codecs::Picture& picture = *pictures[i];
        heif_image* image = nullptr;
        const int width = static_cast<int>(picture.Width()), height = static_cast<int>(picture.Height());
        heif_image_create(width, height, heif_colorspace_RGB, heif_chroma_interleaved_RGB, &image);
        heif_image_add_plane(image, heif_channel_interleaved, width, height, 8);
        int stride = 0;
        std::uint8_t* plane = heif_image_get_plane(image, heif_channel_interleaved, &stride);
        for (std::uint32_t y = 0; y < picture.Height(); ++y) {
            std::copy(picture.Row(y), picture.Row(y) + picture.Stride(), plane + y * static_cast<std::size_t>(stride));
        }
        options->image_orientation = i == 0 ? orientation : heif_orientation_normal;
        heif_image_handle* handle = nullptr;
        EXPECT_EQ(heif_context_encode_image(context, image, encoder, options, &handle).code, heif_error_Ok);
        if (i == 0 && !exif.empty()) {
            heif_context_add_exif_metadata(context, handle, exif.data(), static_cast<int>(exif.size()));
        }
        handles.push_back(handle);
        heif_image_release(image);
    }
    heif_context_set_primary_image(context, handles[primary]);
    std::vector<std::uint8_t> bytes;
    heif_writer writer{1, [](heif_context*, const void* data, size_t size, void* out) {
                           auto* bytes = static_cast<std::vector<std::uint8_t>*>(out);
                           bytes->insert(bytes->end(), static_cast<const std::uint8_t*>(data),
                                         static_cast<const std::uint8_t*>(data) + size);
                           return heif_error{heif_error_Ok, heif_suberror_Unspecified, ""};
                       }};
    heif_context_write(context, &writer, &bytes);
    for (heif_image_handle* handle : handles) heif_image_handle_release(handle);
    heif_nclx_color_profile_free(nclx);
    heif_encoding_options_free(options);
    heif_encoder_release(encoder);
    heif_context_free(context);
    KeepAsFuzzSeed(bytes, "heif_fuzz");
    return bytes;
}

}  // namespace zuzuviz::testing
