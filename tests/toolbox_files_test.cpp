// Curve files: JSON and .cube round trips at both depths, and damaged or
// hand-edited files refused with the line and the fault.
#include <gtest/gtest.h>

#include <zuzuviz/toolbox.h>

#include <cstdio>
#include <filesystem>
#include <fstream>
#include <memory>
#include <sstream>
#include <string>
#include <vector>

#include "tests/toolbox_fixtures.h"

namespace zuzuviz::testing {
namespace {

using CurvesPtr = std::unique_ptr<zuzuviz_curves, CurvesFree>;

std::string Text(const zuzuviz_curves* curves, zuzuviz_curve_format format) {
    size_t length = 0;
    EXPECT_EQ(zuzuviz_curves_write(curves, format, nullptr, 0, &length), ZUZUVIZ_ERR_BUFFER_TOO_SMALL);
    std::string text(length, '\0');
    EXPECT_EQ(zuzuviz_curves_write(curves, format, text.data(), text.size(), &length), ZUZUVIZ_OK);
    return text;
}

CurvesPtr Read(const std::string& text, zuzuviz_curve_format format, zuzuviz_file_error* error,
               zuzuviz_status* status) {
    return CurvesPtr(zuzuviz_curves_read(text.data(), text.size(), format, error, status));
}

// Curves of every origin worth saving, at 8 and 16 bits.
std::vector<std::pair<std::string, CurvesPtr>> SampleCurves() {
    std::vector<std::pair<std::string, CurvesPtr>> all;
    const Picture8 narrow = RandomPicture8(30, 20, ZUZUVIZ_RGB8, 71, 20, 220);
    zuzuviz_options options = zuzuviz_default_options();
    options.mode = ZUZUVIZ_PER_CHANNEL;
    options.clip_black = 0.25;
    options.clip_white = 2.5;
    options.gamma = 0.8;
    options.output_black = 8;
    options.strength = 90;
    zuzuviz_status status;
    for (const int bits : {8, 16}) {
        const std::string depth = std::to_string(bits) + " bits";
        Picture8 p8 = narrow;
        Picture16 p16 = Widened(narrow, ZUZUVIZ_RGB16);
        const zuzuviz_image image = bits == 8 ? p8.View() : p16.View();
        all.emplace_back("enhance, " + depth, CurvesPtr(zuzuviz_analyse(&image, &options, &status)));
        zuzuviz_options luminance = zuzuviz_default_options();
        luminance.mode = ZUZUVIZ_LUMINANCE;
        luminance.strength = 40;
        all.emplace_back("luminance, " + depth, CurvesPtr(zuzuviz_analyse(&image, &luminance, &status)));
        const zuzuviz_levels levels[3] = {{10, 240, 1.4, 0, 255}, {0, 255, 1, 20, 200}, {5.5, 99.25, 0.5, 255, 0}};
        all.emplace_back("levels, " + depth, CurvesPtr(zuzuviz_levels_curves(bits, levels, &status)));
        // Layered: a master curve over Auto's and over explicit levels.
        const zuzuviz_levels master{4, 246, 1.1, 2, 250};
        all.emplace_back("enhance with a master, " + depth,
                         CurvesPtr(zuzuviz_curves_with_master(all[all.size() - 3].second.get(), &master, &status)));
        all.emplace_back("levels with a master, " + depth,
                         CurvesPtr(zuzuviz_curves_with_master(all[all.size() - 2].second.get(), &master, &status)));
        const std::uint8_t percentages[3] = {30, 50, 70};
        all.emplace_back("midtones, " + depth, CurvesPtr(zuzuviz_midtone_curves(bits, percentages, &status)));
    }
    return all;
}

TEST(ToolboxFiles, JsonAndCubeRoundTripAtBothDepths) {
    for (auto& [name, curves] : SampleCurves()) {
        SCOPED_TRACE(name);
        ASSERT_NE(curves, nullptr);
        const bool luminance = zuzuviz_curves_mode(curves.get()) == ZUZUVIZ_LUMINANCE;
        for (const zuzuviz_curve_format format : {ZUZUVIZ_FORMAT_JSON, ZUZUVIZ_FORMAT_CUBE}) {
            SCOPED_TRACE(format == ZUZUVIZ_FORMAT_JSON ? "json" : "cube");
            if (format == ZUZUVIZ_FORMAT_CUBE && luminance) {
                size_t length = 0;
                EXPECT_EQ(zuzuviz_curves_write(curves.get(), format, nullptr, 0, &length), ZUZUVIZ_ERR_FORMAT);
                continue;
            }
            const std::string text = Text(curves.get(), format);
            zuzuviz_file_error error;
            zuzuviz_status status;
            // Read back by content, as an unnamed text is.
            CurvesPtr back = Read(text, ZUZUVIZ_FORMAT_AUTO, &error, &status);
            ASSERT_EQ(status, ZUZUVIZ_OK) << "line " << error.line << ": " << error.message;
            EXPECT_EQ(zuzuviz_curves_bits(back.get()), zuzuviz_curves_bits(curves.get()));
            for (int c = 0; c < (luminance ? 4 : 3); ++c) {
                EXPECT_EQ(CurveTable(back.get(), c), CurveTable(curves.get(), c)) << "channel " << c;
            }
            if (format == ZUZUVIZ_FORMAT_CUBE) continue;
            EXPECT_EQ(zuzuviz_curves_mode(back.get()), zuzuviz_curves_mode(curves.get()));
            EXPECT_EQ(zuzuviz_curves_pixels(back.get()), zuzuviz_curves_pixels(curves.get()));
            for (int c = 0; c < 4; ++c) {
                std::int32_t b1, w1, b2, w2;
                zuzuviz_curves_points(curves.get(), c, &b1, &w1);
                zuzuviz_curves_points(back.get(), c, &b2, &w2);
                EXPECT_EQ(b2, b1) << "channel " << c;
                EXPECT_EQ(w2, w1) << "channel " << c;
            }
            zuzuviz_options before = zuzuviz_default_options(), after = before;
            zuzuviz_curves_options(curves.get(), &before);
            zuzuviz_curves_options(back.get(), &after);
            EXPECT_EQ(after.clip_black, before.clip_black);
            EXPECT_EQ(after.gamma, before.gamma);
            EXPECT_EQ(after.strength, before.strength);
            zuzuviz_levels masterBefore{}, masterAfter{};
            ASSERT_EQ(zuzuviz_curves_master(back.get(), &masterAfter),
                      zuzuviz_curves_master(curves.get(), &masterBefore));
            EXPECT_EQ(masterAfter.input_white, masterBefore.input_white);
            EXPECT_EQ(masterAfter.gamma, masterBefore.gamma);
            // Written again, the same text.
            EXPECT_EQ(Text(back.get(), format), text);
        }
    }
}

TEST(ToolboxFiles, LoadedLuminanceCurvesRewriteAPictureAsTheOriginalsDo) {
    Picture8 picture = RandomPicture8(17, 9, ZUZUVIZ_BGRA8, 81, 30, 200);
    Picture8 copy = picture;
    zuzuviz_options options = zuzuviz_default_options();
    options.mode = ZUZUVIZ_LUMINANCE;
    options.strength = 70;
    zuzuviz_image image = picture.View();
    zuzuviz_status status;
    CurvesPtr curves(zuzuviz_analyse(&image, &options, &status));
    const std::string text = Text(curves.get(), ZUZUVIZ_FORMAT_JSON);
    CurvesPtr back = Read(text, ZUZUVIZ_FORMAT_JSON, nullptr, &status);
    ASSERT_EQ(status, ZUZUVIZ_OK);
    zuzuviz_image copyImage = copy.View();
    ASSERT_EQ(zuzuviz_apply(&image, curves.get(), 1), ZUZUVIZ_OK);
    ASSERT_EQ(zuzuviz_apply(&copyImage, back.get(), 1), ZUZUVIZ_OK);
    EXPECT_EQ(copy.samples, picture.samples);
}

TEST(ToolboxFiles, SavedFilesLoadByTheirEndingAndMissingOnesSayWhy) {
    const std::filesystem::path dir = std::filesystem::path(::testing::TempDir()) / "toolbox_files_test";
    std::filesystem::create_directories(dir);
    const std::uint8_t percentages[3] = {20, 50, 80};
    zuzuviz_status status;
    CurvesPtr curves(zuzuviz_midtone_curves(8, percentages, &status));
    for (const char* name : {"curves.json", "curves.CUBE"}) {
        const std::string path = (dir / name).string();
        ASSERT_EQ(zuzuviz_curves_save(curves.get(), path.c_str(), ZUZUVIZ_FORMAT_AUTO), ZUZUVIZ_OK);

        zuzuviz_file_error error;
        CurvesPtr back(zuzuviz_curves_load(path.c_str(), ZUZUVIZ_FORMAT_AUTO, &error, &status));
        ASSERT_EQ(status, ZUZUVIZ_OK) << name << ": " << error.message;
        EXPECT_EQ(CurveTable(back.get(), 2), CurveTable(curves.get(), 2)) << name;
    }
    // Nothing but the two files is left behind.
    EXPECT_EQ(std::distance(std::filesystem::directory_iterator(dir), std::filesystem::directory_iterator()), 2);
    EXPECT_EQ(zuzuviz_curves_save(curves.get(), (dir / "curves.txt").string().c_str(), ZUZUVIZ_FORMAT_AUTO),
              ZUZUVIZ_ERR_FORMAT);
    EXPECT_EQ(zuzuviz_curves_save(curves.get(), (dir / "no" / "such.json").string().c_str(), ZUZUVIZ_FORMAT_AUTO),
              ZUZUVIZ_ERR_IO);
    zuzuviz_file_error error;
    const std::string missing = (dir / "missing.json").string();
    EXPECT_EQ(zuzuviz_curves_load(missing.c_str(), ZUZUVIZ_FORMAT_AUTO, &error, &status), nullptr);
    EXPECT_EQ(status, ZUZUVIZ_ERR_IO);
    EXPECT_EQ(error.line, 0);
    EXPECT_NE(std::string(error.message).find("missing.json"), std::string::npos);
    std::filesystem::remove_all(dir);
}

std::vector<std::string> Lines(const std::string& text) {
    std::vector<std::string> lines;
    std::istringstream in(text);
    for (std::string line; std::getline(in, line);) lines.push_back(line);
    return lines;
}

std::string Joined(const std::vector<std::string>& lines) {
    std::string text;
    for (const std::string& line : lines) text += line + "\n";
    return text;
}

// The 1-based number of the first line holding `needle`.
int LineOf(const std::vector<std::string>& lines, const std::string& needle) {
    for (std::size_t i = 0; i < lines.size(); ++i) {
        if (lines[i].find(needle) != std::string::npos) return static_cast<int>(i) + 1;
    }
    return 0;
}

TEST(ToolboxFiles, DamagedFilesNameTheLineAndTheFault) {
    const std::uint8_t percentages[3] = {40, 50, 60};
    zuzuviz_status status;
    CurvesPtr curves(zuzuviz_midtone_curves(8, percentages, &status));
    const std::vector<std::string> json = Lines(Text(curves.get(), ZUZUVIZ_FORMAT_JSON));
    const std::vector<std::string> cube = Lines(Text(curves.get(), ZUZUVIZ_FORMAT_CUBE));
    const int red = LineOf(json, "\"red\"");
    const int green = LineOf(json, "\"green\"");
    const int firstRow = LineOf(cube, "DOMAIN_MAX") + 1;
    ASSERT_GT(red, 0);
    ASSERT_GT(firstRow, 1);
    struct Case {
        const char* name;
        zuzuviz_curve_format format;
        std::function<std::string()> text;
        int line;
        const char* fault;
    };
    auto editJson = [&](int line, const std::string& replacement) {
        std::vector<std::string> lines = json;
        lines[static_cast<std::size_t>(line - 1)] = replacement;
        return Joined(lines);
    };
    auto editCube = [&](int line, const std::string& replacement) {
        std::vector<std::string> lines = cube;
        lines[static_cast<std::size_t>(line - 1)] = replacement;
        return Joined(lines);
    };
    const int bitsLine = LineOf(json, "\"bits\"");
    const int modeLine = LineOf(json, "\"mode\"");
    const int optionsLine = LineOf(json, "\"options\"");
    const Case cases[] = {
        {"bits 12", ZUZUVIZ_FORMAT_JSON,
         [&] { return editJson(bitsLine, "  \"format\": \"zuzuviz-curves\", \"version\": 1, \"bits\": 12,"); },
         bitsLine, "\"bits\""},
        {"version 2", ZUZUVIZ_FORMAT_JSON,
         [&] { return editJson(bitsLine, "  \"format\": \"zuzuviz-curves\", \"version\": 2, \"bits\": 8,"); }, bitsLine,
         "\"version\""},
        {"a missing comma", ZUZUVIZ_FORMAT_JSON,
         [&] { return editJson(bitsLine, "  \"format\": \"zuzuviz-curves\", \"version\": 1 \"bits\": 8,"); }, bitsLine,
         "not valid JSON"},
        {"unknown mode", ZUZUVIZ_FORMAT_JSON,
         [&] { return editJson(modeLine, "  \"mode\": \"sepia\", \"origin\": \"midtones\", \"pixels\": 0,"); },
         modeLine, "\"mode\""},
        {"a clip of 60", ZUZUVIZ_FORMAT_JSON,
         [&] { return editJson(optionsLine, "  \"options\": {\"clip_black\": 60},"); }, optionsLine, "clip"},
        {"a curve entry of 300", ZUZUVIZ_FORMAT_JSON,
         [&] { return editJson(red + 2, "      300, 17, 18, 19, 20, 21, 22, 23, 24, 25, 26, 27, 28, 29, 30, 31,"); },
         red + 2, "red curve, entry 16"},
        {"a curve one entry short", ZUZUVIZ_FORMAT_JSON,
         [&] { return editJson(green + 1, "      1, 2, 3, 4, 5, 6, 7, 8, 9, 10, 11, 12, 13, 14, 15,"); }, green,
         "255 entries, 256 expected"},
        {"a key given twice", ZUZUVIZ_FORMAT_JSON,
         [&] { return editJson(modeLine, "  \"mode\": \"combined\", \"mode\": \"combined\", \"pixels\": 0,"); },
         modeLine, "given twice"},
        {"no channels", ZUZUVIZ_FORMAT_JSON,
         [] {
             return std::string(
                 "{\"format\": \"zuzuviz-curves\",\n\"version\": 1, \"bits\": 8, \"mode\": \"combined\"}\n");
         },
         1, "\"channels\" is missing"},
        {"empty", ZUZUVIZ_FORMAT_JSON, [] { return std::string(); }, 1, "not valid JSON"},
        {"nested too deeply", ZUZUVIZ_FORMAT_JSON, [] { return std::string(100, '[') + std::string(100, ']'); }, 1,
         "nested too deeply"},
        {"a 3D LUT", ZUZUVIZ_FORMAT_CUBE, [&] { return editCube(firstRow - 3, "LUT_3D_SIZE 33"); }, firstRow - 3, "3D"},
        {"a size of 100", ZUZUVIZ_FORMAT_CUBE, [&] { return editCube(firstRow - 3, "LUT_1D_SIZE 100"); }, firstRow - 3,
         "only 256 or 65536"},
        {"a domain to 2", ZUZUVIZ_FORMAT_CUBE, [&] { return editCube(firstRow - 1, "DOMAIN_MAX 2 2 2"); }, firstRow - 1,
         "domain"},
        {"a row of two", ZUZUVIZ_FORMAT_CUBE, [&] { return editCube(firstRow + 9, "0.5 0.5"); }, firstRow + 9,
         "three numbers"},
        {"a value of 1.5", ZUZUVIZ_FORMAT_CUBE, [&] { return editCube(firstRow + 20, "0.1 1.5 0.1"); }, firstRow + 20,
         "outside 0 to 1"},
        {"not a number", ZUZUVIZ_FORMAT_CUBE, [&] { return editCube(firstRow + 21, "0.1 0x1p3 0.1"); }, firstRow + 21,
         "not a number"},
        {"an unknown keyword", ZUZUVIZ_FORMAT_CUBE, [&] { return editCube(2, "GAMMA 2.2"); }, 2, "unknown keyword"},
        {"a row too many", ZUZUVIZ_FORMAT_CUBE, [&] { return Joined(cube) + "0 0 0\n"; },
         static_cast<int>(cube.size()) + 1, "more than 256 rows"},
        {"a row short", ZUZUVIZ_FORMAT_CUBE,
         [&] { return Joined(std::vector<std::string>(cube.begin(), cube.end() - 1)); }, static_cast<int>(cube.size()),
         "255 found"},
        {"no size", ZUZUVIZ_FORMAT_CUBE, [] { return std::string("# nothing\n0 0 0\n"); }, 2, "before LUT_1D_SIZE"},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        zuzuviz_file_error error;
        CurvesPtr back = Read(c.text(), c.format, &error, &status);
        EXPECT_EQ(back, nullptr);
        EXPECT_EQ(status, ZUZUVIZ_ERR_CURVE_FILE);
        EXPECT_EQ(error.line, c.line) << error.message;
        EXPECT_NE(std::string(error.message).find(c.fault), std::string::npos) << error.message;
    }
}

TEST(ToolboxFiles, HandEditedFilesWithCommentsAndCrLfAreRead) {
    std::string cube = "# made by hand\r\nTITLE \"ramp\"\r\nLUT_1D_SIZE 256\r\n";
    for (int i = 0; i < 256; ++i) {
        const double v = i / 255.0;
        cube += std::to_string(v) + " " + std::to_string(1.0 - v) + " " + std::to_string(v) + "  # row\r\n";
    }
    zuzuviz_file_error error;
    zuzuviz_status status;
    CurvesPtr curves = Read(cube, ZUZUVIZ_FORMAT_CUBE, &error, &status);
    ASSERT_EQ(status, ZUZUVIZ_OK) << error.line << ": " << error.message;
    EXPECT_EQ(CurveTable(curves.get(), 1)[0], 255);
    EXPECT_EQ(CurveTable(curves.get(), 2)[77], 77);
    std::int32_t black, white;
    zuzuviz_curves_points(curves.get(), 0, &black, &white);
    EXPECT_EQ(black, 0);
    EXPECT_EQ(white, 255);
}

}  // namespace
}  // namespace zuzuviz::testing
