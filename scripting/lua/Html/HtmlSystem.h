#ifndef __CC_HTML_SYSTEM_H__
#define __CC_HTML_SYSTEM_H__

#include "ExpatParser.h"
#include "HtmlCells.h"

#include <list>
#include <map>
#include <vector>

NS_CC_BEGIN

class HtmlRenderInterface;
class HtmlParseContext;

// Turns tags into cells. Handlers keep no state: everything lives in the parse context, so one
// handler serves every document.
class TagHandler
{
public:
    virtual ~TagHandler() {}
    virtual void beginTag(HtmlParseContext& context) {}
    virtual void endTag(HtmlParseContext& context) {}
};

class TagDefaultHandler : public TagHandler
{
public:
    void beginTag(HtmlParseContext& context) override;
};

class HtmlTagHandlerA : public TagHandler
{
public:
    void beginTag(HtmlParseContext& context) override;
    void endTag(HtmlParseContext& context) override;
};

class HtmlTagHandlerBr : public TagHandler
{
public:
    void beginTag(HtmlParseContext& context) override;
};

class HtmlTagHandlerDiv : public TagHandler
{
public:
    void beginTag(HtmlParseContext& context) override;
    void endTag(HtmlParseContext& context) override;
};

class HtmlTagHandlerFilter : public TagHandler
{
public:
    void beginTag(HtmlParseContext& context) override;
    void endTag(HtmlParseContext& context) override;
};

class HtmlTagHandlerFont : public TagHandler
{
public:
    void beginTag(HtmlParseContext& context) override;
    void endTag(HtmlParseContext& context) override;
};

class HtmlTagHandlerText : public TagHandler
{
public:
    void beginTag(HtmlParseContext& context) override;
};

class HtmlTagHandlerImg : public TagHandler
{
public:
    void beginTag(HtmlParseContext& context) override;
};

class HtmlTagHandlerInput : public TagHandler
{
public:
    void beginTag(HtmlParseContext& context) override;
};

class HtmlTagHandlerTable : public TagHandler
{
public:
    void beginTag(HtmlParseContext& context) override;
    void endTag(HtmlParseContext& context) override;
};

class HtmlLayouter
{
public:
    HtmlLayouter();
    virtual ~HtmlLayouter();

    // The first handler registered for a class stays.
    void registerHandler(ClassInfo* tagClass, TagHandler* handler);
    TagHandler* unregisterHandler(ClassInfo* tagClass);
    TagHandler* getHandler(ClassInfo* tagClass) const;
    void walk(HtmlParseContext& context);
    void layout(HtmlContainerCell* root, int width, int filterMask, bool autoBreak);

private:
    void visit(HtmlParseContext& context, TagBase* tag);

    std::map<ClassInfo*, TagHandler*> m_handlers;
    TagDefaultHandler* m_pDefaultHandler;
};

// What the handlers of one parse share.
class HtmlParseContext
{
public:
    HtmlParseContext();

    void setLink(const HtmlLinkInfo& link) { m_link = link; }
    const HtmlLinkInfo& getLink() const { return m_link; }
    void pushFont(const HtmlFontInfo& font) { m_fonts.push_back(font); }
    void popFont();
    // The current font: the last pushed, else the default font.
    HtmlFontInfo getFont() const;
    void setDefaultFont(TagFont* font) { m_fonts.push_front(HtmlFontInfo(font)); }
    TagFont* getDefaultFontTag() const { return m_fonts.empty() ? NULL : m_fonts.front().m_pFont; }
    void setRenderInterface(HtmlRenderInterface* render) { m_pRender = render; }
    HtmlRenderInterface* getRenderInterface() const { return m_pRender; }
    void setErrorInfoFont(TagFont* font) { m_pErrorInfoFont = font; }
    TagFont* getErrorInfoFont() const { return m_pErrorInfoFont; }

    std::string text;
    TagBase* rootTag;
    TagBase* currentTag;
    HtmlContainerCell* rootCell;
    HtmlContainerCell* currentContainer;

private:
    HtmlLinkInfo m_link;
    HtmlRenderInterface* m_pRender;
    std::list<HtmlFontInfo> m_fonts;
    TagFont* m_pErrorInfoFont;
};

class HtmlParser : public XMLHandler
{
public:
    // Elements nested deeper than this, or tables inside more tables than this, end the parse
    // with an error: markup comes from outside, and layout work grows with table depth.
    static constexpr int kMaxDepth = 100;
    static constexpr int kMaxTableDepth = 8;

    HtmlParser();

    // Throws what the XML reader throws; false when the reader reports failure otherwise (an
    // element left open).
    bool parse(HtmlParseContext& context);

    void elementStart(const std::string& element, const XMLAttributes& attributes) override;
    void elementEnd(const std::string& element) override;
    void text(const std::string& text) override;
    bool isParsing() const { return m_bParsing; }

private:
    // Text arrives in pieces (cut at line feeds and references); it is joined up to the next
    // element boundary and made into one text tag there.
    void flushText(bool beforeInlineStart);
    void addText(HtmlString&& text);

    HtmlParseContext* m_pContext;
    std::string m_pendingText;
    // Per open element: the tag its start made, or null for a name the factory does not know.
    std::vector<TagBase*> m_openElements;
    int m_depth;
    int m_tableDepth;
    bool m_afterInlineEnd;
    bool m_bParsing;
};

class HtmlSystem : public Poco::Singleton<HtmlSystem>
{
public:
    HtmlSystem();
    ~HtmlSystem();

    void init();
    void shutdown();

    HtmlLayouter* getLayouter() const { return m_pLayouter; }
    HtmlParser* getParser() const { return m_pParser; }
    HtmlTagFactory* getTagFactory() const { return m_pTagFactory; }

private:
    HtmlLayouter* m_pLayouter;
    HtmlParser* m_pParser;
    HtmlTagFactory* m_pTagFactory;
};

// The tag tree, cells and fonts of one control.
class HtmlDocument
{
public:
    HtmlDocument();
    ~HtmlDocument();

    void setDefaultFont(const std::string& name, const ccColor4B& color);
    void setErrorFont(const std::string& name, const ccColor4B& color);
    TagFont* getDefaultFont() const { return m_pDefaultFont; }
    TagFont* getErrorFont() const { return m_pErrorFont; }
    void setRenderInterface(HtmlRenderInterface* render) { m_pRender = render; }
    HtmlRenderInterface* getRenderInterface() const { return m_pRender; }
    HtmlDivCell* getRootCell() const { return m_pRootCell; }
    TagBase* getRootTag() const { return m_pRootTag; }

    void clear();
    void setText(const std::string& markup);
    void setWidth(int width);
    void setFilterMask(int mask);
    void layout(bool autoBreak);
    void draw(int top, int bottom);
    int getWidth() const;
    int getHeight() const;
    bool getLinkAt(int x, int y, std::string& href, std::string& value, int& id) const;

private:
    HtmlDocument(const HtmlDocument&);
    HtmlDocument& operator=(const HtmlDocument&);

    void invalidateLayout();
    void failParse(HtmlParseContext& context, const std::string& error);

    TagBase* m_pRootTag;
    HtmlDivCell* m_pRootCell;
    HtmlRenderInterface* m_pRender;
    TagFont* m_pDefaultFont;
    TagFont* m_pErrorFont;
    int m_filterMask;
    int m_width;
};

NS_CC_END

#endif
