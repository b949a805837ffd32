#include "cli/report/batch_report.h"

#include <glib.h>

#include <algorithm>
#include <memory>
#include <utility>

#include "cli/report/batch_report_assets.h"
#include "cli/report/histogram_sparkline.h"
#include "cli/report/html_text.h"

namespace zuzuviz::cli {
namespace {

struct GlibFree {
    void operator()(void* memory) const { g_free(memory); }
};

// The type of an encoded thumbnail by its signature; null for neither.
const char* ImageType(const std::vector<std::uint8_t>& bytes) {
    static const std::uint8_t kPng[8] = {0x89, 'P', 'N', 'G', '\r', '\n', 0x1A, '\n'};
    static const std::uint8_t kJpeg[3] = {0xFF, 0xD8, 0xFF};
    if (bytes.size() > sizeof kPng && std::equal(kPng, kPng + sizeof kPng, bytes.begin())) return "image/png";
    if (bytes.size() > sizeof kJpeg && std::equal(kJpeg, kJpeg + sizeof kJpeg, bytes.begin())) return "image/jpeg";
    return nullptr;
}

// The CSP source that allows exactly this inline text: 'sha256-' and the
// digest in base64.
std::string HashSource(const char* text) {
    GChecksum* checksum = g_checksum_new(G_CHECKSUM_SHA256);
    g_checksum_update(checksum, reinterpret_cast<const guchar*>(text),
                      static_cast<gssize>(std::char_traits<char>::length(text)));
    guint8 digest[32];
    gsize length = sizeof digest;
    g_checksum_get_digest(checksum, digest, &length);
    g_checksum_free(checksum);
    const std::unique_ptr<gchar, GlibFree> encoded(g_base64_encode(digest, length));
    return std::string("'sha256-") + encoded.get() + "'";
}

std::string Picture(const std::vector<std::uint8_t>& image, const char* what) {
    const char* type = ImageType(image);
    if (type == nullptr) return "<span class=\"none\">no picture</span>";
    const std::unique_ptr<gchar, GlibFree> encoded(g_base64_encode(image.data(), image.size()));
    return std::string("<img alt=\"") + what + "\" src=\"data:" + type + ";base64," + encoded.get() + "\">";
}

// Known verdicts get a colour of their own; the class never comes from the text.
const char* VerdictClass(const std::string& verdict) {
    if (verdict == "ok") return "ok";
    if (verdict.rfind("low", 0) == 0) return "low";
    if (verdict == "cast") return "cast";
    if (verdict == "skipped") return "skipped";
    if (verdict == "failed" || verdict == "error") return "failed";
    return "other";
}

// Beside the range, when the channels' points lie far apart.
std::string CastMark(const std::optional<int>& spread) {
    if (!spread || *spread < kCastSpread) return std::string();
    return "<span class=\"cast-mark\" title=\"the channels' points lie up to " + std::to_string(*spread) +
           " levels apart\">cast " + std::to_string(*spread) + "</span>";
}

// The points of a file as table cells: black, white, range.
std::string PointCells(const std::optional<StretchPoints>& points, const std::string& castMark) {
    if (!points)
        return "<td class=\"number\">\xE2\x80\x93</td><td class=\"number\">\xE2\x80\x93</td>"
               "<td class=\"number\">\xE2\x80\x93" +
               castMark + "</td>";
    const auto figure = [](int value) { return std::to_string(value); };
    if (!points->perChannel) {
        const PointPair pair = points->channels[kRed];
        return "<td class=\"number\">" + figure(pair.black) + "</td><td class=\"number\">" + figure(pair.white) +
               "</td><td class=\"number\">" + figure(pair.white - pair.black) + castMark + "</td>";
    }
    static const char* const kClasses[3] = {"red", "green", "blue"};
    static const char* const kLetters[3] = {"R", "G", "B"};
    const auto perChannel = [&](auto value) {
        std::string cell;
        for (int channel = kRed; channel <= kBlue; ++channel) {
            cell += std::string(channel == kRed ? "" : " ") + "<span class=\"" + kClasses[channel] + "\">" +
                    kLetters[channel] + " " + figure(value(points->channels[channel])) + "</span>";
        }
        return cell;
    };
    return "<td class=\"number\">" + perChannel([](PointPair p) { return p.black; }) + "</td><td class=\"number\">" +
           perChannel([](PointPair p) { return p.white; }) + "</td><td class=\"number\">" +
           figure(*ReportRange(*points)) + castMark + "<span class=\"channels\">" +
           perChannel([](PointPair p) { return p.white - p.black; }) + "</span></td>";
}

std::string Row(const ReportEntry& entry, std::size_t order) {
    const std::optional<int> range = entry.points ? ReportRange(*entry.points) : std::nullopt;
    std::string row = "<tr data-order=\"" + std::to_string(order) + "\" data-name=\"" + EscapeHtml(entry.fileName) +
                      "\" data-verdict=\"" + EscapeHtml(entry.verdict) + "\" data-range=\"" +
                      (range ? std::to_string(*range) : "") + "\">";
    row += "<td class=\"name\">" + EscapeHtml(entry.fileName);
    if (!entry.output.empty()) row += "<span class=\"output\">written to " + EscapeHtml(entry.output) + "</span>";
    row += "</td>";
    row += "<td class=\"picture\">" + Picture(entry.beforeImage, "before") + "</td>";
    row += "<td class=\"picture\">" + Picture(entry.afterImage, "after") + "</td>";
    row += "<td>" +
           (entry.histogram ? HistogramSparkline(*entry.histogram, entry.points ? &*entry.points : nullptr)
                            : std::string("<span class=\"none\">no histogram</span>")) +
           "</td>";
    row += PointCells(entry.points, CastMark(entry.castSpread));
    row += "<td><span class=\"badge " + std::string(VerdictClass(entry.verdict)) + "\">" + EscapeHtml(entry.verdict) +
           "</span>";
    if (!entry.reason.empty()) row += "<span class=\"reason\">" + EscapeHtml(entry.reason) + "</span>";
    if (!entry.error.empty()) row += "<span class=\"error\">" + EscapeHtml(entry.error) + "</span>";
    return row + "</td></tr>\n";
}

// Each verdict with how many files have it, in the order first seen.
std::vector<std::pair<std::string, std::size_t>> CountVerdicts(const std::vector<ReportEntry>& entries) {
    std::vector<std::pair<std::string, std::size_t>> counts;
    for (const ReportEntry& entry : entries) {
        auto found =
            std::find_if(counts.begin(), counts.end(), [&](const auto& count) { return count.first == entry.verdict; });
        if (found == counts.end()) {
            counts.emplace_back(entry.verdict, 1);
        } else {
            ++found->second;
        }
    }
    return counts;
}

std::string Plural(std::size_t count, const char* one, const char* many) {
    return std::to_string(count) + " " + (count == 1 ? one : many);
}

}  // namespace

std::optional<int> ReportRange(const StretchPoints& points) {
    const auto range = [](PointPair pair) { return pair.white - pair.black; };
    if (!points.perChannel) return range(points.channels[kRed]);
    return std::min({range(points.channels[kRed]), range(points.channels[kGreen]), range(points.channels[kBlue])});
}

std::string BatchReportHtml(const ReportPage& page) {
    const auto verdicts = CountVerdicts(page.entries);
    std::string html =
        "<!DOCTYPE html>\n<html lang=\"en\">\n<head>\n<meta charset=\"utf-8\">\n"
        "<meta http-equiv=\"Content-Security-Policy\" content=\"default-src 'none'; img-src data:; style-src " +
        HashSource(kReportStyle) + "; script-src " + HashSource(kReportScript) +
        "; base-uri 'none'; form-action 'none'\">\n"
        "<meta name=\"viewport\" content=\"width=device-width, initial-scale=1\">\n<title>" +
        EscapeHtml(page.title) + "</title>\n<style>" + kReportStyle + "</style>\n</head>\n<body>\n<header>\n<h1>" +
        EscapeHtml(page.title) + "</h1>\n";
    if (!page.settings.empty()) html += "<p class=\"settings\">" + EscapeHtml(page.settings) + "</p>\n";
    std::string summary = Plural(page.entries.size(), "file", "files");
    for (std::size_t i = 0; i < verdicts.size(); ++i) {
        summary += (i == 0 ? ": " : ", ") + std::to_string(verdicts[i].second) + " " + EscapeHtml(verdicts[i].first);
    }
    html += "<p class=\"summary\">" + summary + "</p>\n</header>\n";

    html +=
        "<form id=\"controls\">\n<label>Sort by<select id=\"sort\">"
        "<option value=\"given\">the order given</option><option value=\"name\">file name</option>"
        "<option value=\"range-up\">range, narrowest first</option>"
        "<option value=\"range-down\">range, widest first</option>"
        "<option value=\"verdict\">verdict</option></select></label>\n"
        "<label>Verdict<select id=\"verdict\"><option value=\"\">all</option>";
    for (const auto& [verdict, count] : verdicts) {
        html += "<option value=\"" + EscapeHtml(verdict) + "\">" + EscapeHtml(verdict) + " (" + std::to_string(count) +
                ")</option>";
    }
    html +=
        "</select></label>\n<label>Range at most<input id=\"max-range\" type=\"number\" min=\"0\" "
        "max=\"255\" step=\"1\" placeholder=\"any\"></label>\n<span id=\"shown\"></span>\n</form>\n";

    html +=
        "<table id=\"files\">\n<thead><tr><th>File</th><th>Before</th><th>After</th><th>Histogram</th>"
        "<th class=\"number\">Black</th><th class=\"number\">White</th><th class=\"number\">Range</th>"
        "<th>Verdict</th></tr></thead>\n<tbody>\n";
    for (std::size_t order = 0; order < page.entries.size(); ++order) html += Row(page.entries[order], order);
    html += "</tbody>\n</table>\n<script>" + std::string(kReportScript) + "</script>\n</body>\n</html>\n";
    return html;
}

}  // namespace zuzuviz::cli
