/*
 * Turns markup into a tree of tags and cells. HtmlParser receives callbacks from the Expat reader.
 * It creates tags through the singleton's factory and calls each tag's registered handler on its
 * start and end, and those handlers build cells through the shared HtmlParseContext. Text between
 * elements is gathered and turned into one text tag at each element boundary. HtmlDocument owns a
 * root tag and root cell, runs one parse per setText, shows the error text when a parse fails, and
 * hands layout, drawing and link hit tests to the root cell. HtmlSystem::init must run before any
 * parse: without it setText does nothing.
 */
#include "HtmlSystem.h"

#include "HtmlLuaNode.h"

#include "CCCommon.h"
#include "HtmlRenderInterface.h"
#include "StringUtil.h"

#include <Poco/Exception.h>

NS_CC_BEGIN

namespace
{

bool isWhiteSpace(unsigned short c)
{
    // Only space, tab, CR and LF count as white space. Other Unicode spaces are kept.
    return c == 0x20 || c == 0x09 || c == 0x0D || c == 0x0A;
}

// Erases from one past the last character that is not white space to the end, then from the start
// up to the first that is not.
void trimWhiteSpace(HtmlString& text)
{
    // The tail is trimmed first, so text made only of white space is already empty before the
    // leading loop runs.
    size_t end = text.size();
    while (end > 0 && isWhiteSpace(text[end - 1]))
    {
        --end;
    }
    text.erase(end);
    size_t start = 0;
    while (start < text.size() && isWhiteSpace(text[start]))
    {
        ++start;
    }
    text.erase(0, start);
}

TagHandler* handlerOf(TagBase* tag)
{
    return HtmlSystem::getSingleton().getLayouter()->getHandler(tag->getClassInfo());
}

// Elements that sit inside a line rather than opening a block of their own.
bool isInlineTag(TagBase* tag, const XMLAttributes* attributes)
{
    ClassInfo* info = tag->getClassInfo();
    if (info == &TagFont::getStaticClassInfo())
    {
        // At an element's start, the align attribute is read directly because parseAttributes has
        // not yet run on the tag. At its end (attributes null), the tag's parsed value is used. A
        // font counts as inline only when it aligns left.
        HAlign align = attributes ? readHAlign(*attributes, "align", kHAlignLeft)
                                  : static_cast<TagFont*>(tag)->getAlign();
        return align == kHAlignLeft;
    }
    return info == &TagA::getStaticClassInfo() || info == &TagImg::getStaticClassInfo() ||
           info == &TagInput::getStaticClassInfo() || info == &TagLuaNode::getStaticClassInfo();
}

void invalidateTree(HtmlCell* cell)
{
    // Siblings are walked in a loop and children by recursion, so the recursion depth follows the
    // cell nesting.
    for (; cell; cell = cell->getNext())
    {
        cell->invalidateLayout();
        invalidateTree(cell->getFirstChild());
    }
}

} // namespace

// ---------------------------------------------------------------------------------------------
// HtmlLayouter

HtmlLayouter::HtmlLayouter() : m_pDefaultHandler(new TagDefaultHandler()) {}

HtmlLayouter::~HtmlLayouter()
{
    // The map is only emptied here. The handlers it held are deleted by HtmlSystem::shutdown.
    m_handlers.clear();
    delete m_pDefaultHandler;
}

void HtmlLayouter::registerHandler(ClassInfo* tagClass, TagHandler* handler)
{
    // The same handler may be registered under several classes; each class is its own key.
    m_handlers.insert(std::make_pair(tagClass, handler));
}

TagHandler* HtmlLayouter::unregisterHandler(ClassInfo* tagClass)
{
    std::map<ClassInfo*, TagHandler*>::iterator it = m_handlers.find(tagClass);
    if (it == m_handlers.end())
    {
        return NULL;
    }
    TagHandler* handler = it->second;
    m_handlers.erase(it);
    return handler;
}

TagHandler* HtmlLayouter::getHandler(ClassInfo* tagClass) const
{
    std::map<ClassInfo*, TagHandler*>::const_iterator it = m_handlers.find(tagClass);
    // A class with no handler gets the shared default handler, never null.
    return it == m_handlers.end() ? m_pDefaultHandler : it->second;
}

void HtmlLayouter::walk(HtmlParseContext& context)
{
    context.currentTag = context.rootTag;
    if (context.rootTag)
    {
        visit(context, context.rootTag);
    }
}

void HtmlLayouter::visit(HtmlParseContext& context, TagBase* tag)
{
    TagHandler* handler = getHandler(tag->getClassInfo());
    // currentTag is set again before endTag because visiting the children moved it to the last
    // child.
    context.currentTag = tag;
    handler->beginTag(context);
    for (TagBase* child = tag->getChildren(); child; child = child->getNextSibling())
    {
        visit(context, child);
    }
    context.currentTag = tag;
    handler->endTag(context);
}

void HtmlLayouter::layout(HtmlContainerCell* root, int width, int filterMask, bool autoBreak)
{
    root->layout(width, autoBreak, filterMask);
}

// ---------------------------------------------------------------------------------------------
// HtmlParseContext

HtmlParseContext::HtmlParseContext()
    : rootTag(NULL), currentTag(NULL), rootCell(NULL), currentContainer(NULL), m_pRender(NULL),
      m_pErrorInfoFont(NULL)
{
}

void HtmlParseContext::popFont()
{
    if (!m_fonts.empty())
    {
        m_fonts.pop_back();
    }
}

HtmlFontInfo HtmlParseContext::getFont() const
{
    return m_fonts.empty() ? HtmlFontInfo() : m_fonts.back();
}

// ---------------------------------------------------------------------------------------------
// HtmlParser

HtmlParser::HtmlParser()
    : m_pContext(NULL), m_depth(0), m_tableDepth(0), m_afterInlineEnd(false), m_bParsing(false)
{
}

bool HtmlParser::parse(HtmlParseContext& context)
{
    // One parse at a time: markup set from inside a parse (a lua tag's function) would reuse this
    // parser's state.
    if (m_bParsing)
    {
        CCLog("HtmlParser: markup given while other markup is being parsed is refused");
        // The throw happens before the guard below is built, so the running parse keeps its flag.
        throw Poco::Exception("nested parse refused");
    }
    struct ParsingFlag
    {
        bool& flag;
        explicit ParsingFlag(bool& f) : flag(f) { flag = true; }
        // The destructor clears the flag also when the reader or a handler throws.
        ~ParsingFlag() { flag = false; }
    } parsing(m_bParsing);
    m_pContext = &context;
    // Leftovers from a parse that ended in an exception are dropped here, because the clearing
    // after the reader only runs on a normal return.
    m_pendingText.clear();
    m_openElements.clear();
    m_depth = 0;
    m_tableDepth = 0;
    m_afterInlineEnd = false;
    ExpatParser reader;
    bool ok = reader.parseXMLString(*this, context.text);
    if (ok)
    {
        // Text after the last element is flushed only on success. A failed parse discards it.
        flushText(false);
    }
    m_pendingText.clear();
    m_openElements.clear();
    return ok;
}

void HtmlParser::elementStart(const std::string& element, const XMLAttributes& attributes)
{
    HtmlParseContext& context = *m_pContext;
    TagBase* tag = HtmlSystem::getSingleton().getTagFactory()->createTag(element);
    if (!tag)
    {
        // Read as if the element were not there: not even a text boundary.
        m_openElements.push_back(NULL);
        return;
    }
    // Text that came before this element is flushed first, so it becomes a child of the enclosing
    // tag, not of this one.
    flushText(isInlineTag(tag, &attributes));
    m_afterInlineEnd = false;

    const bool isTable = tag->getClassInfo() == &TagTable::getStaticClassInfo();
    // The limits are checked before the tag is linked anywhere, so deleting it here leaves the
    // tree whole.
    if (m_depth >= kMaxDepth || (isTable && m_tableDepth >= kMaxTableDepth))
    {
        delete tag;
        CCLog("HtmlParser: markup nested too deeply (more than %d elements or %d tables)", kMaxDepth,
              kMaxTableDepth);
        throw Poco::Exception("markup nested too deeply");
    }

    // In HtmlDocument::setText the root is already the document's root tag, so this only applies
    // to a context started without one.
    if (!context.rootTag)
    {
        context.rootTag = tag;
    }
    tag->setParent(context.currentTag);
    context.currentTag = tag;
    m_openElements.push_back(tag);
    ++m_depth;
    if (isTable)
    {
        ++m_tableDepth;
    }
    // The handler reads the tag's attributes, so parseAttributes must run before beginTag.
    tag->parseAttributes(attributes, context);
    handlerOf(tag)->beginTag(context);
}

void HtmlParser::elementEnd(const std::string& element)
{
    HtmlParseContext& context = *m_pContext;
    // An end with no matching start is ignored.
    if (m_openElements.empty())
    {
        return;
    }
    TagBase* tag = m_openElements.back();
    m_openElements.pop_back();
    // The start of an unknown element neither flushed text nor counted depth, so its end does
    // neither.
    if (!tag)
    {
        return;
    }
    flushText(false);
    --m_depth;
    if (tag->getClassInfo() == &TagTable::getStaticClassInfo())
    {
        --m_tableDepth;
    }
    if (context.currentTag)
    {
        TagBase* current = context.currentTag;
        // The handler ended is the one for the context's current tag. The popped entry only keeps
        // the depth counts right.
        handlerOf(current)->endTag(context);
        // Remembering an inline end lets a plain space before the next inline start become a word
        // gap in flushText.
        m_afterInlineEnd = isInlineTag(current, NULL);
        context.currentTag = current->getParent();
    }
}

void HtmlParser::text(const std::string& text)
{
    // Text outside every tag is dropped.
    if (m_pContext && m_pContext->currentTag)
    {
        m_pendingText += text;
    }
}

void HtmlParser::flushText(bool beforeInlineStart)
{
    if (m_pendingText.empty())
    {
        return;
    }
    HtmlString trimmed = utf8ToUtf16(m_pendingText);
    trimWhiteSpace(trimmed);
    // Line breaks are checked in the raw UTF-8 before clearing. A gap that holds a line break
    // never becomes a space.
    bool lineFeed = m_pendingText.find_first_of("\r\n") != std::string::npos;
    m_pendingText.clear();
    if (!trimmed.empty())
    {
        addText(std::move(trimmed));
        m_afterInlineEnd = false;
    }
    else if (m_afterInlineEnd && beforeInlineStart && !lineFeed)
    {
        // A space between two inline elements separates their words.
        addText(HtmlString(1, 0x20));
    }
}

void HtmlParser::addText(HtmlString&& text)
{
    HtmlParseContext& context = *m_pContext;
    if (!context.currentTag)
    {
        return;
    }
    TagText* tag = new TagText();
    // The text tag's begin and end run at once. Afterwards currentTag returns to the parent, so
    // later elements stay siblings of the text.
    tag->setParent(context.currentTag);
    tag->setText(std::move(text));
    context.currentTag = tag;
    TagHandler* handler = handlerOf(tag);
    handler->beginTag(context);
    handler->endTag(context);
    context.currentTag = tag->getParent();
}

// ---------------------------------------------------------------------------------------------
// HtmlSystem

HtmlSystem::HtmlSystem() : m_pLayouter(NULL), m_pParser(NULL), m_pTagFactory(NULL) {}

HtmlSystem::~HtmlSystem() {}

void HtmlSystem::init()
{
    m_pParser = new HtmlParser();
    m_pLayouter = new HtmlLayouter();

    // The table, tr and td classes share one handler, so there are ten handlers for twelve
    // classes.
    TagHandler* a = new HtmlTagHandlerA();
    TagHandler* font = new HtmlTagHandlerFont();
    TagHandler* img = new HtmlTagHandlerImg();
    TagHandler* table = new HtmlTagHandlerTable();
    TagHandler* text = new HtmlTagHandlerText();
    TagHandler* div = new HtmlTagHandlerDiv();
    TagHandler* filter = new HtmlTagHandlerFilter();
    TagHandler* br = new HtmlTagHandlerBr();
    TagHandler* input = new HtmlTagHandlerInput();
    TagHandler* lua = new HtmlTagHandlerLuaNode();

    m_pLayouter->registerHandler(&TagA::getStaticClassInfo(), a);
    m_pLayouter->registerHandler(&TagFont::getStaticClassInfo(), font);
    m_pLayouter->registerHandler(&TagImg::getStaticClassInfo(), img);
    m_pLayouter->registerHandler(&TagTable::getStaticClassInfo(), table);
    m_pLayouter->registerHandler(&TagTr::getStaticClassInfo(), table);
    m_pLayouter->registerHandler(&TagTd::getStaticClassInfo(), table);
    m_pLayouter->registerHandler(&TagText::getStaticClassInfo(), text);
    m_pLayouter->registerHandler(&TagDiv::getStaticClassInfo(), div);
    m_pLayouter->registerHandler(&TagFilter::getStaticClassInfo(), filter);
    m_pLayouter->registerHandler(&TagBr::getStaticClassInfo(), br);
    m_pLayouter->registerHandler(&TagInput::getStaticClassInfo(), input);
    m_pLayouter->registerHandler(&TagLuaNode::getStaticClassInfo(), lua);

    m_pTagFactory = new HtmlTagFactory();
    m_pTagFactory->registerTag("a", new TTagFactory<TagA>());
    m_pTagFactory->registerTag("br", new TTagFactory<TagBr>());
    m_pTagFactory->registerTag("div", new TTagFactory<TagDiv>());
    m_pTagFactory->registerTag("filter", new TTagFactory<TagFilter>());
    m_pTagFactory->registerTag("font", new TTagFactory<TagFont>());
    m_pTagFactory->registerTag("img", new TTagFactory<TagImg>());
    m_pTagFactory->registerTag("input", new TTagFactory<TagInput>());
    m_pTagFactory->registerTag("table", new TTagFactory<TagTable>());
    m_pTagFactory->registerTag("tr", new TTagFactory<TagTr>());
    m_pTagFactory->registerTag("td", new TTagFactory<TagTd>());
    m_pTagFactory->registerTag("lua", new TTagFactory<TagLuaNode>());
}

void HtmlSystem::shutdown()
{
    if (m_pLayouter)
    {
        ClassInfo* const classes[] = {&TagA::getStaticClassInfo(),      &TagFont::getStaticClassInfo(),
                                      &TagImg::getStaticClassInfo(),    &TagTable::getStaticClassInfo(),
                                      &TagTr::getStaticClassInfo(),     &TagTd::getStaticClassInfo(),
                                      &TagText::getStaticClassInfo(),   &TagDiv::getStaticClassInfo(),
                                      &TagFilter::getStaticClassInfo(), &TagBr::getStaticClassInfo(),
                                      &TagInput::getStaticClassInfo(),  &TagLuaNode::getStaticClassInfo()};
        // Unregistering each class before deleting means getHandler can no longer return a deleted
        // handler.
        for (ClassInfo* info : classes)
        {
            TagHandler* handler = m_pLayouter->unregisterHandler(info);
            // The table handler serves three classes: it goes once, with the last of them.
            if (info != &TagTable::getStaticClassInfo() && info != &TagTr::getStaticClassInfo())
            {
                delete handler;
            }
        }
    }
    if (m_pTagFactory)
    {
        const char* const names[] = {"a",     "br", "div", "filter", "font",  "img", "input",
                                     "table", "tr", "td",  "effect", "media", "lua"};
        for (const char* name : names)
        {
            // unregisterTag's result is deleted directly. Deleting null does nothing when a name
            // has no factory.
            delete m_pTagFactory->unregisterTag(name);
        }
    }
    // The parser, layouter and factory are deleted, but their pointers are not reset, so init must
    // run again before the system can be used.
    delete m_pParser;
    delete m_pLayouter;
    delete m_pTagFactory;
}

// ---------------------------------------------------------------------------------------------
// HtmlDocument

HtmlDocument::HtmlDocument()
    : m_pRootTag(NULL), m_pRootCell(NULL), m_pRender(NULL), m_pDefaultFont(NULL), m_pErrorFont(NULL),
      m_filterMask(-1), m_width(0)
{
    // The root cell is built around its own div tag, and that tag becomes the document's root tag.
    // The destructor deletes both.
    m_pRootCell = new HtmlDivCell(new TagDiv());
    m_pRootTag = m_pRootCell->getTag();
    // Every document starts with a red error font. The default font stays null until
    // setDefaultFont is called.
    setErrorFont("DefaultFont", ccc4(255, 0, 0, 255));
}

HtmlDocument::~HtmlDocument()
{
    clear();
    delete m_pDefaultFont;
    delete m_pErrorFont;
    delete m_pRootCell;
    delete m_pRootTag;
}

namespace
{

void setFont(TagFont*& font, const std::string& name, const ccColor4B& color)
{
    if (!font)
    {
        // The font tag is created on first use and updated in place afterwards, so pointers
        // already taken to it stay valid.
        font = new TagFont();
    }
    font->setFontName(name);
    font->setTextColor(color);
}

} // namespace

void HtmlDocument::setDefaultFont(const std::string& name, const ccColor4B& color)
{
    setFont(m_pDefaultFont, name, color);
}

void HtmlDocument::setErrorFont(const std::string& name, const ccColor4B& color)
{
    setFont(m_pErrorFont, name, color);
}

void HtmlDocument::clear()
{
    if (m_pRootCell)
    {
        // Only the children go. The root cell and root tag live as long as the document.
        m_pRootCell->deleteChildren();
    }
    if (m_pRootTag)
    {
        m_pRootTag->deleteChildren();
    }
}

void HtmlDocument::setText(const std::string& markup)
{
    HtmlSystem* system = HtmlSystem::getSingletonPtr();
    // The check comes before clear, so a call from inside a parse does not wipe the tree that
    // parse is filling.
    if (system && system->getParser() && system->getParser()->isParsing())
    {
        // Set from inside a parse (a lua tag's function): the document being built stays as it is.
        CCLog("HtmlDocument::setText - refused while markup is being parsed");
        return;
    }
    clear();
    if (!system || !system->getParser())
    {
        CCLog("HtmlDocument::setText - the rich-text system is not running");
        return;
    }
    HtmlParseContext context;
    // Top-level elements attach under the document's root tag and root cell.
    context.rootTag = context.currentTag = m_pRootTag;
    context.rootCell = context.currentContainer = m_pRootCell;
    // The default font goes to the front of the font list, and getFont falls back to it when
    // nothing has been pushed. A null default font is stored as it is.
    context.setDefaultFont(m_pDefaultFont);
    context.setRenderInterface(m_pRender);
    context.setErrorInfoFont(m_pErrorFont);
    context.text = markup;
    try
    {
        if (!system->getParser()->parse(context))
        {
            // The reader's false return is an element left open: as broken as a syntax error.
            Poco::Exception error("markup ends with an element left open");
            CCLog("HtmlDocument::setText - %s", error.displayText().c_str());
            failParse(context, error.what());
        }
    }
    catch (const Poco::Exception& error)
    {
        // Depth limits, nested parses and the reader's syntax errors all arrive here as Poco
        // exceptions.
        failParse(context, error.what());
    }
}

void HtmlDocument::failParse(HtmlParseContext& context, const std::string& error)
{
    // Whatever the failed parse built before stopping is discarded before the message text is
    // added.
    clear();
    TagText* text = new TagText();
    text->setText(utf8ToUtf16(error));
    text->setParent(m_pRootTag);
    context.pushFont(HtmlFontInfo(m_pErrorFont));
}

void HtmlDocument::invalidateLayout()
{
    invalidateTree(m_pRootCell);
}

void HtmlDocument::setWidth(int width)
{
    // Layout is invalidated only when the value changes, so setting the same width again costs
    // nothing.
    if (width != m_width)
    {
        m_width = width;
        invalidateLayout();
    }
}

void HtmlDocument::setFilterMask(int mask)
{
    if (mask != m_filterMask)
    {
        m_filterMask = mask;
        invalidateLayout();
    }
}

void HtmlDocument::layout(bool autoBreak)
{
    if (!m_pRootCell)
    {
        return;
    }
    // Both branches end in the root cell's layout. The layouter is only a pass-through for the
    // call.
    if (HtmlSystem* system = HtmlSystem::getSingletonPtr())
    {
        system->getLayouter()->layout(m_pRootCell, m_width, m_filterMask, autoBreak);
    }
    else
    {
        m_pRootCell->layout(m_width, autoBreak, m_filterMask);
    }
}

void HtmlDocument::draw(int top, int bottom)
{
    // Drawing starts at the origin of the layout space. Nothing is drawn without a render
    // interface.
    if (m_pRootCell && m_pRender)
    {
        m_pRootCell->draw(m_pRender, 0, 0, top, bottom);
    }
}

int HtmlDocument::getWidth() const
{
    // This is the width of the laid-out content, not the width last set with setWidth.
    return m_pRootCell ? m_pRootCell->getContentWidth() : 0;
}

int HtmlDocument::getHeight() const
{
    return m_pRootCell ? m_pRootCell->getHeight() : 0;
}

bool HtmlDocument::getLinkAt(int x, int y, std::string& href, std::string& value, int& id) const
{
    if (!m_pRootCell)
    {
        return false;
    }
    // x and y are in the layout's top-left, y-down space. On a false return, href, value and id
    // are left unchanged.
    const HtmlLinkInfo* link = m_pRootCell->getLink(x, y);
    if (!link || !link->m_pTag)
    {
        return false;
    }
    href = link->m_pTag->getHref();
    value = link->m_pTag->getValue();
    id = link->m_pTag->getId();
    return true;
}

NS_CC_END
