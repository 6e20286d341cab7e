// Golden dumps of cell positions and sizes under fixed glyph metrics (a unit is half the font size
// wide, a line the font size high). Each golden/<name>.xml is laid out at the width its first
// line names ("<!-- width N -->", optionally "noautobreak") and drawn; the dump must equal
// golden/<name>.txt. KESTREL_UPDATE_GOLDEN=1 rewrites the dumps (review them before committing).
#include "FixedMetricsRenderer.h"

#include <gtest/gtest.h>

#include <cstdlib>
#include <filesystem>
#include <fstream>
#include <sstream>

namespace
{

namespace fs = std::filesystem;

fs::path goldenDir()
{
    return fs::path(KESTREL_SOURCE_DIR) / "tests/html/golden";
}

std::string readFile(const fs::path& path)
{
    std::ifstream in(path, std::ios::binary);
    std::stringstream s;
    s << in.rdbuf();
    return s.str();
}

std::string render(const std::string& markup)
{
    int width = 300;
    bool autoBreak = true;
    size_t at = markup.find("<!-- width ");
    if (at == 0)
    {
        width = atoi(markup.c_str() + 11);
        autoBreak = markup.substr(0, markup.find("-->")).find("noautobreak") == std::string::npos;
    }
    htmltest::TestDocument doc;
    doc.renderer.images["icon.png"] = std::make_pair(32, 32);
    doc.renderer.images["wide.png"] = std::make_pair(100, 50);
    doc.renderer.images["bg.png"] = std::make_pair(8, 8);
    std::string out =
        "cells at width " + std::to_string(width) + (autoBreak ? "" : " without auto-break") + ":\n";
    out += doc.load(markup, width, autoBreak);
    out += "document " + std::to_string(doc.document.getWidth()) + "x" +
           std::to_string(doc.document.getHeight()) + "\ndrawn:\n";
    doc.document.draw(0, 2147483647);
    for (const std::string& line : doc.renderer.drawn)
    {
        out += line + "\n";
    }
    return out;
}

class GoldenLayoutTest : public testing::TestWithParam<std::string>
{
};

TEST_P(GoldenLayoutTest, MatchesDump)
{
    fs::path input = goldenDir() / (GetParam() + ".xml");
    fs::path expected = goldenDir() / (GetParam() + ".txt");
    std::string actual = render(readFile(input));
    const char* update = getenv("KESTREL_UPDATE_GOLDEN");
    if (update && *update == '1')
    {
        std::ofstream(expected, std::ios::binary) << actual;
    }
    ASSERT_TRUE(fs::exists(expected)) << expected;
    EXPECT_EQ(readFile(expected), actual);
}

std::vector<std::string> goldenNames()
{
    std::vector<std::string> names;
    for (const auto& entry : fs::directory_iterator(goldenDir()))
    {
        if (entry.path().extension() == ".xml")
        {
            names.push_back(entry.path().stem().string());
        }
    }
    std::sort(names.begin(), names.end());
    return names;
}

INSTANTIATE_TEST_SUITE_P(Corpus, GoldenLayoutTest, testing::ValuesIn(goldenNames()),
                         [](const testing::TestParamInfo<std::string>& info) { return info.param; });

} // namespace
