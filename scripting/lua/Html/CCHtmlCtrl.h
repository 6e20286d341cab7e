#ifndef __CC_HTML_CTRL_H__
#define __CC_HTML_CTRL_H__

#include "HtmlWindowRenderer.h"
#include "base_nodes/CCNode.h"

#include <string>

NS_CC_BEGIN

class HtmlDocument;

// A scene node that shows rich-text markup: laid out when its text is set, drawn as textured
// quads built on the next draw after the text changed. A colour or opacity change only rewrites
// the quads' colours.
class CC_DLL CCHtmlCtrl : public CCNodeRGBA
{
public:
    CCHtmlCtrl();
    virtual ~CCHtmlCtrl();

    // Null when the control cannot be made; a null text gives an empty control.
    static CCHtmlCtrl* create(const char* text = NULL);
    // Makes the document and renderer (replacing any earlier ones) and, with a text, lays it out
    // and sizes the node to it.
    bool initWithText(const char* text);

    void draw(NodeVisitor* visitor = NULL) override;
    void setOpacity(GLubyte opacity) override;
    void updateDisplayedOpacity(GLubyte parentOpacity) override;
    void setColor(const ccColor3B& color) override;
    void updateDisplayedColor(const ccColor3B& parentColor) override;

    virtual const std::string& getText();
    // Parses and lays out at the node's content width. Refused while the control's markup is
    // being parsed (from a lua tag's function).
    virtual void setText(const std::string& text);
    virtual bool getAutoBreak();
    virtual void setAutoBreak(bool autoBreak);

    int getWidth();
    int getHeight();
    // The link under a point of this node's space (points, y upward), found in the layout where the
    // quads are drawn; false over anything that is not inside a link.
    bool getLinkAt(const CCPoint& point, std::string& href, std::string& value, int& id);

    HtmlDocument* getDocument() const { return m_pDocument; }
    HtmlWindowRenderer* getRenderer() const { return m_pRenderer; }
    const HtmlAtlasList& getAtlases() const { return m_atlases; }
    // How many times the quads were built from the document (text drawn again).
    unsigned int getRebuildCount() const { return m_rebuilds; }

private:
    // Parse and layout; answers a Lua error met on the way (empty for none), to raise afterwards.
    std::string layoutText(const std::string& text);
    void releaseAtlases();
    void destroyContent();
    ccColor4B displayedTint();
    static void raiseLuaError(const std::string& message);

    std::string m_text;
    bool m_bAutoBreak;
    HtmlDocument* m_pDocument;
    HtmlWindowRenderer* m_pRenderer;
    bool m_bDirty;
    bool m_bColorDirty;
    bool m_bParsing;
    HtmlAtlasList m_atlases;
    unsigned int m_rebuilds;
};

NS_CC_END

#endif
