// Class records, the tag tree, the tag factory and the attribute readers.
#include "FixedMetricsRenderer.h"

#include <gtest/gtest.h>

using namespace cocos2d;

namespace
{

// Adds the pairs in the order given, so tests can build attribute sets inline; an empty list gives
// a set with no attributes.
XMLAttributes attrs(std::initializer_list<std::pair<const char*, const char*>> pairs)
{
    XMLAttributes a;
    for (const auto& p : pairs)
    {
        a.add(p.first, p.second);
    }
    return a;
}

TEST(ClassInfo, RecordsFormOneTreeWhateverTheOrderOfFirstUse)
{
    // A subclass record used before its super's still ends up in the super's child list.
    ClassInfo& font = TagFont::getStaticClassInfo();
    ClassInfo& base = TagBase::getStaticClassInfo();
    ClassInfo& root = OgreObject::getStaticClassInfo();
    EXPECT_EQ(&base, font.getSuper());
    EXPECT_EQ(&root, base.getSuper());
    EXPECT_EQ(nullptr, root.getSuper());
    EXPECT_STREQ("TagFont", font.getClassName());

    bool listed = false;
    // Walks TagBase's direct subclasses through the first-child and next-sibling links.
    for (ClassInfo* c = base.getFirstChild(); c; c = c->getNextSibling())
    {
        listed = listed || c == &font;
    }
    EXPECT_TRUE(listed);

    // Every tag class is reachable from the root once used.
    TagLuaNode lua;
    TagTd td;
    std::set<std::string> names;
    root.collectClassNames(names);
    EXPECT_TRUE(names.count("TagLuaNode") && names.count("TagTd") && names.count("TagBase"));
    // Lookup is by class name string, and a name no record carries gives null.
    EXPECT_EQ(&TagTd::getStaticClassInfo(), ClassInfo::findClassInfo("TagTd"));
    EXPECT_EQ(nullptr, ClassInfo::findClassInfo("TagNone"));
}

TEST(ClassInfo, IsClassFollowsSupers)
{
    TagFont font;
    // isClass is true for the object's own record and each record up the super chain to
    // OgreObject, and false for an unrelated tag class or null.
    EXPECT_TRUE(font.isClass(&TagFont::getStaticClassInfo()));
    EXPECT_TRUE(font.isClass(&TagBase::getStaticClassInfo()));
    EXPECT_TRUE(font.isClass(&OgreObject::getStaticClassInfo()));
    EXPECT_FALSE(font.isClass(&TagDiv::getStaticClassInfo()));
    EXPECT_FALSE(font.isClass(nullptr));
    // Through a TagBase reference the record is still TagFont's, so getClassInfo reports the
    // dynamic type.
    EXPECT_EQ(&TagFont::getStaticClassInfo(), static_cast<TagBase&>(font).getClassInfo());
}

TEST(TagBase, SetParentRelinksNeighbours)
{
    TagBase parent;
    TagBase* a = new TagBase();
    TagBase* b = new TagBase();
    TagBase* c = new TagBase();
    a->setParent(&parent);
    b->setParent(&parent);
    c->setParent(&parent);
    // Each setParent appends, giving the order a, b, c.
    EXPECT_EQ(3, parent.getChildCount());

    // Detaching the middle child joins its neighbours to each other and clears its own sibling
    // links.
    b->setParent(nullptr);
    EXPECT_EQ(a, parent.getChildren());
    EXPECT_EQ(c, a->getNextSibling());
    EXPECT_EQ(a, c->getPrevSibling());
    EXPECT_EQ(nullptr, b->getPrevSibling());
    EXPECT_EQ(nullptr, b->getNextSibling());
    // A detached tag is no longer in parent's subtree, so the test deletes it itself.
    delete b;

    c->setParent(nullptr);
    EXPECT_EQ(a, parent.getLastChild());
    EXPECT_EQ(nullptr, a->getNextSibling());
    // Detaching the only child left empties both ends of the list.
    a->setParent(nullptr);
    EXPECT_EQ(nullptr, parent.getChildren());
    EXPECT_EQ(nullptr, parent.getLastChild());
    delete a;
    delete c;
}

TEST(TagBase, TreeWalksAndTakeFirstChild)
{
    TagBase root;
    TagBase* a = new TagBase();
    TagBase* a1 = new TagBase();
    TagBase* b = new TagBase();
    a->setParent(&root);
    b->setParent(&root);
    a1->setParent(a);
    // getNextInTree walks depth first: a tag, then its children, then its next sibling. That gives
    // root, a, a1, b, and null after the last tag.
    EXPECT_EQ(a, root.getNextInTree());
    EXPECT_EQ(a1, a->getNextInTree());
    EXPECT_EQ(b, a1->getNextInTree());
    EXPECT_EQ(nullptr, b->getNextInTree());
    EXPECT_EQ(a, b->getFirstSibling());
    EXPECT_EQ(b, a->getLastSibling());

    // The taken tag is detached and becomes the caller's to delete; b, still under root, goes with
    // root at the end of the test.
    TagBase* taken = root.takeFirstChild();
    EXPECT_EQ(a, taken);
    EXPECT_EQ(b, root.getChildren());
    EXPECT_EQ(nullptr, b->getPrevSibling());
    EXPECT_EQ(nullptr, taken->getParent());
    delete taken;
}

// Counts destructions, so that a subtree's deletion can be seen.
struct CountedTag : TagBase
{
    // Instances alive at any moment: construction adds one and destruction takes one away.
    static int s_alive;
    CountedTag() { ++s_alive; }
    ~CountedTag() override { --s_alive; }
};
int CountedTag::s_alive = 0;

TEST(TagBase, DestroyingATagDestroysItsSubtree)
{
    TagBase* root = new CountedTag();
    TagBase* child = new CountedTag();
    child->setParent(root);
    (new CountedTag())->setParent(child);
    (new CountedTag())->setParent(root);
    // The root, its two children and a grandchild make four.
    EXPECT_EQ(4, CountedTag::s_alive);
    // Deleting the root alone brings the count to 0, so the destructor frees children and
    // grandchildren too.
    delete root;
    EXPECT_EQ(0, CountedTag::s_alive);
}

TEST(HtmlTagFactory, RegistersReplacesAndCreatesByExactName)
{
    htmltest::ensureHtmlSystem();
    HtmlTagFactory& factory = HtmlTagFactory::getSingleton();
    TagFactoryProxy* mine = new TTagFactory<TagDiv>();
    // registerTag hands back the proxy it replaces; font already had one, so old is not null and
    // can be put back later.
    TagFactoryProxy* old = factory.registerTag("font", mine);
    ASSERT_NE(nullptr, old);
    TagBase* made = factory.createTag("font");
    EXPECT_EQ(&TagDiv::getStaticClassInfo(), made->getClassInfo());
    delete made;
    // Putting old back returns mine, which is then no longer registered and is deleted here, and
    // font makes TagFont again.
    EXPECT_EQ(mine, factory.registerTag("font", old));
    delete mine;
    made = factory.createTag("font");
    EXPECT_EQ(&TagFont::getStaticClassInfo(), made->getClassInfo());
    delete made;

    // Names match exactly: upper-case A finds nothing although a is registered, and unregistering
    // effect returns null.
    EXPECT_EQ(nullptr, factory.createTag("A"));
    EXPECT_EQ(nullptr, factory.unregisterTag("effect"));
    TagBase* a = factory.createTag("a");
    EXPECT_EQ(&TagA::getStaticClassInfo(), a->getClassInfo());
    factory.destroyTag(a);
}

TEST(AttributeReaders, Colours)
{
    struct Case
    {
        const char* text;
        int r, g, b, a;
    } cases[] = {
        {"", 255, 255, 255, 255},        {"#", 255, 255, 255, 255},   {"00000000", 0, 0, 0, 0},
        {"#123456789", 18, 52, 86, 120}, {"zz", 0, 255, 255, 255},    {"#ff0000", 255, 0, 0, 255},
        {"80ff0040", 128, 255, 0, 64},   {"#f00", 240, 15, 255, 255}, {"#ABCDEF", 171, 205, 239, 255},
    };
    // Digits are read two at a time as red, green, blue and alpha, with or without '#'. Channels
    // the text does not reach stay 255, digits past the eighth are ignored, and a non-hex digit
    // counts as 0, so zz gives red 0. In #f00 the pair f0 gives 240 and the lone 0 gives 15.
    for (const Case& c : cases)
    {
        ccColor4B color = parseColor4B(c.text);
        EXPECT_EQ(c.r, color.r) << c.text;
        EXPECT_EQ(c.g, color.g) << c.text;
        EXPECT_EQ(c.b, color.b) << c.text;
        EXPECT_EQ(c.a, color.a) << c.text;
    }
    ccColor3B blue = parseColor3B("#0000ff");
    EXPECT_EQ(0, blue.r);
    EXPECT_EQ(255, blue.b);
    // Green and blue, not reached, stay 255 as with the four-channel reader.
    ccColor3B white = parseColor3B("ff");
    EXPECT_EQ(255, white.g);
    // An absent attribute returns the default given, here blue 255.
    EXPECT_EQ(255, readColor3B(attrs({}), "c", ccc3(1, 2, 255)).b);
}

TEST(AttributeReaders, AlignmentsNumbersAndPoints)
{
    XMLAttributes a = attrs({{"h", "Center"},
                             {"j", "justify"},
                             {"v", "middle"},
                             {"n", "12px"},
                             {"p", "px"},
                             {"pt", "1.5 -2"},
                             {"half", "3"}});
    // Matching is case-sensitive, so Center is not recognised and the default Right comes back;
    // the same text read as a vertical alignment also falls to its default.
    EXPECT_EQ(kHAlignRight, readHAlign(a, "h", kHAlignRight));
    EXPECT_EQ(kHAlignJustify, readHAlign(a, "j", kHAlignLeft));
    EXPECT_EQ(kHAlignCenter, readHAlign(a, "none", kHAlignCenter));
    EXPECT_EQ(kVAlignMiddle, readVAlign(a, "v", kVAlignTop));
    EXPECT_EQ(kVAlignBottom, readVAlign(a, "h", kVAlignBottom));
    // Leading digits are read and the rest ignored, so 12px gives 12; text with no digits, or a
    // missing attribute, gives the default 7.
    EXPECT_EQ(12u, readUInt(a, "n", 7));
    EXPECT_EQ(7u, readUInt(a, "p", 7));
    EXPECT_EQ(7u, readUInt(a, "none", 7));
    CCPoint p = readPoint(a, "pt", CCPoint(9, 9));
    EXPECT_FLOAT_EQ(1.5f, p.x);
    EXPECT_FLOAT_EQ(-2.0f, p.y);
    // With a single number, x is read and y is 0, not the default's 9.
    p = readPoint(a, "half", CCPoint(9, 9));
    EXPECT_FLOAT_EQ(3.0f, p.x);
    EXPECT_FLOAT_EQ(0.0f, p.y);
    EXPECT_EQ(10, hexDigitValue('a'));
    EXPECT_EQ(15, hexDigitValue('F'));
    // Letters count in either case, and a non-hex character reads as 0.
    EXPECT_EQ(0, hexDigitValue('g'));
}

TEST(TagAttributes, DivLengths)
{
    htmltest::ensureHtmlSystem();
    HtmlParseContext context;
    struct Case
    {
        const char* width;
        int value;
        HtmlUnit unit;
    } cases[] = {{"50%", 50, kHtmlUnitPercent},
                 {"120px", 120, kHtmlUnitPixel},
                 {"%", 0, kHtmlUnitPercent},
                 {"abc", 0, kHtmlUnitPixel},
                 {"-30", -30, kHtmlUnitPixel},
                 {"99999999999", kHtmlMaxLength, kHtmlUnitPixel},
                 {"5000000", kHtmlMaxLength, kHtmlUnitPixel}};
    // A trailing % makes a percent and anything else pixels. A bare % or non-numeric text gives 0,
    // negatives are kept, and anything too large is clamped to kHtmlMaxLength. Any width
    // attribute, even an unreadable one, sets hasSize.
    for (const Case& c : cases)
    {
        TagDiv div;
        div.parseAttributes(attrs({{"width", c.width}}), context);
        EXPECT_EQ(c.value, div.getWidth()) << c.width;
        EXPECT_EQ(c.unit, div.getWidthUnit()) << c.width;
        EXPECT_TRUE(div.hasSize());
    }
    TagDiv plain;
    plain.parseAttributes(attrs({{"align", "center"}}), context);
    // Without width or height the div has no size.
    EXPECT_FALSE(plain.hasSize());
    EXPECT_EQ(kHAlignCenter, plain.getAlign());
    TagDiv high;
    // A height attribute also sets hasSize, reading 0 when it is not a number.
    high.parseAttributes(attrs({{"height", "x"}}), context);
    EXPECT_TRUE(high.hasSize());
    EXPECT_EQ(0, high.getHeight());
}

TEST(TagAttributes, FontInheritsFromEnclosingFontThenDefault)
{
    htmltest::ensureHtmlSystem();
    TagFont defaultFont;
    defaultFont.setFontName("Arial");
    HtmlParseContext context;
    context.setDefaultFont(&defaultFont);

    TagFont outer;
    outer.parseAttributes(attrs({{"color", "#ff0000"}, {"size", "24"}, {"align", "center"}}), context);
    TagFont* inner = new TagFont();
    inner->setParent(&outer);
    // With no attributes of its own, inner takes colour and size from the enclosing TagFont, and
    // the face name, set on neither, from the context's default font.
    inner->parseAttributes(attrs({}), context);
    EXPECT_EQ(255, inner->getTextColor().r);
    EXPECT_EQ(0, inner->getTextColor().g);
    EXPECT_EQ(24, inner->getFontDefinition().m_fontSize);
    EXPECT_EQ("Arial", inner->getFontDefinition().m_fontName);

    TagFont lone;
    // The size is truncated rather than rounded, 13.9 giving 13, and the colour not given is
    // white.
    lone.parseAttributes(attrs({{"size", "13.9"}}), context);
    EXPECT_EQ(13, lone.getFontDefinition().m_fontSize);
    EXPECT_EQ(255, lone.getTextColor().g);
    EXPECT_EQ("Arial", lone.getFontDefinition().m_fontName);

    // Sizes from markup stay drawable.
    TagFont huge;
    // 1e30 is clamped to kHtmlMaxFontSize.
    huge.parseAttributes(attrs({{"size", "1e30"}}), context);
    EXPECT_EQ(kHtmlMaxFontSize, huge.getFontDefinition().m_fontSize);
}

TEST(TagAttributes, FontShadowAndStrokeLists)
{
    htmltest::ensureHtmlSystem();
    HtmlParseContext context;
    TagFont font;
    // Each list is split on ';' into name:value entries, and offset takes two numbers for width
    // and height. The bogus and opacity:x entries leave the others as read, and opacity ends at 0.
    font.parseAttributes(
        attrs({{"shadow", "offset:2 -2;blur:1;bogus;opacity:x"}, {"stroke", "color:#0000ff;size:2"}}),
        context);
    const ccFontDefinition& def = font.getFontDefinition();
    EXPECT_TRUE(def.m_shadow.m_shadowEnabled);
    EXPECT_FLOAT_EQ(2, def.m_shadow.m_shadowOffset.width);
    EXPECT_FLOAT_EQ(-2, def.m_shadow.m_shadowOffset.height);
    EXPECT_FLOAT_EQ(1, def.m_shadow.m_shadowBlur);
    EXPECT_FLOAT_EQ(0, def.m_shadow.m_shadowOpacity);
    EXPECT_TRUE(def.m_stroke.m_strokeEnabled);
    EXPECT_EQ(0, def.m_stroke.m_strokeColor.r);
    EXPECT_EQ(255, def.m_stroke.m_strokeColor.b);
    EXPECT_FLOAT_EQ(2, def.m_stroke.m_strokeSize);

    TagFont empty;
    // An empty shadow attribute still turns the shadow on, with a zero offset.
    empty.parseAttributes(attrs({{"shadow", ""}}), context);
    EXPECT_TRUE(empty.getFontDefinition().m_shadow.m_shadowEnabled);
    EXPECT_FLOAT_EQ(0, empty.getFontDefinition().m_shadow.m_shadowOffset.width);
}

TEST(TagAttributes, OtherTagDefaults)
{
    htmltest::ensureHtmlSystem();
    HtmlParseContext context;
    TagFilter filter;
    filter.parseAttributes(attrs({}), context);
    // Without a mask attribute every bit is set; an explicit 0 is kept, not replaced by that
    // default.
    EXPECT_EQ(0xFFFFFFFFu, filter.getMask());
    TagFilter zero;
    zero.parseAttributes(attrs({{"mask", "0"}}), context);
    EXPECT_EQ(0u, zero.getMask());

    TagInput input;
    input.parseAttributes(attrs({}), context);
    EXPECT_EQ("FFFFFF", input.m_color);
    EXPECT_EQ("FFFFFF", input.m_txtcolor);
    EXPECT_EQ(".*", input.m_vali);
    EXPECT_TRUE(input.m_clipText);
    EXPECT_EQ(20, input.m_size);

    TagTd td;
    td.parseAttributes(attrs({}), context);
    // A cell with no attributes spans one column and one row and is centred vertically. It has a
    // transparent background and an opaque border.
    EXPECT_EQ(1, td.getColSpan());
    EXPECT_EQ(1, td.getRowSpan());
    EXPECT_EQ(kVAlignMiddle, td.getVAlign());
    EXPECT_EQ(0, td.getBgColor().a);
    EXPECT_EQ(255, td.getBorderColor().a);

    TagA a;
    a.parseAttributes(attrs({{"href", "x&y"}, {"id", "12"}, {"value", "v"}}), context);
    // href is kept as written, & included, and id is read as a number.
    EXPECT_EQ("x&y", a.getHref());
    EXPECT_EQ(12, a.getId());
    EXPECT_EQ("v", a.getValue());
    EXPECT_FALSE(a.getLinkState());

    TagImg img;
    img.parseAttributes(attrs({{"src", "i.png"}, {"width", "40"}, {"height", "-5"}}), context);
    EXPECT_FLOAT_EQ(40, img.getWidth());
    // A negative height reads as 0.
    EXPECT_FLOAT_EQ(0, img.getHeight());

    TagLuaNode lua;
    lua.parseAttributes(attrs({{"create", "17"}, {"width", "50"}}), context);
    EXPECT_EQ(17, lua.getCreate());
    EXPECT_FLOAT_EQ(50, lua.getWidth());
    // create is read as a number, and the height not given is 0.
    EXPECT_FLOAT_EQ(0, lua.getHeight());
}

} // namespace
