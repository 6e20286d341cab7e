#ifndef __CC_HTML_LUA_NODE_H__
#define __CC_HTML_LUA_NODE_H__

#include "HtmlCells.h"
#include "HtmlSystem.h"

NS_CC_BEGIN

class CCNode;

// A cell that keeps a node made by a Lua function in the flow of the text; the node is a child of
// the control and is moved onto the cell whenever the control draws.
class HtmlLuaNodeCell : public HtmlCell
{
public:
    explicit HtmlLuaNodeCell(TagLuaNode* tag) : m_pLuaTag(tag), m_pNode(NULL) {}
    ~HtmlLuaNodeCell() override;

    void draw(HtmlRenderInterface* render, int x, int y, int top, int bottom) override;
    TagBase* getTag() override { return m_pLuaTag; }
    void setSize(int width, int height, VAlign align);
    // Retains the node.
    void setNode(CCNode* node);
    CCNode* getNode() const { return m_pNode; }

private:
    TagLuaNode* m_pLuaTag;
    CCNode* m_pNode;
};

class HtmlTagHandlerLuaNode : public TagHandler
{
public:
    void beginTag(HtmlParseContext& context) override;
};

NS_CC_END

#endif
