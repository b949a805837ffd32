// What `zuzuviz levels --input BLACK,WHITE --gamma GAMMA` writes, for the
// levels page's test where the tool has no levels command:
//   levels_reference IN OUT BLACK WHITE GAMMA
// The same levels on the three channels, through the toolbox's explicit
// levels and the tool's own reader and writer.
#include <zuzuviz/toolbox.h>

#include <cstdio>
#include <cstdlib>
#include <string>

#include "cli/picture_files.h"
#include "cli/toolbox_picture.h"

int main(int argc, char** argv) {
    using namespace zuzuviz;
    if (argc != 6) {
        std::fprintf(stderr, "usage: levels_reference IN OUT BLACK WHITE GAMMA\n");
        return 2;
    }
    codecs::Picture picture;
    if (auto failed = cli::ReadPicture(argv[1], codecs::DecodeOptions(), picture)) {
        std::fprintf(stderr, "levels_reference: %s: %s\n", argv[1], failed->reason.c_str());
        return 1;
    }
    if (cli::MakeToolboxReady(picture)) return 1;
    const zuzuviz_levels channel{std::atof(argv[3]), std::atof(argv[4]), std::atof(argv[5]), 0, 255};
    const zuzuviz_levels levels[3] = {channel, channel, channel};
    zuzuviz_status status = ZUZUVIZ_OK;
    zuzuviz_curves* curves = zuzuviz_levels_curves(static_cast<int>(picture.BitsPerSample()), levels, &status);
    if (curves == nullptr) {
        std::fprintf(stderr, "levels_reference: %s\n", zuzuviz_status_text(status));
        return 1;
    }
    zuzuviz_image image = cli::ToolboxImage(picture);
    status = zuzuviz_apply(&image, curves, 1);
    zuzuviz_curves_free(curves);
    if (status != ZUZUVIZ_OK) return 1;
    const std::string out = argv[2];
    const auto format = cli::FormatOfName(out);
    if (!format) return 1;
    if (auto failed = cli::WritePicture(picture, *format, out, out, cli::EncoderSettings())) {
        std::fprintf(stderr, "levels_reference: %s\n", failed->reason.c_str());
        return 1;
    }
    return 0;
}
