/*
 * Checks the package scrambler: the default key table must match fixed known answers, each buffer
 * is combined with one table byte picked by its length, unscrambling undoes scrambling, and a
 * 16-word seed can replace the default either through the KESTREL_SCRAMBLE_SEED environment
 * variable or through setScrambleSeed. The fixture resets both before and after every test,
 * because the seed setting is process-wide state that outlives a single test. tableDigest reduces
 * the whole table to one MD5 hex string, so tables built from different seeds can be compared in
 * one assertion.
 */
#include "PackageScramble.h"
#include "TestSupport.h"

#include <Poco/DigestEngine.h>
#include <Poco/MD5Engine.h>
#include <gtest/gtest.h>

#include <cstdlib>
#include <string>
#include <vector>

using namespace cocos2d;

namespace
{

std::string tableDigest()
{
    Poco::MD5Engine md5;
    // Hashes exactly kScrambleTableSize bytes, so the digest covers the whole table and changes if
    // any entry changes.
    md5.update(getScrambleTable(), kScrambleTableSize);
    return Poco::DigestEngine::digestToHex(md5.digest());
}

// Every test leaves the seed setting as it found it: no override, no environment variable.
class ScrambleTest : public testing::Test
{
protected:
    void SetUp() override { reset(); }
    void TearDown() override { reset(); }
    static void reset()
    {
        // The variable is cleared before the setter runs because passing nullptr makes the table
        // follow the environment when the variable is set, as SeedSettingFromEnvironmentAndSetter
        // shows; the reverse order could leave a table seeded from a stale value.
        unsetenv("KESTREL_SCRAMBLE_SEED");
        setScrambleSeed(nullptr);
    }
};

// Values computed by a separate implementation of the published generator. A change here means
// every packed asset made so far becomes unreadable.
TEST_F(ScrambleTest, DefaultTableKnownAnswer)
{
    WellRng512 rng;
    EXPECT_EQ(0x4688dd92u, rng.WELLRNG512());
    EXPECT_EQ(0xc598db18u, rng.WELLRNG512());
    EXPECT_EQ(0x21ac22a3u, rng.WELLRNG512());

    const unsigned char* table = getScrambleTable();
    // Each expected byte is the low byte of the matching generator output above: 0x92 from
    // 0x4688dd92, 0x18 from 0xc598db18 and 0xa3 from 0x21ac22a3.
    const unsigned char head[8] = {0x92, 0x18, 0xa3, 0x14, 0x08, 0x0f, 0xf0, 0x4e};
    EXPECT_EQ(std::string(reinterpret_cast<const char*>(head), 8),
              std::string(reinterpret_cast<const char*>(table), 8));
    EXPECT_EQ("43df6a176b85d7f22bc4329ed7819540", tableDigest());
}

TEST_F(ScrambleTest, KeyByteChosenByLengthModulo1024)
{
    const unsigned char* table = getScrambleTable();
    struct Case
    {
        size_t length;
        size_t entry;
    } cases[] = {{1, 1}, {7, 7}, {1024, 0}, {1025, 1}, {2048, 0}, {4099, 3}};
    for (const Case& c : cases)
    {
        // An all-zero buffer makes every output byte equal the key byte itself; for example,
        // length 4099 gives 4099 % 1024 = 3, so every byte must equal table[3].
        std::vector<unsigned char> buffer(c.length, 0);
        scrambleBuffer(buffer.data(), buffer.size());
        for (size_t i = 0; i < buffer.size(); ++i)
        {
            ASSERT_EQ(table[c.entry], buffer[i]) << "length " << c.length << " byte " << i;
        }
    }
}

TEST_F(ScrambleTest, ScramblingTwiceRestores)
{
    std::string original;
    // 3001 bytes, longer than two full table cycles; multiplying by 31 keeps neighbouring bytes
    // different, so the data is not uniform.
    for (int i = 0; i < 3001; ++i)
    {
        original.push_back(static_cast<char>(i * 31));
    }
    std::string data = original;
    scrambleBuffer(&data[0], data.size());
    EXPECT_NE(original, data);
    unscrambleBuffer(&data[0], data.size());
    EXPECT_EQ(original, data);

    // Zero-length calls must be accepted, both with a null pointer and with the data pointer of an
    // empty string.
    scrambleBuffer(nullptr, 0);
    std::string empty;
    scrambleBuffer(&empty[0], 0);
    EXPECT_TRUE(empty.empty());
}

TEST_F(ScrambleTest, ParseSeedWords)
{
    const std::string sixteen = "1,2,3,4,5,6,7,8,9,a,b,c,d,e,f,10";
    unsigned int seed[kScrambleSeedWords] = {};
    ASSERT_TRUE(parseScrambleSeed(sixteen, seed));
    EXPECT_EQ(1u, seed[0]);
    EXPECT_EQ(0x10u, seed[15]);

    ASSERT_TRUE(parseScrambleSeed(" 0xDEADBEEF , 0X1,2,3,4,5,6,7,8,9,a,b,c,d,e, ffffffff ", seed));
    EXPECT_EQ(0xDEADBEEFu, seed[0]);
    EXPECT_EQ(0xFFFFFFFFu, seed[15]);

    const char* bad[] = {
        "",
        "1,2,3,4,5,6,7,8,9,a,b,c,d,e,f",       // fifteen
        "1,2,3,4,5,6,7,8,9,a,b,c,d,e,f,10,11", // seventeen
        "1,2,3,4,5,6,7,8,9,a,b,c,d,e,f,",      // empty last word
        "1,2,3,4,5,6,7,8,9,a,b,c,d,e,f,g",     // not hex
        "1,2,3,4,5,6,7,8,9,a,b,c,d,e,f,100000000",
        "1;2;3;4;5;6;7;8;9;a;b;c;d;e;f;10",
    };
    for (const char* text : bad)
    {
        // Only the first word is set to 99, and it must still be 99 afterwards, which checks that
        // a rejected text does not write the first output word.
        unsigned int untouched[kScrambleSeedWords] = {99};
        EXPECT_FALSE(parseScrambleSeed(text, untouched)) << text;
        EXPECT_EQ(99u, untouched[0]) << text;
    }
}

TEST_F(ScrambleTest, SeedSettingFromEnvironmentAndSetter)
{
    const std::string defaultDigest = tableDigest();

    unsigned int words[kScrambleSeedWords];
    for (int i = 0; i < kScrambleSeedWords; ++i)
    {
        words[i] = static_cast<unsigned int>(i + 1);
    }
    // Same words through the environment and through the setter give the same table.
    setenv("KESTREL_SCRAMBLE_SEED", "1,2,3,4,5,6,7,8,9,a,b,c,d,e,f,10", 1);
    setScrambleSeed(nullptr);
    EXPECT_EQ("2ca61b8f292eddd2cc3d601124359e58", tableDigest());
    unsigned int current[kScrambleSeedWords];
    getScrambleSeed(current);
    EXPECT_EQ(5u, current[4]);

    unsetenv("KESTREL_SCRAMBLE_SEED");
    setScrambleSeed(words);
    EXPECT_EQ("2ca61b8f292eddd2cc3d601124359e58", tableDigest());

    setScrambleSeed(nullptr);
    EXPECT_EQ(defaultDigest, tableDigest());
}

TEST_F(ScrambleTest, MalformedEnvironmentFallsBackWithoutLoggingTheValue)
{
    const std::string defaultDigest = tableDigest();
    // Two words instead of sixteen, so the environment value cannot be parsed.
    setenv("KESTREL_SCRAMBLE_SEED", "cafe,babe", 1);
    setScrambleSeed(nullptr);
    // The capture starts after setScrambleSeed, so the warning naming the variable must be written
    // when the table is next built by tableDigest, not by the setter.
    LogCapture log;
    EXPECT_EQ(defaultDigest, tableDigest());
    const std::string& text = log.text();
    EXPECT_NE(std::string::npos, text.find("KESTREL_SCRAMBLE_SEED"));
    EXPECT_EQ(std::string::npos, text.find("cafe"));
}

} // namespace
