/*
 * Declares the base menu item loader, which handles the block and check properties, and the image
 * item loader that adds sprite-frame handling on top.
 */
#ifndef _CCB_CCMENUITEMLOADER_H_
#define _CCB_CCMENUITEMLOADER_H_

#include "CCNodeLoader.h"
#include "menu_nodes/CCMenu.h"
#include "menu_nodes/CCMenuItem.h"

NS_CC_EXT_BEGIN

// The properties every menu item has (no class of its own in files).
class CCMenuItemLoader : public CCNodeLoader
{
public:
    virtual const char* getClassName() { return "CCMenuItem"; }

protected:
    // The base declares no static factory, so only its subclass has a loader method.
    CCB_PURE_VIRTUAL_NEW_AUTORELEASE_CREATECCNODE_METHOD(CCMenuItem);
    // The block hook is overridden nowhere below, so image items inherit it unchanged.
    virtual void onHandlePropTypeBlock(CCNode* pNode, CCNode* pParent, const char* pPropertyName,
                                       BlockData* pBlockData, CCBReader* pCCBReader);
    virtual void onHandlePropTypeCheck(CCNode* pNode, CCNode* pParent, const char* pPropertyName, bool pCheck,
                                       CCBReader* pCCBReader);
};

// Inherits both base hooks; only creation and sprite frames differ.
class CCMenuItemImageLoader : public CCMenuItemLoader
{
public:
    CCB_STATIC_NEW_AUTORELEASE_OBJECT_METHOD(CCMenuItemImageLoader, loader);
    virtual const char* getClassName() { return "CCMenuItemImage"; }

protected:
    CCB_VIRTUAL_NEW_AUTORELEASE_CREATECCNODE_METHOD(CCMenuItemImage);
    virtual void onHandlePropTypeSpriteFrame(CCNode* pNode, CCNode* pParent, const char* pPropertyName,
                                             CCSpriteFrame* pCCSpriteFrame, CCBReader* pCCBReader);
};

NS_CC_EXT_END

#endif
