/*
 * Makes a layer that becomes the delegate of each edit box added through any of its addChild forms
 * and forwards each return to the registered Lua handler.
 */
#include "CCEditBoxLayer.h"

#include "CCLuaEngine.h"

USING_NS_CC;
USING_NS_CC_EXT;

CCEditBoxLayer* CCEditBoxLayer::create()
{
    CCEditBoxLayer* pRet = new CCEditBoxLayer();
    if (pRet && pRet->init())
    {
        pRet->autorelease();
        return pRet;
    }
    CC_SAFE_DELETE(pRet);
    return NULL;
}

void CCEditBoxLayer::addChild(CCNode* child)
{
    // The one- and two-argument forms fill in the child's own z-order and tag and funnel into the
    // three-argument form, so the delegate is set in one place.
    addChild(child, child->getZOrder(), child->getTag());
}

void CCEditBoxLayer::addChild(CCNode* child, int zOrder)
{
    addChild(child, zOrder, child->getTag());
}

void CCEditBoxLayer::addChild(CCNode* child, int zOrder, int tag)
{
    CCNode::addChild(child, zOrder, tag);
    if (CCEditBox* pEditBox = dynamic_cast<CCEditBox*>(child))
    {
        pEditBox->setDelegate(this);
    }
}

void CCEditBoxLayer::editBoxReturn(CCEditBox* editBox)
{
    // With no handler the stack is asked for reference 0, which names no function: it only logs.
    CCLuaEngine::defaultEngine()->getLuaStack()->executeFunctionByHandler(m_nReturnHandler, 0);
}
