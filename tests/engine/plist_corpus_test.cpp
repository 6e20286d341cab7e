// What the property-list reader makes of its seed corpus: valid documents are read, broken ones are
// refused whole. The replay of the corpus only shows that nothing crashes; this keeps the seeds
// reaching the paths they were written for.
#include "cocoa/CCArray.h"
#include "cocoa/CCAutoreleasePool.h"
#include "cocoa/CCDictionary.h"
#include "cocoa/CCString.h"
#include "sprite_nodes/CCSpriteFrameCache.h"
#include "support/CCPlistParser.h"

#include <gtest/gtest.h>

#include <cctype>
#include <filesystem>
#include <fstream>
#include <iterator>
#include <string>

using namespace cocos2d;

namespace
{
// The top-level container a seed should yield. Dict means only dictionaryWithData succeeds, Array
// means only arrayWithData succeeds, and None means both refuse.
enum class Root
{
    Dict,
    Array,
    None
};

struct Seed
{
    const char* name;
    Root root;
};

// The seeds are found through the source tree, wherever the test binary runs from.
const std::filesystem::path kCorpora = std::filesystem::path(KESTREL_SOURCE_DIR) / "tests/engine/corpus";

// Reads the file's raw bytes. A file that cannot be opened gives the same empty string as an empty
// seed.
std::string readSeed(const std::string& name, const char* corpus = "plist")
{
    std::ifstream in(kCorpora / corpus / name, std::ios::binary);
    return std::string((std::istreambuf_iterator<char>(in)), std::istreambuf_iterator<char>());
}

class PlistCorpusTest : public testing::TestWithParam<Seed>
{
protected:
    // A pool pushed for each test and popped after it frees the test's autoreleased objects when
    // the test ends.
    void SetUp() override { CCPoolManager::sharedPoolManager()->push(); }
    void TearDown() override { CCPoolManager::sharedPoolManager()->pop(); }
};

// Every seed is given to both readers, and its root says which reader, if any, must succeed.
const Seed kSeeds[] = {
    {"every-kind", Root::Dict},
    {"array-root", Root::Array},
    {"empty-dict", Root::Dict},
    {"empty-array", Root::Array},
    {"bare-dict", Root::Dict},
    {"string-root", Root::None},
    {"keys-odd", Root::Dict},
    {"array-with-keys", Root::Array},
    {"unknown-elements", Root::Dict},
    // Only the first top-level value counts.
    {"second-root", Root::Dict},
    {"attributes", Root::Dict},
    {"comments-pi", Root::Dict},
    {"utf16-bom", Root::Dict},
    {"utf16-declared-utf8", Root::None},
    {"latin1-declared", Root::Dict},
    {"crlf-lines", Root::Dict},
    {"sheet-format0", Root::Dict},
    {"sheet-format1", Root::Dict},
    {"sheet-format2", Root::Dict},
    {"sheet-format3-aliases", Root::Dict},
    {"particle-gravity", Root::Dict},
    {"particle-radius", Root::Dict},
    {"particle-embedded", Root::Dict},
    {"particle-bad-base64", Root::Dict},
    {"particle-base64-not-gzip", Root::Dict},
    {"particle-huge-numbers", Root::Dict},
    {"data-bad-base64", Root::Dict},
    {"huge-numbers", Root::Dict},
    {"deep-nesting-limit", Root::Array},
    {"internal-entity", Root::Dict},
    {"external-entity", Root::Dict},
    {"truncated-mid-element", Root::None},
    {"truncated-in-tag", Root::None},
    {"truncated-in-entity", Root::None},
    {"bad-nesting", Root::None},
    {"unclosed-root", Root::None},
    {"close-without-open", Root::None},
    {"deep-nesting-over", Root::None},
    {"deep-nesting-unclosed", Root::None},
    {"bad-utf8", Root::None},
    {"bad-utf8-in-key", Root::None},
    {"bad-char-ref", Root::None},
    // The document's external DTD (never read) could declare it: the reference is skipped.
    {"undefined-entity", Root::Dict},
    {"undefined-entity-no-dtd", Root::None},
    {"entity-expansion", Root::None},
    {"empty", Root::None},
    {"single-byte", Root::None},
    {"key-at-root", Root::None},
    {"not-xml", Root::None},
    {"binary-plist-magic", Root::None},
    {"text-after-root", Root::None},
};

TEST_P(PlistCorpusTest, ReadsValidSeedsAndRefusesBrokenOnes)
{
    const Seed& seed = GetParam();
    std::string text = readSeed(seed.name);
    // Only the seed named "empty" may read as empty text; any other empty result means the file
    // was not found.
    ASSERT_FALSE(text.empty() && std::string(seed.name) != "empty") << "missing seed";
    CCDictMaker maker;
    CCDictionary* dict = maker.dictionaryWithData(text.data(), (unsigned int)text.size());
    CCArray* array = maker.arrayWithData(text.data(), (unsigned int)text.size());
    // Compared as booleans, so a reader that should refuse must return null, and one that should
    // read must return an object.
    EXPECT_EQ(seed.root == Root::Dict, dict != NULL);
    EXPECT_EQ(seed.root == Root::Array, array != NULL);
    // CC_SAFE_RELEASE skips a null result, so only what was made is released.
    CC_SAFE_RELEASE(dict);
    CC_SAFE_RELEASE(array);
}

// The test names are the seed names with each character that is not a letter or digit turned into
// '_'. For example, "sheet-format3-aliases" becomes "sheet_format3_aliases", because gtest names
// may not hold hyphens.
INSTANTIATE_TEST_SUITE_P(Seeds, PlistCorpusTest, testing::ValuesIn(kSeeds),
                         [](const testing::TestParamInfo<Seed>& info)
                         {
                             std::string name = info.param.name;
                             for (char& c : name)
                             {
                                 if (!isalnum((unsigned char)c))
                                     c = '_';
                             }
                             return name;
                         });

TEST_F(PlistCorpusTest, NestingIsReadUpToTheLimitAndNoDeeper)
{
    std::string text = readSeed("deep-nesting-limit");
    CCDictMaker maker;
    CCArray* root = maker.arrayWithData(text.data(), (unsigned int)text.size());
    ASSERT_TRUE(root != NULL);
    CCObject* level = root;
    unsigned depth = 0;
    // Walks down through arrays of one element each, counting them, and stops at the first value
    // that is not an array.
    while (CCArray* array = dynamic_cast<CCArray*>(level))
    {
        ASSERT_EQ(1u, array->count());
        level = array->objectAtIndex(0);
        ++depth;
    }
    CCDictionary* innermost = dynamic_cast<CCDictionary*>(level);
    ASSERT_TRUE(innermost != NULL);
    // depth counts the arrays, and the innermost dictionary is one more container, giving 512
    // levels in all.
    EXPECT_EQ(512u, depth + 1);
    EXPECT_STREQ("x", innermost->valueForKey("deep")->getCString());
    root->release();

    // One level more is refused.
    std::string deeper;
    // 513 nested arrays, one level more than the seed that is read.
    for (int i = 0; i < 513; ++i)
        deeper += "<array>";
    for (int i = 0; i < 513; ++i)
        deeper += "</array>";
    EXPECT_TRUE(maker.arrayWithData(deeper.data(), (unsigned int)deeper.size()) == NULL);
}

TEST_F(PlistCorpusTest, EntitiesExpandInsideTheDocumentOnly)
{
    CCDictMaker maker;
    std::string internal = readSeed("internal-entity");
    CCDictionary* dict = maker.dictionaryWithData(internal.data(), (unsigned int)internal.size());
    ASSERT_TRUE(dict != NULL);
    EXPECT_STREQ("hello world", dict->valueForKey("world")->getCString());
    dict->release();

    // An entity naming a file outside the document is never read.
    std::string external = readSeed("external-entity");
    dict = maker.dictionaryWithData(external.data(), (unsigned int)external.size());
    ASSERT_TRUE(dict != NULL);
    // The key reads as an empty string, so nothing from the named file reached the value.
    EXPECT_STREQ("", dict->valueForKey("k")->getCString());
    dict->release();
}
// Only a subclass can call init from its constructor, and this gives the test a cache apart from
// the shared one.
class CorpusSheetCache : public CCSpriteFrameCache
{
public:
    CorpusSheetCache() { init(); }
};

TEST_F(PlistCorpusTest, OriginalSizesOfFormatZeroAreMadePositiveWithoutOverflow)
{
    // originalWidth is the smallest int, whose negation overflows an int.
    std::string text = readSeed("format0-numbers-broken", "spriteframes");
    CCDictMaker maker;
    CCDictionary* dict = maker.dictionaryWithData(text.data(), (unsigned int)text.size());
    ASSERT_TRUE(dict != NULL);
    CorpusSheetCache* cache = new CorpusSheetCache();
    cache->addSpriteFramesWithDictionary(dict, "sheet.png");
    CCSpriteFrame* frame = cache->spriteFrameByName("a.png");
    ASSERT_TRUE(frame != NULL);
    // The smallest int is -2147483648. Its magnitude, 2147483648, fits in the float width but
    // would not fit in an int after negation.
    EXPECT_FLOAT_EQ(2147483648.0f, frame->getOriginalSizeInPixels().width);
    EXPECT_GE(frame->getOriginalSizeInPixels().height, 0.0f);
    // The cache was made with new, so this release frees it.
    cache->release();
    dict->release();
}
} // namespace
