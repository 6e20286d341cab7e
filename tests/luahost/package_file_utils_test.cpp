// The package file system: manifest reading and precedence, lookups by file name, the restart's
// re-read, unsafe manifest fields, checks of downloaded copies, plists through the manifest.
#include "TestSupport.h"
#include "package_support.h"

#include "cocoa/CCArray.h"
#include "cocoa/CCDictionary.h"
#include "cocoa/CCString.h"

#include <Poco/Exception.h>

#include <sys/stat.h>

using namespace cocos2d;
using packagetest::PackageTest;

namespace
{

// PackageTest supplies m_package, the folders m_root, m_bundle and m_writable, and the helpers
// putContent, putManifest, entry, reload and read used by every test here.
class PackageFileUtilsTest : public PackageTest
{
};

TEST_F(PackageFileUtilsTest, InstallsItselfAsTheSharedFileUtilsAndIsASingleton)
{
    // The package installs itself as the shared CCFileUtils and both singleton accessors return
    // it; constructing a second one throws Poco's assertion exception.
    EXPECT_EQ(static_cast<CCFileUtils*>(m_package), CCFileUtils::sharedFileUtils());
    EXPECT_EQ(m_package, &CCFileUtilsPackage::getSingleton());
    EXPECT_THROW(new CCFileUtilsPackage(), Poco::AssertionViolationException);
    EXPECT_EQ(m_package, CCFileUtilsPackage::getSingletonPtr());
}

TEST_F(PackageFileUtilsTest, NoManifestAnywhereLeavesItEmpty)
{
    // LogCapture only sees lines logged while it lives, so it is created before reload.
    LogCapture log;
    reload();
    // With preload.xml in neither folder, the writable open fails first and logs its errno text,
    // and the package ends with no entries.
    EXPECT_TRUE(log.contains("writable file open failed[No such file or directory]:" + m_writable.string() +
                             "/preload.xml"));
    EXPECT_TRUE(log.contains("找不到preload.xml文件，无法启动客户端更新"));
    EXPECT_TRUE(m_package->getFileInfos().empty());
}

TEST_F(PackageFileUtilsTest, BundleManifestIsAnnouncedWritableOneIsNot)
{
    // entry(md5, origin, name, extra) builds one file element; the optional fourth argument adds
    // raw attributes such as size.
    std::string md5 = putContent(m_bundle, "bundle text");
    putManifest(m_bundle, "<preload>" + entry(md5, "data/a.txt", "a.txt", " size=\"11\"") + "</preload>");
    {
        LogCapture log;
        reload();
        // The log line expected here appears when the bundle's manifest is parsed; after the
        // writable manifest is added below, its absence is checked.
        EXPECT_TRUE(log.contains("开始解析preload.xml"));
        EXPECT_TRUE(log.contains("Cocos2d: preload file : a.txt\n"));
    }
    // findFileInfo looks entries up by their name attribute; isRom marks an entry served from the
    // bundle, and size comes from the size attribute.
    const CCFileInfo* info = m_package->findFileInfo("a.txt");
    ASSERT_NE(nullptr, info);
    EXPECT_TRUE(info->isRom);
    EXPECT_EQ("data/a.txt", info->origin);
    EXPECT_EQ(md5, info->md5);
    EXPECT_EQ(11u, info->size);
    EXPECT_EQ("bundle text", read("a.txt"));

    // The writable manifest reuses the digest under a new name. Its content file exists only in
    // the bundle, so b.txt is still served from there.
    putManifest(m_writable, "<preload>" + entry(md5, "data/a.txt", "b.txt") + "</preload>");
    {
        LogCapture log;
        reload();
        EXPECT_FALSE(log.contains("开始解析preload.xml"));
        EXPECT_TRUE(log.contains("preload file : b.txt"));
    }
    // The writable manifest replaces the bundle's wholly.
    EXPECT_EQ(nullptr, m_package->findFileInfo("a.txt"));
    EXPECT_EQ("bundle text", read("b.txt"));
}

// A downloaded manifest that does not parse must not take the bundle's intact one away.
TEST_F(PackageFileUtilsTest, DamagedWritableManifestFallsBackToTheBundlesWithWhereItBroke)
{
    std::string md5 = putContent(m_bundle, "bundle text");
    putManifest(m_bundle, "<preload>" + entry(md5, "data/a.txt", "a.txt") + "</preload>");
    // Each case holds a label, the bytes of the writable manifest and the start of the parse
    // position the log must report.
    struct
    {
        const char* what;
        std::string xml;
        const char* where;
    } cases[] = {
        {"garbage", "\x01\x02 not xml at all", "line 1, column 0"},
        {"truncated", "<preload>\n" + entry(md5, "data/b.txt", "b.txt") + "\n<file md5=", "line 3, column"},
        {"empty", "", "line 1, column 0"},
    };
    for (const auto& c : cases)
    {
        putManifest(m_writable, c.xml);
        LogCapture log;
        reload();
        // After the failed parse the bundle's manifest is read instead. a.txt still reads, and
        // even b.txt, which parsed before the break, is absent.
        EXPECT_TRUE(log.contains(m_writable.string() + "/preload.xml does not parse (" + c.where)) << c.what;
        EXPECT_TRUE(log.contains("开始解析preload.xml")) << c.what;
        EXPECT_EQ("bundle text", read("a.txt")) << c.what;
        EXPECT_EQ(nullptr, m_package->findFileInfo("b.txt")) << c.what;
    }
}

// Only regular files are read as manifests: a FIFO in the writable folder would block the open.
TEST_F(PackageFileUtilsTest, ManifestThatIsNotARegularFileIsNotOpened)
{
    std::string md5 = putContent(m_bundle, "bundle text");
    putManifest(m_bundle, "<preload>" + entry(md5, "data/a.txt", "a.txt") + "</preload>");
    // The manifest path is replaced by a FIFO, whose open would wait for a writer, so reload
    // returning at all shows the path was skipped.
    std::filesystem::path fifo = m_writable / "preload.xml";
    std::filesystem::remove(fifo);
    ASSERT_EQ(0, mkfifo(fifo.c_str(), 0600));
    reload();
    // A path that is not a regular file is reported as not existing.
    EXPECT_FALSE(m_package->isWritableFileExist("preload.xml"));
    EXPECT_EQ("bundle text", read("a.txt"));
    std::filesystem::remove(fifo);
}

// Every "file" element at any depth counts, whatever the root is called; a later element of the
// same name replaces an earlier one; entries whose content file is nowhere are dropped.
TEST_F(PackageFileUtilsTest, ManifestEntriesPrecedence)
{
    // first and second are two bundle contents for the same name a.png, deep lives in the writable
    // folder, and missing is a digest with no content file anywhere.
    std::string first = putContent(m_bundle, "first");
    std::string second = putContent(m_bundle, "second");
    std::string deep = putContent(m_writable, "deep");
    std::string missing = packagetest::md5Hex("nowhere");
    // The root is "anything", and d.png sits inside a nested group yet still counts. The "other"
    // element has md5 and name but is not a file element, so it is ignored.
    putManifest(m_bundle, "<anything><file md5=\"" + first + "\" origin=\"x/a.png\" name=\"a.png\"/>" +
                              "<group><other md5=\"" + deep + "\" name=\"o.png\"/>" +
                              entry(deep, "d.png", "d.png") + "</group>" + entry(missing, "m.png", "m.png") +
                              entry(second, "y/a.png", "a.png") + "</anything>");
    LogCapture log;
    reload();
    EXPECT_TRUE(log.contains("file not exist in filesystem:m.png"));
    // An entry served from the writable folder is logged with its full path.
    EXPECT_TRUE(log.contains("preload file : " + m_writable.string() + "/d.png"));
    // Two entries remain: the later a.png and d.png; m.png was dropped for lack of content.
    EXPECT_EQ(2u, m_package->getFileInfos().size());
    EXPECT_EQ("second", read("a.png"));
    // fullPathForFilename returns the origin of the winning entry: y/a.png, not x/a.png.
    EXPECT_EQ("y/a.png", m_package->fullPathForFilename("a.png"));
    EXPECT_EQ("deep", read("d.png"));
    EXPECT_FALSE(m_package->findFileInfo("d.png")->isRom);
    EXPECT_EQ(nullptr, m_package->findFileInfo("o.png"));
    EXPECT_EQ(nullptr, m_package->findFileInfo("m.png"));
}

// The same content file in both folders: the writable copy wins; once it is deleted, reads fail
// until the restart's re-read, which chooses the bundle copy.
TEST_F(PackageFileUtilsTest, WritableCopyWinsUntilDeletedAndReread)
{
    const std::string plain = "shared content";
    std::string md5 = putContent(m_bundle, plain);
    // The same content now sits in both folders under one digest name.
    putContent(m_writable, plain);
    putManifest(m_bundle, "<p>" + entry(md5, "s.txt", "s.txt") + "</p>");
    reload();
    ASSERT_NE(nullptr, m_package->findFileInfo("s.txt"));
    // When both folders hold the content file, the entry points at the writable one.
    EXPECT_FALSE(m_package->findFileInfo("s.txt")->isRom);
    EXPECT_EQ(plain, read("s.txt"));

    // Deleting the writable copy leaves the entry pointing at it, so the read fails with an open
    // error; unlike a rejected copy, nothing falls back to the bundle until the reload.
    std::filesystem::remove(m_writable / md5);
    {
        LogCapture log;
        bool found = true;
        read("s.txt", &found);
        EXPECT_FALSE(found);
        EXPECT_TRUE(log.contains(
            "writable file open failed[No such file or directory]:" + m_writable.string() + "/" + md5));
    }
    reload();
    EXPECT_TRUE(m_package->findFileInfo("s.txt")->isRom);
    EXPECT_EQ(plain, read("s.txt"));
}

TEST_F(PackageFileUtilsTest, LookupUsesTheFileNamePartOnly)
{
    std::string md5 = putContent(m_bundle, "pixels");
    putManifest(m_bundle, "<p>" + entry(md5, "res/ui/a.png", "a.png") + "</p>");
    reload();
    // Each lookup uses only the final path part, so all five paths reach the a.png entry; the
    // second argument of fullPathFromRelativeFile plays no part.
    for (const char* path : {"a.png", "ui/a.png", "res/ui/a.png", "dir1/a.png", "dir2/a.png"})
    {
        SCOPED_TRACE(path);
        EXPECT_TRUE(m_package->isFileExist(path));
        EXPECT_EQ("pixels", read(path));
        EXPECT_EQ("res/ui/a.png", m_package->fullPathForFilename(path));
        EXPECT_STREQ("res/ui/a.png", m_package->fullPathFromRelativeFile(path, "ignored/x.plist"));
    }
    // Case-sensitive, and unknown names keep their name or give the empty string.
    EXPECT_FALSE(m_package->isFileExist("A.png"));
    // An unknown name comes back unchanged from fullPathForFilename but as "" from
    // fullPathFromRelativeFile.
    EXPECT_EQ("ui/none.png", m_package->fullPathForFilename("ui/none.png"));
    EXPECT_STREQ("", m_package->fullPathFromRelativeFile("none.png", "x"));
    // An absolute path is tested by its file name, whether or not the path exists.
    EXPECT_TRUE(m_package->isFileExist("/var/x/a.png"));

    LogCapture log;
    bool found = true;
    unsigned long size = 777;
    // A failed getFileData returns null and leaves the size argument untouched, so 777 stays.
    EXPECT_EQ(nullptr, m_package->getFileData("ui/none.png", "rb", &size));
    EXPECT_EQ(777u, size);
    // The read of an absolute path goes to that path on disk, not to the manifest, so it fails
    // although isFileExist said true by file name.
    read("/var/x/a.png", &found);
    EXPECT_FALSE(found);
    EXPECT_TRUE(log.contains("Cocos2d: file not found:ui/none.png\n"));
    EXPECT_TRUE(log.contains("normal file not found:/var/x/a.png"));
}

TEST_F(PackageFileUtilsTest, AbsolutePathIsReadPlain)
{
    std::string md5 = putContent(m_bundle, "scrambled one");
    putManifest(m_bundle, "<p>" + entry(md5, "a.png", "a.png") + "</p>");
    reload();
    packagetest::writeFile(m_root / "plain" / "a.png", "plain bytes");
    // A plain file at an absolute path is returned as-is, though a manifest entry of the same name
    // holds other content.
    EXPECT_EQ("plain bytes", read((m_root / "plain" / "a.png").string()));
    // A folder opens on Linux but is no file.
    bool found = true;
    read(m_root.string(), &found);
    EXPECT_FALSE(found);
}

TEST_F(PackageFileUtilsTest, EntryDetailsAndEmptyContent)
{
    std::string empty = putContent(m_bundle, "");
    std::string md5 = putContent(m_bundle, "1234567");
    putManifest(m_bundle, "<p>" + entry(empty, "e/empty.bin", "empty.bin", " size=\"0\"") +
                              entry(md5, "n.bin", "n.bin") + entry(md5, "q.bin", "q.bin", " size=\"7px\"") +
                              "</p>");
    reload();
    unsigned long size = 99;
    // Empty content yields a non-null buffer with size 0 (the 99 is overwritten), so a caller can
    // tell empty from missing.
    std::unique_ptr<unsigned char[]> data(m_package->getFileData("empty.bin", "rb", &size));
    EXPECT_NE(nullptr, data.get());
    EXPECT_EQ(0u, size);
    // Without a size attribute the size is 0.
    EXPECT_EQ(0u, m_package->findFileInfo("n.bin")->size);
    // For "7px" the leading digits give 7, and the content still reads in full.
    EXPECT_EQ(7u, m_package->findFileInfo("q.bin")->size);
    EXPECT_EQ("1234567", read("q.bin"));
}

// Manifest fields are joined to folders or handed to loaders: anything that could point outside
// the two folders is refused, with a log line, and the other entries stay.
TEST_F(PackageFileUtilsTest, UnsafeFieldsAreDropped)
{
    std::string md5 = putContent(m_bundle, "ok");
    // A real file sits in the game folder, above the bundle, as the target the "../secret" fields
    // would reach.
    packagetest::writeFile(m_root / "game" / "secret", packagetest::scrambled("secret"));
    // Each case holds a digest override, where null means the valid digest, plus origin, name and
    // the log text after the common prefix.
    struct Case
    {
        const char* md5;
        const char* origin;
        const char* name;
        const char* log;
    } cases[] = {
        {"../secret", "a.txt", "a.txt", "md5 is not 32 hex digits:a.txt [../secret]"},
        {"", "b.txt", "b.txt", "md5 is not 32 hex digits:b.txt []"},
        {"0123456789abcdef0123456789abcde", "c.txt", "c.txt", "md5 is not 32 hex digits:c.txt"},
        {"0123456789abcdef0123456789abcdef0", "d.txt", "d.txt", "md5 is not 32 hex digits:d.txt"},
        {"0123456789abcdef0123456789abcdeg", "e.txt", "e.txt", "md5 is not 32 hex digits:e.txt"},
        {nullptr, "f/g.txt", "f/g.txt", "name is not a plain file name:f/g.txt"},
        {nullptr, "h.txt", "h\\i.txt", "name is not a plain file name:h\\i.txt"},
        {nullptr, "j.txt", "..", "name is not a plain file name:.."},
        {nullptr, "k.txt", "", "name is not a plain file name:"},
        {nullptr, "/etc/passwd", "passwd", "origin leaves the game:passwd [/etc/passwd]"},
        {nullptr, "../x/l.txt", "l.txt", "origin leaves the game:l.txt [../x/l.txt]"},
        {nullptr, "a/../../m.txt", "m.txt", "origin leaves the game:m.txt [a/../../m.txt]"},
    };
    std::string xml = "<p>";
    for (const Case& c : cases)
    {
        // Substituting the valid digest leaves the other fields as the only fault in those
        // entries.
        xml += entry(c.md5 ? c.md5 : md5, c.origin, c.name);
    }
    // This control entry has ".." inside a longer name and an origin with a subfolder, and it is
    // accepted.
    xml += entry(md5, "dir/good..name.txt", "good..name.txt") + "</p>";
    putManifest(m_bundle, xml);

    LogCapture log;
    reload();
    for (const Case& c : cases)
    {
        EXPECT_TRUE(log.contains(std::string("preload entry dropped, ") + c.log)) << c.log;
    }
    // Of the thirteen entries only the control one survives; the md5 cases show that 31 digits, 33
    // digits and a non-hex "g" are all refused.
    ASSERT_EQ(1u, m_package->getFileInfos().size());
    EXPECT_EQ("ok", read("good..name.txt"));
    // The readers themselves never leave their folders either.
    EXPECT_FALSE(m_package->isRomFileExist("../secret"));
    EXPECT_FALSE(m_package->isWritableFileExist("../game/secret"));
    unsigned long size = 0;
    EXPECT_EQ(nullptr, m_package->getRomFileData("../secret", CCFileUtilsPackage::allocateBytes, &size));
    EXPECT_EQ(nullptr,
              m_package->getWritableFileData("/etc/passwd", CCFileUtilsPackage::allocateBytes, &size));
}

// A downloaded copy is used only when its length matches the entry's size (when given) and its
// content hashes to the entry's md5; otherwise the bundle's copy stands in, or the entry goes.
TEST_F(PackageFileUtilsTest, DamagedWritableCopiesAreNotUsed)
{
    const std::string good = "version two of the file";
    std::string md5 = packagetest::md5Hex(good);
    // The bundle holds the good content under its true digest, as the fallback for the cases that
    // share that digest.
    packagetest::writeFile(m_bundle / md5, packagetest::scrambled(good));

    // bundleCopy says whether the writable file uses the bundle's digest name, and so whether a
    // fallback exists when it is rejected.
    struct Case
    {
        const char* name;
        std::string writableContent; // stored scrambled under md5
        std::string sizeAttribute;
        bool bundleCopy;
        const char* log;
    } cases[] = {
        {"short.txt", good.substr(0, 10), "", true,
         "writable copy of short.txt rejected (content does not match its "
         "md5), the bundle copy is used"},
        {"other.txt", "version TWO of the file", "", true,
         "writable copy of other.txt rejected (content does not match its md5)"},
        {"size.txt", good, " size=\"5\"", true,
         "writable copy of size.txt rejected (length 23, manifest says 5), the bundle copy is used"},
        {"gone.txt", "tampered", "", false,
         "writable copy of gone.txt rejected (content does not match its md5), "
         "entry dropped"},
    };
    for (const Case& c : cases)
    {
        SCOPED_TRACE(c.name);
        // Without a bundle copy the name is the digest of other text, so no bundle file matches
        // and the rejected entry is removed.
        std::string file = c.bundleCopy ? md5 : packagetest::md5Hex(std::string("real ") + c.name);
        packagetest::writeFile(m_writable / file, packagetest::scrambled(c.writableContent));
        putManifest(m_writable, "<p>" + entry(file, c.name, c.name, c.sizeAttribute) + "</p>");
        // After reload the entry points at the writable copy; the checks happen at the first read,
        // not here.
        reload();
        ASSERT_NE(nullptr, m_package->findFileInfo(c.name));
        EXPECT_FALSE(m_package->findFileInfo(c.name)->isRom);

        LogCapture log;
        bool found = false;
        // For size.txt the read finds 23 bytes ("version two of the file") against size 5 and
        // rejects the copy on length.
        std::string data = read(c.name, &found);
        EXPECT_TRUE(log.contains(c.log));
        EXPECT_EQ(c.bundleCopy, found);
        if (c.bundleCopy)
        {
            EXPECT_EQ(good, data);
            // Falling back turns the entry into a bundle entry.
            EXPECT_TRUE(m_package->findFileInfo(c.name)->isRom);
        }
        else
        {
            EXPECT_EQ(nullptr, m_package->findFileInfo(c.name));
        }
    }
}

TEST_F(PackageFileUtilsTest, WritableCopyIsCheckedOnceAtFirstRead)
{
    const std::string good = "checked once";
    std::string md5 = putContent(m_writable, good);
    // The size 12 matches the 12 bytes of "checked once".
    putManifest(m_writable, "<p>" + entry(md5, "c.txt", "c.txt", " size=\"12\"") + "</p>");
    reload();
    // verified stays false until a read has checked the copy.
    EXPECT_FALSE(m_package->findFileInfo("c.txt")->verified);
    EXPECT_EQ(good, read("c.txt"));
    EXPECT_TRUE(m_package->findFileInfo("c.txt")->verified);
    // Later reads trust the checked copy (a change of the same length is not re-hashed).
    packagetest::writeFile(m_writable / md5, packagetest::scrambled("CHECKED ONCE"));
    EXPECT_EQ("CHECKED ONCE", read("c.txt"));
    // The restart's re-read checks afresh.
    reload();
    LogCapture log;
    bool found = true;
    read("c.txt", &found);
    EXPECT_FALSE(found);
    // The reload clears verified. The changed content no longer matches its digest and no bundle
    // copy exists, so the entry is dropped.
    EXPECT_TRUE(
        log.contains("writable copy of c.txt rejected (content does not match its md5), entry dropped"));
}

// Bundles made by other tools may name their files otherwise: the digest check can be turned off,
// by the environment or by the application; the length check stays.
TEST_F(PackageFileUtilsTest, DigestCheckIsASetting)
{
    const std::string foreign = "named by another tool";
    const std::string name = "0123456789abcdef0123456789abcdef";
    // The content files are named by well-formed digests that are not the digests of their
    // content.
    packagetest::writeFile(m_writable / name, packagetest::scrambled(foreign));
    packagetest::writeFile(m_writable / "fedcba9876543210fedcba9876543210", packagetest::scrambled(foreign));
    // g.txt gives size 3 against a longer content, to show that the length check remains when the
    // digest check is off.
    putManifest(m_writable, "<p>" + entry(name, "f.txt", "f.txt") +
                                entry("fedcba9876543210fedcba9876543210", "g.txt", "g.txt", " size=\"3\"") +
                                "</p>");

    EXPECT_TRUE(CCFileUtilsPackage::isVerifyWritableMd5());
    // The environment variable set to "0" turns the digest check off.
    setenv("KESTREL_VERIFY_MD5", "0", 1);
    EXPECT_FALSE(CCFileUtilsPackage::isVerifyWritableMd5());
    reload();
    // f.txt is served although its name is not its digest, while g.txt still fails on length.
    EXPECT_EQ(foreign, read("f.txt"));
    bool found = true;
    read("g.txt", &found);
    EXPECT_FALSE(found);

    // The application setting true outweighs the environment's "0".
    CCFileUtilsPackage::setVerifyWritableMd5(true);
    EXPECT_TRUE(CCFileUtilsPackage::isVerifyWritableMd5());
    reload();
    read("f.txt", &found);
    EXPECT_FALSE(found);

    unsetenv("KESTREL_VERIFY_MD5");
    // With the variable gone, the application setting false alone turns the check off.
    CCFileUtilsPackage::setVerifyWritableMd5(false);
    reload();
    EXPECT_EQ(foreign, read("f.txt"));
}

// The restart: purge empties the manifest (script entries included) and init reads it again,
// writable folder first, so a manifest downloaded meanwhile takes effect.
TEST_F(PackageFileUtilsTest, PurgeAndRereadPicksUpDownloads)
{
    std::string v1 = putContent(m_bundle, "main v1");
    std::string img = putContent(m_bundle, "image");
    putManifest(m_bundle,
                "<p>" + entry(v1, "preload/main.lua", "main.lua") + entry(img, "i.png", "i.png") + "</p>");
    reload();
    EXPECT_EQ("main v1", read("preload/main.lua"));

    std::string extra = putContent(m_writable, "added by a script");
    // This adds an entry at run time, outside any manifest, as a script would.
    m_package->addFile(false, "s/extra.lua", "extra.lua", extra, 0);
    EXPECT_EQ("added by a script", read("extra.lua"));

    // Purging drops every entry, the added one included, and lookups fail until init.
    m_package->purgeAllCachedEntries();
    EXPECT_TRUE(m_package->getFileInfos().empty());
    EXPECT_FALSE(m_package->isFileExist("main.lua"));

    std::string v2 = putContent(m_writable, "main v2");
    putManifest(m_writable,
                "<p>" + entry(v2, "preload/main.lua", "main.lua") + entry(img, "i.png", "i.png") + "</p>");
    // init reinstalls the package as the shared file utils and reads the writable manifest first,
    // so main v2 wins and extra.lua, in no manifest, stays gone.
    m_package->init();
    EXPECT_EQ(static_cast<CCFileUtils*>(m_package), CCFileUtils::sharedFileUtils());
    EXPECT_EQ((m_root / "game").string() + "/assets/", m_package->getDefaultResourceRootPath());
    EXPECT_EQ("main v2", read("preload/main.lua"));
    EXPECT_EQ("image", read("i.png"));
    EXPECT_FALSE(m_package->isFileExist("extra.lua"));
}

TEST_F(PackageFileUtilsTest, BrokenManifestKeepsWhatWasRead)
{
    std::string md5 = putContent(m_bundle, "early");
    // The bundle manifest is cut inside a second file element. The entry before the break is kept,
    // unlike a broken writable manifest, which is discarded for the bundle's.
    putManifest(m_bundle, "<p>" + entry(md5, "early.txt", "early.txt") + "<file md5=\"" + md5 + "\" name=");
    reload();
    EXPECT_EQ("early", read("early.txt"));
    EXPECT_EQ(1u, m_package->getFileInfos().size());
}

TEST_F(PackageFileUtilsTest, PlistsAreReadThroughTheManifest)
{
    const std::string dict =
        "<?xml version=\"1.0\" encoding=\"UTF-8\"?>\n"
        "<plist version=\"1.0\"><dict><key>frames</key><dict><key>a.png</key>"
        "<string>{0,0}</string></dict><key>version</key><integer>3</integer></dict></plist>";
    const std::string array =
        "<plist version=\"1.0\"><array><string>x</string><string>y</string></array></plist>";
    std::string dictMd5 = putContent(m_bundle, dict);
    // The dict plist sits in the bundle and the array in the writable folder, both reached through
    // manifest names.
    std::string arrayMd5 = putContent(m_writable, array);
    putManifest(m_bundle, "<p>" + entry(dictMd5, "ui/sheet.plist", "sheet.plist") +
                              entry(arrayMd5, "data/list.plist", "list.plist") + "</p>");
    reload();

    // "res/sheet.plist" is looked up by its file name; the integer comes back as a CCString read
    // with intValue.
    CCDictionary* d = m_package->createCCDictionaryWithContentsOfFile("res/sheet.plist");
    ASSERT_NE(nullptr, d);
    CCString* version = dynamic_cast<CCString*>(d->objectForKey(std::string("version")));
    ASSERT_NE(nullptr, version);
    EXPECT_EQ(3, version->intValue());
    EXPECT_NE(nullptr, dynamic_cast<CCDictionary*>(d->objectForKey(std::string("frames"))));
    // The create functions return objects the caller must release.
    d->release();

    CCArray* a = m_package->createCCArrayWithContentsOfFile("list.plist");
    ASSERT_NE(nullptr, a);
    EXPECT_EQ(2u, a->count());
    a->release();

    EXPECT_EQ(nullptr, m_package->createCCDictionaryWithContentsOfFile("missing.plist"));
}

TEST_F(PackageFileUtilsTest, SearchPathsAndLookupDictionaryHaveNoEffect)
{
    std::string md5 = putContent(m_bundle, "x");
    putManifest(m_bundle, "<p>" + entry(md5, "a/x.png", "x.png") + "</p>");
    reload();
    std::vector<std::string> before = m_package->getSearchPaths();
    // Search paths and the lookup dictionary are ignored: getSearchPaths is unchanged and lookups
    // still go by the manifest.
    m_package->addSearchPath("/somewhere");
    m_package->setSearchPaths(std::vector<std::string>(1, "/elsewhere"));
    m_package->loadFilenameLookupDictionaryFromFile("lookup.plist");
    EXPECT_EQ(before, m_package->getSearchPaths());
    EXPECT_EQ("a/x.png", m_package->fullPathForFilename("x.png"));
}

TEST_F(PackageFileUtilsTest, BundleFolderAndFullPaths)
{
    EXPECT_EQ((m_root / "game").string() + "/", m_package->getBundlePath());
    EXPECT_EQ("assets/", m_package->getResourceDirectory());
    // The game folder itself names the same bundle.
    m_package->setDefaultResourceRootPath((m_root / "game").string());
    EXPECT_EQ((m_root / "game").string() + "/", m_package->getBundlePath());
    EXPECT_EQ((m_root / "game").string() + "/assets/", m_package->getDefaultResourceRootPath());

    packagetest::writeFile(m_bundle / "plain.txt", "p");
    // This lookup goes to the disk, not the manifest: "assets/" is resolved under the bundle path,
    // an absolute folder is used as-is, and a missing file gives "".
    EXPECT_EQ(m_bundle.string() + "/plain.txt",
              m_package->getFullPathForDirectoryAndFilename("assets/", "plain.txt"));
    EXPECT_EQ("", m_package->getFullPathForDirectoryAndFilename("assets/", "none.txt"));
    EXPECT_EQ(m_bundle.string() + "/plain.txt",
              m_package->getFullPathForDirectoryAndFilename(m_bundle.string() + "/", "plain.txt"));
    EXPECT_EQ("", m_package->getFullPathForDirectoryAndFilename("/no/such/", "plain.txt"));
    // isRomFileExist checks the relative path in the bundle folder, and isWritableFileExist checks
    // it in the writable folder.
    EXPECT_TRUE(m_package->isRomFileExist("plain.txt"));
    EXPECT_FALSE(m_package->isWritableFileExist("plain.txt"));

    // Content readers return the bytes as stored.
    packagetest::writeFile(m_writable / "w.bin", "stored");
    unsigned long size = 0;
    // allocateBytes is the allocator passed in, and the test frees its buffer through
    // unique_ptr<unsigned char[]>, that is with delete[].
    std::unique_ptr<unsigned char[]> data(
        m_package->getWritableFileData("w.bin", CCFileUtilsPackage::allocateBytes, &size));
    ASSERT_NE(nullptr, data.get());
    EXPECT_EQ("stored", std::string(reinterpret_cast<const char*>(data.get()), size));

    LogCapture log;
    // A missing bundle file returns null and logs its name.
    EXPECT_EQ(nullptr, m_package->getRomFileData("none.bin", CCFileUtilsPackage::allocateBytes, &size));
    EXPECT_TRUE(log.contains("rom file not found:none.bin"));
}

} // namespace
