/*
 * Puts a node made by a Lua function into rich text as one cell. The handler's beginTag runs the
 * tag's create function, checks that the returned node can become a child of the control, adds it
 * there, and sizes the cell from the node unless the tag gives its own size. The cell retains the
 * node, and each draw moves the node onto the cell's place. This turns the cell's top-left, y-down
 * position into the control's y-up coordinates.
 */
#include "HtmlLuaNode.h"

#include "CCLuaEngine.h"
#include "CCLuaStack.h"
#include "HtmlWindowRenderer.h"
#include "base_nodes/CCNode.h"
#include "tolua_fix.h"

NS_CC_BEGIN

namespace
{

// Calls the markup's create function; the node it returns, or null. A value that is not a node is
// kept as a Lua error for after the parse: it must not unwind through the XML reader.
CCNode* callCreateFunction(int handler, HtmlWindowRenderer* renderer)
{
    // Without a Lua state there is nothing to call, and the tag then gets an empty cell of the
    // size it gives itself.
    CCLuaStack* stack = CCLuaEngine::defaultEngine()->getLuaStack();
    lua_State* L = stack ? stack->getLuaState() : NULL;
    if (!L)
    {
        return NULL;
    }
    // The stack height from before the call is restored at the end, whether the call succeeded,
    // failed or returned something else.
    const int top = lua_gettop(L);
    CCNode* node = NULL;
    // The function is called with no arguments, and its top value is read only when
    // executeFunction returns 1.
    if (stack->pushFunctionByHandler(handler) && stack->executeFunction(0, false) == 1)
    {
        tolua_Error err;
        if (tolua_isusertype(L, -1, "CCNode", 0, &err))
        {
            node = static_cast<CCNode*>(tolua_tousertype(L, -1, NULL));
        }
        else
        {
            // err.index and err.type come from the failed tolua_isusertype check, so the message
            // names the slot and the type that was expected.
            std::string provided = tolua_typename(L, err.index);
            char message[256];
            snprintf(message, sizeof(message),
                     "error in HtmlTagHandlerLuaNode.\n     argument #%d is '%s'; '%s' expected.", err.index,
                     provided.c_str(), err.type);
            renderer->setPendingLuaError(message);
        }
    }
    lua_settop(L, top);
    return node;
}

// A node may join the control only when it is free and not the control or one of its parents.
bool canAdopt(CCNode* control, CCNode* node)
{
    if (node->getParent())
    {
        return false;
    }
    // The parent check alone misses a root with no parent. Adding the control itself, or any
    // ancestor, as a child would turn the node tree into a loop.
    for (CCNode* n = control; n; n = n->getParent())
    {
        if (n == node)
        {
            return false;
        }
    }
    return true;
}

} // namespace

HtmlLuaNodeCell::~HtmlLuaNodeCell()
{
    if (m_pNode)
    {
        // Taking the node out of the control first means the release below drops only this cell's
        // own retain.
        m_pNode->removeFromParent();
        m_pNode->release();
    }
}

void HtmlLuaNodeCell::setNode(CCNode* node)
{
    // Retaining before releasing keeps the node alive when it is set again on the same cell.
    CC_SAFE_RETAIN(node);
    CC_SAFE_RELEASE(m_pNode);
    m_pNode = node;
}

void HtmlLuaNodeCell::setSize(int width, int height, VAlign align)
{
    m_width = width;
    m_height = height;
    // The descent is the part of the cell that sits below the baseline. For a height of 30, top
    // gives 30, middle gives 15 and bottom gives 0.
    m_descent = align == kVAlignTop ? height : (align == kVAlignMiddle ? height / 2 : 0);
}

void HtmlLuaNodeCell::draw(HtmlRenderInterface* render, int px, int py, int top, int bottom)
{
    if (!m_pNode)
    {
        return;
    }
    HtmlWindowRenderer* renderer = dynamic_cast<HtmlWindowRenderer*>(render);
    CCPoint offset = renderer ? renderer->getOffset() : CCPointZero;
    // Without a window renderer, the node's current parent serves as the control, with no offset.
    CCNode* control = renderer ? renderer->getParentWindow() : m_pNode->getParent();
    float H = control ? control->getContentSize().height : 0;
    int x = static_cast<int>(static_cast<float>(px + m_x) + offset.x);
    // This flips y and moves from the cell's top edge to its bottom edge. With H = 200, py + m_y =
    // 50, offset.y = 0 and m_height = 30, y = 200 - 50 - 30 = 120.
    int y = static_cast<int>(H - (static_cast<float>(py + m_y) + offset.y) - static_cast<float>(m_height));
    m_pNode->setPosition(static_cast<float>(x), static_cast<float>(y));
}

void HtmlTagHandlerLuaNode::beginTag(HtmlParseContext& context)
{
    TagLuaNode* tag = static_cast<TagLuaNode*>(context.currentTag);
    HtmlLuaNodeCell* cell = new HtmlLuaNodeCell(tag);
    int width = 0;
    int height = 0;
    HtmlWindowRenderer* renderer = dynamic_cast<HtmlWindowRenderer*>(context.getRenderInterface());
    CCNode* control = renderer ? renderer->getParentWindow() : NULL;
    const int handler = tag->getCreate();
    if (control)
    {
        // Markup names only functions made for it; every other handler (network, touch,
        // downloads) stays out of its reach.
        if (!toluafix_is_markup_function(handler))
        {
            CCLog("HtmlTagHandlerLuaNode: handler %d was not made for markup", handler);
        }
        else
        {
            // The handler is handed to the renderer before the call, also when the call then
            // yields no usable node.
            renderer->addLuaFunction(handler);
            CCNode* node = callCreateFunction(handler, renderer);
            if (node && !canAdopt(control, node))
            {
                CCLog("HtmlTagHandlerLuaNode: the node of handler %d is the control, one of its parents, or "
                      "already has a parent",
                      handler);
                node = NULL;
            }
            if (node)
            {
                control->addChild(node);
                width = static_cast<int>(node->getContentSize().width);
                height = static_cast<int>(node->getContentSize().height);
                cell->setNode(node);
            }
        }
    }
    // A nonzero width or height on the tag overrides the node's content size. A cell without a
    // node still gets this size.
    if (tag->getWidth() != 0)
    {
        width = static_cast<int>(tag->getWidth());
    }
    if (tag->getHeight() != 0)
    {
        height = static_cast<int>(tag->getHeight());
    }
    cell->setSize(width, height, kVAlignBottom);
    cell->setLink(context.getLink());
    context.currentContainer->insertCell(cell);
}

NS_CC_END
