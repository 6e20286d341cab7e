/*
 * Tests the file utilities' path resolution and file reading against a temporary asset tree. Each
 * FileUtilsTest writes small files with distinct contents under an assets root (with hd, extra and
 * ui/hd subfolders) plus one folder outside it, points a private LocalFileUtils at that root and
 * wraps the test in an autorelease pool. Separate tests change the process-wide writable folder
 * and shared instance, restoring the folder through ScopedWritablePath. makeZip builds archives
 * byte by byte with zlib so the zip reader can be checked on stored, deflated, empty and damaged
 * members.
 */
#include "support_temp_dir.h"
#include "cocoa/CCAutoreleasePool.h"
#include "cocoa/CCDictionary.h"
#include "platform/CCFileUtils.h"

#include <gtest/gtest.h>

#include <cstdlib>
#include <cstring>
#include <sys/stat.h>
#include <zlib.h>

USING_NS_CC;

namespace
{
// A private instance, so tests do not disturb the shared one.
class LocalFileUtils : public CCFileUtils
{
public:
    // The using declaration makes init public so a test can call it again after
    // purgeAllCachedEntries.
    LocalFileUtils() { init(); }
    using CCFileUtils::init;
};

// Creates each parent folder of path, then writes content; mkdir errors for folders that already
// exist are ignored.
void makeFile(const std::string& path, const std::string& content = "x")
{
    std::string dir = path.substr(0, path.rfind('/'));
    std::string partial;
    // The search starts past index 1 so a leading slash is not taken as a folder; for
    // "/t/assets/hd/a.png" it makes "/t", "/t/assets", then, when find returns npos, the whole
    // "/t/assets/hd".
    for (size_t pos = 1; pos != std::string::npos;)
    {
        pos = dir.find('/', pos + 1);
        mkdir(dir.substr(0, pos).c_str(), 0755);
    }
    writeFile(path, content);
}

// Keeps the process-wide writable folder as the test found it.
class ScopedWritablePath
{
public:
    ScopedWritablePath() : m_saved(CCFileUtils::sharedFileUtils()->getWritablePath()) {}
    // Puts back the writable folder saved at construction, so a test that sets its own leaves
    // later tests unaffected.
    ~ScopedWritablePath() { CCFileUtils::sharedFileUtils()->setWritablePath(m_saved); }

private:
    std::string m_saved;
};

class FileUtilsTest : public ::testing::Test
{
protected:
    void SetUp() override
    {
        CCPoolManager::sharedPoolManager()->push();
        // The root ends with a slash, so expected paths are built by plain concatenation such as
        // root + "a.png".
        root = tmp.path() + "assets/";
        // Each file holds a different text, so a read shows which copy a name resolved to.
        makeFile(root + "a.png", "root-a");
        makeFile(root + "hd/a.png", "hd-a");
        makeFile(root + "extra/b.png", "extra-b");
        makeFile(root + "ui/c.png", "ui-c");
        makeFile(root + "ui/hd/c.png", "ui-hd-c");
        makeFile(tmp.path() + "outside/d.png", "outside-d");
        // Set after the files exist; from here the search paths hold just this root.
        fu.setDefaultResourceRootPath(root);
    }
    // Releases objects autoreleased during the test, such as the lookup dictionary.
    void TearDown() override { CCPoolManager::sharedPoolManager()->pop(); }

    TempDir tmp;
    std::string root;
    LocalFileUtils fu;
};
} // namespace

TEST_F(FileUtilsTest, ResolvesThroughSearchPathsAndResolutionOrder)
{
    EXPECT_EQ(std::vector<std::string>{root}, fu.getSearchPaths());
    EXPECT_EQ(root + "a.png", fu.fullPathForFilename("a.png"));

    std::vector<std::string> order;
    order.push_back("hd");
    // Given without a slash; the order read back shows it stored as "hd/".
    fu.setSearchResolutionsOrder(order);
    // The default resolution is always kept, last.
    EXPECT_EQ((std::vector<std::string>{"hd/", ""}), fu.getSearchResolutionsOrder());

    fu.addSearchPath("extra");
    fu.addSearchPath((tmp.path() + "outside").c_str());
    struct Case
    {
        const char* name;
        std::string expected;
    };
    const Case cases[] = {
        {"a.png", root + "hd/a.png"},            // resolution directory first
        {"b.png", root + "extra/b.png"},         // relative search path starts at the root
        {"ui/c.png", root + "ui/hd/c.png"},      // resolution directory goes after the name's folder
        {"d.png", tmp.path() + "outside/d.png"}, // absolute search path as given
        {"missing.png", "missing.png"},          // not found: the name comes back unchanged
    };
    for (const Case& c : cases)
    {
        EXPECT_EQ(c.expected, fu.fullPathForFilename(c.name)) << c.name;
    }
    // An absolute name comes back as given, even though nothing exists there.
    EXPECT_EQ("/abs/path.png", fu.fullPathForFilename("/abs/path.png"));

    // setSearchPaths replaces the list and keeps the root at the end.
    std::vector<std::string> paths;
    paths.push_back("extra/");
    fu.setSearchPaths(paths);
    EXPECT_EQ((std::vector<std::string>{root + "extra/", root}), fu.getSearchPaths());
    // Removes the entry stored as root + "extra/", so the argument is matched the same way it was
    // added.
    fu.removeSearchPath("extra");
    EXPECT_EQ(std::vector<std::string>{root}, fu.getSearchPaths());
}

TEST_F(FileUtilsTest, FullPathsAreCachedUntilPurged)
{
    std::vector<std::string> order;
    order.push_back("hd/");
    fu.setSearchResolutionsOrder(order);
    EXPECT_EQ(root + "hd/a.png", fu.fullPathForFilename("a.png"));
    // The file is deleted, yet the next lookup still returns the cached path.
    ASSERT_EQ(0, remove((root + "hd/a.png").c_str()));
    EXPECT_EQ(root + "hd/a.png", fu.fullPathForFilename("a.png"));
    // After the purge the name is resolved again and falls back to the root copy.
    fu.purgeCachedEntries();
    EXPECT_EQ(root + "a.png", fu.fullPathForFilename("a.png"));
}

TEST_F(FileUtilsTest, PurgeAllEmptiesEverythingUntilInitialisedAgain)
{
    // The dictionary maps "alias.png" to "a.png", so resolving the alias finds the root file.
    CCDictionary* lookup = CCDictionary::create();
    lookup->setObject(CCString::create("a.png"), "alias.png");
    fu.setFilenameLookupDictionary(lookup);
    fu.addSearchPath("extra");
    EXPECT_EQ(root + "a.png", fu.fullPathForFilename("alias.png"));

    // Clears search paths, resolution order, root and lookup dictionary, which is why the alias
    // then comes back unchanged.
    fu.purgeAllCachedEntries();
    EXPECT_TRUE(fu.getSearchPaths().empty());
    EXPECT_TRUE(fu.getSearchResolutionsOrder().empty());
    EXPECT_EQ("", fu.getDefaultResourceRootPath());
    EXPECT_EQ("alias.png", fu.fullPathForFilename("alias.png"));

    fu.setDefaultResourceRootPath(root);
    // init restores the root as search path but not the lookup dictionary, so the alias still
    // stays unresolved.
    fu.init();
    EXPECT_EQ(root + "a.png", fu.fullPathForFilename("a.png"));
    EXPECT_EQ("alias.png", fu.fullPathForFilename("alias.png"));
}

TEST_F(FileUtilsTest, FilenameLookupDictionaryFromPlist)
{
    // The version is filled in with snprintf, giving one file per metadata version.
    const char* plist =
        "<plist><dict><key>metadata</key><dict><key>version</key><integer>%d</integer></dict>"
        "<key>filenames</key><dict><key>old.png</key><string>ui/c.png</string></dict></dict></plist>";
    char text[512];
    snprintf(text, sizeof(text), plist, 2);
    writeFile(root + "lookup-v2.plist", text);
    snprintf(text, sizeof(text), plist, 1);
    writeFile(root + "lookup-v1.plist", text);
    writeFile(root + "lookup-nometa.plist", "<plist><dict><key>filenames</key><dict/></dict></plist>");

    fu.loadFilenameLookupDictionaryFromFile("lookup-nometa.plist");
    // Loading the version-2 file leaves the name unmapped, like the file without metadata; only
    // the version-1 file loaded below maps it.
    fu.loadFilenameLookupDictionaryFromFile("lookup-v2.plist");
    EXPECT_EQ("old.png", fu.fullPathForFilename("old.png"));
    fu.loadFilenameLookupDictionaryFromFile("lookup-v1.plist");
    EXPECT_EQ(root + "ui/c.png", fu.fullPathForFilename("old.png"));
    // The name is mapped through the lookup dictionary, then placed in the relative file's folder
    // "/x/y/".
    EXPECT_STREQ("/x/y/ui/c.png", fu.fullPathFromRelativeFile("old.png", "/x/y/sheet.plist"));
    // With no folder in the relative file, the name comes back alone.
    EXPECT_STREQ("other.png", fu.fullPathFromRelativeFile("other.png", "sheet.plist"));
}

TEST_F(FileUtilsTest, GetFileDataReadsWholeFilesAndFailsCleanly)
{
    // Built with an explicit length of 5 so the embedded zero bytes are kept; they show the read
    // copies bytes rather than text.
    std::string binary("a\0b\0\xff", 5);
    writeFile(root + "bin.dat", binary);
    writeFile(root + "empty.dat", "");

    // Seeded with 99 so the test sees that the call overwrites it.
    unsigned long size = 99;
    unsigned char* data = fu.getFileData("bin.dat", "rb", &size);
    ASSERT_TRUE(data != NULL);
    EXPECT_EQ(binary, std::string((const char*)data, size));
    // The buffer is an array the caller owns.
    delete[] data;

    size = 99;
    // An empty file still gives a buffer, with size 0.
    data = fu.getFileData("empty.dat", "rb", &size);
    EXPECT_TRUE(data != NULL);
    EXPECT_EQ(0u, size);
    delete[] data;

    struct Case
    {
        const char* name;
        const char* log;
    };
    const Case failures[] = {
        {"missing.png", "Get data from file(missing.png) failed!"},
        {"hd", "Get data from file(hd) failed!"}, // a folder
        {"", "Get data from file() failed!"},
    };
    for (const Case& c : failures)
    {
        size = 99;
        // The failure message goes to standard output, so it is captured and searched.
        testing::internal::CaptureStdout();
        data = fu.getFileData(c.name, "rb", &size);
        std::string out = testing::internal::GetCapturedStdout();
        EXPECT_EQ(NULL, data) << c.name;
        EXPECT_EQ(0u, size) << c.name;
        EXPECT_NE(std::string::npos, out.find(c.log)) << out;
    }
    EXPECT_EQ(NULL, fu.getFileData(NULL, "rb", &size));
}

TEST_F(FileUtilsTest, ExistenceAndAbsolutePaths)
{
    EXPECT_TRUE(fu.isFileExist("a.png"));
    // Both a name resolved through the search paths and an absolute path count.
    EXPECT_TRUE(fu.isFileExist(root + "a.png"));
    EXPECT_FALSE(fu.isFileExist("nothing.png"));
    EXPECT_FALSE(fu.isFileExist(""));

    EXPECT_TRUE(fu.isAbsolutePath("/a"));
    EXPECT_FALSE(fu.isAbsolutePath("a/b"));
    EXPECT_FALSE(fu.isAbsolutePath(""));

    EXPECT_EQ(root + "ui/c.png", fu.getFullPathForDirectoryAndFilename(root + "ui/", "c.png"));
    // A relative folder is joined to the root; a missing file below gives an empty string.
    EXPECT_EQ(root + "ui/c.png", fu.getFullPathForDirectoryAndFilename("ui/", "c.png"));
    EXPECT_EQ("", fu.getFullPathForDirectoryAndFilename(root + "ui/", "none.png"));
}

TEST_F(FileUtilsTest, RelativeRootBecomesAbsoluteAndSearchPathsFollowIt)
{
    char cwd[4096];
    // The working directory is changed so the relative root resolves against the temporary folder,
    // and restored before the checks.
    ASSERT_TRUE(getcwd(cwd, sizeof(cwd)) != NULL);
    ASSERT_EQ(0, chdir(tmp.path().c_str()));
    fu.addSearchPath("extra");
    fu.addSearchPath((tmp.path() + "outside").c_str());
    // The relative root becomes absolute against the current directory and gains a slash; the
    // relative search path is re-based onto it, the absolute one kept and given a slash, and the
    // root is listed first.
    fu.setDefaultResourceRootPath("newroot");
    ASSERT_EQ(0, chdir(cwd));

    std::string newRoot = tmp.path() + "newroot/";
    EXPECT_EQ(newRoot, fu.getDefaultResourceRootPath());
    EXPECT_EQ((std::vector<std::string>{newRoot, newRoot + "extra/", tmp.path() + "outside/"}),
              fu.getSearchPaths());
}

TEST(FileUtilsWritableTest, WritableFolderIsCreatedAndProcessWide)
{
    TempDir tmp;
    ScopedWritablePath restore;
    std::string wanted = tmp.path() + "a/b/c";
    // The nested folders do not exist yet; setting the path creates them all and the stored path
    // gains a slash.
    CCFileUtils::sharedFileUtils()->setWritablePath(wanted);
    EXPECT_EQ(wanted + "/", CCFileUtils::sharedFileUtils()->getWritablePath());
    struct stat st;
    ASSERT_EQ(0, stat(wanted.c_str(), &st));
    EXPECT_TRUE(S_ISDIR(st.st_mode));

    // File utilities made afterwards (a package file system, say) start from the same folder.
    LocalFileUtils later;
    EXPECT_EQ(wanted + "/", later.getWritablePath());

    // Deleted behind its back: asking again makes it anew.
    TempDir::removeTree(tmp.path() + "a");
    EXPECT_EQ(wanted + "/", later.getWritablePath());
    EXPECT_EQ(0, stat(wanted.c_str(), &st));
}

TEST(FileUtilsWritableTest, DefaultFolderFollowsXdgDataHome)
{
    TempDir tmp;
    ScopedWritablePath restore;
    // Both variables are saved so they can be put back at the end.
    std::string savedXdg = getenv("XDG_DATA_HOME") ? getenv("XDG_DATA_HOME") : "";
    std::string savedHome = getenv("HOME") ? getenv("HOME") : "";
    // An empty path makes the writable folder come from the environment.
    CCFileUtils::sharedFileUtils()->setWritablePath("");

    setenv("XDG_DATA_HOME", (tmp.path() + "xdg").c_str(), 1);
    // The user data root is XDG_DATA_HOME plus "/kestrel/", and the writable folder adds
    // "default/" beneath it.
    EXPECT_EQ(tmp.path() + "xdg/kestrel/", CCFileUtils::getUserDataRoot());
    EXPECT_EQ(tmp.path() + "xdg/kestrel/default/", CCFileUtils::sharedFileUtils()->getWritablePath());
    EXPECT_TRUE(fileExists(tmp.path() + "xdg/kestrel/default"));

    // A relative XDG_DATA_HOME is not valid and falls back to the home folder.
    setenv("XDG_DATA_HOME", "relative/xdg", 1);
    setenv("HOME", (tmp.path() + "home").c_str(), 1);
    EXPECT_EQ(tmp.path() + "home/.local/share/kestrel/default/",
              CCFileUtils::sharedFileUtils()->getWritablePath());
    EXPECT_TRUE(fileExists(tmp.path() + "home/.local/share/kestrel/default"));

    if (savedXdg.empty())
        unsetenv("XDG_DATA_HOME");
    else
        setenv("XDG_DATA_HOME", savedXdg.c_str(), 1);
    setenv("HOME", savedHome.c_str(), 1);
}

TEST(FileUtilsSharedTest, SetSharedFileUtilsDeletesThePreviousOne)
{
    // Static, because a local class can use a static local but not an automatic one.
    static int s_destroyed = 0;
    class Counted : public CCFileUtils
    {
    public:
        ~Counted() { ++s_destroyed; }
    };
    CCFileUtils* first = new Counted();
    CCFileUtils::setSharedFileUtils(first);
    EXPECT_EQ(first, CCFileUtils::sharedFileUtils());
    // Setting the current instance again does not delete it.
    CCFileUtils::setSharedFileUtils(first);
    EXPECT_EQ(0, s_destroyed);
    // Replacing the instance deletes the previous one; the purge below deletes this one.
    CCFileUtils::setSharedFileUtils(new Counted());
    EXPECT_EQ(1, s_destroyed);
    CCFileUtils::purgeFileUtils();
    EXPECT_EQ(2, s_destroyed);
    // A plain one is made again on demand.
    EXPECT_TRUE(CCFileUtils::sharedFileUtils() != NULL);
}

namespace
{
// Appends v's low 16 bits as two bytes, low byte first: 0x1234 gives 0x34 then 0x12.
void le16(std::string& s, unsigned v)
{
    s += (char)(v & 0xff);
    s += (char)((v >> 8) & 0xff);
}
// Low half first, so 0x04034b50 is written as 50 4b 03 04.
void putLe32(std::string& s, unsigned long v)
{
    le16(s, v & 0xffff);
    le16(s, (v >> 16) & 0xffff);
}

struct ZipMember
{
    std::string name;
    std::string content;
    bool deflate;
};

// Builds a minimal archive the way zip tools lay it out.
std::string makeZip(const std::vector<ZipMember>& members)
{
    std::string out, central;
    for (const ZipMember& m : members)
    {
        std::string data = m.content;
        if (m.deflate)
        {
            z_stream zs;
            memset(&zs, 0, sizeof(zs));
            // Negative window bits give a raw deflate stream with no zlib header, the form zip
            // members use.
            deflateInit2(&zs, 9, Z_DEFLATED, -MAX_WBITS, 8, Z_DEFAULT_STRATEGY);
            // One deflate call with Z_FINISH writes the whole stream, so the buffer is sized to
            // the input plus 64 bytes of headroom and trimmed to total_out afterwards.
            std::string buf(m.content.size() + 64, '\0');
            zs.next_in = (Bytef*)m.content.data();
            zs.avail_in = (uInt)m.content.size();
            zs.next_out = (Bytef*)&buf[0];
            zs.avail_out = (uInt)buf.size();
            deflate(&zs, Z_FINISH);
            buf.resize(zs.total_out);
            deflateEnd(&zs);
            data = buf;
        }
        // The checksum covers the uncompressed content, for both stored and deflated members.
        unsigned long crc = crc32(0, (const Bytef*)m.content.data(), (uInt)m.content.size());
        unsigned long offset = out.size();
        // Local header: signature, version 20, flags 0, method 8 (deflate) or 0 (stored), zero
        // time and date, CRC, compressed size, full size, name length, no extra field; then name
        // and data.
        putLe32(out, 0x04034b50UL);
        le16(out, 20);
        le16(out, 0);
        le16(out, m.deflate ? 8 : 0);
        putLe32(out, 0);
        putLe32(out, crc);
        putLe32(out, data.size());
        putLe32(out, m.content.size());
        le16(out, m.name.size());
        le16(out, 0);
        out += m.name + data;

        // Central entry: signature, versions, flags, method, time and date, CRC, sizes, name
        // length, then zero extra, comment, disk and internal attributes, zero external
        // attributes, and the local header's offset.
        putLe32(central, 0x02014b50UL);
        le16(central, 20);
        le16(central, 20);
        le16(central, 0);
        le16(central, m.deflate ? 8 : 0);
        putLe32(central, 0);
        putLe32(central, crc);
        putLe32(central, data.size());
        putLe32(central, m.content.size());
        le16(central, m.name.size());
        le16(central, 0);
        le16(central, 0);
        le16(central, 0);
        le16(central, 0);
        putLe32(central, 0);
        putLe32(central, offset);
        central += m.name;
    }
    unsigned long cdOffset = out.size();
    out += central;
    // End record: signature, disk numbers 0, entry count on this disk and in all, central
    // directory size and offset, no comment.
    putLe32(out, 0x06054b50UL);
    le16(out, 0);
    le16(out, 0);
    le16(out, members.size());
    le16(out, members.size());
    putLe32(out, central.size());
    putLe32(out, cdOffset);
    le16(out, 0);
    return out;
}
} // namespace

TEST_F(FileUtilsTest, ReadsStoredAndDeflatedZipMembers)
{
    // Mostly 'z' with a letter every seventh byte, so it compresses well yet is not one repeated
    // byte.
    std::string big(5000, 'z');
    for (size_t i = 0; i < big.size(); i += 7)
        big[i] = (char)('a' + i % 26);
    std::vector<ZipMember> members = {
        {"plain.txt", "stored text", false}, {"dir/packed.bin", big, true}, {"empty", "", false}};
    std::string zip = makeZip(members);
    writeFile(root + "pack.zip", zip);

    for (const ZipMember& m : members)
    {
        unsigned long size = 99;
        unsigned char* data = fu.getFileDataFromZip((root + "pack.zip").c_str(), m.name.c_str(), &size);
        ASSERT_TRUE(data != NULL) << m.name;
        EXPECT_EQ(m.content, std::string((const char*)data, size)) << m.name;
        delete[] data;
    }

    unsigned long size = 99;
    // A member that is not in the archive gives NULL and sets the size to 0.
    EXPECT_EQ(NULL, fu.getFileDataFromZip((root + "pack.zip").c_str(), "nope", &size));
    EXPECT_EQ(0u, size);
    EXPECT_EQ(NULL, fu.getFileDataFromZip((root + "none.zip").c_str(), "plain.txt", &size));

    // Damaged archives: cut short, or the deflated bytes spoiled.
    writeFile(root + "cut.zip", zip.substr(0, zip.size() / 2));
    EXPECT_EQ(NULL, fu.getFileDataFromZip((root + "cut.zip").c_str(), "plain.txt", &size));
    std::string spoiled = zip;
    // The first match of the name is in the local header, and with no extra field its data follows
    // at once, so the first 40 bytes of the deflated stream are overwritten.
    size_t at = spoiled.find("dir/packed.bin") + strlen("dir/packed.bin");
    for (size_t i = at; i < at + 40; ++i)
        spoiled[i] = (char)0xff;
    writeFile(root + "spoiled.zip", spoiled);
    EXPECT_EQ(NULL, fu.getFileDataFromZip((root + "spoiled.zip").c_str(), "dir/packed.bin", &size));
}
