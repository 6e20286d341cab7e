// A render interface with fixed glyph metrics: every UTF-16 unit is half the font size wide and a
// line is the font size high. It records what it is asked to draw as text lines, so that layouts
// and drawings can be compared with golden dumps.
#ifndef KESTREL_TESTS_HTML_FIXED_METRICS_RENDERER_H
#define KESTREL_TESTS_HTML_FIXED_METRICS_RENDERER_H

#include "CCLuaEngine.h"
#include "HtmlCells.h"
#include "HtmlRenderInterface.h"
#include "HtmlSystem.h"
#include "StringUtil.h"

#include <cstdio>
#include <map>
#include <string>
#include <utility>
#include <vector>

namespace htmltest
{

class FixedMetricsRenderer : public cocos2d::HtmlRenderInterface
{
public:
    std::map<std::string, std::pair<int, int>> images;
    std::vector<std::string> drawn;
    std::vector<std::string> imageQueries;
    int extentCalls = 0;

    static int advance(const cocos2d::ccFontDefinition& font)
    {
        return font.m_fontSize > 1 ? font.m_fontSize / 2 : 1;
    }

    void getImageSize(const std::string& name, int& width, int& height) override
    {
        imageQueries.push_back(name);
        auto it = images.find(name);
        if (it != images.end())
        {
            width = it->second.first;
            height = it->second.second;
        }
        else
        {
            width = height = 0;
        }
    }

    void getTextExtent(const cocos2d::ccFontDefinition& font, const cocos2d::HtmlString& text, int& width,
                       int& height) override
    {
        ++extentCalls;
        width = advance(font) * static_cast<int>(text.size());
        height = font.m_fontSize;
    }

    cocos2d::HtmlInputCell* createInputCell(cocos2d::TagInput*) override { return nullptr; }

    void drawImage(const std::string& name, int x, int y, int width, int height, float, float, float,
                   float) override
    {
        record("image %s %d,%d %dx%d", name.c_str(), x, y, width, height);
    }

    void fillRect(int x, int y, int width, int height, const cocos2d::ccColor4B& c) override
    {
        record("rect %d,%d %dx%d #%02x%02x%02x%02x", x, y, width, height, c.r, c.g, c.b, c.a);
    }

    void drawText(const cocos2d::HtmlString& text, int x, int y, int width, int height,
                  const cocos2d::ccColor4B& c, const cocos2d::ccFontDefinition& font) override
    {
        record("text \"%s\" %d,%d %dx%d #%02x%02x%02x%02x %s/%d", utf16ToUtf8(text).c_str(), x, y, width,
               height, c.r, c.g, c.b, c.a, font.m_fontName.c_str(), font.m_fontSize);
    }

    void drawLine(int x1, int y1, int x2, int y2, const cocos2d::ccColor4B& c) override
    {
        record("line %d,%d-%d,%d #%02x%02x%02x%02x", x1, y1, x2, y2, c.r, c.g, c.b, c.a);
    }

private:
    template <class... Args> void record(const char* format, Args... args)
    {
        std::vector<char> buffer(256);
        int n = snprintf(buffer.data(), buffer.size(), format, args...);
        if (n >= static_cast<int>(buffer.size()))
        {
            buffer.resize(n + 1);
            snprintf(buffer.data(), buffer.size(), format, args...);
        }
        drawn.emplace_back(buffer.data());
    }
};

// The kind of a cell, by its class.
inline const char* cellKind(cocos2d::HtmlCell* cell)
{
    using namespace cocos2d;
    if (dynamic_cast<HtmlTableCell*>(cell))
        return "table";
    if (dynamic_cast<HtmlFilterCell*>(cell))
        return "filter";
    if (dynamic_cast<HtmlDivCell*>(cell))
        return "div";
    if (dynamic_cast<HtmlContainerCell*>(cell))
        return "box";
    if (dynamic_cast<HtmlCellText*>(cell))
        return "text";
    if (dynamic_cast<HtmlBrCell*>(cell))
        return "br";
    if (dynamic_cast<HtmlImgCell*>(cell))
        return "img";
    return "cell";
}

// One line per cell, children indented: kind, position, size, descent, and what it shows.
inline void dumpCells(cocos2d::HtmlCell* cell, std::string& out, int depth = 0)
{
    using namespace cocos2d;
    for (; cell; cell = cell->getNext())
    {
        char line[160];
        snprintf(line, sizeof(line), "%*s%s %d,%d %dx%d d%d%s", depth * 2, "", cellKind(cell),
                 cell->getPosX(), cell->getPosY(), cell->getWidth(), cell->getHeight(), cell->getDescent(),
                 cell->isEnabled() ? "" : " off");
        out += line;
        if (HtmlCellText* text = dynamic_cast<HtmlCellText*>(cell))
        {
            out += " \"" + utf16ToUtf8(text->getText()) + "\"";
        }
        if (cell->getOwnLink().m_pTag)
        {
            out += " link=" + cell->getOwnLink().m_pTag->getHref();
        }
        out += "\n";
        dumpCells(cell->getFirstChild(), out, depth + 1);
    }
}

// The rich-text system for one test program: the script engine's own (the lua tag needs the
// engine), made on first use.
inline void ensureHtmlSystem()
{
    if (!cocos2d::HtmlSystem::getSingletonPtr())
    {
        cocos2d::CCLuaEngine::defaultEngine();
    }
}

// A document with the default font "Arial" at size 20 in white, drawing through the renderer.
struct TestDocument
{
    FixedMetricsRenderer renderer;
    cocos2d::HtmlDocument document;

    TestDocument()
    {
        ensureHtmlSystem();
        document.setRenderInterface(&renderer);
        document.setDefaultFont("Arial", cocos2d::ccc4(255, 255, 255, 255));
        document.setErrorFont("Arial", cocos2d::ccc4(255, 0, 0, 255));
    }

    // Parses and lays out at the width; answers the cell dump.
    std::string load(const std::string& markup, int width, bool autoBreak = true)
    {
        document.setText(markup);
        document.setWidth(width);
        document.layout(autoBreak);
        return dump();
    }

    std::string dump()
    {
        std::string out;
        dumpCells(document.getRootCell()->getFirstChild(), out);
        return out;
    }

    cocos2d::HtmlCell* cell(int index)
    {
        cocos2d::HtmlCell* c = document.getRootCell()->getFirstChild();
        for (int i = 0; c && i < index; ++i)
        {
            c = c->getNext();
        }
        return c;
    }

    int cellCount()
    {
        int n = 0;
        for (cocos2d::HtmlCell* c = document.getRootCell()->getFirstChild(); c; c = c->getNext())
        {
            ++n;
        }
        return n;
    }
};

} // namespace htmltest

#endif
