// Draws example sheets into a folder, to look at them:
//   sheet_gallery FOLDER
// FOLDER/comparison-sheet-cairo.png is the sheet the demo draws, from test data.
#include <cstdio>
#include <fstream>
#include <string>

#include "cli/report/batch_report.h"
#include "cli/sheets/sheet_drawing.h"
#include "tests/sheets/sheet_fixtures.h"

namespace {

using namespace zuzuviz;
using namespace zuzuviz::testing;

bool Write(const cli::SheetContent& content, const std::string& path) {
    cli::SheetPixels sheet;
    auto problem = cli::DrawSheet(content, sheet);
    if (!problem) problem = cli::WriteSheetPng(sheet, path);
    if (problem) {
        std::fprintf(stderr, "sheet_gallery: %s: %s\n", path.c_str(), problem->message.c_str());
        return false;
    }
    std::printf("wrote %s (%u x %u)\n", path.c_str(), sheet.width, sheet.height);
    return true;
}

bool Stretched(const RgbPicture& before, bool perChannel, const std::string& title, const std::string& path,
               bool withAfter = true) {
    RgbPicture after;
    cli::SheetContent content;
    if (!StretchWithLibrary(before, 5, perChannel, after, content)) {
        std::fprintf(stderr, "sheet_gallery: %s: the library refused the picture\n", path.c_str());
        return false;
    }
    content.title = title;
    content.subtitle = perChannel ? "Auto levels, 0.5 % clipped at each end, black and white points per channel"
                                  : "Auto levels, 0.5 % clipped at each end, one curve for all channels";
    if (!withAfter) content.after.reset();
    return Write(content, path);
}

// A report on a few files of each verdict, one with a hostile name.
bool Report(const std::string& path) {
    cli::ReportPage page;
    page.title = "zuzuviz report";
    page.settings = "Auto levels, 0.5 % clipped at each end, one curve for all channels; low range below 64 levels";
    const auto add = [&](const std::string& name, const RgbPicture& before, bool perChannel) {
        RgbPicture after;
        cli::SheetContent content;
        cli::ReportEntry entry;
        entry.fileName = name;
        entry.beforeImage = ThumbnailPng(before, 160);
        if (StretchWithLibrary(before, 5, perChannel, after, content)) {
            entry.afterImage = ThumbnailPng(after, 160);
            entry.histogram = content.before.histogram;
            entry.points = content.points;
            const int range = *cli::ReportRange(*content.points);
            entry.verdict = range < 64 ? "low range" : "ok";
            entry.reason =
                range < 64 ? "low range: " + std::to_string(range) + " levels" : "range " + std::to_string(range);
        } else {
            entry.histogram = CountHistogram(before);
            entry.verdict = "failed";
            entry.error = "all pixels have one value: nothing to stretch (CurveFailed)";
        }
        page.entries.push_back(std::move(entry));
    };
    add("landscape.png", FadedLandscape(480, 320), false);
    add("flat-scan.png",
        PaintPicture(200, 150,
                     [](int x, int y) {
                         const auto v = static_cast<std::uint8_t>(110 + (x + y) % 30);
                         return Rgb{v, static_cast<std::uint8_t>(v - 5), static_cast<std::uint8_t>(v - 12)};
                     }),
        false);
    add("blue-cast.jpg",
        PaintPicture(200, 150,
                     [](int x, int y) {
                         return Rgb{static_cast<std::uint8_t>(40 + x / 3), static_cast<std::uint8_t>(90 + y / 3),
                                    static_cast<std::uint8_t>(150 + (x + y) / 5)};
                     }),
        true);
    add("<script>alert(\"x\")</script> & 'quotes'.png",
        PaintPicture(50, 50,
                     [](int, int) {
                         return Rgb{90, 90, 90};
                     }),
        false);
    cli::ReportEntry skipped;
    skipped.fileName = "notes.txt";
    skipped.verdict = "skipped";
    skipped.reason = "not a BMP, PNG, JPEG, TIFF, WebP, GIF, HEIF, AVIF, JPEG XL or camera raw image";
    page.entries.push_back(skipped);
    std::ofstream file(path, std::ios::binary);
    file << cli::BatchReportHtml(page);
    if (!file.good()) {
        std::fprintf(stderr, "sheet_gallery: %s: cannot write\n", path.c_str());
        return false;
    }
    std::printf("wrote %s\n", path.c_str());
    return true;
}

}  // namespace

int main(int argc, char** argv) {
    if (argc != 2) {
        std::fprintf(stderr, "usage: sheet_gallery FOLDER\n");
        return 2;
    }
    const std::string folder = argv[1];
    bool ok = true;
    const RgbPicture landscape = FadedLandscape(480, 320);
    ok &= Stretched(landscape, false, "landscape.png", folder + "/comparison-sheet-cairo.png");
    ok &= Stretched(landscape, true, "landscape.png", folder + "/per-channel.png");
    ok &= Stretched(landscape, false, "landscape.png", folder + "/stats-plot.png", false);
    const RgbPicture cast = PaintPicture(400, 300, [](int x, int y) {
        const int shade = (x + y) * 120 / 700;
        return Rgb{static_cast<std::uint8_t>(40 + shade), static_cast<std::uint8_t>(90 + shade / 2),
                   static_cast<std::uint8_t>(150 + shade)};
    });
    ok &= Stretched(cast, true, "blue-cast.jpg", folder + "/cast.png");
    const RgbPicture grey = PaintPicture(300, 300, [](int x, int y) {
        const auto v = static_cast<std::uint8_t>(100 + ((x / 30 + y / 30) % 2) * 30 + x / 10);
        return Rgb{v, v, v};
    });
    ok &= Stretched(grey, false, "grey-scan.png", folder + "/grey.png");
    const RgbPicture narrow = PaintPicture(3, 2000, [](int x, int y) {
        return Rgb{static_cast<std::uint8_t>(60 + y / 20), static_cast<std::uint8_t>(80 + x * 20),
                   static_cast<std::uint8_t>(150 - y / 40)};
    });
    ok &= Stretched(narrow, false, "a very tall and narrow strip of pixels with a long name.png",
                    folder + "/tall-narrow.png");
    const RgbPicture tiny = PaintPicture(2, 2, [](int x, int y) {
        return Rgb{static_cast<std::uint8_t>(x ? 200 : 40), static_cast<std::uint8_t>(y ? 180 : 60),
                   static_cast<std::uint8_t>(x == y ? 90 : 160)};
    });
    ok &= Stretched(tiny, true, "tiny \xff\xfe name\n<b>.png", folder + "/tiny.png");
    ok &= Report(folder + "/report.html");
    return ok ? 0 : 1;
}
