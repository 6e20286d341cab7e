// The log lines of a manifest read come in manifest order whatever writes them: a long manifest,
// an entry the attribute set logs about itself, dropped and missing entries among good ones.
#include "TestSupport.h"
#include "package_support.h"

#include <sstream>
#include <string>
#include <vector>

using namespace cocos2d;
using packagetest::PackageTest;

namespace
{

class PackageManifestOrderTest : public PackageTest
{
};

// Splits on '\n' with getline: a final line without a newline is still returned, and a trailing
// newline adds no empty line.
std::vector<std::string> linesOf(const std::string& text)
{
    std::vector<std::string> lines;
    std::istringstream in(text);
    std::string line;
    while (std::getline(in, line))
    {
        lines.push_back(line);
    }
    return lines;
}

TEST_F(PackageManifestOrderTest, LinesFollowTheManifestAcrossManyEntries)
{
    const std::string rom = putContent(m_bundle, "in the bundle");
    const std::string writable = putContent(m_writable, "downloaded");
    const std::string nowhere = packagetest::md5Hex("in no folder");
    // The case for each index is picked in a fixed order, missing before origin-dropped before
    // writable before bundle: i=5 is missing (5 % 97 == 5), i=3 is dropped (3 % 89 == 3), i=6 is
    // writable, i=1 is in the bundle, and i=102 is missing even though 102 % 3 == 0.
    const int kEntries = 1500;

    std::string xml = "<preload>";
    std::vector<std::string> expected = {"Cocos2d: 开始解析preload.xml"};
    for (int i = 0; i < kEntries; ++i)
    {
        std::string name = "f" + std::to_string(i) + ".png";
        if (i == 700)
        {
            // Without an md5 attribute, the attribute lookup logs its own line before the drop
            // line, which shows the md5 as empty brackets.
            xml += "<file origin=\"" + name + "\" name=\"" + name + "\"/>";
            expected.push_back("Cocos2d: XMLAttributes::getValue - no value exists for an attribute named '");
            expected.push_back("Cocos2d: preload entry dropped, md5 is not 32 hex digits:" + name + " []");
        }
        else if (i % 97 == 5)
        {
            // The md5 names no file in either folder, so only a log line appears and, as the later
            // loop checks, nothing is stored.
            xml += entry(nowhere, name, name);
            expected.push_back("Cocos2d: file not exist in filesystem:" + name);
        }
        else if (i % 89 == 3)
        {
            xml += entry(rom, "../" + name, name);
            expected.push_back("Cocos2d: preload entry dropped, origin leaves the game:" + name + " [../" +
                               name + "]");
        }
        else if (i % 3 == 0)
        {
            xml += entry(writable, "w/" + name, name);
            // Writable entries are logged with the full path built from the writable folder, while
            // bundle entries are logged by name alone.
            expected.push_back("Cocos2d: preload file : " + m_writable.string() + "/" + name);
        }
        else
        {
            xml += entry(rom, "r/" + name, name);
            expected.push_back("Cocos2d: preload file : " + name);
        }
    }
    // A syntax error ends the manifest; what came before it stays, and where it broke is told last.
    xml += "<file";
    putManifest(m_bundle, xml);

    std::vector<std::string> lines;
    {
        LogCapture log;
        reload();
        lines = linesOf(log.text());
    }
    // The writable folder is asked for the manifest first.
    ASSERT_FALSE(lines.empty());
    // No preload.xml was put in the writable folder, so that read fails first and the bundle's
    // manifest is used.
    EXPECT_NE(std::string::npos, lines[0].find("writable file open failed"));
    lines.erase(lines.begin());
    ASSERT_FALSE(lines.empty());
    EXPECT_NE(std::string::npos, lines.back().find("preload.xml does not parse (line ")) << lines.back();
    lines.pop_back();
    ASSERT_EQ(expected.size(), lines.size());
    for (size_t i = 0; i < expected.size(); ++i)
    {
        ASSERT_EQ(expected[i], lines[i]) << "line " << i;
    }

    size_t stored = 0;
    for (int i = 0; i < kEntries; ++i)
    {
        const CCFileInfo* info = m_package->findFileInfo("f" + std::to_string(i) + ".png");
        // Only entries that were neither dropped nor missing are stored; for example f5, f3 and
        // f700 must all be absent.
        bool kept = i != 700 && i % 97 != 5 && i % 89 != 3;
        ASSERT_EQ(kept, info != nullptr) << i;
        if (info)
        {
            ++stored;
            EXPECT_EQ(i % 3 != 0, info->isRom) << i;
        }
    }
    // The map holds exactly the kept entries and nothing extra from the broken tail of the
    // manifest.
    EXPECT_EQ(stored, m_package->getFileInfos().size());
    // f6.png: 6 % 97 == 6 and 6 % 89 == 6, but 6 % 3 == 0, so it is served from the writable
    // folder.
    EXPECT_EQ("downloaded", read("f6.png"));
    // The "dir/" prefix names no folder in the manifest, yet the read still finds f1.png, a bundle
    // entry.
    EXPECT_EQ("in the bundle", read("dir/f1.png"));
}

} // namespace
