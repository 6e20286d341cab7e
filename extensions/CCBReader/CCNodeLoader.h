/*
 * Declares the base node loader and the two records that carry resolved callbacks out of the
 * parsers. A reader hands each node of a class to the loader registered for it, which reads
 * property values by type through the parsePropType* methods. It then routes each value, with its
 * property name, to the matching onHandlePropType* method. Subclasses override only the handlers
 * for the names their node class adds, compare names exactly and pass every other name to their
 * parent's handler, so one value can walk up several loaders before it is used. The createCCNode
 * macros let each subclass pick the node type it makes.
 */
#ifndef _CCB_CCNODELOADER_H_
#define _CCB_CCNODELOADER_H_

#include "CCBReader.h"
#include "CCBValue.h"
#include "CCControl.h"
#include "CCInvocation.h"
#include "cocoa/CCDictionary.h"
#include "sprite_nodes/CCAnimation.h"
#include "sprite_nodes/CCSpriteFrame.h"
#include "textures/CCTexture2D.h"

#include <string>

NS_CC_EXT_BEGIN

#define PROPERTY_POSITION "position"
#define PROPERTY_CONTENTSIZE "contentSize"
#define PROPERTY_SKEW "skew"
#define PROPERTY_ANCHORPOINT "anchorPoint"
#define PROPERTY_SCALE "scale"
#define PROPERTY_ROTATION "rotation"
#define PROPERTY_ROTATIONX "rotationX"
#define PROPERTY_ROTATIONY "rotationY"
#define PROPERTY_TAG "tag"
#define PROPERTY_IGNOREANCHORPOINTFORPOSITION "ignoreAnchorPointForPosition"
#define PROPERTY_VISIBLE "visible"

// Logs a property name a loader does not know; the value was read, so the stream stays in step.
#define ASSERT_FAIL_UNEXPECTED_PROPERTY(PROPERTY) cocos2d::CCLog("Unexpected property: '%s'!", PROPERTY)

#define CCB_VIRTUAL_NEW_AUTORELEASE_CREATECCNODE_METHOD(T)                                                   \
    virtual T* createCCNode(cocos2d::CCNode* pParent, cocos2d::extension::CCBReader* pCCBReader)             \
    {                                                                                                        \
        return T::create();                                                                                  \
    }

#define CCB_PURE_VIRTUAL_NEW_AUTORELEASE_CREATECCNODE_METHOD(T)                                              \
    virtual T* createCCNode(cocos2d::CCNode* pParent, cocos2d::extension::CCBReader* pCCBReader) = 0

// A menu-item callback resolved while reading.
struct BlockData
{
    // The menu-item selector; CCMenuItemLoader passes it with mTarget to setTarget when the
    // "block" property arrives.
    SEL_MenuHandler mSELMenuHandler;
    // A plain pointer; nothing in this record retains it.
    CCObject* mTarget;
};

// A control callback resolved while reading.
struct BlockCCControlData
{
    // CCControlLoader registers it on a control through addTargetWithActionForControlEvents,
    // together with mTarget and mControlEvents.
    SEL_CCControlHandler mSELCCControlHandler;
    CCObject* mTarget;
    // The control events the handler is added for, passed through unchanged as an int.
    int mControlEvents;
};

// Makes the nodes of one class name and applies the properties the file gives them: parsePropType*
// read a value of each kind, onHandlePropType* apply it by property name. The base applies the
// properties every node has; subclasses handle their own names and pass the rest up.
//
// With a null node (a node skipped, or a file only decoded) the parsers read their bytes and do
// nothing else.
class CCNodeLoader : public CCObject
{
public:
    CCNodeLoader();
    virtual ~CCNodeLoader();
    // Gives the static loader() that registerDefaultCCNodeLoaders hands to the library; the
    // library retains it, so the loader lives as long as its registration.
    CCB_STATIC_NEW_AUTORELEASE_OBJECT_METHOD(CCNodeLoader, loader);

    // The class name this loader is registered under.
    virtual const char* getClassName() { return "CCNode"; }

    virtual CCNode* loadCCNode(CCNode* pParent, CCBReader* pCCBReader);
    // Reads both property lists of a node (regular, then custom) and applies them.
    virtual void parseProperties(CCNode* pNode, CCNode* pParent, CCBReader* pCCBReader);
    // The custom properties of the node read last (name -> CCBValue).
    virtual CCDictionary* getCustomProperties();

protected:
    // Returns CCNode::create() and ignores both arguments. Subclasses swap in their own type with
    // the same macro, or override createCCNode by hand, as CCEditBoxLoader does when the node's
    // create needs arguments.
    CCB_VIRTUAL_NEW_AUTORELEASE_CREATECCNODE_METHOD(CCNode);

    virtual CCPoint parsePropTypePosition(CCNode* pNode, CCNode* pParent, CCBReader* pCCBReader,
                                          const char* pPropertyName);
    // Points feed handlers such as a gradient's "vector", a button's "labelAnchorPoint" and a
    // particle system's "posVar" and "gravity".
    virtual CCPoint parsePropTypePoint(CCNode* pNode, CCNode* pParent, CCBReader* pCCBReader);
    virtual CCPoint parsePropTypePointLock(CCNode* pNode, CCNode* pParent, CCBReader* pCCBReader);
    // Sizes reach handlers for "dimensions", "preferedSize" and "contentSize"; a scroll view turns
    // contentSize into its view size and a nine-part sprite drops it.
    virtual CCSize parsePropTypeSize(CCNode* pNode, CCNode* pParent, CCBReader* pCCBReader);
    // Arrays are new[]'d; the caller frees them.
    virtual float* parsePropTypeScaleLock(CCNode* pNode, CCNode* pParent, CCBReader* pCCBReader,
                                          const char* pPropertyName);
    // Plain floats carry values such as the nine-part insets and a particle system's emissionRate
    // and duration.
    virtual float parsePropTypeFloat(CCNode* pNode, CCNode* pParent, CCBReader* pCCBReader);
    virtual float parsePropTypeDegrees(CCNode* pNode, CCNode* pParent, CCBReader* pCCBReader,
                                       const char* pPropertyName);
    // Font sizes arrive through this type: a TTF label's "fontSize" and a button's
    // "titleTTFSize|n".
    virtual float parsePropTypeFloatScale(CCNode* pNode, CCNode* pParent, CCBReader* pCCBReader);
    // The value may be negative; the particle loader clamps a negative totalParticles to 0.
    virtual int parsePropTypeInteger(CCNode* pNode, CCNode* pParent, CCBReader* pCCBReader);
    // The labeled integer is an enumerated choice; handlers cast it straight to an engine enum,
    // such as a text alignment or scroll direction, with no range check.
    virtual int parsePropTypeIntegerLabeled(CCNode* pNode, CCNode* pParent, CCBReader* pCCBReader);
    // Two floats: handlers read [0] as the value and [1] as its variance, as the particle setters
    // do.
    virtual float* parsePropTypeFloatVar(CCNode* pNode, CCNode* pParent, CCBReader* pCCBReader);
    virtual float* parsePropTypeFloatXY(CCNode* pNode, CCNode* pParent, CCBReader* pCCBReader,
                                        const char* pPropertyName);
    // Check values drive switches such as "touchEnabled", "enabled", "isEnabled" and
    // "clipsToBounds".
    virtual bool parsePropTypeCheck(CCNode* pNode, CCNode* pParent, CCBReader* pCCBReader,
                                    const char* pPropertyName);
    // Can yield null; each shown sprite-frame handler tests for null before it sets a frame.
    virtual CCSpriteFrame* parsePropTypeSpriteFrame(CCNode* pNode, CCNode* pParent, CCBReader* pCCBReader,
                                                    const char* pPropertyName);
    virtual CCAnimation* parsePropTypeAnimation(CCNode* pNode, CCNode* pParent, CCBReader* pCCBReader);
    // Can yield null; the particle loader sets a texture only when one came back.
    virtual CCTexture2D* parsePropTypeTexture(CCNode* pNode, CCNode* pParent, CCBReader* pCCBReader);
    // One byte, 0 to 255; the shown handlers use it as an opacity.
    virtual unsigned char parsePropTypeByte(CCNode* pNode, CCNode* pParent, CCBReader* pCCBReader,
                                            const char* pPropertyName);
    virtual ccColor3B parsePropTypeColor3(CCNode* pNode, CCNode* pParent, CCBReader* pCCBReader,
                                          const char* pPropertyName);
    // Two colors: [0] the color and [1] its variance, as the particle start and end colors use
    // them.
    virtual ccColor4F* parsePropTypeColor4FVar(CCNode* pNode, CCNode* pParent, CCBReader* pCCBReader);
    // Two flags: [0] flips along x and [1] along y.
    virtual bool* parsePropTypeFlip(CCNode* pNode, CCNode* pParent, CCBReader* pCCBReader);
    virtual ccBlendFunc parsePropTypeBlendFunc(CCNode* pNode, CCNode* pParent, CCBReader* pCCBReader);
    // Each string kind has its own handler: "fntFile" comes as a font file, a label's "string" as
    // text, a button title as a string and a font name as a TTF name.
    virtual std::string parsePropTypeFntFile(CCNode* pNode, CCNode* pParent, CCBReader* pCCBReader);
    virtual std::string parsePropTypeString(CCNode* pNode, CCNode* pParent, CCBReader* pCCBReader);
    virtual std::string parsePropTypeText(CCNode* pNode, CCNode* pParent, CCBReader* pCCBReader);
    virtual std::string parsePropTypeFontTTF(CCNode* pNode, CCNode* pParent, CCBReader* pCCBReader);
    // new'd; the caller frees them. Null when no selector was resolved.
    virtual BlockData* parsePropTypeBlock(CCNode* pNode, CCNode* pParent, CCBReader* pCCBReader);
    // Like parsePropTypeBlock, it can give null; CCControlLoader then adds no target.
    virtual BlockCCControlData* parsePropTypeBlockCCControl(CCNode* pNode, CCNode* pParent,
                                                            CCBReader* pCCBReader);
    // The resulting node may be null, and a scroll view then keeps its container.
    virtual CCNode* parsePropTypeCCBFile(CCNode* pNode, CCNode* pParent, CCBReader* pCCBReader);

    // Handler overrides match pPropertyName exactly and pass any name they don't take to their
    // parent class's version, so these base handlers see every name no subclass claimed.
    virtual void onHandlePropTypePosition(CCNode* pNode, CCNode* pParent, const char* pPropertyName,
                                          CCPoint pPosition, CCBReader* pCCBReader);
    virtual void onHandlePropTypePoint(CCNode* pNode, CCNode* pParent, const char* pPropertyName,
                                       CCPoint pPoint, CCBReader* pCCBReader);
    virtual void onHandlePropTypePointLock(CCNode* pNode, CCNode* pParent, const char* pPropertyName,
                                           CCPoint pPointLock, CCBReader* pCCBReader);
    virtual void onHandlePropTypeSize(CCNode* pNode, CCNode* pParent, const char* pPropertyName, CCSize pSize,
                                      CCBReader* pCCBReader);
    virtual void onHandlePropTypeScaleLock(CCNode* pNode, CCNode* pParent, const char* pPropertyName,
                                           float* pScaleLock, CCBReader* pCCBReader);
    virtual void onHandlePropTypeFloat(CCNode* pNode, CCNode* pParent, const char* pPropertyName,
                                       float pFloat, CCBReader* pCCBReader);
    virtual void onHandlePropTypeDegrees(CCNode* pNode, CCNode* pParent, const char* pPropertyName,
                                         float pDegrees, CCBReader* pCCBReader);
    virtual void onHandlePropTypeFloatScale(CCNode* pNode, CCNode* pParent, const char* pPropertyName,
                                            float pFloatScale, CCBReader* pCCBReader);
    virtual void onHandlePropTypeInteger(CCNode* pNode, CCNode* pParent, const char* pPropertyName,
                                         int pInteger, CCBReader* pCCBReader);
    virtual void onHandlePropTypeIntegerLabeled(CCNode* pNode, CCNode* pParent, const char* pPropertyName,
                                                int pIntegerLabeled, CCBReader* pCCBReader);
    virtual void onHandlePropTypeFloatVar(CCNode* pNode, CCNode* pParent, const char* pPropertyName,
                                          float* pFoatVar, CCBReader* pCCBReader);
    virtual void onHandlePropTypeFloatXY(CCNode* pNode, CCNode* pParent, const char* pPropertyName,
                                         float* pFoatVar, CCBReader* pCCBReader);
    virtual void onHandlePropTypeCheck(CCNode* pNode, CCNode* pParent, const char* pPropertyName, bool pCheck,
                                       CCBReader* pCCBReader);
    virtual void onHandlePropTypeSpriteFrame(CCNode* pNode, CCNode* pParent, const char* pPropertyName,
                                             CCSpriteFrame* pCCSpriteFrame, CCBReader* pCCBReader);
    virtual void onHandlePropTypeAnimation(CCNode* pNode, CCNode* pParent, const char* pPropertyName,
                                           CCAnimation* pCCAnimation, CCBReader* pCCBReader);
    virtual void onHandlePropTypeTexture(CCNode* pNode, CCNode* pParent, const char* pPropertyName,
                                         CCTexture2D* pCCTexture2D, CCBReader* pCCBReader);
    virtual void onHandlePropTypeByte(CCNode* pNode, CCNode* pParent, const char* pPropertyName,
                                      unsigned char pByte, CCBReader* pCCBReader);
    virtual void onHandlePropTypeColor3(CCNode* pNode, CCNode* pParent, const char* pPropertyName,
                                        ccColor3B pCCColor3B, CCBReader* pCCBReader);
    virtual void onHandlePropTypeColor4FVar(CCNode* pNode, CCNode* pParent, const char* pPropertyName,
                                            ccColor4F* pCCColor4FVar, CCBReader* pCCBReader);
    // pFlip holds two flags, x then y.
    virtual void onHandlePropTypeFlip(CCNode* pNode, CCNode* pParent, const char* pPropertyName, bool* pFlip,
                                      CCBReader* pCCBReader);
    virtual void onHandlePropTypeBlendFunc(CCNode* pNode, CCNode* pParent, const char* pPropertyName,
                                           ccBlendFunc pCCBlendFunc, CCBReader* pCCBReader);
    virtual void onHandlePropTypeFntFile(CCNode* pNode, CCNode* pParent, const char* pPropertyName,
                                         const char* pFntFile, CCBReader* pCCBReader);
    virtual void onHandlePropTypeString(CCNode* pNode, CCNode* pParent, const char* pPropertyName,
                                        const char* pString, CCBReader* pCCBReader);
    virtual void onHandlePropTypeText(CCNode* pNode, CCNode* pParent, const char* pPropertyName,
                                      const char* pText, CCBReader* pCCBReader);
    virtual void onHandlePropTypeFontTTF(CCNode* pNode, CCNode* pParent, const char* pPropertyName,
                                         const char* pFontTTF, CCBReader* pCCBReader);
    // pBlockData may be null; the menu-item handler then sets no target.
    virtual void onHandlePropTypeBlock(CCNode* pNode, CCNode* pParent, const char* pPropertyName,
                                       BlockData* pBlockData, CCBReader* pCCBReader);
    virtual void onHandlePropTypeBlockCCControl(CCNode* pNode, CCNode* pParent, const char* pPropertyName,
                                                BlockCCControlData* pBlockCCControlData,
                                                CCBReader* pCCBReader);
    // pCCBFileNode may be null; the scroll-view handler checks before using it.
    virtual void onHandlePropTypeCCBFile(CCNode* pNode, CCNode* pParent, const char* pPropertyName,
                                         CCNode* pCCBFileNode, CCBReader* pCCBReader);

protected:
    // Holds the custom properties that getCustomProperties returns, keyed by name.
    CCDictionary* m_pCustomProperties;
};

NS_CC_EXT_END

#endif
