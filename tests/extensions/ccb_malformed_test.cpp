// Files that are empty, cut short or hostile fail the read with a null result and never read past
// the data; the saved fuzz inputs replay through the fuzz target.
#include "ccb_fuzz_targets.h"
#include "ccb_support.h"
#include "corpus_replay.h"

#include "cocoa/CCAutoreleasePool.h"

using namespace cocos2d;
using namespace cocos2d::extension;
using ccbtest::CCBTest;

namespace
{

// Pairs a fuzz target's name with its entry point. The instantiation below names the test through
// TargetName, and replayCorpus receives the whole pair.
struct CCBIFuzzTarget
{
    const char* name;
    int (*run)(const uint8_t*, size_t);
};

class CCBICorpusTest : public testing::TestWithParam<CCBIFuzzTarget>
{
};

TEST_P(CCBICorpusTest, ReplaysTheSavedInputs)
{
    // Each saved input under tests/extensions/corpus is fed to the target, which must come back
    // without crashing.
    corpusreplay::replayCorpus(std::filesystem::path(KESTREL_SOURCE_DIR) / "tests/extensions/corpus",
                               GetParam());
}

INSTANTIATE_TEST_SUITE_P(CCBReader, CCBICorpusTest, testing::Values(CCBIFuzzTarget{"ccbi", fuzzCCBReader}),
                         corpusreplay::TargetName());

// A node of every kind of content, used to cut and corrupt.
ccbi::Document sample()
{
    // The sample has a member assignment, several property kinds including a text property no
    // loader uses, a node timeline with byte keyframes, and a document timeline with callback and
    // sound keyframes, so cuts and corruptions land in every part of the format.
    ccbi::Document doc;
    doc.root.cls = "CCLayer";
    doc.root.assignType = 1;
    doc.root.assignName = "me";
    ccbi::Node child;
    child.cls = "CCLayerColor";
    child.props = {ccbi::position(5, 5), ccbi::color3("color", 1, 2, 3), ccbi::octet("opacity", 100),
                   ccbi::blend("blendFunc", 770, 771), ccbi::text("unused", "words")};
    child.sequences = {
        {0, {{"opacity", ccbi::Byte, {{0, 1, {ccbi::byte(0)}}, {1, 3, {ccbi::byte(9)}, 2.0f}}}}}};
    doc.root.children = {child};
    doc.sequences = {{1, "Default Timeline", 0, -1, {{0.5f, "cb", 1}}, {{0.5f, "s.wav"}}}};
    doc.autoPlay = 0;
    return doc;
}

TEST_F(CCBTest, EveryCutOfAFileFailsCleanly)
{
    // The whole file must load, so each null below comes from the cut alone. Every length from 0
    // to one byte short is tried.
    std::vector<uint8_t> whole = ccbi::write(sample());
    ASSERT_NE(nullptr, loadBytes(whole));
    for (size_t length = 0; length < whole.size(); ++length)
    {
        // An exact-size copy, so reading past the end is caught by the address checker.
        std::vector<uint8_t> cut(whole.begin(), whole.begin() + length);
        EXPECT_EQ(nullptr, loadBytes(cut)) << "length " << length;
    }
}

TEST_F(CCBTest, CorruptFilesFail)
{
    std::vector<uint8_t> whole = ccbi::write(sample());
    // Writes the header the reader accepts (the four magic bytes, version 5 and one zero byte) and
    // then lets each case write the rest by hand.
    auto withHeader = [](std::function<void(ccbi::Encoder&)> rest)
    {
        ccbi::Encoder e;
        e.bytes = {'i', 'b', 'c', 'c'};
        e.uint(5);
        e.octet(0);
        rest(e);
        return e.bytes;
    };
    struct Case
    {
        const char* what;
        std::vector<uint8_t> bytes;
    };
    // A single byte past a complete file makes the read fail, so the read must end exactly at the
    // end of the data.
    std::vector<uint8_t> trailing = whole;
    trailing.push_back(0);
    std::vector<uint8_t> badMagic = whole;
    badMagic[0] = 'x';
    std::vector<uint8_t> version4 = whole;
    version4[4] = 0x14; // UINT 4
    // Counts and lengths that promise more than the data holds must fail: 0x7FFFFFF0 strings, a
    // string of length 0xFFFF with one byte present, and 1 << 30 timelines. Six zero bytes are 48
    // zero bits, a longer run than any 32-bit value can start with.
    const std::vector<Case> cases = {
        {"empty", {}},
        {"trailing byte", trailing},
        {"bad magic", badMagic},
        {"older version", version4},
        {"huge string count", withHeader([](ccbi::Encoder& e) { e.uint(0x7FFFFFF0u); })},
        {"string longer than the data", withHeader(
                                            [](ccbi::Encoder& e)
                                            {
                                                e.uint(1);
                                                e.octet(0xFF);
                                                e.octet(0xFF);
                                                e.octet('a');
                                            })},
        {"zero run longer than 32 bits", withHeader(
                                             [](ccbi::Encoder& e)
                                             {
                                                 for (int i = 0; i < 6; ++i)
                                                 {
                                                     e.octet(0);
                                                 }
                                             })},
        {"string index outside the cache", withHeader(
                                               [](ccbi::Encoder& e)
                                               {
                                                   // The cache holds one string, so a class name at
                                                   // index 3 points past its end.
                                                   e.uint(1);
                                                   e.string("CCNode");
                                                   e.uint(0);
                                                   e.sint(-1);
                                                   e.uint(3); // class name: str[3]
                                               })},
        {"huge timeline count", withHeader(
                                    [](ccbi::Encoder& e)
                                    {
                                        e.uint(1);
                                        e.string("CCNode");
                                        e.uint(1u << 30);
                                    })},
        {"unknown class",
         []
         {
             ccbi::Document d;
             d.root.cls = "NoSuchClass";
             return ccbi::write(d);
         }()},
        {"unknown property type",
         []
         {
             ccbi::Document d;
             d.root.cls = "CCNode";
             d.root.props = {{28, "x", {ccbi::u(1)}}};
             return ccbi::write(d);
         }()},
        {"float of an unknown kind",
         []
         {
             ccbi::Document d;
             d.root.cls = "CCNode";
             d.root.props = {{ccbi::Degrees, "rotation", {ccbi::byte(6)}}};
             return ccbi::write(d);
         }()},
        {"keyframe of a kind that cannot be animated",
         []
         {
             ccbi::Document d;
             d.root.cls = "CCNode";
             // An integer property such as tag has no keyframe kind, so a keyframe on it must
             // fail.
             d.root.sequences = {{0, {{"tag", ccbi::Integer, {{0, 1, {ccbi::s(1)}}}}}}};
             d.sequences = {{1, "t", 0}};
             return ccbi::write(d);
         }()},
        {"nesting too deep",
         []
         {
             ccbi::Document d;
             ccbi::Node* at = &d.root;
             at->cls = "CCNode";
             for (int i = 0; i < CCBReader::kMaxNodeDepth + 5; ++i)
             {
                 at->children.push_back(ccbi::Node());
                 at = &at->children.back();
                 at->cls = "CCNode";
             }
             return ccbi::write(d);
         }()},
    };
    // Each case must fail both the full read and the decode-only scan.
    for (const Case& c : cases)
    {
        SCOPED_TRACE(c.what);
        EXPECT_EQ(nullptr, loadBytes(c.bytes));
        CCBReader* scanner = newReader();
        CCData* data = CCData::create(const_cast<unsigned char*>(c.bytes.data()), c.bytes.size());
        // The scan makes no nodes, so an unknown class name is not held against it.
        if (std::string(c.what) != "unknown class")
        {
            EXPECT_FALSE(scanner->scanNodeGraphFromData(data));
        }
    }
    // Nesting just within the limit still reads.
    ccbi::Document d;
    ccbi::Node* at = &d.root;
    at->cls = "CCNode";
    for (int i = 1; i < CCBReader::kMaxNodeDepth; ++i)
    {
        at->children.push_back(ccbi::Node());
        at = &at->children.back();
        at->cls = "CCNode";
    }
    EXPECT_NE(nullptr, load(d));
}

TEST_F(CCBTest, TheScanDecodesWithoutMakingNodes)
{
    std::vector<uint8_t> whole = ccbi::write(sample());
    CCData* data = CCData::create(whole.data(), whole.size());
    CCBReader* scanner = newReader();
    // On a valid file the scan succeeds without telling the owner of any member or loaded node,
    // and without giving the animation manager a root.
    EXPECT_TRUE(scanner->scanNodeGraphFromData(data));
    EXPECT_TRUE(owner->assigned.empty());
    EXPECT_TRUE(owner->loaded.empty());
    EXPECT_EQ(nullptr, scanner->getAnimationManager()->getRootNode());
}

} // namespace
