/*
 * Exercises plist reading and writing through CCFileUtils, CCDictionary, CCArray and CCDictMaker,
 * using files in a per-test TempDir. On reading, every scalar value comes back as a CCString and
 * containers come back as CCDictionary and CCArray. Failures come back as NULL, with a line logged
 * to stdout. The tests check that writes leave no .tmp file beside the target and that a refused
 * write keeps the old file unchanged. MemoryFileUtils is installed as the shared file utils to
 * show that reads resolve and load names through it.
 */
#include "support_temp_dir.h"
#include "cocoa/CCAutoreleasePool.h"
#include "cocoa/CCBool.h"
#include "cocoa/CCData.h"
#include "cocoa/CCDictionary.h"
#include "cocoa/CCDouble.h"
#include "cocoa/CCFloat.h"
#include "cocoa/CCInteger.h"
#include "platform/CCFileUtils.h"
#include "support/CCPlistParser.h"

#include <gtest/gtest.h>

#include <map>

USING_NS_CC;

namespace
{
class PlistTest : public ::testing::Test
{
protected:
    // The pool collects the autoreleased results of readDict and the create() helpers and is
    // popped after each test.
    void SetUp() override { CCPoolManager::sharedPoolManager()->push(); }
    void TearDown() override { CCPoolManager::sharedPoolManager()->pop(); }

    CCDictionary* readDict(const std::string& path)
    {
        // The returned dictionary is owned by the caller. Autoreleasing it lets tests skip
        // release, and NULL passes through untouched.
        CCDictionary* d = CCFileUtils::sharedFileUtils()->createCCDictionaryWithContentsOfFile(path);
        if (d)
            d->autorelease();
        return d;
    }

    // Made per test, so each test writes into its own folder, which is removed afterwards.
    TempDir tmp;
};

std::string str(CCDictionary* d, const char* key)
{
    // An absent key or a non-string value both give the <missing> marker, which keeps failure
    // messages readable.
    CCString* s = dynamic_cast<CCString*>(d->objectForKey(std::string(key)));
    return s ? s->m_sString : std::string("<missing>");
}

std::string str(CCArray* a, unsigned int i)
{
    // The index is checked first, so a short array gives <missing> instead of reaching
    // objectAtIndex.
    CCString* s = i < a->count() ? dynamic_cast<CCString*>(a->objectAtIndex(i)) : NULL;
    return s ? s->m_sString : std::string("<missing>");
}

// Serves files from memory, as a package file system would.
class MemoryFileUtils : public CCFileUtils
{
public:
    // Keyed by the resolved name, that is, with the mem: prefix that fullPathForFilename adds.
    std::map<std::string, std::string> files;
    // Holds the mode of each getFileData call in order, so a test can check how the reader opens
    // files.
    std::vector<std::string> modes;

    // Every name resolves whether or not it exists; getFileData decides presence.
    std::string fullPathForFilename(const char* name) { return std::string("mem:") + name; }
    // Returns a new[] buffer holding the stored bytes and sets *size. An unknown name gives NULL
    // and leaves *size untouched.
    unsigned char* getFileData(const char* name, const char* mode, unsigned long* size)
    {
        modes.push_back(mode);
        std::map<std::string, std::string>::iterator it = files.find(name);
        if (it == files.end())
            return NULL;
        unsigned char* buf = new unsigned char[it->second.size() + 1];
        memcpy(buf, it->second.data(), it->second.size());
        *size = it->second.size();
        return buf;
    }
};
} // namespace

TEST_F(PlistTest, ReadsEveryValueKindAsTheEngineDoes)
{
    // Covers each value element plus entity escapes, an empty string element, an escaped key,
    // nested containers and a repeated key.
    const char* text =
        "<?xml version=\"1.0\" encoding=\"UTF-8\"?>\n"
        "<!DOCTYPE plist PUBLIC \"-//Apple//DTD PLIST 1.0//EN\" "
        "\"http://www.apple.com/DTDs/PropertyList-1.0.dtd\">\n"
        "<plist version=\"1.0\">\n<dict>\n"
        "  <key>str</key><string>  a &amp; b &lt;c&gt; \xe4\xb8\xad </string>\n"
        "  <key>int</key><integer>-42</integer>\n"
        "  <key>real</key><real>3.25</real>\n"
        "  <key>yes</key><true/>\n"
        "  <key>no</key><false/>\n"
        "  <key>date</key><date>2013-01-02T03:04:05Z</date>\n"
        "  <key>data</key><data>\n\tAAEC\n\tAw==\n</data>\n"
        "  <key>empty</key><string/>\n"
        "  <key>k&amp;y</key><string>entity key</string>\n"
        "  <key>nested</key><dict><key>inner</key><array><string>x</string><array><integer>1</integer>"
        "</array><dict/></array></dict>\n"
        "  <key>dup</key><string>first</string>\n"
        "  <key>dup</key><string>second</string>\n"
        "</dict>\n</plist>\n";
    writeFile(tmp.path() + "all.plist", text);
    CCDictionary* d = readDict(tmp.path() + "all.plist");
    ASSERT_TRUE(d != NULL);

    // Entities are decoded, and leading and trailing whitespace in a string body is kept.
    EXPECT_EQ("  a & b <c> \xe4\xb8\xad ", str(d, "str"));
    EXPECT_EQ("-42", str(d, "int"));
    EXPECT_EQ("3.25", str(d, "real"));
    // true and false read back as "1" and "0".
    EXPECT_EQ("1", str(d, "yes"));
    EXPECT_EQ("0", str(d, "no"));
    EXPECT_EQ("2013-01-02T03:04:05Z", str(d, "date"));
    // data is kept as its raw text, whitespace included, not decoded to bytes.
    EXPECT_EQ("\n\tAAEC\n\tAw==\n", str(d, "data"));
    EXPECT_EQ("", str(d, "empty"));
    EXPECT_EQ("entity key", str(d, "k&y"));
    // A repeated key keeps its last value.
    EXPECT_EQ("second", str(d, "dup"));
    // 11 keys: twelve key elements, one of them repeated.
    EXPECT_EQ(11u, d->count());

    CCDictionary* nested = dynamic_cast<CCDictionary*>(d->objectForKey(std::string("nested")));
    ASSERT_TRUE(nested != NULL);
    CCArray* inner = dynamic_cast<CCArray*>(nested->objectForKey(std::string("inner")));
    ASSERT_TRUE(inner != NULL);
    ASSERT_EQ(3u, inner->count());
    EXPECT_EQ("x", str(inner, 0));
    // Element 1 of inner is itself an array holding the integer 1.
    CCArray* deeper = dynamic_cast<CCArray*>(inner->objectAtIndex(1));
    ASSERT_TRUE(deeper != NULL);
    EXPECT_EQ("1", str(deeper, 0));
    EXPECT_TRUE(dynamic_cast<CCDictionary*>(inner->objectAtIndex(2)) != NULL);
    // The caller holds the only reference to the result.
    EXPECT_EQ(1u, d->retainCount());
}

TEST_F(PlistTest, ArrayRootsAndRootKindMismatch)
{
    writeFile(tmp.path() + "arr.plist", "<plist><array><string>a</string><true/><dict><key>k</key>"
                                        "<string>v</string></dict></array></plist>");
    CCArray* arr = CCFileUtils::sharedFileUtils()->createCCArrayWithContentsOfFile(tmp.path() + "arr.plist");
    ASSERT_TRUE(arr != NULL);
    EXPECT_EQ(3u, arr->count());
    EXPECT_EQ("a", str(arr, 0));
    EXPECT_EQ("1", str(arr, 1));
    // Unlike readDict's results, this reference is owned by the test and released directly.
    arr->release();

    // A dictionary request on an array-rooted file gives NULL, and so do the reverse and a missing
    // file.
    EXPECT_EQ(NULL, readDict(tmp.path() + "arr.plist"));
    writeFile(tmp.path() + "dict.plist", "<plist><dict/></plist>");
    EXPECT_EQ(NULL,
              CCFileUtils::sharedFileUtils()->createCCArrayWithContentsOfFile(tmp.path() + "dict.plist"));
    EXPECT_EQ(NULL, readDict(tmp.path() + "none.plist"));
}

TEST_F(PlistTest, MalformedDocumentsGiveNullAndALogLine)
{
    // Each must give NULL and print a line with the parser prefix.
    const char* cases[] = {
        "",
        "not xml at all",
        "<plist><dict><key>a</key><string>b</string></dict>",                // unclosed root
        "<plist><dict><key>a</key><string>b</dict></plist>",                 // crossed tags
        "<plist><dict><key>a</key><string>b</string></dict></plist><x/>",    // junk after the root
        "<plist><dict><key>a</key><string>\xff\xfe</string></dict></plist>", // not UTF-8
        "<plist><dict><key>a</key><string>&undefined;</string></dict></plist>",
    };
    int n = 0;
    for (const char* c : cases)
    {
        // A distinct file per case, numbered by n.
        std::string path = tmp.path() + "bad" + std::to_string(n++) + ".plist";
        writeFile(path, c);
        // stdout is captured around each read, so one case's log line cannot satisfy another.
        testing::internal::CaptureStdout();
        CCDictionary* d = readDict(path);
        std::string out = testing::internal::GetCapturedStdout();
        EXPECT_EQ(NULL, d) << c;
        EXPECT_NE(std::string::npos, out.find("Cocos2d: CCSAXParser: ")) << c;
    }

    // Nesting deep enough to exhaust the stack when released is refused.
    std::string deep = "<plist>";
    for (int i = 0; i < 100000; ++i)
        deep += "<array>";
    for (int i = 0; i < 100000; ++i)
        deep += "</array>";
    deep += "</plist>";
    // Read as an array, since the root's child is an array, so the NULL here comes from the depth
    // and not from a root kind mismatch.
    writeFile(tmp.path() + "deep.plist", deep);
    EXPECT_EQ(NULL,
              CCFileUtils::sharedFileUtils()->createCCArrayWithContentsOfFile(tmp.path() + "deep.plist"));
}

TEST_F(PlistTest, ValuesWithoutUsableKeysAreSkipped)
{
    // Parses from memory. The returned dictionary is owned and released at the end.
    CCDictMaker maker;
    // A string with no key before it, an empty key, and an unkeyed value inside the nested dict
    // are all dropped. ok keeps its now-empty dict, and after still follows, giving 2 keys.
    std::string text =
        "<plist><dict><string>orphan</string><key></key><string>empty key</string>"
        "<key>ok</key><dict><string>orphan2</string></dict><key>after</key><integer>1</integer>"
        "</dict></plist>";
    CCDictionary* d = maker.dictionaryWithData(text.data(), (unsigned int)text.size());
    ASSERT_TRUE(d != NULL);
    EXPECT_EQ(2u, d->count());
    EXPECT_EQ("1", str(d, "after"));
    CCDictionary* ok = dynamic_cast<CCDictionary*>(d->objectForKey(std::string("ok")));
    ASSERT_TRUE(ok != NULL);
    EXPECT_EQ(0u, ok->count());
    d->release();
}

TEST_F(PlistTest, WriteToFileRoundTrip)
{
    // Holds one value of each kind the writer handles, an integer-keyed inner dictionary, and a
    // key that needs escaping.
    CCDictionary* d = CCDictionary::create();
    d->setObject(CCString::create("  <&> \"quoted\" \xe4\xb8\xad\r\n\ttabbed  "), "text");
    d->setObject(CCString::create(""), "empty");
    d->setObject(CCInteger::create(-7), "int");
    d->setObject(CCFloat::create(0.1f), "float");
    d->setObject(CCDouble::create(1.0 / 3.0), "double");
    d->setObject(CCBool::create(true), "yes");
    d->setObject(CCBool::create(false), "no");
    unsigned char bytes[] = {0, 1, 2, 3};
    d->setObject(CCData::create(bytes, 4), "data");
    CCArray* arr = CCArray::create();
    arr->addObject(CCString::create("a"));
    CCDictionary* byInt = CCDictionary::create();
    // An integer key comes back from the file as the string key "5".
    byInt->setObject(CCString::create("five"), (intptr_t)5);
    arr->addObject(byInt);
    d->setObject(arr, "list");
    d->setObject(CCString::create("key text"), "k<&>");

    std::string path = tmp.path() + "out.plist";
    ASSERT_TRUE(CCFileUtils::sharedFileUtils()->writeToFile(d, path));
    EXPECT_FALSE(fileExists(path + ".tmp"));

    CCDictionary* r = readDict(path);
    ASSERT_TRUE(r != NULL);
    EXPECT_EQ(d->count(), r->count());
    EXPECT_EQ("  <&> \"quoted\" \xe4\xb8\xad\r\n\ttabbed  ", str(r, "text"));
    EXPECT_EQ("", str(r, "empty"));
    EXPECT_EQ("-7", str(r, "int"));
    // Compared after atof, so the written text must carry enough digits to round-trip 0.1f and 1/3
    // exactly.
    EXPECT_EQ(0.1f, (float)atof(str(r, "float").c_str()));
    EXPECT_EQ(1.0 / 3.0, atof(str(r, "double").c_str()));
    EXPECT_EQ("1", str(r, "yes"));
    EXPECT_EQ("0", str(r, "no"));
    // CCData is written as base64 and read back as that text, not as bytes.
    EXPECT_EQ("AAECAw==", str(r, "data"));
    EXPECT_EQ("key text", str(r, "k<&>"));
    CCArray* list = dynamic_cast<CCArray*>(r->objectForKey(std::string("list")));
    ASSERT_TRUE(list != NULL);
    ASSERT_EQ(2u, list->count());
    CCDictionary* five = dynamic_cast<CCDictionary*>(list->objectAtIndex(1));
    ASSERT_TRUE(five != NULL);
    EXPECT_EQ("five", str(five, "5"));

    // Key order survives the trip.
    CCArray* keys = r->allKeys();
    EXPECT_STREQ("text", ((CCString*)keys->objectAtIndex(0))->getCString());
    EXPECT_STREQ("k<&>", ((CCString*)keys->lastObject())->getCString());
}

TEST_F(PlistTest, WriteRefusesWhatCannotBeReadBackAndKeepsTheOldFile)
{
    std::string path = tmp.path() + "keep.plist";
    // Every refused write below must leave this content in place.
    writeFile(path, "old content");
    CCDictionary* bad[3];
    for (int i = 0; i < 3; ++i)
        bad[i] = CCDictionary::create();
    // Three refusals: a control character, invalid UTF-8 bytes, and a plain CCObject, which has no
    // plist form.
    bad[0]->setObject(CCString::create("control \x01 char"), "k");
    bad[1]->setObject(CCString::create("\xff\xfe not utf-8"), "k");
    bad[2]->setObject(CCString::create("fine"), "k");
    bad[2]->setObject(new CCObject(), "plain object");
    // Drops the reference that new gave, so the dictionary holds the only one.
    bad[2]->objectForKey(std::string("plain object"))->release();

    for (CCDictionary* d : bad)
    {
        EXPECT_FALSE(CCFileUtils::sharedFileUtils()->writeToFile(d, path));
        EXPECT_EQ("old content", readFile(path));
        EXPECT_FALSE(fileExists(path + ".tmp"));
    }
    // A NULL dictionary and a path inside a folder that does not exist also return false.
    EXPECT_FALSE(CCFileUtils::sharedFileUtils()->writeToFile(NULL, path));
    EXPECT_FALSE(CCFileUtils::sharedFileUtils()->writeToFile(bad[2], tmp.path() + "no/such/dir/x.plist"));
}

TEST_F(PlistTest, ReadsGoThroughTheSharedFileUtils)
{
    MemoryFileUtils* mem = new MemoryFileUtils();
    mem->files["mem:virtual.plist"] = "<plist><dict><key>from</key><string>memory</string></dict></plist>";
    // Saved because purging drops the shared instance, and the new instance made afterwards gets
    // this path back.
    std::string writable = CCFileUtils::sharedFileUtils()->getWritablePath();
    CCFileUtils::setSharedFileUtils(mem);

    // Resolves through the shared utils, so the mem: entry is found.
    CCDictionary* d = CCDictionary::createWithContentsOfFile("virtual.plist");
    ASSERT_TRUE(d != NULL);
    EXPECT_EQ("memory", str(d, "from"));
    // Exactly one load, opened in "rt" mode.
    EXPECT_EQ(std::vector<std::string>{"rt"}, mem->modes);
    EXPECT_EQ(NULL, CCArray::createWithContentsOfFile("absent.plist"));

    CCFileUtils::purgeFileUtils();
    CCFileUtils::sharedFileUtils()->setWritablePath(writable);
}
