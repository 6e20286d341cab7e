/*
 * Exercises CCUserDefault's XML store. Values written through the shared object must survive a
 * purge and reopen, and missing keys must give the defaults. A damaged file must be kept until the
 * next write, and keys or values the XML cannot hold must be refused. The fixture points the
 * shared CCFileUtils writable path at a TempDir and purges the shared object, so each test starts
 * from an empty folder, with the file at path. TearDown purges again before restoring the saved
 * path.
 */
#include "support_temp_dir.h"
#include "platform/CCFileUtils.h"
#include "support/user_default/CCUserDefault.h"

#include <gtest/gtest.h>

#include <cfloat>

USING_NS_CC;

namespace
{
// Each test gets its own writable folder and a fresh shared object that reads from it.
class UserDefaultTest : public ::testing::Test
{
protected:
    void SetUp() override
    {
        // Saved so TearDown can restore the path that later tests see.
        m_saved = CCFileUtils::sharedFileUtils()->getWritablePath();
        CCFileUtils::sharedFileUtils()->setWritablePath(tmp.path());
        // Purged after the path change, so the next sharedUserDefault() reads from the temp
        // folder.
        CCUserDefault::purgeSharedUserDefault();
        path = tmp.path() + "UserDefault.xml";
    }
    void TearDown() override
    {
        CCUserDefault::purgeSharedUserDefault();
        CCFileUtils::sharedFileUtils()->setWritablePath(m_saved);
    }

    // As a new process would see the file.
    CCUserDefault* reopen()
    {
        CCUserDefault::purgeSharedUserDefault();
        return CCUserDefault::sharedUserDefault();
    }

    TempDir tmp;
    std::string path;

private:
    std::string m_saved;
};
} // namespace

TEST_F(UserDefaultTest, ValuesSurviveAReopen)
{
    CCUserDefault* ud = CCUserDefault::sharedUserDefault();
    // The file exists as soon as the shared object is created.
    EXPECT_EQ(path, CCUserDefault::getXMLFilePath());
    EXPECT_TRUE(CCUserDefault::isXMLFileExist());

    const std::string text = "  <a & b> \"q\" \xe4\xb8\xad\r\n\tend  ";
    ud->setBoolForKey("flag", true);
    ud->setBoolForKey("off", false);
    ud->setIntegerForKey("int", -123456);
    // Small, fractional and extreme magnitudes must all come back exact after reopen, so the file
    // has to hold enough digits.
    ud->setFloatForKey("tiny", 1e-7f);
    ud->setFloatForKey("tenth", 0.1f);
    ud->setDoubleForKey("third", 1.0 / 3.0);
    ud->setDoubleForKey("max", DBL_MAX);
    ud->setStringForKey("text", text);
    ud->setStringForKey("empty", "");
    ud->setIntegerForKey("int", 7); // replaced in place

    ud = reopen();
    EXPECT_TRUE(ud->getBoolForKey("flag"));
    EXPECT_FALSE(ud->getBoolForKey("off", true));
    EXPECT_EQ(7, ud->getIntegerForKey("int"));
    EXPECT_EQ(1e-7f, ud->getFloatForKey("tiny"));
    EXPECT_EQ(0.1f, ud->getFloatForKey("tenth"));
    EXPECT_EQ(1.0 / 3.0, ud->getDoubleForKey("third"));
    EXPECT_EQ(DBL_MAX, ud->getDoubleForKey("max"));
    EXPECT_EQ(text, ud->getStringForKey("text"));
    // A stored empty string is a real value, so the default is not used.
    EXPECT_EQ("", ud->getStringForKey("empty", "default"));

    std::string file = readFile(path);
    EXPECT_NE(std::string::npos, file.find("<userDefaultRoot>"));
    EXPECT_NE(std::string::npos, file.find("<int>7</int>"));
    EXPECT_NE(std::string::npos, file.find("<flag>true</flag>"));
    // The first and last <int> are the same match, so replacing a key leaves a single element.
    EXPECT_EQ(file.find("<int>"), file.rfind("<int>"));
}

TEST_F(UserDefaultTest, MissingKeysAnswerTheDefaults)
{
    CCUserDefault* ud = CCUserDefault::sharedUserDefault();
    EXPECT_FALSE(ud->getBoolForKey("none"));
    EXPECT_TRUE(ud->getBoolForKey("none", true));
    EXPECT_EQ(0, ud->getIntegerForKey("none"));
    EXPECT_EQ(-5, ud->getIntegerForKey("none", -5));
    EXPECT_EQ(0.0f, ud->getFloatForKey("none"));
    EXPECT_EQ(2.5f, ud->getFloatForKey("none", 2.5f));
    EXPECT_EQ(0.0, ud->getDoubleForKey("none"));
    EXPECT_EQ(-1.25, ud->getDoubleForKey("none", -1.25));
    EXPECT_EQ("", ud->getStringForKey("none"));
    EXPECT_EQ("dflt", ud->getStringForKey("none", "dflt"));
    // A NULL key reads as missing and gives the default.
    EXPECT_EQ(0, ud->getIntegerForKey(NULL, 0));
}

TEST_F(UserDefaultTest, ReadsAFileWrittenByHand)
{
    // A hand-written file with an escaped entity and a bool stored as false.
    writeFile(path, "<?xml version=\"1.0\" encoding=\"utf-8\"?>\n<userDefaultRoot>\n"
                    "<level>12</level><name>Ann &amp; Bob</name><music>false</music>"
                    "<vol>0.5</vol></userDefaultRoot>");
    CCUserDefault* ud = CCUserDefault::sharedUserDefault();
    EXPECT_EQ(12, ud->getIntegerForKey("level"));
    EXPECT_EQ("Ann & Bob", ud->getStringForKey("name"));
    EXPECT_FALSE(ud->getBoolForKey("music", true));
    EXPECT_EQ(0.5f, ud->getFloatForKey("vol"));
    // Reading alone does not rewrite the file.
    EXPECT_NE(std::string::npos, readFile(path).find("<level>12</level><name>"));
}

TEST_F(UserDefaultTest, CorruptFileStartsEmptyAndIsReplacedOnlyByTheNextWrite)
{
    // The root and name elements never close, so parsing fails.
    const std::string corrupt = "<userDefaultRoot><level>12</level><name>broken";
    writeFile(path, corrupt);

    testing::internal::CaptureStdout();
    CCUserDefault* ud = CCUserDefault::sharedUserDefault();
    std::string out = testing::internal::GetCapturedStdout();
    EXPECT_NE(std::string::npos, out.find("UserDefault.xml is damaged")) << out;

    EXPECT_EQ(-1, ud->getIntegerForKey("level", -1));
    EXPECT_EQ(corrupt, readFile(path));
    // Opening leaves the damaged file as it was and also copies it to a .bak beside it.
    EXPECT_EQ(corrupt, readFile(path + ".bak"));

    // A flush with nothing changed leaves the damaged file alone.
    ud->flush();
    EXPECT_EQ(corrupt, readFile(path));

    // The first real write replaces the damaged file, and the backup stays as it was.
    ud->setIntegerForKey("level", 3);
    ud = reopen();
    EXPECT_EQ(3, ud->getIntegerForKey("level"));
    EXPECT_EQ(corrupt, readFile(path + ".bak"));
}

TEST_F(UserDefaultTest, RefusesKeysAndValuesTheFileCouldNotHold)
{
    CCUserDefault* ud = CCUserDefault::sharedUserDefault();
    ud->setIntegerForKey("good", 1);
    // Empty keys, keys with spaces, keys starting with a digit and keys holding markup characters
    // are each dropped, so the default -1 comes back.
    const char* badKeys[] = {"", "has space", "1starts_with_digit", "a<b", "a/b", "x y='1'", "a&b"};
    for (const char* key : badKeys)
    {
        ud->setIntegerForKey(key, 2);
        EXPECT_EQ(-1, ud->getIntegerForKey(key, -1)) << key;
    }
    // A NULL key is ignored.
    ud->setIntegerForKey(NULL, 2);
    // Each of these values is refused, so the default "none" comes back.
    const char* badValues[] = {"ctrl \x01", "\xff\xfe", "half \xe4\xb8"};
    for (const char* value : badValues)
    {
        ud->setStringForKey("bad", value);
        EXPECT_EQ("none", ud->getStringForKey("bad", "none")) << value;
    }
    // Keys the file can hold, beyond plain ASCII words.
    ud->setIntegerForKey("dotted.key-name_1", 5);
    // Non-ASCII bytes are accepted in a key and survive the reopen.
    ud->setIntegerForKey("\xe4\xb8\xad\xe6\x96\x87", 6);

    ud = reopen();
    EXPECT_EQ(1, ud->getIntegerForKey("good"));
    EXPECT_EQ(5, ud->getIntegerForKey("dotted.key-name_1"));
    EXPECT_EQ(6, ud->getIntegerForKey("\xe4\xb8\xad\xe6\x96\x87"));
    // None of the refused values reached the file.
    EXPECT_EQ("none", ud->getStringForKey("bad", "none"));
}

TEST_F(UserDefaultTest, UnwritableFolderKeepsValuesForTheRun)
{
    // A folder where the file should be makes every write fail.
    ASSERT_EQ(0, mkdir(path.c_str(), 0755));
    // Folders taking both the file's name and the .tmp name beside it mean neither file can be
    // created.
    ASSERT_EQ(0, mkdir((path + ".tmp").c_str(), 0755));
    CCUserDefault* ud = CCUserDefault::sharedUserDefault();
    ud->setStringForKey("k", "v");
    // The value is still held in memory for this run.
    EXPECT_EQ("v", ud->getStringForKey("k"));
}
