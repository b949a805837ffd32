// 1D .cube LUTs: a header of keywords, then one line of red, green and
// blue (0 to 1) for each input level.  Only LUTs of 256 or 65,536 rows
// over the domain 0 to 1 are read, the two depths the curves have.
#include <algorithm>
#include <charconv>
#include <cmath>
#include <cstdio>
#include <vector>

#include "toolbox/curve_files.h"
#include "toolbox/toolbox_objects.h"

namespace zuzuviz::toolbox_impl {
namespace {

std::string_view Trimmed(std::string_view text) {
    const auto space = [](char c) { return c == ' ' || c == '\t' || c == '\r' || c == '\f' || c == '\v'; };
    while (!text.empty() && space(text.front())) text.remove_prefix(1);
    while (!text.empty() && space(text.back())) text.remove_suffix(1);
    return text;
}

// Splits on blanks.
std::vector<std::string_view> Words(std::string_view text) {
    std::vector<std::string_view> words;
    std::size_t at = 0;
    while (at < text.size()) {
        while (at < text.size() && (text[at] == ' ' || text[at] == '\t')) ++at;
        std::size_t end = at;
        while (end < text.size() && text[end] != ' ' && text[end] != '\t') ++end;
        if (end > at) words.push_back(text.substr(at, end - at));
        at = end;
    }
    return words;
}

bool ParseNumber(std::string_view word, double* value) {
    const char* first = word.data();
    const char* last = first + word.size();
    if (first != last && *first == '+') ++first;
    const auto [end, error] = std::from_chars(first, last, *value);
    return error == std::errc() && end == last && std::isfinite(*value);
}

std::string Quote(std::string_view text) {
    constexpr std::size_t kShown = 40;
    std::string shown(text.substr(0, kShown));
    for (char& c : shown) {
        if (static_cast<unsigned char>(c) < 0x20 || static_cast<unsigned char>(c) >= 0x7F) c = '?';
    }
    return "'" + shown + (text.size() > kShown ? "...'" : "'");
}

class CubeReader {
  public:
    explicit CubeReader(FileFault* fault) : fault_(fault) {}

    std::unique_ptr<zuzuviz_curves> Read(std::string_view text) {
        std::int32_t line = 0;
        std::size_t at = 0;
        while (at <= text.size()) {
            std::size_t end = text.find('\n', at);
            if (end == std::string_view::npos) end = text.size();
            ++line;
            std::string_view content = text.substr(at, end - at);
            const std::size_t comment = content.find('#');
            if (comment != std::string_view::npos) content = content.substr(0, comment);
            content = Trimmed(content);
            if (!content.empty() && !Line(content, line)) return nullptr;
            if (end == text.size()) break;
            at = end + 1;
        }
        if (!curves_) return Fail(line, "no LUT_1D_SIZE line: not a 1D LUT");
        if (rows_ != curves_->levels) {
            return Fail(line, std::to_string(curves_->levels) + " rows expected after LUT_1D_SIZE, " +
                                  std::to_string(rows_) + " found");
        }
        Finish();
        return std::move(curves_);
    }

  private:
    std::unique_ptr<zuzuviz_curves> Fail(std::int32_t line, std::string message) {
        fault_->line = line;
        fault_->message = std::move(message);
        return nullptr;
    }

    bool Error(std::int32_t line, std::string message) {
        Fail(line, std::move(message));
        return false;
    }

    bool Line(std::string_view content, std::int32_t line) {
        const std::vector<std::string_view> words = Words(content);
        const std::string_view keyword = words.front();
        const bool isData = (keyword.front() >= '0' && keyword.front() <= '9') || keyword.front() == '.' ||
                            keyword.front() == '-' || keyword.front() == '+';
        if (isData) return Row(words, line);
        if (rows_ > 0) return Error(line, "keyword " + Quote(keyword) + " after the LUT rows");
        if (keyword == "TITLE") return true;
        if (keyword == "LUT_3D_SIZE") return Error(line, "a 3D LUT is not a set of curves");
        if (keyword == "LUT_1D_SIZE") return Size(words, line);
        if (keyword == "DOMAIN_MIN" || keyword == "DOMAIN_MAX") {
            return Domain(words, line, keyword == "DOMAIN_MIN" ? 0.0 : 1.0);
        }
        if (keyword == "LUT_1D_INPUT_RANGE") {
            double low = 0, high = 0;
            if (words.size() != 3 || !ParseNumber(words[1], &low) || !ParseNumber(words[2], &high) || low != 0.0 ||
                high != 1.0) {
                return Error(line, "only LUT_1D_INPUT_RANGE 0 1 is read");
            }
            return true;
        }
        return Error(line, "unknown keyword " + Quote(keyword));
    }

    bool Size(const std::vector<std::string_view>& words, std::int32_t line) {
        if (curves_) return Error(line, "a second LUT_1D_SIZE");
        double size = 0;
        if (words.size() != 2 || !ParseNumber(words[1], &size)) {
            return Error(line, "LUT_1D_SIZE needs one number");
        }
        if (size != 256.0 && size != 65536.0) {
            return Error(line, "LUT_1D_SIZE " + Quote(words[1]) + ": only 256 or 65536 rows are read");
        }
        curves_.reset(NewCurves(size == 256.0 ? 8 : 16, 3));
        curves_->origin = CurveOrigin::File;
        curves_->mode = ZUZUVIZ_PER_CHANNEL;
        return true;
    }

    bool Domain(const std::vector<std::string_view>& words, std::int32_t line, double expected) {
        if (words.size() != 4) return Error(line, Quote(words[0]) + " needs three numbers");
        for (std::size_t i = 1; i < 4; ++i) {
            double value = 0;
            if (!ParseNumber(words[i], &value) || value != expected) {
                return Error(line, "only the domain 0 to 1 is read");
            }
        }
        return true;
    }

    bool Row(const std::vector<std::string_view>& words, std::int32_t line) {
        if (!curves_) return Error(line, "a LUT row before LUT_1D_SIZE");
        if (rows_ >= curves_->levels) {
            return Error(line, "more than " + std::to_string(curves_->levels) + " rows");
        }
        if (words.size() != 3) return Error(line, "a row needs three numbers (red green blue)");
        const double top = curves_->levels - 1;
        for (std::size_t c = 0; c < 3; ++c) {
            double value = 0;
            if (!ParseNumber(words[c], &value)) return Error(line, Quote(words[c]) + " is not a number");
            const double level = std::floor(value * top + 0.5);
            if (!(level >= 0.0 && level <= top)) {
                return Error(line, Quote(words[c]) + " is outside 0 to 1");
            }
            curves_->values[c][static_cast<std::size_t>(rows_)] = static_cast<std::uint16_t>(level);
        }
        ++rows_;
        return true;
    }

    void Finish() {
        zuzuviz_curves& curves = *curves_;
        const bool shared = curves.values[0] == curves.values[1] && curves.values[1] == curves.values[2];
        curves.mode = shared ? ZUZUVIZ_COMBINED : ZUZUVIZ_PER_CHANNEL;
        for (int c = 0; c < 3; ++c) PointsFromTable(curves, c, &curves.black[c], &curves.white[c]);
        curves.black[kCombined] = std::min({curves.black[0], curves.black[1], curves.black[2]});
        curves.white[kCombined] = std::max({curves.white[0], curves.white[1], curves.white[2]});
        FinishCurves(curves);
    }

    FileFault* fault_;
    std::unique_ptr<zuzuviz_curves> curves_;
    std::int32_t rows_ = 0;
};

}  // namespace

void PointsFromTable(const zuzuviz_curves& curves, int table, std::int32_t* black, std::int32_t* white) {
    const std::vector<std::uint16_t>& t = curves.values[static_cast<std::size_t>(table)];
    const auto top = static_cast<std::int32_t>(t.size()) - 1;
    std::int32_t low = 0;
    while (low < top && t[static_cast<std::size_t>(low) + 1] == t[0]) ++low;
    std::int32_t high = top;
    while (high > 0 && t[static_cast<std::size_t>(high) - 1] == t[static_cast<std::size_t>(top)]) --high;
    // A luminance table of an 8-bit curve is 257 times finer than its levels.
    const auto fineness = static_cast<std::int32_t>(top / (curves.levels - 1));
    *black = low / fineness;
    *white = high / fineness;
}

std::string CurvesToCube(const zuzuviz_curves& curves) {
    std::string text;
    text += "# zuzuviz curves: one row of red, green and blue for each input level\n";
    text += "TITLE \"zuzuviz curves\"\n";
    text += "LUT_1D_SIZE " + std::to_string(curves.levels) + "\n";
    text += "DOMAIN_MIN 0.0 0.0 0.0\nDOMAIN_MAX 1.0 1.0 1.0\n";
    const double top = curves.levels - 1;
    char row[64];
    for (std::size_t i = 0; i < static_cast<std::size_t>(curves.levels); ++i) {
        // Six decimals tell 65,536 levels apart; no locale reaches these digits.
        const auto digits = [&](std::uint16_t value, char* out) {
            const auto millionths = static_cast<std::uint64_t>(std::floor(value / top * 1e6 + 0.5));
            return std::snprintf(out, 16, "%u.%06u", static_cast<unsigned>(millionths / 1000000),
                                 static_cast<unsigned>(millionths % 1000000));
        };
        int used = 0;
        for (int c = 0; c < 3; ++c) {
            if (c > 0) row[used++] = ' ';
            used += digits(curves.values[static_cast<std::size_t>(c)][i], row + used);
        }
        row[used++] = '\n';
        text.append(row, static_cast<std::size_t>(used));
    }
    return text;
}

std::unique_ptr<zuzuviz_curves> CurvesFromCube(std::string_view text, FileFault* fault) {
    return CubeReader(fault).Read(text);
}

}  // namespace zuzuviz::toolbox_impl
