// The batch report page: well formed, self-contained, nothing from a file
// becomes markup, and its script sorts and filters (in Chromium, when the
// machine has it).
#include <gtest/gtest.h>

#include <algorithm>
#include <cctype>
#include <cstdio>
#include <cstdlib>
#include <filesystem>
#include <fstream>
#include <regex>
#include <sstream>
#include <vector>

#include "cli/report/batch_report.h"
#include "tests/sheets/sheet_fixtures.h"

namespace zuzuviz::testing {
namespace {

using namespace zuzuviz::cli;

constexpr char kHostileName[] = "<script>alert(\"x\")</script> & 'q' \" onmouseover=\"alert(1).png";
constexpr char kHostileError[] = "</td></tr><img src=x onerror=alert(2)>";

ReportEntry Entry(const std::string& name, std::optional<StretchPoints> points, const std::string& verdict) {
    ReportEntry entry;
    entry.fileName = name;
    entry.points = points;
    entry.verdict = verdict;
    return entry;
}

// Five files of three verdicts, given in an order that no sort keeps.
ReportPage SamplePage() {
    const RgbPicture picture = FadedLandscape(64, 48);
    ReportPage page;
    page.title = "zuzuviz report";
    page.settings = "Auto levels, 0.5 % clipped at each end";
    page.entries.push_back(Entry("b.png", StretchPoints::ForAll({60, 180}), "ok"));
    page.entries.push_back(Entry("d.png", StretchPoints::ForAll({100, 141}), "low range"));
    page.entries.push_back(Entry("a.png", StretchPoints::PerChannel({10, 250}, {90, 120}, {0, 255}), "low range"));
    page.entries.push_back(Entry("e.txt", std::nullopt, "skipped"));
    page.entries.push_back(Entry("c.png", StretchPoints::ForAll({5, 250}), "ok"));
    page.entries[0].beforeImage = ThumbnailPng(picture, 40);
    page.entries[0].afterImage = page.entries[0].beforeImage;
    page.entries[0].histogram = CountHistogram(picture);
    page.entries[3].error = kHostileError;
    return page;
}

struct Tag {
    std::string name;  // lower case, without the '/' of an end tag
    bool closing = false;
    bool selfClosed = false;
    std::vector<std::string> attributes;  // their names
};

std::string Lower(std::string text) {
    for (char& c : text) c = static_cast<char>(std::tolower(static_cast<unsigned char>(c)));
    return text;
}

// The page's tags as a browser would split them: attribute values in
// quotes are values whatever they hold, and style and script hold raw
// text up to their end tag.  Stops at a tag that does not end.
std::vector<Tag> Tags(const std::string& html) {
    std::vector<Tag> tags;
    std::size_t at = 0;
    while ((at = html.find('<', at)) != std::string::npos) {
        Tag tag;
        std::size_t i = at + 1;
        tag.closing = i < html.size() && html[i] == '/';
        if (tag.closing) ++i;
        const std::size_t nameEnd = html.find_first_of(" \t\n/>", i);
        if (nameEnd == std::string::npos) break;
        tag.name = Lower(html.substr(i, nameEnd - i));
        i = nameEnd;
        while (i < html.size() && html[i] != '>') {
            if (std::isspace(static_cast<unsigned char>(html[i]))) {
                ++i;
            } else if (html[i] == '/') {
                tag.selfClosed = true;
                ++i;
            } else {
                const std::size_t nameStop = html.find_first_of(" \t\n=/>", i);
                tag.attributes.push_back(Lower(html.substr(i, nameStop - i)));
                i = nameStop;
                if (i < html.size() && html[i] == '=') {
                    ++i;
                    if (html[i] == '"' || html[i] == '\'') {
                        i = html.find(html[i], i + 1);
                        if (i == std::string::npos) return tags;
                        ++i;
                    } else {
                        i = html.find_first_of(" \t\n>", i);
                    }
                }
            }
        }
        if (i >= html.size()) break;
        at = i + 1;
        if (!tag.closing && (tag.name == "style" || tag.name == "script")) {
            at = html.find("</" + tag.name + ">", at);
            if (at == std::string::npos) at = html.size();
        }
        tags.push_back(tag);
    }
    return tags;
}

// Empty when every element is closed in order (void and self-closed ones
// aside) and the last tag ends the page, else what was wrong.
std::string UnbalancedTags(const std::string& html) {
    const std::vector<std::string> voids = {"meta", "img", "input", "br", "link", "!doctype"};
    std::vector<std::string> open;
    const std::vector<Tag> tags = Tags(html);
    if (tags.empty() || tags.back().name != "html" || !tags.back().closing) return "the page does not end with </html>";
    for (const Tag& tag : tags) {
        if (tag.closing) {
            if (open.empty() || open.back() != tag.name) {
                return "</" + tag.name + "> closes " + (open.empty() ? "nothing" : open.back());
            }
            open.pop_back();
        } else if (!tag.selfClosed && std::find(voids.begin(), voids.end(), tag.name) == voids.end()) {
            open.push_back(tag.name);
        }
    }
    return open.empty() ? "" : "<" + open.back() + "> is not closed";
}

TEST(BatchReport, PageIsWellFormedAndLoadsNothingFromOutside) {
    const std::string html = BatchReportHtml(SamplePage());
    EXPECT_EQ(UnbalancedTags(html), "");
    EXPECT_EQ(html.rfind("<!DOCTYPE html>", 0), 0u);
    EXPECT_NE(html.find("<meta charset=\"utf-8\">"), std::string::npos);
    EXPECT_NE(html.find("default-src 'none'; img-src data:;"), std::string::npos);
    EXPECT_EQ(html.find("http:"), std::string::npos);
    EXPECT_EQ(html.find("https:"), std::string::npos);
    EXPECT_EQ(html.find("url("), std::string::npos);
    EXPECT_EQ(html.find("@import"), std::string::npos);
    const std::regex source("\\b(src|href)=\"([^\"]*)\"");
    int pictures = 0;
    for (auto match = std::sregex_iterator(html.begin(), html.end(), source); match != std::sregex_iterator();
         ++match) {
        EXPECT_EQ((*match)[2].str().rfind("data:image/png;base64,", 0), 0u) << (*match)[0].str().substr(0, 60);
        ++pictures;
    }
    EXPECT_EQ(pictures, 2);
    EXPECT_NE(html.find("5 files: 2 ok, 2 low range, 1 skipped"), std::string::npos);
}

TEST(BatchReport, NothingFromAFileBecomesMarkup) {
    ReportPage page = SamplePage();
    page.title = kHostileName;
    page.entries[1].fileName = kHostileName;
    page.entries[1].verdict = "\"><script>alert(3)</script>";
    page.entries[1].reason = "<b>bold</b>";
    // Bytes that claim to be a picture but are markup are not embedded.
    const std::string svg = "<svg onload=alert(4)>";
    page.entries[2].beforeImage.assign(svg.begin(), svg.end());
    const std::string html = BatchReportHtml(page);

    EXPECT_EQ(UnbalancedTags(html), "");
    EXPECT_EQ(html.find("alert(\"x\")"), std::string::npos);
    EXPECT_EQ(html.find("<b>"), std::string::npos);
    // The page's own elements and attributes only: no event handlers.
    std::size_t scripts = 0;
    for (const Tag& tag : Tags(html)) {
        scripts += tag.name == "script" && !tag.closing;
        for (const std::string& attribute : tag.attributes) {
            EXPECT_NE(attribute.rfind("on", 0), 0u) << tag.name << " " << attribute;
            EXPECT_NE(attribute, "style") << tag.name;
        }
    }
    EXPECT_EQ(scripts, 1u);
    const std::string escaped =
        "&lt;script&gt;alert(&quot;x&quot;)&lt;/script&gt; &amp; &#39;q&#39; &quot; onmouseover=&quot;alert(1).png";
    EXPECT_NE(html.find("<title>" + escaped + "</title>"), std::string::npos);
    EXPECT_NE(html.find("data-name=\"" + escaped + "\""), std::string::npos);
    EXPECT_EQ(html.find("onload"), std::string::npos);
    EXPECT_NE(html.find("<td class=\"name\">" + escaped + "</td>"), std::string::npos);
    EXPECT_NE(html.find("&lt;/td&gt;&lt;/tr&gt;&lt;img src=x onerror=alert(2)&gt;"), std::string::npos);
    EXPECT_NE(html.find("<option value=\"&quot;&gt;&lt;script&gt;alert(3)&lt;/script&gt;\">"), std::string::npos);
    // A verdict's colour comes from a fixed list, never from its text.
    EXPECT_NE(html.find("<span class=\"badge other\">"), std::string::npos);
}

// A cast from kCastSpread levels apart, where each output went (in the
// page's own words, escaped), and JPEG thumbnails shown as JPEG.
TEST(BatchReport, CastsOutputsAndJpegThumbnailsAreShown) {
    ReportPage page = SamplePage();
    page.entries[0].castSpread = kCastSpread;
    page.entries[4].castSpread = kCastSpread - 1;
    page.entries[0].output = "out/<b>.png";
    const std::vector<std::uint8_t> jpeg = {0xFF, 0xD8, 0xFF, 0xE0, 0, 0x10, 'J', 'F', 'I', 'F'};
    page.entries[4].beforeImage = jpeg;
    const std::string html = BatchReportHtml(page);
    EXPECT_EQ(UnbalancedTags(html), "");
    const auto row = [&](const char* name) {
        const std::size_t start = html.find(std::string("<tr data-order=\"") + name);
        return html.substr(start, html.find("</tr>", start) - start);
    };
    EXPECT_NE(row("0").find("class=\"cast-mark\""), std::string::npos);
    EXPECT_NE(row("0").find(">cast 40</span>"), std::string::npos);
    EXPECT_EQ(row("4").find("cast-mark"), std::string::npos);
    EXPECT_NE(row("0").find("<span class=\"output\">written to out/&lt;b&gt;.png</span>"), std::string::npos);
    EXPECT_NE(row("4").find("src=\"data:image/jpeg;base64,/9j/4AAQSkZJRg==\""), std::string::npos);
}

TEST(BatchReport, RangeIsWhiteMinusBlackOrTheNarrowestChannel) {
    EXPECT_EQ(ReportRange(StretchPoints::ForAll({60, 180})), 120);
    EXPECT_EQ(ReportRange(StretchPoints::ForAll({200, 200})), 0);
    EXPECT_EQ(ReportRange(StretchPoints::PerChannel({10, 250}, {90, 120}, {0, 255})), 30);
    const std::string html = BatchReportHtml(SamplePage());
    EXPECT_NE(html.find("data-range=\"30\">"), std::string::npos);
    EXPECT_NE(html.find("data-verdict=\"skipped\" data-range=\"\">"), std::string::npos);
}

// The page as Chromium leaves it after its script ran, with `fragment`
// as the URL's; empty when Chromium cannot be run.
std::string RenderedPage(const std::string& html, const std::string& name, const std::string& fragment) {
    const std::filesystem::path folder = std::filesystem::path(::testing::TempDir()) / "zuzuviz_report_test";
    std::filesystem::create_directories(folder);
    const std::filesystem::path page = folder / (name + ".html");
    const std::filesystem::path dom = folder / (name + ".dom");
    std::ofstream(page, std::ios::binary) << html;
    // Root needs --no-sandbox; the profile stays in the test's folder.
    const std::string command =
        "timeout 120 /usr/bin/chromium --headless --disable-gpu --no-sandbox "
        "--user-data-dir='" +
        (folder / "profile").string() + "' --dump-dom 'file://" + page.string() + "#" + fragment + "' > '" +
        dom.string() + "' 2>/dev/null";
    if (std::system(command.c_str()) != 0) return "";
    std::ostringstream text;
    text << std::ifstream(dom, std::ios::binary).rdbuf();
    return text.str();
}

// The file names of the rows in the order shown, hidden rows in brackets.
std::string RowsShown(const std::string& dom) {
    const std::regex row("<tr data-order=\"[0-9]+\" data-name=\"([^\"]*)\"[^>]*?( hidden=\"\")?>");
    std::string rows;
    for (auto match = std::sregex_iterator(dom.begin(), dom.end(), row); match != std::sregex_iterator(); ++match) {
        const std::string name = (*match)[1].str();
        rows += (rows.empty() ? "" : " ") + ((*match)[2].matched ? "(" + name + ")" : name);
    }
    return rows;
}

TEST(BatchReport, TheScriptSortsAndFiltersInChromium) {
    if (!std::filesystem::exists("/usr/bin/chromium")) GTEST_SKIP() << "no Chromium on this machine";
    const std::string html = BatchReportHtml(SamplePage());
    struct Case {
        const char* fragment;
        const char* rows;
        const char* shown;
    };
    const Case cases[] = {
        {"", "b.png d.png a.png e.txt c.png", "5 of 5 shown"},
        {"sort=name", "a.png b.png c.png d.png e.txt", "5 of 5 shown"},
        {"sort=range-up", "a.png d.png b.png c.png e.txt", "5 of 5 shown"},
        {"sort=range-down", "c.png b.png d.png a.png e.txt", "5 of 5 shown"},
        {"sort=range-up&verdict=low%20range", "a.png d.png (b.png) (c.png) (e.txt)", "2 of 5 shown"},
        {"max=41", "(b.png) d.png a.png (e.txt) (c.png)", "2 of 5 shown"},
        {"verdict=skipped", "(b.png) (d.png) (a.png) e.txt (c.png)", "1 of 5 shown"},
        {"sort=bogus&verdict=nothing&max=x", "b.png d.png a.png e.txt c.png", "5 of 5 shown"},
    };
    int index = 0;
    for (const Case& c : cases) {
        const std::string dom = RenderedPage(html, "page" + std::to_string(index++), c.fragment);
        if (dom.empty()) GTEST_SKIP() << "Chromium did not run";
        EXPECT_EQ(RowsShown(dom), c.rows) << c.fragment;
        EXPECT_NE(dom.find(std::string("<span id=\"shown\">") + c.shown + "</span>"), std::string::npos) << c.fragment;
    }
}

}  // namespace
}  // namespace zuzuviz::testing
