// kestrel-pack end to end: its output read back by the package file system.
#include "TestSupport.h"
#include "package_support.h"

#include "cocoa/CCDictionary.h"

#include <sys/wait.h>

#include <set>

using namespace cocos2d;
using packagetest::PackageTest;
using packagetest::readFile;
using packagetest::writeFile;

namespace
{

// status stays -1 when the tool did not exit normally, for example when it was killed by a signal.
struct RunResult
{
    int status = -1;
    std::string out;
    std::string err;
};

class PackToolTest : public PackageTest
{
protected:
    RunResult pack(const std::string& arguments)
    {
        // The binary is taken from the build tree named by KESTREL_BINARY_DIR, so these tests need
        // the tool built first.
        const std::string tool = std::string(KESTREL_BINARY_DIR) + "/tools/kestrel-pack";
        const std::string outFile = (m_root / "tool.out").string();
        const std::string errFile = (m_root / "tool.err").string();
        // The command runs through the shell with stdout and stderr sent to files under m_root;
        // `arguments` is pasted in as it is, so callers quote paths with path().
        std::string command = "'" + tool + "' " + arguments + " >'" + outFile + "' 2>'" + errFile + "'";
        RunResult result;
        int raw = system(command.c_str());
        // WIFEXITED and WEXITSTATUS turn the raw wait status from system() into the tool's exit
        // code.
        result.status = WIFEXITED(raw) ? WEXITSTATUS(raw) : -1;
        result.out = readFile(outFile);
        result.err = readFile(errFile);
        return result;
    }

    // Wraps an absolute path under m_root in single quotes so that names with spaces, '&' or '<'
    // survive the shell.
    std::string path(const std::string& relative) { return "'" + (m_root / relative).string() + "'"; }

    // Points the package at OUT/assets as its bundle and re-reads the manifest.
    void runFrom(const std::string& gameFolder)
    {
        m_package->setDefaultResourceRootPath((m_root / gameFolder).string() + "/assets/");
        reload();
    }

    // Lists only the direct children of `dir`, by file name; a folder that does not exist makes
    // directory_iterator throw.
    static std::set<std::string> filesIn(const std::filesystem::path& dir)
    {
        std::set<std::string> names;
        for (const auto& entry : std::filesystem::directory_iterator(dir))
        {
            names.insert(entry.path().filename().string());
        }
        return names;
    }
};

// 3000 bytes derived from the index, keeping the low 8 bits: i=1 gives 7919 >> 3 = 989, stored as
// 0xDD.
std::string binaryContent()
{
    std::string data;
    for (int i = 0; i < 3000; ++i)
    {
        data.push_back(static_cast<char>((i * 7919) >> 3));
    }
    return data;
}

// The bytes of a packed file are pinned: the content is stored under its md5, every byte XORed with
// the entry of the default scrambling table chosen by the length modulo 1024 (table[0] = 0x92,
// table[1] = 0x18, table[3] = 0x14). A change here orphans every packed game.
TEST_F(PackToolTest, KnownAnswerOfTheDefaultSeed)
{
    writeFile(m_root / "src" / "abc.txt", "abc");
    struct Case
    {
        size_t length;
        unsigned char key;
    } cases[] = {{1, 0x18}, {1024, 0x92}, {1025, 0x18}, {2048, 0x92}};
    for (const Case& c : cases)
    {
        writeFile(m_root / "src" / ("a" + std::to_string(c.length)), std::string(c.length, 'A'));
    }
    RunResult r = pack(path("src") + " " + path("out"));
    ASSERT_EQ(0, r.status) << r.err;
    // The file name is md5("abc"); its content must be exactly these scrambled bytes.
    EXPECT_EQ("uvw", readFile(m_root / "out" / "assets" / "900150983cd24fb0d6963f7d28e17f72"));
    for (const Case& c : cases)
    {
        SCOPED_TRACE(c.length);
        std::string packed =
            readFile(m_root / "out" / "assets" / packagetest::md5Hex(std::string(c.length, 'A')));
        EXPECT_EQ(std::string(c.length, static_cast<char>('A' ^ c.key)), packed);
    }

    // The manifest is stored scrambled too; scrambling it again turns it back into readable XML
    // for the search.
    std::string manifest = packagetest::scrambled(readFile(m_root / "out" / "assets" / "preload.xml"));
    EXPECT_NE(
        std::string::npos,
        manifest.find("<file md5=\"900150983cd24fb0d6963f7d28e17f72\" origin=\"abc.txt\" name=\"abc.txt\" "
                      "size=\"3\"/>"))
        << manifest;
}

TEST_F(PackToolTest, PackedGameReadsBackThroughTheHost)
{
    // Six visible files, two of them (the button image and copy.png) with the same content, plus a
    // hidden folder and a hidden file that must not be packed.
    writeFile(m_root / "src" / "preload" / "main.lua", "require 'ui.panel'\n");
    writeFile(m_root / "src" / "ui" / "panel.lua", "return {}\n");
    writeFile(m_root / "src" / "ui" / "images" / "btn & <more>.png", binaryContent());
    writeFile(m_root / "src" / "fonts" / "empty.ttf", "");
    writeFile(m_root / "src" / "ui" / "copy.png", binaryContent());
    writeFile(m_root / "src" / "sheets" / "s.plist",
              "<plist><dict><key>k</key><string>v</string></dict></plist>");
    writeFile(m_root / "src" / ".git" / "HEAD", "hidden");
    writeFile(m_root / "src" / ".DS_Store", "hidden");
    // An earlier pack is replaced wholly.
    writeFile(m_root / "out" / "assets" / "stale", "old");

    RunResult r = pack(path("src") + " " + path("out"));
    ASSERT_EQ(0, r.status) << r.err;
    // 6 files but only 5 contents, because the two identical images share one md5 file.
    EXPECT_NE(std::string::npos, r.out.find("packed 6 files (5 content files)")) << r.out;
    std::set<std::string> names = filesIn(m_root / "out" / "assets");
    // Five content files plus preload.xml, and nothing left over from "stale".
    EXPECT_EQ(6u, names.size());
    EXPECT_TRUE(names.count("preload.xml"));
    EXPECT_FALSE(names.count("stale"));
    // Nothing but "assets" is written into the output folder.
    EXPECT_EQ(std::set<std::string>{"assets"}, filesIn(m_root / "out"));

    runFrom("out");
    EXPECT_EQ(6u, m_package->getFileInfos().size());
    // The module loader asks for preload/main.lua, ui/panel.lua...
    EXPECT_EQ("require 'ui.panel'\n", read("preload/main.lua"));
    // A bare file name resolves to the origin path the manifest records for it.
    EXPECT_EQ("preload/main.lua", m_package->fullPathForFilename("main.lua"));
    EXPECT_EQ("return {}\n", read("ui/panel.lua"));
    EXPECT_EQ(binaryContent(), read("ui/images/btn & <more>.png"));
    // copy.png is read by bare name and comes from the same md5 file as the button image.
    EXPECT_EQ(binaryContent(), read("copy.png"));
    bool found = false;
    // An empty file counts as found: the data pointer is non-null even though the string is empty.
    EXPECT_EQ("", read("fonts/empty.ttf", &found));
    EXPECT_TRUE(found);
    const CCFileInfo* info = m_package->findFileInfo("btn & <more>.png");
    ASSERT_NE(nullptr, info);
    EXPECT_EQ("ui/images/btn & <more>.png", info->origin);
    EXPECT_EQ(packagetest::md5Hex(binaryContent()), info->md5);
    EXPECT_EQ(3000u, info->size);
    EXPECT_TRUE(info->isRom);
    // The hidden .git/HEAD file was skipped, so no entry for it exists.
    EXPECT_FALSE(m_package->isFileExist("HEAD"));

    // Reading a property list through the package shows that plist parsing sees the unscrambled
    // content.
    CCDictionary* dict = m_package->createCCDictionaryWithContentsOfFile("sheets/s.plist");
    ASSERT_NE(nullptr, dict);
    dict->release();

    // And back to the plain folder.
    r = pack("--unpack " + path("out/assets") + " " + path("plain"));
    ASSERT_EQ(0, r.status) << r.err;
    EXPECT_EQ(binaryContent(), readFile(m_root / "plain" / "ui" / "images" / "btn & <more>.png"));
    EXPECT_EQ("require 'ui.panel'\n", readFile(m_root / "plain" / "preload" / "main.lua"));
}

// Lookups use the file name only, so two sources of one name are refused, and nothing is written.
TEST_F(PackToolTest, SameFileNameInTwoFoldersIsAnError)
{
    writeFile(m_root / "src" / "ui" / "icon.png", "one");
    writeFile(m_root / "src" / "shop" / "icon.png", "two");
    writeFile(m_root / "out" / "assets" / "keep", "previous pack");
    RunResult r = pack(path("src") + " " + path("out"));
    // Exit status 1 for this error, and the message names the file name and both origins.
    EXPECT_EQ(1, r.status);
    EXPECT_NE(std::string::npos, r.err.find("'icon.png'")) << r.err;
    EXPECT_NE(std::string::npos, r.err.find("'shop/icon.png'")) << r.err;
    EXPECT_NE(std::string::npos, r.err.find("'ui/icon.png'")) << r.err;
    // On this error the earlier output is left as it was: "keep" is still there and nothing new is
    // added.
    EXPECT_EQ(std::set<std::string>{"assets"}, filesIn(m_root / "out"));
    EXPECT_EQ(std::set<std::string>{"keep"}, filesIn(m_root / "out" / "assets"));
}

TEST_F(PackToolTest, UsageAndFailures)
{
    struct Case
    {
        // Usage mistakes exit with 2 and a missing folder exits with 1; every failure writes only
        // to stderr.
        std::string arguments;
        int status;
        const char* message;
    } cases[] = {
        {"", 2, "expected GAME_SOURCE and OUT"},
        {"--frobnicate a b", 2, "unknown option '--frobnicate'"},
        {"--update a b", 2, "--update takes BASE_SOURCE, NEW_SOURCE and OUT"},
        {"--unpack a", 2, "--unpack takes ASSETS_DIR and OUT"},
        {"--update --unpack a b c", 2, "cannot be combined"},
        {path("nowhere") + " " + path("out"), 1, "is not a folder"},
        {"--unpack " + path("nowhere") + " " + path("out"), 1, "is not a folder"},
    };
    for (const Case& c : cases)
    {
        SCOPED_TRACE(c.arguments);
        RunResult r = pack(c.arguments);
        EXPECT_EQ(c.status, r.status);
        EXPECT_NE(std::string::npos, r.err.find(c.message)) << r.err;
        EXPECT_EQ("", r.out);
    }
    RunResult help = pack("--help");
    // --help exits with 0 and prints the usage text on stdout.
    EXPECT_EQ(0, help.status);
    EXPECT_NE(std::string::npos, help.out.find("Usage: kestrel-pack")) << help.out;

    // Packing into the source folder itself would pack the output next time.
    writeFile(m_root / "src" / "a.txt", "a");
    // An output folder under the source folder is refused with status 1.
    RunResult inside = pack(path("src") + " " + path("src/game"));
    EXPECT_EQ(1, inside.status);
    EXPECT_NE(std::string::npos, inside.err.find("lies inside the game source")) << inside.err;

    // A path the manifest cannot carry (not UTF-8, or a control character) is refused up front.
    for (const char* bad : {"bad\xff.png", "tab\there.png"})
    {
        SCOPED_TRACE(bad);
        std::filesystem::remove_all(m_root / "odd");
        // A valid UTF-8 name sits beside the bad one, so after the bad file is removed, success
        // shows the refusal came from that name alone.
        writeFile(m_root / "odd" / "fine-\xc3\xa9t\xc3\xa9.png", "ok");
        writeFile(m_root / "odd" / bad, "x");
        RunResult odd = pack(path("odd") + " " + path("odd-out"));
        EXPECT_EQ(1, odd.status);
        EXPECT_NE(std::string::npos, odd.err.find("must be UTF-8 without control characters")) << odd.err;
        std::filesystem::remove(m_root / "odd" / bad);
        EXPECT_EQ(0, pack(path("odd") + " " + path("odd-out")).status);
    }

    // A seed value the tool rejects gives usage status 2 naming the variable; it is unset right
    // away so later packs use the default.
    setenv("KESTREL_SCRAMBLE_SEED", "1,2,3", 1);
    RunResult seed = pack(path("src") + " " + path("out"));
    unsetenv("KESTREL_SCRAMBLE_SEED");
    EXPECT_EQ(2, seed.status);
    EXPECT_NE(std::string::npos, seed.err.find("KESTREL_SCRAMBLE_SEED")) << seed.err;
}

// The update set holds only the contents the bundle lacks and the full new manifest; the host reads
// it from the writable folder first and takes everything else from the bundle.
TEST_F(PackToolTest, UpdateSetOverridesTheBundle)
{
    writeFile(m_root / "v1" / "preload" / "main.lua", "main v1");
    writeFile(m_root / "v1" / "ui" / "same.png", "unchanged");
    writeFile(m_root / "v1" / "old.txt", "removed in v2");
    writeFile(m_root / "v2" / "preload" / "main.lua", "main v2");
    writeFile(m_root / "v2" / "ui" / "same.png", "unchanged");
    writeFile(m_root / "v2" / "new.txt", "added in v2");
    // The base version is packed quietly into "game", which runFrom later uses as the bundle.
    ASSERT_EQ(0, pack("-q " + path("v1") + " " + path("game")).status);
    // The writable folder may already hold other files (the log, user data).
    writeFile(m_writable / "Kestrel-notes.txt", "mine");

    RunResult r = pack("--update " + path("v1") + " " + path("v2") + " " + path("writable"));
    ASSERT_EQ(0, r.status) << r.err;
    // Only contents the bundle lacks are written (main v2 and added in v2, not the unchanged
    // image) plus the new manifest, and the existing notes file stays.
    EXPECT_EQ((std::set<std::string>{"preload.xml", packagetest::md5Hex("main v2"),
                                     packagetest::md5Hex("added in v2"), "Kestrel-notes.txt"}),
              filesIn(m_writable));

    runFrom("game");
    EXPECT_EQ("main v2", read("preload/main.lua"));
    // The new main.lua comes from the writable folder, while same.png is still taken from the
    // bundle.
    EXPECT_FALSE(m_package->findFileInfo("main.lua")->isRom);
    EXPECT_EQ("added in v2", read("new.txt"));
    EXPECT_EQ("unchanged", read("ui/same.png"));
    EXPECT_TRUE(m_package->findFileInfo("same.png")->isRom);
    // old.txt is absent because the v2 manifest read from the writable folder no longer lists it.
    EXPECT_FALSE(m_package->isFileExist("old.txt"));

    // Into a folder that does not exist yet.
    r = pack("--update " + path("v1") + " " + path("v2") + " " + path("fresh/update"));
    ASSERT_EQ(0, r.status) << r.err;
    // Three files, the manifest and the two new contents, in an output folder that --update had to
    // create.
    EXPECT_EQ(3u, filesIn(m_root / "fresh" / "update").size());
    EXPECT_EQ(std::set<std::string>{"update"}, filesIn(m_root / "fresh"));
}

} // namespace
