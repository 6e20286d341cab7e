// The CocosBuilder reader: the format's encodings, a file as the publisher wrote it, every property
// type applied by the engine's loaders, member and callback wiring, embedded files and the data
// cache.
#include "ccb_support.h"

#include "CCBReader/CCControlLoader.h"
#include "CCBReader/CCLayerLoader.h"
#include "CCBReader/CCMenuItemLoader.h"
#include "CCBReader/CCSpriteLoader.h"
#include "support/CCPointExtension.h"

#include <fstream>
#include <functional>
#include <iterator>

using namespace cocos2d;
using namespace cocos2d::extension;
using ccbtest::CCBTest;
using ccbtest::readCorpusFile;

namespace
{

// Turns an int list into bytes so each expected encoding fits on one line.
std::vector<uint8_t> bytesOf(std::initializer_list<int> list)
{
    return std::vector<uint8_t>(list.begin(), list.end());
}

TEST(CCBIWriterTest, EncodesIntegersAndFloatsAsThePublisherDoes)
{
    struct Case
    {
        std::function<void(ccbi::Encoder&)> write;
        std::vector<uint8_t> bytes;
    };
    // Each case is one encoder call and the exact bytes it must produce. Larger values take more
    // bytes: uint 14 fits in one byte, while 23 needs two and 770 needs three. A string is its
    // length in two bytes, 0x00 0x05 for scale, followed by its characters.
    const Case cases[] = {
        {[](ccbi::Encoder& e) { e.uint(0); }, bytesOf({0x01})},
        {[](ccbi::Encoder& e) { e.uint(4); }, bytesOf({0x14})},
        {[](ccbi::Encoder& e) { e.uint(14); }, bytesOf({0x78})},
        {[](ccbi::Encoder& e) { e.uint(23); }, bytesOf({0x30, 0x00})},
        {[](ccbi::Encoder& e) { e.uint(40); }, bytesOf({0xA0, 0x04})},
        {[](ccbi::Encoder& e) { e.uint(770); }, bytesOf({0x00, 0x06, 0x06})},
        {[](ccbi::Encoder& e) { e.uint(771); }, bytesOf({0x00, 0x06, 0x01})},
        {[](ccbi::Encoder& e) { e.sint(-1); }, bytesOf({0x02})},
        {[](ccbi::Encoder& e) { e.sint(-3); }, bytesOf({0x0C})},
        {[](ccbi::Encoder& e) { e.sint(10); }, bytesOf({0x50, 0x01})},
        {[](ccbi::Encoder& e) { e.sint(-100); }, bytesOf({0x80, 0x09})},
        {[](ccbi::Encoder& e) { e.real(0.5f); }, bytesOf({0x03})},
        {[](ccbi::Encoder& e) { e.real(-1); }, bytesOf({0x02})},
        {[](ccbi::Encoder& e) { e.real(100); }, bytesOf({0x04, 0x80, 0x49})},
        {[](ccbi::Encoder& e) { e.real(2.5f); }, bytesOf({0x05, 0x00, 0x00, 0x20, 0x40})},
        {[](ccbi::Encoder& e) { e.string("scale"); }, bytesOf({0x00, 0x05, 's', 'c', 'a', 'l', 'e'})},
    };
    for (size_t i = 0; i < sizeof(cases) / sizeof(cases[0]); ++i)
    {
        ccbi::Encoder e;
        cases[i].write(e);
        EXPECT_EQ(cases[i].bytes, e.bytes) << "case " << i;
    }
}

// A 315-byte file as CocosBuilder published it (JS-controlled, one timeline, a layer with a
// coloured layer in percentages of its parent).
TEST_F(CCBTest, ReadsAFileAsThePublisherWroteIt)
{
    std::vector<uint8_t> bytes = readCorpusFile("published-layer-color.ccbi");
    // The size check makes sure the fixture is the published file itself.
    ASSERT_EQ(315u, bytes.size());
    CCBReader* reader = newReader();
    CCData* data = CCData::create(bytes.data(), bytes.size());
    // 480 by 320 is the parent size that the file's percentages resolve against.
    CCNode* root = reader->readNodeGraphFromData(data, owner, CCSizeMake(480, 320));
    ASSERT_NE(nullptr, root);

    CCLayer* layer = dynamic_cast<CCLayer*>(root);
    ASSERT_NE(nullptr, layer);
    EXPECT_FLOAT_EQ(480, layer->getContentSize().width);
    EXPECT_FLOAT_EQ(320, layer->getContentSize().height);
    EXPECT_TRUE(layer->isIgnoreAnchorPointForPosition());
    EXPECT_TRUE(layer->isTouchEnabled()); // iOS-only properties apply here

    CCLayerColor* colour = dynamic_cast<CCLayerColor*>(onlyChild(root));
    ASSERT_NE(nullptr, colour);
    // Positions are percentages of that size: 480 * 0.42291664 is about 203, and 320 * 0.33125 is
    // 106.
    EXPECT_NEAR(480 * 0.42291664f, colour->getPositionX(), 1e-3);
    EXPECT_NEAR(320 * 0.33125f, colour->getPositionY(), 1e-3);
    EXPECT_NEAR(100, colour->getContentSize().width, 1e-3);
    EXPECT_NEAR(100, colour->getContentSize().height, 1e-3);
    EXPECT_NEAR(5.016471f, colour->getScaleX(), 1e-5);
    EXPECT_NEAR(3.564893f, colour->getScaleY(), 1e-5);
    EXPECT_EQ(255, colour->getColor().r);
    EXPECT_EQ(0, colour->getColor().g);
    EXPECT_EQ(255, colour->getOpacity());
    EXPECT_EQ(770u, colour->getBlendFunc().src);
    EXPECT_EQ(771u, colour->getBlendFunc().dst);
    // Children report loading before their parent: first the coloured layer, then the root layer.
    EXPECT_EQ((std::vector<std::string>{"CCLayerColor", "CCLayer"}), owner->loaded);
    // The root's assignment (type 1, name "") is left to the script controller.
    EXPECT_TRUE(owner->assigned.empty());

    CCBAnimationManager* manager = reader->getAnimationManager();
    ASSERT_EQ(1u, manager->getSequences()->count());
    CCBSequence* seq = manager->getSequence(0);
    ASSERT_NE(nullptr, seq);
    EXPECT_STREQ("Default Timeline", seq->getName());
    EXPECT_FLOAT_EQ(10, seq->getDuration());
    EXPECT_EQ(-1, seq->getChainedSequenceId());
    EXPECT_EQ(0, manager->getAutoPlaySequenceId());
    // Timelines of files made for script controllers are started by those controllers.
    EXPECT_EQ(nullptr, manager->getRunningSequenceName());
    // The root carries its animation manager as its user object.
    EXPECT_EQ(manager, root->getUserObject());
}

// One property on a node of a class, and what the loaded node must show.
struct PropertyCase
{
    // what names the case in the trace; cls is the child's class, props are its properties, and
    // check inspects the loaded child.
    const char* what;
    const char* cls;
    std::vector<ccbi::Prop> props;
    std::function<void(CCNode*)> check;
};

TEST_F(CCBTest, TheEngineLoadersApplyEveryPropertyType)
{
    CCSize parent(200, 100);
    const float white[4] = {1, 1, 1, 1};
    const float half[4] = {0.5f, 0.25f, 0, 1};
    const float vary[4] = {0.1f, 0.2f, 0.3f, 0.4f};
    std::string tiny = std::string(KESTREL_SOURCE_DIR) + "/tests/fixtures/bmfont/tiny.png";
    std::string fnt = std::string(KESTREL_SOURCE_DIR) + "/tests/fixtures/bmfont/tiny.fnt";
    // The expected values put the child in a 200 by 100 parent. Position corners measure from
    // their own edges: top-left gives y 100 - 20 = 80, and top-right gives x 200 - 10 = 190.
    // Percent takes 25% of 200 and 50% of 100, both 50, and the resolution kind leaves 7, 9 as
    // they are. For sizes, percent gives 100 by 10, inset subtracts to give 150 by 90, and the
    // horizontal and vertical kinds apply the percentage on one axis only.
    const std::vector<PropertyCase> cases = {
        {"position bottom-left",
         "CCNode",
         {ccbi::position(10, 20, 0)},
         [](CCNode* n) { EXPECT_TRUE(n->getPosition().equals(ccp(10, 20))); }},
        {"position top-left",
         "CCNode",
         {ccbi::position(10, 20, 1)},
         [](CCNode* n) { EXPECT_TRUE(n->getPosition().equals(ccp(10, 80))); }},
        {"position top-right",
         "CCNode",
         {ccbi::position(10, 20, 2)},
         [](CCNode* n) { EXPECT_TRUE(n->getPosition().equals(ccp(190, 80))); }},
        {"position bottom-right",
         "CCNode",
         {ccbi::position(10, 20, 3)},
         [](CCNode* n) { EXPECT_TRUE(n->getPosition().equals(ccp(190, 20))); }},
        {"position percent",
         "CCNode",
         {ccbi::position(25, 50, 4)},
         [](CCNode* n) { EXPECT_TRUE(n->getPosition().equals(ccp(50, 50))); }},
        {"position resolution",
         "CCNode",
         {ccbi::position(7, 9, 5)},
         [](CCNode* n) { EXPECT_TRUE(n->getPosition().equals(ccp(7, 9))); }},
        {"size absolute",
         "CCNode",
         {ccbi::size("contentSize", 30, 40, 0)},
         [](CCNode* n) { EXPECT_TRUE(n->getContentSize().equals(CCSizeMake(30, 40))); }},
        {"size percent",
         "CCNode",
         {ccbi::size("contentSize", 50, 10, 1)},
         [](CCNode* n) { EXPECT_TRUE(n->getContentSize().equals(CCSizeMake(100, 10))); }},
        {"size inset",
         "CCNode",
         {ccbi::size("contentSize", 50, 10, 2)},
         [](CCNode* n) { EXPECT_TRUE(n->getContentSize().equals(CCSizeMake(150, 90))); }},
        {"size horizontal percent",
         "CCNode",
         {ccbi::size("contentSize", 50, 10, 3)},
         [](CCNode* n) { EXPECT_TRUE(n->getContentSize().equals(CCSizeMake(100, 10))); }},
        {"size vertical percent",
         "CCNode",
         {ccbi::size("contentSize", 50, 10, 4)},
         [](CCNode* n) { EXPECT_TRUE(n->getContentSize().equals(CCSizeMake(50, 10))); }},
        {"anchor point",
         "CCNode",
         {ccbi::point("anchorPoint", 0.25f, 1)},
         [](CCNode* n) { EXPECT_TRUE(n->getAnchorPoint().equals(ccp(0.25f, 1))); }},
        {"scale",
         "CCNode",
         {ccbi::scaleLock("scale", 2, 3)},
         [](CCNode* n)
         {
             EXPECT_FLOAT_EQ(2, n->getScaleX());
             EXPECT_FLOAT_EQ(3, n->getScaleY());
         }},
        {"rotation",
         "CCNode",
         {ccbi::degrees("rotation", 45)},
         [](CCNode* n) { EXPECT_FLOAT_EQ(45, n->getRotation()); }},
        {"rotationX and Y",
         "CCNode",
         {ccbi::degrees("rotationX", 10), ccbi::degrees("rotationY", -20)},
         [](CCNode* n)
         {
             // rotationX and rotationY are separate properties, each with its own degrees value.
             EXPECT_FLOAT_EQ(10, n->getRotationX());
             EXPECT_FLOAT_EQ(-20, n->getRotationY());
         }},
        {"tag", "CCNode", {ccbi::integer("tag", -7)}, [](CCNode* n) { EXPECT_EQ(-7, n->getTag()); }},
        {"visible and anchor ignored",
         "CCNode",
         {ccbi::check("visible", false), ccbi::check("ignoreAnchorPointForPosition", true)},
         [](CCNode* n)
         {
             EXPECT_FALSE(n->isVisible());
             EXPECT_TRUE(n->isIgnoreAnchorPointForPosition());
         }},
        {"skew",
         "CCNode",
         {ccbi::floatXY("skew", 5, -6)},
         [](CCNode* n)
         {
             EXPECT_FLOAT_EQ(5, n->getSkewX());
             EXPECT_FLOAT_EQ(-6, n->getSkewY());
         }},
        // Kinds no engine class uses are read past: the next property still applies.
        {"point lock and animation read past",
         "CCNode",
         {ccbi::pointLock("lock", 1, 2), ccbi::animation("anim", "", "none"), ccbi::integer("tag", 3)},
         [](CCNode* n) { EXPECT_EQ(3, n->getTag()); }},
        {"layer platforms",
         "CCLayer",
         {ccbi::check("touchEnabled", true, 1), ccbi::check("keyboardEnabled", true, 2),
          ccbi::check("accelerometerEnabled", true)},
         [](CCNode* n)
         {
             // touchEnabled is marked for platform 1 and keyboardEnabled for platform 2; only
             // touchEnabled and the unmarked accelerometer setting take effect.
             CCLayer* l = static_cast<CCLayer*>(n);
             EXPECT_TRUE(l->isTouchEnabled());
             EXPECT_FALSE(l->isKeypadEnabled()); // Mac-only
             EXPECT_TRUE(l->isAccelerometerEnabled());
         }},
        {"layer colour",
         "CCLayerColor",
         {ccbi::color3("color", 1, 2, 3), ccbi::octet("opacity", 128), ccbi::blend("blendFunc", 1, 1)},
         [](CCNode* n)
         {
             CCLayerColor* l = static_cast<CCLayerColor*>(n);
             EXPECT_EQ(2, l->getColor().g);
             EXPECT_EQ(128, l->getOpacity());
             EXPECT_EQ(1u, l->getBlendFunc().dst);
         }},
        {"gradient",
         "CCLayerGradient",
         {ccbi::color3("startColor", 10, 0, 0), ccbi::octet("startOpacity", 20),
          ccbi::color3("endColor", 0, 30, 0), ccbi::octet("endOpacity", 40), ccbi::point("vector", 1, 0)},
         [](CCNode* n)
         {
             CCLayerGradient* g = static_cast<CCLayerGradient*>(n);
             EXPECT_EQ(10, g->getStartColor().r);
             EXPECT_EQ(20, g->getStartOpacity());
             EXPECT_EQ(30, g->getEndColor().g);
             EXPECT_EQ(40, g->getEndOpacity());
             EXPECT_TRUE(g->getVector().equals(ccp(1, 0)));
         }},
        {"sprite",
         "CCSprite",
         {ccbi::spriteFrame("displayFrame", "", tiny), ccbi::flip("flip", true, false),
          ccbi::color3("color", 9, 8, 7), ccbi::octet("opacity", 99), ccbi::blend("blendFunc", 770, 1)},
         [](CCNode* n)
         {
             // The fixture image gives the frame a texture and a non-zero width; flip sets x and
             // leaves y.
             CCSprite* s = static_cast<CCSprite*>(n);
             ASSERT_NE(nullptr, s->getTexture());
             EXPECT_GT(s->getContentSize().width, 0);
             EXPECT_TRUE(s->isFlipX());
             EXPECT_FALSE(s->isFlipY());
             EXPECT_EQ(9, s->getColor().r);
             EXPECT_EQ(99, s->getOpacity());
             EXPECT_EQ(770u, s->getBlendFunc().src);
         }},
        {"bitmap label",
         "CCLabelBMFont",
         {ccbi::fntFile("fntFile", fnt), ccbi::text("string", "ab"), ccbi::color3("color", 5, 5, 5)},
         [&](CCNode* n)
         {
             // fntFile keeps the path it was given, so the full fixture path is compared.
             CCLabelBMFont* l = static_cast<CCLabelBMFont*>(n);
             EXPECT_STREQ("ab", l->getString());
             EXPECT_EQ(fnt, std::string(l->getFntFile()));
             EXPECT_EQ(5, l->getColor().r);
         }},
        {"ttf label",
         "CCLabelTTF",
         {ccbi::fontTTF("fontName", "Arial"), ccbi::floatScale("fontSize", 18), ccbi::text("string", "Hi"),
          ccbi::size("dimensions", 60, 20), ccbi::integerLabeled("horizontalAlignment", 2),
          ccbi::integerLabeled("verticalAlignment", 1)},
         [](CCNode* n)
         {
             // The alignment integers map onto the engine's enums: horizontal 2 is right and
             // vertical 1 is center.
             CCLabelTTF* l = static_cast<CCLabelTTF*>(n);
             EXPECT_STREQ("Arial", l->getFontName());
             EXPECT_FLOAT_EQ(18, l->getFontSize());
             EXPECT_STREQ("Hi", l->getString());
             EXPECT_TRUE(l->getDimensions().equals(CCSizeMake(60, 20)));
             EXPECT_EQ(kCCTextAlignmentRight, l->getHorizontalAlignment());
             EXPECT_EQ(kCCVerticalTextAlignmentCenter, l->getVerticalAlignment());
         }},
        {"scale-9 sprite",
         "CCScale9Sprite",
         {ccbi::spriteFrame("spriteFrame", "", tiny), ccbi::size("preferedSize", 50, 30),
          ccbi::real("insetLeft", 2), ccbi::real("insetTop", 3), ccbi::real("insetRight", 4),
          ccbi::real("insetBottom", 5), ccbi::color3("color", 1, 1, 1)},
         [](CCNode* n)
         {
             // preferedSize, spelled as in the file, sets the preferred size; each inset is its
             // own float property.
             CCScale9Sprite* s = static_cast<CCScale9Sprite*>(n);
             EXPECT_TRUE(s->getPreferredSize().equals(CCSizeMake(50, 30)));
             EXPECT_FLOAT_EQ(2, s->getInsetLeft());
             EXPECT_FLOAT_EQ(3, s->getInsetTop());
             EXPECT_FLOAT_EQ(4, s->getInsetRight());
             EXPECT_FLOAT_EQ(5, s->getInsetBottom());
             EXPECT_EQ(1, s->getColor().r);
         }},
        {"scroll view",
         "CCScrollView",
         {ccbi::size("contentSize", 120, 80), ccbi::integerLabeled("direction", 1),
          ccbi::check("clipsToBounds", false), ccbi::check("bounces", false), ccbi::real("scale", 1.5f)},
         [](CCNode* n)
         {
             // On a scroll view, contentSize becomes the view size, direction 1 is vertical, and
             // the float scale property sets the node's scale.
             CCScrollView* s = static_cast<CCScrollView*>(n);
             EXPECT_TRUE(s->getViewSize().equals(CCSizeMake(120, 80)));
             EXPECT_EQ(kCCScrollViewDirectionVertical, s->getDirection());
             EXPECT_FALSE(s->isClippingToBounds());
             EXPECT_FALSE(s->isBounceable());
             EXPECT_FLOAT_EQ(1.5f, s->getScale());
         }},
        {"particles",
         "CCParticleSystemQuad",
         {ccbi::integerLabeled("emitterMode", 0), ccbi::point("posVar", 3, 4), ccbi::real("emissionRate", 12),
          ccbi::real("duration", -1), ccbi::integer("totalParticles", 40), ccbi::floatVar("life", 2, 0.5f),
          ccbi::color4FVar("startColor", half, vary), ccbi::color4FVar("endColor", white, vary),
          ccbi::blend("blendFunc", 770, 1), ccbi::point("gravity", 0, -10), ccbi::floatVar("speed", 30, 5),
          ccbi::texture("texture", tiny)},
         [](CCNode* n)
         {
             // Each particle field is checked on its own. Variances are kept apart from their
             // values: the start colour's green is 0.25 from half and its variance alpha is 0.4
             // from vary.
             CCParticleSystemQuad* p = static_cast<CCParticleSystemQuad*>(n);
             EXPECT_EQ(0, p->getEmitterMode());
             EXPECT_TRUE(p->getPosVar().equals(ccp(3, 4)));
             EXPECT_FLOAT_EQ(12, p->getEmissionRate());
             EXPECT_FLOAT_EQ(-1, p->getDuration());
             EXPECT_EQ(40u, p->getTotalParticles());
             EXPECT_FLOAT_EQ(2, p->getLife());
             EXPECT_FLOAT_EQ(0.5f, p->getLifeVar());
             EXPECT_FLOAT_EQ(0.25f, p->getStartColor().g);
             EXPECT_FLOAT_EQ(0.4f, p->getStartColorVar().a);
             EXPECT_FLOAT_EQ(1, p->getEndColor().r);
             EXPECT_EQ(1u, p->getBlendFunc().dst);
             EXPECT_TRUE(p->getGravity().equals(ccp(0, -10)));
             EXPECT_FLOAT_EQ(30, p->getSpeed());
             EXPECT_NE(nullptr, p->getTexture());
         }},
        {"control button",
         "CCControlButton",
         {ccbi::check("enabled", false), ccbi::string("title|1", "Go"), ccbi::fontTTF("titleTTF|1", "Arial"),
          ccbi::floatScale("titleTTFSize|1", 14), ccbi::point("labelAnchorPoint", 0, 1),
          ccbi::size("preferedSize", 80, 30), ccbi::check("zoomOnTouchDown", false),
          ccbi::spriteFrame("backgroundSpriteFrame|2", "", tiny), ccbi::color3("titleColor|3", 4, 5, 6)},
         [](CCNode* n)
         {
             // A property name's suffix picks the button state: |1 is normal, |2 highlighted and
             // |3 disabled. So the title, its font and its size land on normal, the frame on
             // highlighted (hence a background unlike normal's), and the colour 4, 5, 6 on
             // disabled.
             CCControlButton* b = static_cast<CCControlButton*>(n);
             EXPECT_FALSE(b->isEnabled());
             ASSERT_NE(nullptr, b->getTitleForState(CCControlStateNormal));
             EXPECT_STREQ("Go", b->getTitleForState(CCControlStateNormal)->getCString());
             EXPECT_STREQ("Arial", b->getTitleTTFForState(CCControlStateNormal));
             EXPECT_FLOAT_EQ(14, b->getTitleTTFSizeForState(CCControlStateNormal));
             EXPECT_TRUE(b->getLabelAnchorPoint().equals(ccp(0, 1)));
             EXPECT_TRUE(b->getPreferredSize().equals(CCSizeMake(80, 30)));
             EXPECT_FALSE(b->getZoomOnTouchDown());
             EXPECT_NE(b->getBackgroundSpriteForState(CCControlStateNormal),
                       b->getBackgroundSpriteForState(CCControlStateHighlighted));
             EXPECT_EQ(6, b->getTitleColorForState(CCControlStateDisabled).b);
         }},
    };
    // Each case loads a fresh file whose root holds one child of the case's class, and a failure
    // names its case through the trace.
    for (const PropertyCase& c : cases)
    {
        SCOPED_TRACE(c.what);
        CCNode* root = load(withChild(c.cls, c.props));
        ASSERT_NE(nullptr, root);
        CCNode* child = onlyChild(root);
        ASSERT_NE(nullptr, child);
        c.check(child);
    }
}

TEST_F(CCBTest, CallbacksReachTheirResolvedSelectors)
{
    // Both blocks name target 2, and their calls land in owner->calls.
    ccbi::Document doc = withChild("CCMenu", {});
    ccbi::Node item;
    item.cls = "CCMenuItemImage";
    item.props = {ccbi::block("block", "onTap", 2), ccbi::check("isEnabled", true)};
    doc.root.children[0].children.push_back(item);
    ccbi::Node button;
    button.cls = "CCControlButton";
    button.props = {ccbi::blockCCControl("ccControl", "onPress", 2, 32), ccbi::string("title|1", "B")};
    doc.root.children.push_back(button);

    CCNode* root = load(doc);
    ASSERT_NE(nullptr, root);
    ASSERT_EQ(2u, root->getChildrenCount());
    // The menu is the first child and the button the second, in file order.
    CCMenu* menu = dynamic_cast<CCMenu*>(root->getChildren()->objectAtIndex(0));
    ASSERT_NE(nullptr, menu);
    CCMenuItemImage* menuItem = dynamic_cast<CCMenuItemImage*>(onlyChild(menu));
    ASSERT_NE(nullptr, menuItem);
    menuItem->activate();
    CCControlButton* control = dynamic_cast<CCControlButton*>(root->getChildren()->objectAtIndex(1));
    ASSERT_NE(nullptr, control);
    // The file's mask 32 selects touch-up-inside, so the touch-down send must record nothing and
    // exactly one press arrives.
    control->sendActionsForControlEvents(CCControlEventTouchUpInside);
    control->sendActionsForControlEvents(CCControlEventTouchDown);
    EXPECT_EQ((std::vector<std::string>{"tap", "press 32"}), owner->calls);
}

TEST_F(CCBTest, MembersCustomPropertiesAndLoadedNodesAreReportedWithTheirClassNames)
{
    ccbi::Document doc;
    doc.root.cls = "CCLayer";
    doc.root.assignType = 2;
    doc.root.assignName = "rootVar";
    ccbi::Node sprite;
    sprite.cls = "CCSprite";
    sprite.assignType = 1;
    sprite.assignName = "hero";
    ccbi::Node custom;
    custom.cls = "CCNode";
    custom.extraProps = {ccbi::integer("lives", 3), ccbi::real("speed", 1.5f), ccbi::check("boss", true),
                         ccbi::string("title", "x")};
    doc.root.children = {sprite, custom};

    CCNode* root = load(doc);
    ASSERT_NE(nullptr, root);
    // Both assignment types reach the owner's list as class:name. The root's assignment comes
    // first, before its child's, even though the root reports loading last.
    EXPECT_EQ((std::vector<std::string>{"CCLayer:rootVar", "CCSprite:hero"}), owner->assigned);
    ASSERT_EQ(2u, owner->members.size());
    EXPECT_EQ(root, owner->members[0]);
    // The custom properties are sorted before the comparison, so only their set and their text
    // forms are fixed, not the order they arrive in.
    EXPECT_EQ((std::vector<std::string>{"boss=true", "lives=int 3", "speed=float 1.500000", "title='x'"}),
              [&]
              {
                  std::vector<std::string> sorted = owner->custom;
                  std::sort(sorted.begin(), sorted.end());
                  return sorted;
              }());
    // After its children, each node once.
    EXPECT_EQ((std::vector<std::string>{"CCSprite", "CCNode", "CCLayer"}), owner->loaded);
}

// A file made for script controllers: every node reaches the listener in load order (after its
// children), while members and custom properties are left to the controller.
TEST_F(CCBTest, ScriptControlledFilesReportEveryLoadedNodeAndAssignNothing)
{
    ASSERT_NE(nullptr, load(ccbtest::scriptControlledDocument()));
    EXPECT_EQ((std::vector<std::string>{"CCSprite", "CCLayer", "CCLabelTTF", "CCLayer"}), owner->loaded);
    EXPECT_TRUE(owner->assigned.empty());
    EXPECT_TRUE(owner->custom.empty());
}

TEST_F(CCBTest, FilesAreReadOnceThroughTheCacheUntilItIsPurged)
{
    // The two files differ only in the child's tag, which shows which bytes were read.
    ccbi::Document first = withChild("CCNode", {ccbi::integer("tag", 1)});
    ccbi::Document second = withChild("CCNode", {ccbi::integer("tag", 2)});
    writeFile("screen.ccbi", first);
    // The name is given without .ccbi, and the read finds screen.ccbi.
    CCNode* root = newReader()->readNodeGraphFromFile("screen", owner);
    ASSERT_NE(nullptr, root);
    EXPECT_EQ(1, onlyChild(root)->getTag());

    // The file changed on disk: with or without the extension, the cached bytes are used.
    writeFile("screen.ccbi", second);
    EXPECT_EQ(1, onlyChild(newReader()->readNodeGraphFromFile("screen.ccbi", owner))->getTag());
    EXPECT_EQ(1, onlyChild(newReader()->readNodeGraphFromFile("screen", owner))->getTag());

    // Purging the shared cache makes the next read go back to disk.
    CCBReader::purgeCCBDataCache();
    EXPECT_EQ(2, onlyChild(newReader()->readNodeGraphFromFile("screen", owner))->getTag());

    EXPECT_EQ(nullptr, newReader()->readNodeGraphFromFile("", owner));
    EXPECT_EQ(nullptr, newReader()->readNodeGraphFromFile(NULL, owner));
}

TEST_F(CCBTest, AFileMissingAtFirstIsSeenOnceItArrives)
{
    // A failed read leaves nothing in the cache, so the file written afterwards is found.
    EXPECT_EQ(nullptr, newReader()->readNodeGraphFromFile("later", owner));
    writeFile("later.ccbi", withChild("CCNode", {ccbi::integer("tag", 5)}));
    CCNode* root = newReader()->readNodeGraphFromFile("later", owner);
    ASSERT_NE(nullptr, root);
    EXPECT_EQ(5, onlyChild(root)->getTag());
}

// parent embeds "ui/panel.ccb" twice; panel embeds "ui/icon.ccb".
TEST_F(CCBTest, EmbeddedFilesReplaceTheirPlaceholdersAndAreReadOnce)
{
    // icon's root is an owner member, so each embedded copy of it reports to the owner.
    ccbi::Document icon;
    icon.root.cls = "CCSprite";
    icon.root.assignType = 2;
    icon.root.assignName = "icon";
    writeFile("ui/icon.ccbi", icon);

    ccbi::Document panel;
    panel.root.cls = "CCLayerColor";
    // The size is 50% by 50% of whatever the file is embedded in.
    panel.root.props = {ccbi::size("contentSize", 50, 50, 1)};
    ccbi::Node iconRef;
    iconRef.cls = "CCBFile";
    iconRef.props = {ccbi::position(1, 2), ccbi::ccbFile("ccbFile", "ui/icon.ccb")};
    panel.root.children = {iconRef};
    writeFile("ui/panel.ccbi", panel);

    // The placeholder's position, scale, rotation, tag and visibility carry over to the embedded
    // file's root, the CCLayerColor that takes its place.
    ccbi::Document parent =
        withChild("CCBFile", {ccbi::position(10, 20), ccbi::scaleLock("scale", 2, 2),
                              ccbi::degrees("rotation", 30), ccbi::integer("tag", 9),
                              ccbi::check("visible", false), ccbi::ccbFile("ccbFile", "ui/panel.ccb")});
    ccbi::Node second;
    second.cls = "CCBFile";
    second.props = {ccbi::ccbFile("ccbFile", "ui/panel.ccb")};
    parent.root.children.push_back(second);
    writeFile("parent.ccbi", parent);

    CCNode* root = newReader()->readNodeGraphFromFile("parent", owner);
    ASSERT_NE(nullptr, root);
    // Both placeholders are replaced, so the root holds two embedded roots.
    ASSERT_EQ(2u, root->getChildrenCount());
    CCLayerColor* first = dynamic_cast<CCLayerColor*>(root->getChildren()->objectAtIndex(0));
    ASSERT_NE(nullptr, first);
    EXPECT_TRUE(first->getPosition().equals(ccp(10, 20)));
    EXPECT_FLOAT_EQ(2, first->getScaleX());
    EXPECT_FLOAT_EQ(30, first->getRotation());
    EXPECT_EQ(9, first->getTag());
    EXPECT_FALSE(first->isVisible());
    // Sizes of an embedded file are relative to where it is embedded.
    EXPECT_TRUE(first->getContentSize().equals(CCSizeMake(100, 50)));
    // Inside panel, icon's placeholder is replaced too, and it keeps its position 1, 2.
    EXPECT_NE(nullptr, dynamic_cast<CCSprite*>(onlyChild(first)));
    EXPECT_TRUE(onlyChild(first)->getPosition().equals(ccp(1, 2)));
    // Each embedded root carries its own animation manager.
    EXPECT_NE(nullptr, dynamic_cast<CCBAnimationManager*>(first->getUserObject()));
    // Two copies of panel, each embedding icon once, give two assignments.
    EXPECT_EQ((std::vector<std::string>{"CCSprite:icon", "CCSprite:icon"}), owner->assigned);

    // Every file is now cached: gone from disk, they still load, until the cache is purged.
    removeFile("ui/icon.ccbi");
    removeFile("ui/panel.ccbi");
    removeFile("parent.ccbi");
    EXPECT_NE(nullptr, newReader()->readNodeGraphFromFile("parent", owner));
    CCBReader::purgeCCBDataCache();
    EXPECT_EQ(nullptr, newReader()->readNodeGraphFromFile("parent", owner));
}

TEST_F(CCBTest, EmbeddedFileNamesThatLeaveTheFoldersAreRefused)
{
    writeFile("inner.ccbi", withChild("CCNode", {}));
    // Names that climb out with .. or start at the filesystem root give a null load, while the
    // same file by its plain name loads.
    for (const char* name : {"../inner.ccb", "/etc/inner.ccb", "a/../../inner.ccb"})
    {
        SCOPED_TRACE(name);
        EXPECT_EQ(nullptr, load(withChild("CCBFile", {ccbi::ccbFile("ccbFile", name)})));
    }
    EXPECT_NE(nullptr, load(withChild("CCBFile", {ccbi::ccbFile("ccbFile", "inner.ccb")})));
    // Dots inside a name are not a climb.
    writeFile("two..dots.ccbi", withChild("CCNode", {}));
    EXPECT_NE(nullptr, load(withChild("CCBFile", {ccbi::ccbFile("ccbFile", "two..dots.ccb")})));
}

TEST_F(CCBTest, AFileThatEmbedsItselfFailsInsteadOfRecursing)
{
    writeFile("loop.ccbi", withChild("CCBFile", {ccbi::ccbFile("ccbFile", "loop.ccb")}));
    // Each embed of loop.ccb reopens the same file, and the read stops with null.
    EXPECT_EQ(nullptr, newReader()->readNodeGraphFromFile("loop", owner));

    // Two files that embed each other.
    writeFile("ping.ccbi", withChild("CCBFile", {ccbi::ccbFile("ccbFile", "pong.ccb")}));
    // ping embeds pong and pong embeds ping, so the cycle goes through a second file.
    writeFile("pong.ccbi", withChild("CCBFile", {ccbi::ccbFile("ccbFile", "ping.ccb")}));
    EXPECT_EQ(nullptr, newReader()->readNodeGraphFromFile("ping", owner));
}

TEST_F(CCBTest, TheEditBoxLoaderAppliesItsTableRowByRow)
{
    // A box whose fields can be read back.
    class Box : public CCEditBox
    {
    public:
        // These expose the protected font name, font size and text colour fields so the rows can
        // read them back.
        std::string fontName() const { return m_strFontName; }
        int fontSize() const { return m_nFontSize; }
        ccColor3B fontColor() const { return m_colText; }
    };
    class BoxLoader : public CCEditBoxLoader
    {
    public:
        // Makes a Box with a zero size and an empty scale-9 background, autoreleased before the
        // reader gets it.
        CCEditBox* createCCNode(CCNode*, CCBReader*) override
        {
            Box* box = new Box();
            box->initWithSizeAndBackgroundSprite(CCSizeMake(0, 0), CCScale9Sprite::create());
            box->autorelease();
            return box;
        }
    };

    // The default loader's box: a background, no text.
    CCEditBox* plain = dynamic_cast<CCEditBox*>(onlyChild(load(withChild("CCEditBox", {}))));
    ASSERT_NE(nullptr, plain);
    EXPECT_NE(nullptr, plain->getBackgroundSpriteForState(CCControlStateNormal));
    EXPECT_STREQ("", plain->getText());

    struct Row
    {
        std::vector<ccbi::Prop> props;
        std::function<void(Box*)> check;
    };
    // Each row's properties load into a fresh Box. The title suffix picks a state, and only |1
    // (normal) reaches the box; later states leave the text empty and the font and colour as |1
    // set them. A font size of 17.8 becomes 17, because the fraction is cut off on the way into
    // the int field.
    const std::vector<Row> rows = {
        {{ccbi::check("zoomOnTouchDown", false)}, [](Box* b) { EXPECT_FALSE(b->getZoomOnTouchDown()); }},
        {{ccbi::string("title|1", "hello")}, [](Box* b) { EXPECT_STREQ("hello", b->getText()); }},
        {{ccbi::string("title|2", "two"), ccbi::string("title|3", "three")},
         [](Box* b) { EXPECT_STREQ("", b->getText()); }},
        {{ccbi::fontTTF("titleTTF|1", "Courier")}, [](Box* b) { EXPECT_EQ("Courier", b->fontName()); }},
        {{ccbi::fontTTF("titleTTF|1", "Courier"), ccbi::fontTTF("titleTTF|2", "A"),
          ccbi::fontTTF("titleTTF|3", "B")},
         [](Box* b) { EXPECT_EQ("Courier", b->fontName()); }},
        {{ccbi::floatScale("titleTTFSize|1", 17.8f)}, [](Box* b) { EXPECT_EQ(17, b->fontSize()); }},
        {{ccbi::floatScale("titleTTFSize|1", 12), ccbi::floatScale("titleTTFSize|2", 30),
          ccbi::floatScale("titleTTFSize|3", 40)},
         [](Box* b) { EXPECT_EQ(12, b->fontSize()); }},
        {{ccbi::point("labelAnchorPoint", 0.25f, 0.75f)},
         [](Box* b) { EXPECT_TRUE(b->getLabelAnchorPoint().equals(ccp(0.25f, 0.75f))); }},
        {{ccbi::size("preferedSize", 120, 32)},
         [](Box* b) { EXPECT_TRUE(b->getPreferredSize().equals(CCSizeMake(120, 32))); }},
        {{ccbi::color3("titleColor|1", 10, 20, 30)}, [](Box* b) { EXPECT_EQ(20, b->fontColor().g); }},
        {{ccbi::color3("titleColor|1", 10, 20, 30), ccbi::color3("titleColor|2", 1, 1, 1),
          ccbi::color3("titleColor|3", 2, 2, 2)},
         [](Box* b) { EXPECT_EQ(30, b->fontColor().b); }},
    };
    for (size_t i = 0; i < rows.size(); ++i)
    {
        SCOPED_TRACE("row " + std::to_string(i));
        // Each row gets a fresh default library with BoxLoader in place of the CCEditBox loader.
        // The library keeps the loader once it is registered, so the reference from new is
        // released here.
        CCNodeLoaderLibrary* library = CCNodeLoaderLibrary::newDefaultCCNodeLoaderLibrary();
        library->registerCCNodeLoader("CCEditBox", new BoxLoader());
        library->getCCNodeLoader("CCEditBox")->release();
        // newReader takes the library, so this load uses BoxLoader and the cast to Box holds.
        Box* box =
            dynamic_cast<Box*>(onlyChild(load(withChild("CCEditBox", rows[i].props), newReader(library))));
        ASSERT_NE(nullptr, box);
        rows[i].check(box);
    }

    // Background frames by state: normal, highlighted (2) and disabled (3 -> 4); none without a frame.
    std::string tiny = std::string(KESTREL_SOURCE_DIR) + "/tests/fixtures/bmfont/tiny.png";
    // |1 and |3 point at the fixture image, while |2 names no image.
    CCEditBox* framed = dynamic_cast<CCEditBox*>(
        onlyChild(load(withChild("CCEditBox", {ccbi::spriteFrame("backgroundSpriteFrame|1", "", tiny),
                                               ccbi::spriteFrame("backgroundSpriteFrame|3", "", tiny),
                                               ccbi::spriteFrame("backgroundSpriteFrame|2", "", "")}))));
    ASSERT_NE(nullptr, framed);
    CCScale9Sprite* normal = framed->getBackgroundSpriteForState(CCControlStateNormal);
    CCScale9Sprite* disabled = framed->getBackgroundSpriteForState(CCControlStateDisabled);
    ASSERT_NE(nullptr, normal);
    ASSERT_NE(nullptr, disabled);
    EXPECT_NE(normal, disabled);
    // No frame for the highlighted state: it falls back to the normal background.
    EXPECT_EQ(normal, framed->getBackgroundSpriteForState(CCControlStateHighlighted));
}

} // namespace
