#ifndef __CCEDITBOXLAYER_H__
#define __CCEDITBOXLAYER_H__

#include "CCEditBox.h"
#include "layers_scenes_transitions_nodes/CCLayer.h"

/**
 * A layer that becomes the delegate of every edit box added to it and calls one Lua function
 * (with no arguments) when editing in any of them returns. The handler is never released by the
 * layer: whoever registered it keeps it.
 */
class CCEditBoxLayer : public cocos2d::CCLayer, public cocos2d::extension::CCEditBoxDelegate
{
public:
    CCEditBoxLayer() : m_nReturnHandler(0) {}
    virtual ~CCEditBoxLayer() {}

    static CCEditBoxLayer* create();

    // Replaces the handler without releasing the one held before.
    void registerOnEditBoxReturn(int nHandler) { m_nReturnHandler = nHandler; }
    int getOnEditBoxReturn() { return m_nReturnHandler; }

    // An edit box added here gets this layer as its delegate.
    virtual void addChild(cocos2d::CCNode* child);
    virtual void addChild(cocos2d::CCNode* child, int zOrder);
    virtual void addChild(cocos2d::CCNode* child, int zOrder, int tag);

    virtual void editBoxEditingDidBegin(cocos2d::extension::CCEditBox* editBox) {}
    virtual void editBoxEditingDidEnd(cocos2d::extension::CCEditBox* editBox) {}
    virtual void editBoxTextChanged(cocos2d::extension::CCEditBox* editBox, const std::string& text) {}
    virtual void editBoxReturn(cocos2d::extension::CCEditBox* editBox);

private:
    int m_nReturnHandler;
};

#endif
