#ifndef __CC_HTML_RENDER_INTERFACE_H__
#define __CC_HTML_RENDER_INTERFACE_H__

#include "HtmlTagBase.h"

NS_CC_BEGIN

class HtmlInputCell;
class TagInput;

// What the cells measure and draw with. Coordinates are integer pixels in the layout's space:
// origin at the top left, y downward.
class HtmlRenderInterface
{
public:
    virtual ~HtmlRenderInterface() {}

    virtual void getImageSize(const std::string& name, int& width, int& height) = 0;
    virtual void getTextExtent(const ccFontDefinition& font, const HtmlString& text, int& width,
                               int& height) = 0;
    // The number of leading units that fit within maxWidth, by bisection over prefix lengths.
    virtual void getFitCount(const ccFontDefinition& font, const HtmlString& text, int maxWidth, int& count);
    virtual HtmlInputCell* createInputCell(TagInput* tag) = 0;
    virtual void drawImage(const std::string& name, int x, int y, int width, int height, float left,
                           float top, float right, float bottom) = 0;
    virtual void fillRect(int x, int y, int width, int height, const ccColor4B& color) {}
    virtual void drawText(const HtmlString& text, int x, int y, int width, int height, const ccColor4B& color,
                          const ccFontDefinition& font) = 0;
    virtual void drawLine(int x1, int y1, int x2, int y2, const ccColor4B& color) {}
    virtual ccColor4B getLinkColor();
    virtual ccColor4B getActiveLinkColor();
    virtual bool isLinkUnderlined() { return true; }
};

NS_CC_END

#endif
