/*
 * Finds how many leading units of a string fit within a width. It measures prefixes through the
 * subclass's getTextExtent. It also gives the default link colours, which subclasses may override.
 */
#include "HtmlRenderInterface.h"

NS_CC_BEGIN

void HtmlRenderInterface::getFitCount(const ccFontDefinition& font, const HtmlString& text, int maxWidth,
                                      int& count)
{
    // lo is always a length known to fit, zero at the start. hi is a length known not to fit, or
    // the full size before any measurement.
    size_t lo = 0;
    size_t hi = text.size();
    // One buffer for every prefix measured.
    HtmlString prefix;
    prefix.reserve(hi);
    for (;;)
    {
        size_t mid = (lo + hi) / 2;
        // The loop ends when the bounds are adjacent, or earlier on an exact width match, so it
        // measures about log2(size) prefixes.
        if (hi - lo < 2)
        {
            count = static_cast<int>(lo);
            return;
        }
        int width = 0;
        int height = 0;
        prefix.assign(text, 0, mid);
        getTextExtent(font, prefix, width, height);
        if (width > maxWidth)
        {
            hi = mid;
        }
        else if (width == maxWidth)
        {
            count = static_cast<int>(mid);
            return;
        }
        else
        {
            lo = mid;
        }
    }
}

ccColor4B HtmlRenderInterface::getLinkColor()
{
    // Link and active-link colours are the same white here, so links differ from plain text only
    // through the subclass.
    static const ccColor4B s_linkColor = {255, 255, 255, 255};
    return s_linkColor;
}

ccColor4B HtmlRenderInterface::getActiveLinkColor()
{
    static const ccColor4B s_activeLinkColor = {255, 255, 255, 255};
    return s_activeLinkColor;
}

NS_CC_END
