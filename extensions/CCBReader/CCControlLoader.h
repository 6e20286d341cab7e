/*
 * Declares the node loaders for controls, edit boxes, nine-slice sprites, scroll views, nested
 * files and quad particle systems. Each loader extends the generic node loader, names the class it
 * builds in getClassName and overrides only the onHandlePropType hooks for the property types its
 * node class treats specially; any hook it does not override falls back to the inherited version.
 * The button and edit box loaders share CCControlLoader, so its block-control hook reaches both,
 * while the other four loaders derive straight from CCNodeLoader.
 */
#ifndef _CCB_CCCONTROLLOADER_H_
#define _CCB_CCCONTROLLOADER_H_

#include "CCControlButton.h"
#include "CCEditBox.h"
#include "CCNodeLoader.h"
#include "CCScale9Sprite.h"
#include "CCScrollView.h"
#include "particle_nodes/CCParticleSystemQuad.h"

NS_CC_EXT_BEGIN

// The properties every control has (no class of its own in files).
class CCControlLoader : public CCNodeLoader
{
public:
    // Names the shared base; unlike the concrete loaders below, this class declares no static
    // loader factory.
    virtual const char* getClassName() { return "CCControl"; }

protected:
    CCB_PURE_VIRTUAL_NEW_AUTORELEASE_CREATECCNODE_METHOD(CCControl);
    // Handles the control-event block property; neither subclass overrides it, so button and edit
    // box both inherit this handling.
    virtual void onHandlePropTypeBlockCCControl(CCNode* pNode, CCNode* pParent, const char* pPropertyName,
                                                BlockCCControlData* pBlockCCControlData,
                                                CCBReader* pCCBReader);
    // Both control subclasses override this hook again, so this version runs for their nodes only
    // if their overrides call it explicitly.
    virtual void onHandlePropTypeCheck(CCNode* pNode, CCNode* pParent, const char* pPropertyName, bool pCheck,
                                       CCBReader* pCCBReader);
};

// Overrides eight hook types; the edit box loader overrides the same eight, since it reads the
// same property names.
class CCControlButtonLoader : public CCControlLoader
{
public:
    // Through this macro each concrete loader gets a static factory named loader, which the
    // abstract bases lack.
    CCB_STATIC_NEW_AUTORELEASE_OBJECT_METHOD(CCControlButtonLoader, loader);
    virtual const char* getClassName() { return "CCControlButton"; }

protected:
    // Supplies the node this loader fills in, a CCControlButton in place of the base's CCControl.
    CCB_VIRTUAL_NEW_AUTORELEASE_CREATECCNODE_METHOD(CCControlButton);
    virtual void onHandlePropTypeCheck(CCNode* pNode, CCNode* pParent, const char* pPropertyName, bool pCheck,
                                       CCBReader* pCCBReader);
    virtual void onHandlePropTypeString(CCNode* pNode, CCNode* pParent, const char* pPropertyName,
                                        const char* pString, CCBReader* pCCBReader);
    // Takes the font as a name string, not as a loaded font object.
    virtual void onHandlePropTypeFontTTF(CCNode* pNode, CCNode* pParent, const char* pPropertyName,
                                         const char* pFontTTF, CCBReader* pCCBReader);
    virtual void onHandlePropTypeFloatScale(CCNode* pNode, CCNode* pParent, const char* pPropertyName,
                                            float pFloatScale, CCBReader* pCCBReader);
    virtual void onHandlePropTypePoint(CCNode* pNode, CCNode* pParent, const char* pPropertyName,
                                       CCPoint pPoint, CCBReader* pCCBReader);
    virtual void onHandlePropTypeSize(CCNode* pNode, CCNode* pParent, const char* pPropertyName, CCSize pSize,
                                      CCBReader* pCCBReader);
    virtual void onHandlePropTypeSpriteFrame(CCNode* pNode, CCNode* pParent, const char* pPropertyName,
                                             CCSpriteFrame* pCCSpriteFrame, CCBReader* pCCBReader);
    virtual void onHandlePropTypeColor3(CCNode* pNode, CCNode* pParent, const char* pPropertyName,
                                        ccColor3B pCCColor3B, CCBReader* pCCBReader);
};

// Edit boxes in files: the button's property names, applied to the edit box's own setters; the
// states beyond the normal one are ignored for texts, fonts and colours.
class CCEditBoxLoader : public CCControlLoader
{
public:
    CCB_STATIC_NEW_AUTORELEASE_OBJECT_METHOD(CCEditBoxLoader, loader);
    virtual const char* getClassName() { return "CCEditBox"; }

protected:
    // Declared directly instead of through the creation macro, with a covariant CCEditBox return
    // type; its body is defined outside this header.
    virtual CCEditBox* createCCNode(CCNode* pParent, CCBReader* pCCBReader);
    // The eight hooks here mirror the button loader's, one for one.
    virtual void onHandlePropTypeCheck(CCNode* pNode, CCNode* pParent, const char* pPropertyName, bool pCheck,
                                       CCBReader* pCCBReader);
    virtual void onHandlePropTypeString(CCNode* pNode, CCNode* pParent, const char* pPropertyName,
                                        const char* pString, CCBReader* pCCBReader);
    virtual void onHandlePropTypeFontTTF(CCNode* pNode, CCNode* pParent, const char* pPropertyName,
                                         const char* pFontTTF, CCBReader* pCCBReader);
    virtual void onHandlePropTypeFloatScale(CCNode* pNode, CCNode* pParent, const char* pPropertyName,
                                            float pFloatScale, CCBReader* pCCBReader);
    virtual void onHandlePropTypePoint(CCNode* pNode, CCNode* pParent, const char* pPropertyName,
                                       CCPoint pPoint, CCBReader* pCCBReader);
    virtual void onHandlePropTypeSize(CCNode* pNode, CCNode* pParent, const char* pPropertyName, CCSize pSize,
                                      CCBReader* pCCBReader);
    virtual void onHandlePropTypeSpriteFrame(CCNode* pNode, CCNode* pParent, const char* pPropertyName,
                                             CCSpriteFrame* pCCSpriteFrame, CCBReader* pCCBReader);
    virtual void onHandlePropTypeColor3(CCNode* pNode, CCNode* pParent, const char* pPropertyName,
                                        ccColor3B pCCColor3B, CCBReader* pCCBReader);
};

// Derives from the node loader, not the control loader, so no control-event block handling reaches
// nine-slice sprites.
class CCScale9SpriteLoader : public CCNodeLoader
{
public:
    CCB_STATIC_NEW_AUTORELEASE_OBJECT_METHOD(CCScale9SpriteLoader, loader);
    virtual const char* getClassName() { return "CCScale9Sprite"; }

protected:
    CCB_VIRTUAL_NEW_AUTORELEASE_CREATECCNODE_METHOD(CCScale9Sprite);
    virtual void onHandlePropTypeColor3(CCNode* pNode, CCNode* pParent, const char* pPropertyName,
                                        ccColor3B pCCColor3B, CCBReader* pCCBReader);
    // The byte hook takes a single unsigned char, so its value lies in 0 to 255.
    virtual void onHandlePropTypeByte(CCNode* pNode, CCNode* pParent, const char* pPropertyName,
                                      unsigned char pByte, CCBReader* pCCBReader);
    virtual void onHandlePropTypeBlendFunc(CCNode* pNode, CCNode* pParent, const char* pPropertyName,
                                           ccBlendFunc pCCBlendFunc, CCBReader* pCCBReader);
    virtual void onHandlePropTypeSpriteFrame(CCNode* pNode, CCNode* pParent, const char* pPropertyName,
                                             CCSpriteFrame* pCCSpriteFrame, CCBReader* pCCBReader);
    // Size and float hooks are both overridden, so every size or float property on a nine-slice
    // sprite reaches this loader first and has to be passed on to the base if the sprite does not
    // use it.
    virtual void onHandlePropTypeSize(CCNode* pNode, CCNode* pParent, const char* pPropertyName, CCSize pSize,
                                      CCBReader* pCCBReader);
    virtual void onHandlePropTypeFloat(CCNode* pNode, CCNode* pParent, const char* pPropertyName,
                                       float pFloat, CCBReader* pCCBReader);
};

// Scroll view loader; besides plain values it takes a node loaded from another file through the
// CCBFile hook.
class CCScrollViewLoader : public CCNodeLoader
{
public:
    CCB_STATIC_NEW_AUTORELEASE_OBJECT_METHOD(CCScrollViewLoader, loader);
    virtual const char* getClassName() { return "CCScrollView"; }

protected:
    CCB_VIRTUAL_NEW_AUTORELEASE_CREATECCNODE_METHOD(CCScrollView);
    virtual void onHandlePropTypeSize(CCNode* pNode, CCNode* pParent, const char* pPropertyName, CCSize pSize,
                                      CCBReader* pCCBReader);
    // Gets the nested file's node as a CCNode pointer alongside the scroll view being filled.
    virtual void onHandlePropTypeCCBFile(CCNode* pNode, CCNode* pParent, const char* pPropertyName,
                                         CCNode* pCCBFileNode, CCBReader* pCCBReader);
    virtual void onHandlePropTypeCheck(CCNode* pNode, CCNode* pParent, const char* pPropertyName, bool pCheck,
                                       CCBReader* pCCBReader);
    virtual void onHandlePropTypeFloat(CCNode* pNode, CCNode* pParent, const char* pPropertyName,
                                       float pFloat, CCBReader* pCCBReader);
    virtual void onHandlePropTypeIntegerLabeled(CCNode* pNode, CCNode* pParent, const char* pPropertyName,
                                                int pIntegerLabeled, CCBReader* pCCBReader);
};

// Loader for references to other files; it overrides no property hook, so every property of a
// CCBFile node goes through the generic node handling.
class CCBFileLoader : public CCNodeLoader
{
public:
    CCB_STATIC_NEW_AUTORELEASE_OBJECT_METHOD(CCBFileLoader, loader);
    virtual const char* getClassName() { return "CCBFile"; }

protected:
    CCB_VIRTUAL_NEW_AUTORELEASE_CREATECCNODE_METHOD(CCBFile);
};

// Particle loader with eight hooks, covering both integer forms, floats, points, blend mode,
// texture and the two Var forms.
class CCParticleSystemQuadLoader : public CCNodeLoader
{
public:
    CCB_STATIC_NEW_AUTORELEASE_OBJECT_METHOD(CCParticleSystemQuadLoader, loader);
    virtual const char* getClassName() { return "CCParticleSystemQuad"; }

protected:
    CCB_VIRTUAL_NEW_AUTORELEASE_CREATECCNODE_METHOD(CCParticleSystemQuad);
    virtual void onHandlePropTypeIntegerLabeled(CCNode* pNode, CCNode* pParent, const char* pPropertyName,
                                                int pIntegerLabeled, CCBReader* pCCBReader);
    virtual void onHandlePropTypePoint(CCNode* pNode, CCNode* pParent, const char* pPropertyName,
                                       CCPoint pPoint, CCBReader* pCCBReader);
    virtual void onHandlePropTypeFloat(CCNode* pNode, CCNode* pParent, const char* pPropertyName,
                                       float pFloat, CCBReader* pCCBReader);
    virtual void onHandlePropTypeInteger(CCNode* pNode, CCNode* pParent, const char* pPropertyName,
                                         int pInteger, CCBReader* pCCBReader);
    // The two Var hooks take pointers to the reader's values instead of single values.
    virtual void onHandlePropTypeFloatVar(CCNode* pNode, CCNode* pParent, const char* pPropertyName,
                                          float* pFloatVar, CCBReader* pCCBReader);
    virtual void onHandlePropTypeColor4FVar(CCNode* pNode, CCNode* pParent, const char* pPropertyName,
                                            ccColor4F* pCCColor4FVar, CCBReader* pCCBReader);
    // The blend function arrives as a by-value ccBlendFunc struct, as in the nine-slice and layer
    // loaders.
    virtual void onHandlePropTypeBlendFunc(CCNode* pNode, CCNode* pParent, const char* pPropertyName,
                                           ccBlendFunc pCCBlendFunc, CCBReader* pCCBReader);
    // Receives a texture object rather than a sprite frame, unlike the sprite-frame hooks of the
    // other loaders.
    virtual void onHandlePropTypeTexture(CCNode* pNode, CCNode* pParent, const char* pPropertyName,
                                         CCTexture2D* pCCTexture2D, CCBReader* pCCBReader);
};

NS_CC_EXT_END

#endif
