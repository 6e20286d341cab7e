// The loaders of the engine's own classes, and the library that holds loaders by class name.
#include "CCControlLoader.h"
#include "CCLayerLoader.h"
#include "CCMenuItemLoader.h"
#include "CCNodeLoaderLibrary.h"
#include "CCSpriteLoader.h"

NS_CC_EXT_BEGIN

static bool is(const char* pPropertyName, const char* pName)
{
    // Exact, case-sensitive match, so "title" does not match "title|1"; state-suffixed names go
    // through stateOf instead. Both strings must be non-null for strcmp.
    return strcmp(pPropertyName, pName) == 0;
}

// --- layers -------------------------------------------------------------------------------------

void CCLayerLoader::onHandlePropTypeCheck(CCNode* pNode, CCNode* pParent, const char* pPropertyName,
                                          bool pCheck, CCBReader* pCCBReader)
{
    // Layer switches; names not listed here fall through to CCNodeLoader, which handles the
    // properties every node has.
    if (is(pPropertyName, "touchEnabled"))
    {
        static_cast<CCLayer*>(pNode)->setTouchEnabled(pCheck);
    }
    else if (is(pPropertyName, "accelerometerEnabled"))
    {
        static_cast<CCLayer*>(pNode)->setAccelerometerEnabled(pCheck);
    }
    else if (is(pPropertyName, "mouseEnabled"))
    {
        // The value was already read, so dropping it keeps the stream in step; only a log line is
        // left.
        CCLog("The property '%s' is not supported!", pPropertyName);
    }
    else if (is(pPropertyName, "keyboardEnabled"))
    {
        // The closest this platform has.
        static_cast<CCLayer*>(pNode)->setKeypadEnabled(pCheck);
    }
    else
    {
        CCNodeLoader::onHandlePropTypeCheck(pNode, pParent, pPropertyName, pCheck, pCCBReader);
    }
}

void CCLayerColorLoader::onHandlePropTypeColor3(CCNode* pNode, CCNode* pParent, const char* pPropertyName,
                                                ccColor3B pCCColor3B, CCBReader* pCCBReader)
{
    // Color layers take "color" here; any other color name goes up through CCLayerLoader.
    if (is(pPropertyName, "color"))
    {
        static_cast<CCLayerColor*>(pNode)->setColor(pCCColor3B);
    }
    else
    {
        CCLayerLoader::onHandlePropTypeColor3(pNode, pParent, pPropertyName, pCCColor3B, pCCBReader);
    }
}

void CCLayerColorLoader::onHandlePropTypeByte(CCNode* pNode, CCNode* pParent, const char* pPropertyName,
                                              unsigned char pByte, CCBReader* pCCBReader)
{
    // Opacity arrives as a byte, 0 to 255.
    if (is(pPropertyName, "opacity"))
    {
        static_cast<CCLayerColor*>(pNode)->setOpacity(pByte);
    }
    else
    {
        CCLayerLoader::onHandlePropTypeByte(pNode, pParent, pPropertyName, pByte, pCCBReader);
    }
}

void CCLayerColorLoader::onHandlePropTypeBlendFunc(CCNode* pNode, CCNode* pParent, const char* pPropertyName,
                                                   ccBlendFunc pCCBlendFunc, CCBReader* pCCBReader)
{
    if (is(pPropertyName, "blendFunc"))
    {
        static_cast<CCLayerColor*>(pNode)->setBlendFunc(pCCBlendFunc);
    }
    else
    {
        CCLayerLoader::onHandlePropTypeBlendFunc(pNode, pParent, pPropertyName, pCCBlendFunc, pCCBReader);
    }
}

void CCLayerGradientLoader::onHandlePropTypeColor3(CCNode* pNode, CCNode* pParent, const char* pPropertyName,
                                                   ccColor3B pCCColor3B, CCBReader* pCCBReader)
{
    // Gradients set their two end colors here. Unmatched names go straight to CCLayerLoader,
    // skipping CCLayerColorLoader, so a plain "color" is not set by this path.
    if (is(pPropertyName, "startColor"))
    {
        static_cast<CCLayerGradient*>(pNode)->setStartColor(pCCColor3B);
    }
    else if (is(pPropertyName, "endColor"))
    {
        static_cast<CCLayerGradient*>(pNode)->setEndColor(pCCColor3B);
    }
    else
    {
        CCLayerLoader::onHandlePropTypeColor3(pNode, pParent, pPropertyName, pCCColor3B, pCCBReader);
    }
}

void CCLayerGradientLoader::onHandlePropTypeByte(CCNode* pNode, CCNode* pParent, const char* pPropertyName,
                                                 unsigned char pByte, CCBReader* pCCBReader)
{
    // Same for the two end opacities; a plain "opacity" goes to CCLayerLoader, not to
    // CCLayerColorLoader.
    if (is(pPropertyName, "startOpacity"))
    {
        static_cast<CCLayerGradient*>(pNode)->setStartOpacity(pByte);
    }
    else if (is(pPropertyName, "endOpacity"))
    {
        static_cast<CCLayerGradient*>(pNode)->setEndOpacity(pByte);
    }
    else
    {
        CCLayerLoader::onHandlePropTypeByte(pNode, pParent, pPropertyName, pByte, pCCBReader);
    }
}

void CCLayerGradientLoader::onHandlePropTypePoint(CCNode* pNode, CCNode* pParent, const char* pPropertyName,
                                                  CCPoint pPoint, CCBReader* pCCBReader)
{
    // The gradient's direction vector comes as a point.
    if (is(pPropertyName, "vector"))
    {
        static_cast<CCLayerGradient*>(pNode)->setVector(pPoint);
    }
    else
    {
        CCLayerLoader::onHandlePropTypePoint(pNode, pParent, pPropertyName, pPoint, pCCBReader);
    }
}

void CCLayerGradientLoader::onHandlePropTypeBlendFunc(CCNode* pNode, CCNode* pParent,
                                                      const char* pPropertyName, ccBlendFunc pCCBlendFunc,
                                                      CCBReader* pCCBReader)
{
    if (is(pPropertyName, "blendFunc"))
    {
        static_cast<CCLayerGradient*>(pNode)->setBlendFunc(pCCBlendFunc);
    }
    else
    {
        CCLayerLoader::onHandlePropTypeBlendFunc(pNode, pParent, pPropertyName, pCCBlendFunc, pCCBReader);
    }
}

// --- sprites and labels -------------------------------------------------------------------------

void CCSpriteLoader::onHandlePropTypeColor3(CCNode* pNode, CCNode* pParent, const char* pPropertyName,
                                            ccColor3B pCCColor3B, CCBReader* pCCBReader)
{
    // Sprites, both label kinds and the nine-part sprite each take "color", "opacity" and
    // "blendFunc" the same way, each casting to its own node class.
    if (is(pPropertyName, "color"))
    {
        static_cast<CCSprite*>(pNode)->setColor(pCCColor3B);
    }
    else
    {
        CCNodeLoader::onHandlePropTypeColor3(pNode, pParent, pPropertyName, pCCColor3B, pCCBReader);
    }
}

void CCSpriteLoader::onHandlePropTypeByte(CCNode* pNode, CCNode* pParent, const char* pPropertyName,
                                          unsigned char pByte, CCBReader* pCCBReader)
{
    if (is(pPropertyName, "opacity"))
    {
        static_cast<CCSprite*>(pNode)->setOpacity(pByte);
    }
    else
    {
        CCNodeLoader::onHandlePropTypeByte(pNode, pParent, pPropertyName, pByte, pCCBReader);
    }
}

void CCSpriteLoader::onHandlePropTypeBlendFunc(CCNode* pNode, CCNode* pParent, const char* pPropertyName,
                                               ccBlendFunc pCCBlendFunc, CCBReader* pCCBReader)
{
    if (is(pPropertyName, "blendFunc"))
    {
        static_cast<CCSprite*>(pNode)->setBlendFunc(pCCBlendFunc);
    }
    else
    {
        CCNodeLoader::onHandlePropTypeBlendFunc(pNode, pParent, pPropertyName, pCCBlendFunc, pCCBReader);
    }
}

void CCSpriteLoader::onHandlePropTypeSpriteFrame(CCNode* pNode, CCNode* pParent, const char* pPropertyName,
                                                 CCSpriteFrame* pCCSpriteFrame, CCBReader* pCCBReader)
{
    // A null frame is logged and the sprite keeps the frame it had; the name is still consumed
    // here.
    if (is(pPropertyName, "displayFrame"))
    {
        if (pCCSpriteFrame)
        {
            static_cast<CCSprite*>(pNode)->setDisplayFrame(pCCSpriteFrame);
        }
        else
        {
            CCLog("ERROR: SpriteFrame NULL");
        }
    }
    else
    {
        CCNodeLoader::onHandlePropTypeSpriteFrame(pNode, pParent, pPropertyName, pCCSpriteFrame, pCCBReader);
    }
}

void CCSpriteLoader::onHandlePropTypeFlip(CCNode* pNode, CCNode* pParent, const char* pPropertyName,
                                          bool* pFlip, CCBReader* pCCBReader)
{
    // pFlip is two flags, [0] for x and [1] for y, set in that order.
    if (is(pPropertyName, "flip"))
    {
        static_cast<CCSprite*>(pNode)->setFlipX(pFlip[0]);
        static_cast<CCSprite*>(pNode)->setFlipY(pFlip[1]);
    }
    else
    {
        CCNodeLoader::onHandlePropTypeFlip(pNode, pParent, pPropertyName, pFlip, pCCBReader);
    }
}

void CCLabelBMFontLoader::onHandlePropTypeColor3(CCNode* pNode, CCNode* pParent, const char* pPropertyName,
                                                 ccColor3B pCCColor3B, CCBReader* pCCBReader)
{
    if (is(pPropertyName, "color"))
    {
        static_cast<CCLabelBMFont*>(pNode)->setColor(pCCColor3B);
    }
    else
    {
        CCNodeLoader::onHandlePropTypeColor3(pNode, pParent, pPropertyName, pCCColor3B, pCCBReader);
    }
}

void CCLabelBMFontLoader::onHandlePropTypeByte(CCNode* pNode, CCNode* pParent, const char* pPropertyName,
                                               unsigned char pByte, CCBReader* pCCBReader)
{
    if (is(pPropertyName, "opacity"))
    {
        static_cast<CCLabelBMFont*>(pNode)->setOpacity(pByte);
    }
    else
    {
        CCNodeLoader::onHandlePropTypeByte(pNode, pParent, pPropertyName, pByte, pCCBReader);
    }
}

void CCLabelBMFontLoader::onHandlePropTypeBlendFunc(CCNode* pNode, CCNode* pParent, const char* pPropertyName,
                                                    ccBlendFunc pCCBlendFunc, CCBReader* pCCBReader)
{
    if (is(pPropertyName, "blendFunc"))
    {
        static_cast<CCLabelBMFont*>(pNode)->setBlendFunc(pCCBlendFunc);
    }
    else
    {
        CCNodeLoader::onHandlePropTypeBlendFunc(pNode, pParent, pPropertyName, pCCBlendFunc, pCCBReader);
    }
}

void CCLabelBMFontLoader::onHandlePropTypeFntFile(CCNode* pNode, CCNode* pParent, const char* pPropertyName,
                                                  const char* pFntFile, CCBReader* pCCBReader)
{
    // Only the "fntFile" name sets the label's font file.
    if (is(pPropertyName, "fntFile"))
    {
        static_cast<CCLabelBMFont*>(pNode)->setFntFile(pFntFile);
    }
    else
    {
        CCNodeLoader::onHandlePropTypeFntFile(pNode, pParent, pPropertyName, pFntFile, pCCBReader);
    }
}

void CCLabelBMFontLoader::onHandlePropTypeText(CCNode* pNode, CCNode* pParent, const char* pPropertyName,
                                               const char* pText, CCBReader* pCCBReader)
{
    // A label's "string" property comes through the text handler, not the string one.
    if (is(pPropertyName, "string"))
    {
        static_cast<CCLabelBMFont*>(pNode)->setString(pText);
    }
    else
    {
        CCNodeLoader::onHandlePropTypeText(pNode, pParent, pPropertyName, pText, pCCBReader);
    }
}

void CCLabelTTFLoader::onHandlePropTypeColor3(CCNode* pNode, CCNode* pParent, const char* pPropertyName,
                                              ccColor3B pCCColor3B, CCBReader* pCCBReader)
{
    if (is(pPropertyName, "color"))
    {
        static_cast<CCLabelTTF*>(pNode)->setColor(pCCColor3B);
    }
    else
    {
        CCNodeLoader::onHandlePropTypeColor3(pNode, pParent, pPropertyName, pCCColor3B, pCCBReader);
    }
}

void CCLabelTTFLoader::onHandlePropTypeByte(CCNode* pNode, CCNode* pParent, const char* pPropertyName,
                                            unsigned char pByte, CCBReader* pCCBReader)
{
    if (is(pPropertyName, "opacity"))
    {
        static_cast<CCLabelTTF*>(pNode)->setOpacity(pByte);
    }
    else
    {
        CCNodeLoader::onHandlePropTypeByte(pNode, pParent, pPropertyName, pByte, pCCBReader);
    }
}

void CCLabelTTFLoader::onHandlePropTypeBlendFunc(CCNode* pNode, CCNode* pParent, const char* pPropertyName,
                                                 ccBlendFunc pCCBlendFunc, CCBReader* pCCBReader)
{
    if (is(pPropertyName, "blendFunc"))
    {
        static_cast<CCLabelTTF*>(pNode)->setBlendFunc(pCCBlendFunc);
    }
    else
    {
        CCNodeLoader::onHandlePropTypeBlendFunc(pNode, pParent, pPropertyName, pCCBlendFunc, pCCBReader);
    }
}

void CCLabelTTFLoader::onHandlePropTypeFontTTF(CCNode* pNode, CCNode* pParent, const char* pPropertyName,
                                               const char* pFontTTF, CCBReader* pCCBReader)
{
    // The TTF font name; its size comes separately as "fontSize".
    if (is(pPropertyName, "fontName"))
    {
        static_cast<CCLabelTTF*>(pNode)->setFontName(pFontTTF);
    }
    else
    {
        CCNodeLoader::onHandlePropTypeFontTTF(pNode, pParent, pPropertyName, pFontTTF, pCCBReader);
    }
}

void CCLabelTTFLoader::onHandlePropTypeText(CCNode* pNode, CCNode* pParent, const char* pPropertyName,
                                            const char* pText, CCBReader* pCCBReader)
{
    if (is(pPropertyName, "string"))
    {
        static_cast<CCLabelTTF*>(pNode)->setString(pText);
    }
    else
    {
        CCNodeLoader::onHandlePropTypeText(pNode, pParent, pPropertyName, pText, pCCBReader);
    }
}

void CCLabelTTFLoader::onHandlePropTypeFloatScale(CCNode* pNode, CCNode* pParent, const char* pPropertyName,
                                                  float pFloatScale, CCBReader* pCCBReader)
{
    // A scaled float, so the label gets whatever size the float-scale parser produced.
    if (is(pPropertyName, "fontSize"))
    {
        static_cast<CCLabelTTF*>(pNode)->setFontSize(pFloatScale);
    }
    else
    {
        CCNodeLoader::onHandlePropTypeFloatScale(pNode, pParent, pPropertyName, pFloatScale, pCCBReader);
    }
}

void CCLabelTTFLoader::onHandlePropTypeIntegerLabeled(CCNode* pNode, CCNode* pParent,
                                                      const char* pPropertyName, int pIntegerLabeled,
                                                      CCBReader* pCCBReader)
{
    if (is(pPropertyName, "horizontalAlignment"))
    {
        // The labeled integer is cast straight to the alignment enum; no range check is made, so a
        // value outside the enum passes through as it is.
        static_cast<CCLabelTTF*>(pNode)->setHorizontalAlignment(CCTextAlignment(pIntegerLabeled));
    }
    else if (is(pPropertyName, "verticalAlignment"))
    {
        static_cast<CCLabelTTF*>(pNode)->setVerticalAlignment(CCVerticalTextAlignment(pIntegerLabeled));
    }
    else
    {
        CCNodeLoader::onHandlePropTypeIntegerLabeled(pNode, pParent, pPropertyName, pIntegerLabeled,
                                                     pCCBReader);
    }
}

void CCLabelTTFLoader::onHandlePropTypeSize(CCNode* pNode, CCNode* pParent, const char* pPropertyName,
                                            CCSize pSize, CCBReader* pCCBReader)
{
    // The label's text box size; the node's own contentSize is left to CCNodeLoader.
    if (is(pPropertyName, "dimensions"))
    {
        static_cast<CCLabelTTF*>(pNode)->setDimensions(pSize);
    }
    else
    {
        CCNodeLoader::onHandlePropTypeSize(pNode, pParent, pPropertyName, pSize, pCCBReader);
    }
}

// --- menu items ---------------------------------------------------------------------------------

void CCMenuItemLoader::onHandlePropTypeBlock(CCNode* pNode, CCNode* pParent, const char* pPropertyName,
                                             BlockData* pBlockData, CCBReader* pCCBReader)
{
    // A null record leaves the item without a target, and the name is still consumed here instead
    // of reaching CCNodeLoader.
    if (is(pPropertyName, "block"))
    {
        if (pBlockData)
        {
            static_cast<CCMenuItem*>(pNode)->setTarget(pBlockData->mTarget, pBlockData->mSELMenuHandler);
        }
    }
    else
    {
        CCNodeLoader::onHandlePropTypeBlock(pNode, pParent, pPropertyName, pBlockData, pCCBReader);
    }
}

void CCMenuItemLoader::onHandlePropTypeCheck(CCNode* pNode, CCNode* pParent, const char* pPropertyName,
                                             bool pCheck, CCBReader* pCCBReader)
{
    // Menu items use the name "isEnabled", while controls use "enabled".
    if (is(pPropertyName, "isEnabled"))
    {
        static_cast<CCMenuItem*>(pNode)->setEnabled(pCheck);
    }
    else
    {
        CCNodeLoader::onHandlePropTypeCheck(pNode, pParent, pPropertyName, pCheck, pCCBReader);
    }
}

void CCMenuItemImageLoader::onHandlePropTypeSpriteFrame(CCNode* pNode, CCNode* pParent,
                                                        const char* pPropertyName,
                                                        CCSpriteFrame* pCCSpriteFrame, CCBReader* pCCBReader)
{
    // The cast is taken up front for all three names; it goes unused on the fall-through path.
    CCMenuItemImage* item = static_cast<CCMenuItemImage*>(pNode);
    if (is(pPropertyName, "normalSpriteFrame"))
    {
        // A null frame leaves the item's current image for that state.
        if (pCCSpriteFrame)
        {
            item->setNormalSpriteFrame(pCCSpriteFrame);
        }
    }
    else if (is(pPropertyName, "selectedSpriteFrame"))
    {
        if (pCCSpriteFrame)
        {
            item->setSelectedSpriteFrame(pCCSpriteFrame);
        }
    }
    else if (is(pPropertyName, "disabledSpriteFrame"))
    {
        if (pCCSpriteFrame)
        {
            item->setDisabledSpriteFrame(pCCSpriteFrame);
        }
    }
    else
    {
        // Calls through CCMenuItemLoader, so any sprite-frame names handled above the image loader
        // are still handled.
        CCMenuItemLoader::onHandlePropTypeSpriteFrame(pNode, pParent, pPropertyName, pCCSpriteFrame,
                                                      pCCBReader);
    }
}

// --- controls -----------------------------------------------------------------------------------

void CCControlLoader::onHandlePropTypeBlockCCControl(CCNode* pNode, CCNode* pParent,
                                                     const char* pPropertyName,
                                                     BlockCCControlData* pBlockCCControlData,
                                                     CCBReader* pCCBReader)
{
    // Each "ccControl" record adds one target-action pair for its events; a null record adds
    // nothing.
    if (is(pPropertyName, "ccControl"))
    {
        if (pBlockCCControlData)
        {
            static_cast<CCControl*>(pNode)->addTargetWithActionForControlEvents(
                pBlockCCControlData->mTarget, pBlockCCControlData->mSELCCControlHandler,
                pBlockCCControlData->mControlEvents);
        }
    }
    else
    {
        CCNodeLoader::onHandlePropTypeBlockCCControl(pNode, pParent, pPropertyName, pBlockCCControlData,
                                                     pCCBReader);
    }
}

void CCControlLoader::onHandlePropTypeCheck(CCNode* pNode, CCNode* pParent, const char* pPropertyName,
                                            bool pCheck, CCBReader* pCCBReader)
{
    // Both flags go to the control itself; "selected" marks it selected at load time.
    if (is(pPropertyName, "enabled"))
    {
        static_cast<CCControl*>(pNode)->setEnabled(pCheck);
    }
    else if (is(pPropertyName, "selected"))
    {
        static_cast<CCControl*>(pNode)->setSelected(pCheck);
    }
    else
    {
        CCNodeLoader::onHandlePropTypeCheck(pNode, pParent, pPropertyName, pCheck, pCCBReader);
    }
}

// The control state a "|1", "|2" or "|3" suffix names; 0 when the name has another form.
static CCControlState stateOf(const char* pPropertyName, const char* pBase)
{
    // Example with base "title": "title|2" has '|' at index 5 and '\0' at 7, so the digit at 6
    // gives the highlighted state. "titleTTF|1" fails at index 5, where 'T' is not '|', which
    // keeps "title" from taking the TTF names, and "title|12" fails because index 7 is not '\0'.
    size_t baseLength = strlen(pBase);
    if (strncmp(pPropertyName, pBase, baseLength) != 0 || pPropertyName[baseLength] != '|' ||
        pPropertyName[baseLength + 2] != '\0')
    {
        // The callers test the result as a bool, so every state returned must be nonzero; 0 sends
        // the name on to the parent handler.
        return 0;
    }
    // Only the digits 1 to 3 name a state; any other character gives 0.
    switch (pPropertyName[baseLength + 1])
    {
    case '1':
        return CCControlStateNormal;
    case '2':
        return CCControlStateHighlighted;
    case '3':
        return CCControlStateDisabled;
    default:
        return 0;
    }
}

void CCControlButtonLoader::onHandlePropTypeCheck(CCNode* pNode, CCNode* pParent, const char* pPropertyName,
                                                  bool pCheck, CCBReader* pCCBReader)
{
    // The button's own switch; "enabled" and "selected" still reach CCControlLoader.
    if (is(pPropertyName, "zoomOnTouchDown"))
    {
        static_cast<CCControlButton*>(pNode)->setZoomOnTouchDown(pCheck);
    }
    else
    {
        CCControlLoader::onHandlePropTypeCheck(pNode, pParent, pPropertyName, pCheck, pCCBReader);
    }
}

void CCControlButtonLoader::onHandlePropTypeString(CCNode* pNode, CCNode* pParent, const char* pPropertyName,
                                                   const char* pString, CCBReader* pCCBReader)
{
    // Each "title|n" sets the title for one state; the string is wrapped in a new autoreleased
    // CCString for the button.
    if (CCControlState state = stateOf(pPropertyName, "title"))
    {
        static_cast<CCControlButton*>(pNode)->setTitleForState(CCString::create(pString), state);
    }
    else
    {
        CCControlLoader::onHandlePropTypeString(pNode, pParent, pPropertyName, pString, pCCBReader);
    }
}

void CCControlButtonLoader::onHandlePropTypeFontTTF(CCNode* pNode, CCNode* pParent, const char* pPropertyName,
                                                    const char* pFontTTF, CCBReader* pCCBReader)
{
    // "titleTTF|n" holds the font name per state; stateOf rejects "titleTTFSize|n" here because
    // the character after "titleTTF" is 'S', not '|'.
    if (CCControlState state = stateOf(pPropertyName, "titleTTF"))
    {
        static_cast<CCControlButton*>(pNode)->setTitleTTFForState(pFontTTF, state);
    }
    else
    {
        CCControlLoader::onHandlePropTypeFontTTF(pNode, pParent, pPropertyName, pFontTTF, pCCBReader);
    }
}

void CCControlButtonLoader::onHandlePropTypeFloatScale(CCNode* pNode, CCNode* pParent,
                                                       const char* pPropertyName, float pFloatScale,
                                                       CCBReader* pCCBReader)
{
    // Title font sizes per state come as scaled floats.
    if (CCControlState state = stateOf(pPropertyName, "titleTTFSize"))
    {
        static_cast<CCControlButton*>(pNode)->setTitleTTFSizeForState(pFloatScale, state);
    }
    else
    {
        CCControlLoader::onHandlePropTypeFloatScale(pNode, pParent, pPropertyName, pFloatScale, pCCBReader);
    }
}

void CCControlButtonLoader::onHandlePropTypePoint(CCNode* pNode, CCNode* pParent, const char* pPropertyName,
                                                  CCPoint pPoint, CCBReader* pCCBReader)
{
    if (is(pPropertyName, "labelAnchorPoint"))
    {
        // Where the title label sits within the button, given as an anchor point.
        static_cast<CCControlButton*>(pNode)->setLabelAnchorPoint(pPoint);
    }
    else
    {
        CCControlLoader::onHandlePropTypePoint(pNode, pParent, pPropertyName, pPoint, pCCBReader);
    }
}

void CCControlButtonLoader::onHandlePropTypeSize(CCNode* pNode, CCNode* pParent, const char* pPropertyName,
                                                 CCSize pSize, CCBReader* pCCBReader)
{
    // The property name is spelled "preferedSize" in the file; it sets the button's preferred
    // size.
    if (is(pPropertyName, "preferedSize"))
    {
        static_cast<CCControlButton*>(pNode)->setPreferredSize(pSize);
    }
    else
    {
        CCControlLoader::onHandlePropTypeSize(pNode, pParent, pPropertyName, pSize, pCCBReader);
    }
}

void CCControlButtonLoader::onHandlePropTypeSpriteFrame(CCNode* pNode, CCNode* pParent,
                                                        const char* pPropertyName,
                                                        CCSpriteFrame* pCCSpriteFrame, CCBReader* pCCBReader)
{
    // One background frame per state; a null frame leaves that state's background as it was.
    if (CCControlState state = stateOf(pPropertyName, "backgroundSpriteFrame"))
    {
        if (pCCSpriteFrame)
        {
            static_cast<CCControlButton*>(pNode)->setBackgroundSpriteFrameForState(pCCSpriteFrame, state);
        }
    }
    else
    {
        CCControlLoader::onHandlePropTypeSpriteFrame(pNode, pParent, pPropertyName, pCCSpriteFrame,
                                                     pCCBReader);
    }
}

void CCControlButtonLoader::onHandlePropTypeColor3(CCNode* pNode, CCNode* pParent, const char* pPropertyName,
                                                   ccColor3B pCCColor3B, CCBReader* pCCBReader)
{
    // Title colors are set per state, like titles and fonts.
    if (CCControlState state = stateOf(pPropertyName, "titleColor"))
    {
        static_cast<CCControlButton*>(pNode)->setTitleColorForState(pCCColor3B, state);
    }
    else
    {
        CCControlLoader::onHandlePropTypeColor3(pNode, pParent, pPropertyName, pCCColor3B, pCCBReader);
    }
}

// --- edit box -----------------------------------------------------------------------------------

CCEditBox* CCEditBoxLoader::createCCNode(CCNode* pParent, CCBReader* pCCBReader)
{
    // CCEditBox::create needs a size and a background sprite, so the box starts with zero size, an
    // empty nine-part sprite and no pressed or disabled sprites; the file's properties then set
    // the real size and frames.
    return CCEditBox::create(CCSizeMake(0, 0), CCScale9Sprite::create(), NULL, NULL);
}

void CCEditBoxLoader::onHandlePropTypeCheck(CCNode* pNode, CCNode* pParent, const char* pPropertyName,
                                            bool pCheck, CCBReader* pCCBReader)
{
    if (is(pPropertyName, "zoomOnTouchDown"))
    {
        static_cast<CCEditBox*>(pNode)->setZoomOnTouchDown(pCheck);
    }
    else
    {
        CCControlLoader::onHandlePropTypeCheck(pNode, pParent, pPropertyName, pCheck, pCCBReader);
    }
}

void CCEditBoxLoader::onHandlePropTypeString(CCNode* pNode, CCNode* pParent, const char* pPropertyName,
                                             const char* pString, CCBReader* pCCBReader)
{
    if (CCControlState state = stateOf(pPropertyName, "title"))
    {
        // The edit box has one text, so only the normal-state title is used; highlighted and
        // disabled titles are read but dropped, and don't reach the parent handler.
        if (state == CCControlStateNormal)
        {
            static_cast<CCEditBox*>(pNode)->setText(pString);
        }
    }
    else
    {
        CCControlLoader::onHandlePropTypeString(pNode, pParent, pPropertyName, pString, pCCBReader);
    }
}

void CCEditBoxLoader::onHandlePropTypeFontTTF(CCNode* pNode, CCNode* pParent, const char* pPropertyName,
                                              const char* pFontTTF, CCBReader* pCCBReader)
{
    if (CCControlState state = stateOf(pPropertyName, "titleTTF"))
    {
        // Only the normal-state font name is used, as for the text.
        if (state == CCControlStateNormal)
        {
            static_cast<CCEditBox*>(pNode)->setFontName(pFontTTF);
        }
    }
    else
    {
        CCControlLoader::onHandlePropTypeFontTTF(pNode, pParent, pPropertyName, pFontTTF, pCCBReader);
    }
}

void CCEditBoxLoader::onHandlePropTypeFloatScale(CCNode* pNode, CCNode* pParent, const char* pPropertyName,
                                                 float pFloatScale, CCBReader* pCCBReader)
{
    if (CCControlState state = stateOf(pPropertyName, "titleTTFSize"))
    {
        if (state == CCControlStateNormal)
        {
            // The box takes an int size, so the float is truncated toward zero: 17.8 becomes 17.
            static_cast<CCEditBox*>(pNode)->setFontSize((int)pFloatScale);
        }
    }
    else
    {
        CCControlLoader::onHandlePropTypeFloatScale(pNode, pParent, pPropertyName, pFloatScale, pCCBReader);
    }
}

void CCEditBoxLoader::onHandlePropTypePoint(CCNode* pNode, CCNode* pParent, const char* pPropertyName,
                                            CCPoint pPoint, CCBReader* pCCBReader)
{
    if (is(pPropertyName, "labelAnchorPoint"))
    {
        static_cast<CCEditBox*>(pNode)->setLabelAnchorPoint(pPoint);
    }
    else
    {
        CCControlLoader::onHandlePropTypePoint(pNode, pParent, pPropertyName, pPoint, pCCBReader);
    }
}

void CCEditBoxLoader::onHandlePropTypeSize(CCNode* pNode, CCNode* pParent, const char* pPropertyName,
                                           CCSize pSize, CCBReader* pCCBReader)
{
    if (is(pPropertyName, "preferedSize"))
    {
        static_cast<CCEditBox*>(pNode)->setPreferredSize(pSize);
    }
    else
    {
        CCControlLoader::onHandlePropTypeSize(pNode, pParent, pPropertyName, pSize, pCCBReader);
    }
}

void CCEditBoxLoader::onHandlePropTypeSpriteFrame(CCNode* pNode, CCNode* pParent, const char* pPropertyName,
                                                  CCSpriteFrame* pCCSpriteFrame, CCBReader* pCCBReader)
{
    // Unlike the title properties, background frames are kept for every state.
    if (CCControlState state = stateOf(pPropertyName, "backgroundSpriteFrame"))
    {
        if (pCCSpriteFrame)
        {
            static_cast<CCEditBox*>(pNode)->setBackgroundSpriteFrameForState(pCCSpriteFrame, state);
        }
    }
    else
    {
        CCControlLoader::onHandlePropTypeSpriteFrame(pNode, pParent, pPropertyName, pCCSpriteFrame,
                                                     pCCBReader);
    }
}

void CCEditBoxLoader::onHandlePropTypeColor3(CCNode* pNode, CCNode* pParent, const char* pPropertyName,
                                             ccColor3B pCCColor3B, CCBReader* pCCBReader)
{
    if (CCControlState state = stateOf(pPropertyName, "titleColor"))
    {
        if (state == CCControlStateNormal)
        {
            // The normal-state title color becomes the font color; other states are dropped.
            static_cast<CCEditBox*>(pNode)->setFontColor(pCCColor3B);
        }
    }
    else
    {
        CCControlLoader::onHandlePropTypeColor3(pNode, pParent, pPropertyName, pCCColor3B, pCCBReader);
    }
}

// --- scale-9 sprite -----------------------------------------------------------------------------

void CCScale9SpriteLoader::onHandlePropTypeColor3(CCNode* pNode, CCNode* pParent, const char* pPropertyName,
                                                  ccColor3B pCCColor3B, CCBReader* pCCBReader)
{
    if (is(pPropertyName, "color"))
    {
        static_cast<CCScale9Sprite*>(pNode)->setColor(pCCColor3B);
    }
    else
    {
        CCNodeLoader::onHandlePropTypeColor3(pNode, pParent, pPropertyName, pCCColor3B, pCCBReader);
    }
}

void CCScale9SpriteLoader::onHandlePropTypeByte(CCNode* pNode, CCNode* pParent, const char* pPropertyName,
                                                unsigned char pByte, CCBReader* pCCBReader)
{
    if (is(pPropertyName, "opacity"))
    {
        static_cast<CCScale9Sprite*>(pNode)->setOpacity(pByte);
    }
    else
    {
        CCNodeLoader::onHandlePropTypeByte(pNode, pParent, pPropertyName, pByte, pCCBReader);
    }
}

void CCScale9SpriteLoader::onHandlePropTypeBlendFunc(CCNode* pNode, CCNode* pParent,
                                                     const char* pPropertyName, ccBlendFunc pCCBlendFunc,
                                                     CCBReader* pCCBReader)
{
    // Names other than "blendFunc" go up to CCNodeLoader; "blendFunc" itself is consumed and
    // dropped.
    if (!is(pPropertyName, "blendFunc"))
    {
        CCNodeLoader::onHandlePropTypeBlendFunc(pNode, pParent, pPropertyName, pCCBlendFunc, pCCBReader);
    }
    // The nine-part sprite keeps its own blending.
}

void CCScale9SpriteLoader::onHandlePropTypeSpriteFrame(CCNode* pNode, CCNode* pParent,
                                                       const char* pPropertyName,
                                                       CCSpriteFrame* pCCSpriteFrame, CCBReader* pCCBReader)
{
    if (is(pPropertyName, "spriteFrame"))
    {
        if (pCCSpriteFrame)
        {
            // A null frame leaves the current frame.
            static_cast<CCScale9Sprite*>(pNode)->setSpriteFrame(pCCSpriteFrame);
        }
    }
    else
    {
        CCNodeLoader::onHandlePropTypeSpriteFrame(pNode, pParent, pPropertyName, pCCSpriteFrame, pCCBReader);
    }
}

void CCScale9SpriteLoader::onHandlePropTypeSize(CCNode* pNode, CCNode* pParent, const char* pPropertyName,
                                                CCSize pSize, CCBReader* pCCBReader)
{
    // The name is consumed, so CCNodeLoader never sets contentSize on the nine-part sprite.
    if (is(pPropertyName, "contentSize"))
    {
        // The preferred size decides the sprite's size.
    }
    else if (is(pPropertyName, "preferedSize"))
    {
        static_cast<CCScale9Sprite*>(pNode)->setPreferredSize(pSize);
    }
    else
    {
        CCNodeLoader::onHandlePropTypeSize(pNode, pParent, pPropertyName, pSize, pCCBReader);
    }
}

void CCScale9SpriteLoader::onHandlePropTypeFloat(CCNode* pNode, CCNode* pParent, const char* pPropertyName,
                                                 float pFloat, CCBReader* pCCBReader)
{
    // Each inset is set on its own; a name that isn't one of the four goes to CCNodeLoader.
    CCScale9Sprite* sprite = static_cast<CCScale9Sprite*>(pNode);
    if (is(pPropertyName, "insetLeft"))
    {
        sprite->setInsetLeft(pFloat);
    }
    else if (is(pPropertyName, "insetTop"))
    {
        sprite->setInsetTop(pFloat);
    }
    else if (is(pPropertyName, "insetRight"))
    {
        sprite->setInsetRight(pFloat);
    }
    else if (is(pPropertyName, "insetBottom"))
    {
        sprite->setInsetBottom(pFloat);
    }
    else
    {
        CCNodeLoader::onHandlePropTypeFloat(pNode, pParent, pPropertyName, pFloat, pCCBReader);
    }
}

// --- scroll view --------------------------------------------------------------------------------

void CCScrollViewLoader::onHandlePropTypeSize(CCNode* pNode, CCNode* pParent, const char* pPropertyName,
                                              CCSize pSize, CCBReader* pCCBReader)
{
    if (is(pPropertyName, "contentSize"))
    {
        // For a scroll view contentSize sets the visible area, not the node's content size, and
        // CCNodeLoader never sees it.
        static_cast<CCScrollView*>(pNode)->setViewSize(pSize);
    }
    else
    {
        CCNodeLoader::onHandlePropTypeSize(pNode, pParent, pPropertyName, pSize, pCCBReader);
    }
}

void CCScrollViewLoader::onHandlePropTypeCCBFile(CCNode* pNode, CCNode* pParent, const char* pPropertyName,
                                                 CCNode* pCCBFileNode, CCBReader* pCCBReader)
{
    if (is(pPropertyName, "container"))
    {
        if (pCCBFileNode)
        {
            // The container is set first so that updateInset works on the new container; a null
            // node changes neither.
            static_cast<CCScrollView*>(pNode)->setContainer(pCCBFileNode);
            static_cast<CCScrollView*>(pNode)->updateInset();
        }
    }
    else
    {
        CCNodeLoader::onHandlePropTypeCCBFile(pNode, pParent, pPropertyName, pCCBFileNode, pCCBReader);
    }
}

void CCScrollViewLoader::onHandlePropTypeCheck(CCNode* pNode, CCNode* pParent, const char* pPropertyName,
                                               bool pCheck, CCBReader* pCCBReader)
{
    if (is(pPropertyName, "clipsToBounds"))
    {
        static_cast<CCScrollView*>(pNode)->setClippingToBounds(pCheck);
    }
    else if (is(pPropertyName, "bounces"))
    {
        // Bouncing at the edges is a plain on/off switch.
        static_cast<CCScrollView*>(pNode)->setBounceable(pCheck);
    }
    else
    {
        CCNodeLoader::onHandlePropTypeCheck(pNode, pParent, pPropertyName, pCheck, pCCBReader);
    }
}

void CCScrollViewLoader::onHandlePropTypeFloat(CCNode* pNode, CCNode* pParent, const char* pPropertyName,
                                               float pFloat, CCBReader* pCCBReader)
{
    if (is(pPropertyName, "scale"))
    {
        // Scale comes here as a plain float and is applied with the node's setScale, so it does
        // not reach CCNodeLoader's float handler.
        pNode->setScale(pFloat);
    }
    else
    {
        CCNodeLoader::onHandlePropTypeFloat(pNode, pParent, pPropertyName, pFloat, pCCBReader);
    }
}

void CCScrollViewLoader::onHandlePropTypeIntegerLabeled(CCNode* pNode, CCNode* pParent,
                                                        const char* pPropertyName, int pIntegerLabeled,
                                                        CCBReader* pCCBReader)
{
    if (is(pPropertyName, "direction"))
    {
        // The direction integer is cast to the scroll-direction enum with no range check.
        static_cast<CCScrollView*>(pNode)->setDirection(CCScrollViewDirection(pIntegerLabeled));
    }
    else
    {
        CCNodeLoader::onHandlePropTypeIntegerLabeled(pNode, pParent, pPropertyName, pIntegerLabeled,
                                                     pCCBReader);
    }
}

// --- particles ----------------------------------------------------------------------------------

void CCParticleSystemQuadLoader::onHandlePropTypeIntegerLabeled(CCNode* pNode, CCNode* pParent,
                                                                const char* pPropertyName,
                                                                int pIntegerLabeled, CCBReader* pCCBReader)
{
    if (is(pPropertyName, "emitterMode"))
    {
        // The emitter mode is passed to the system as the raw integer.
        static_cast<CCParticleSystemQuad*>(pNode)->setEmitterMode(pIntegerLabeled);
    }
    else
    {
        CCNodeLoader::onHandlePropTypeIntegerLabeled(pNode, pParent, pPropertyName, pIntegerLabeled,
                                                     pCCBReader);
    }
}

void CCParticleSystemQuadLoader::onHandlePropTypePoint(CCNode* pNode, CCNode* pParent,
                                                       const char* pPropertyName, CCPoint pPoint,
                                                       CCBReader* pCCBReader)
{
    CCParticleSystemQuad* particles = static_cast<CCParticleSystemQuad*>(pNode);
    if (is(pPropertyName, "posVar"))
    {
        // Both points go to the system unchanged.
        particles->setPosVar(pPoint);
    }
    else if (is(pPropertyName, "gravity"))
    {
        particles->setGravity(pPoint);
    }
    else
    {
        CCNodeLoader::onHandlePropTypePoint(pNode, pParent, pPropertyName, pPoint, pCCBReader);
    }
}

void CCParticleSystemQuadLoader::onHandlePropTypeFloat(CCNode* pNode, CCNode* pParent,
                                                       const char* pPropertyName, float pFloat,
                                                       CCBReader* pCCBReader)
{
    CCParticleSystemQuad* particles = static_cast<CCParticleSystemQuad*>(pNode);
    if (is(pPropertyName, "emissionRate"))
    {
        // Emission rate and duration come as plain floats.
        particles->setEmissionRate(pFloat);
    }
    else if (is(pPropertyName, "duration"))
    {
        particles->setDuration(pFloat);
    }
    else
    {
        CCNodeLoader::onHandlePropTypeFloat(pNode, pParent, pPropertyName, pFloat, pCCBReader);
    }
}

void CCParticleSystemQuadLoader::onHandlePropTypeInteger(CCNode* pNode, CCNode* pParent,
                                                         const char* pPropertyName, int pInteger,
                                                         CCBReader* pCCBReader)
{
    // Example: -5 becomes 0 and 300 stays 300; the cast to unsigned happens only for values at or
    // above 0, so a negative count cannot wrap to a huge one.
    if (is(pPropertyName, "totalParticles"))
    {
        // A count below zero means none.
        static_cast<CCParticleSystemQuad*>(pNode)->setTotalParticles(pInteger < 0 ? 0
                                                                                  : (unsigned int)pInteger);
    }
    else
    {
        CCNodeLoader::onHandlePropTypeInteger(pNode, pParent, pPropertyName, pInteger, pCCBReader);
    }
}

void CCParticleSystemQuadLoader::onHandlePropTypeFloatVar(CCNode* pNode, CCNode* pParent,
                                                          const char* pPropertyName, float* pFloatVar,
                                                          CCBReader* pCCBReader)
{
    CCParticleSystemQuad* p = static_cast<CCParticleSystemQuad*>(pNode);
    // One row per variance property: the name, and member-function pointers to the value and
    // variance setters on the base particle class.
    struct Setter
    {
        const char* name;
        void (CCParticleSystem::*value)(float);
        void (CCParticleSystem::*variance)(float);
    };
    // Static, so the table is built once; supporting another variance property means adding a row.
    static const Setter kSetters[] = {
        {"life", &CCParticleSystem::setLife, &CCParticleSystem::setLifeVar},
        {"startSize", &CCParticleSystem::setStartSize, &CCParticleSystem::setStartSizeVar},
        {"endSize", &CCParticleSystem::setEndSize, &CCParticleSystem::setEndSizeVar},
        {"startSpin", &CCParticleSystem::setStartSpin, &CCParticleSystem::setStartSpinVar},
        {"endSpin", &CCParticleSystem::setEndSpin, &CCParticleSystem::setEndSpinVar},
        {"angle", &CCParticleSystem::setAngle, &CCParticleSystem::setAngleVar},
        {"speed", &CCParticleSystem::setSpeed, &CCParticleSystem::setSpeedVar},
        {"tangentialAccel", &CCParticleSystem::setTangentialAccel, &CCParticleSystem::setTangentialAccelVar},
        {"radialAccel", &CCParticleSystem::setRadialAccel, &CCParticleSystem::setRadialAccelVar},
        {"startRadius", &CCParticleSystem::setStartRadius, &CCParticleSystem::setStartRadiusVar},
        {"endRadius", &CCParticleSystem::setEndRadius, &CCParticleSystem::setEndRadiusVar},
        {"rotatePerSecond", &CCParticleSystem::setRotatePerSecond, &CCParticleSystem::setRotatePerSecondVar},
    };
    // Linear search by exact name; the first match sets [0] as the value and [1] as the variance,
    // then returns so the name never reaches CCNodeLoader.
    for (const Setter& setter : kSetters)
    {
        if (is(pPropertyName, setter.name))
        {
            (p->*setter.value)(pFloatVar[0]);
            (p->*setter.variance)(pFloatVar[1]);
            return;
        }
    }
    // Only names missing from the table get here.
    CCNodeLoader::onHandlePropTypeFloatVar(pNode, pParent, pPropertyName, pFloatVar, pCCBReader);
}

void CCParticleSystemQuadLoader::onHandlePropTypeColor4FVar(CCNode* pNode, CCNode* pParent,
                                                            const char* pPropertyName,
                                                            ccColor4F* pCCColor4FVar, CCBReader* pCCBReader)
{
    CCParticleSystemQuad* particles = static_cast<CCParticleSystemQuad*>(pNode);
    if (is(pPropertyName, "startColor"))
    {
        // [0] is the color and [1] its variance, for both start and end.
        particles->setStartColor(pCCColor4FVar[0]);
        particles->setStartColorVar(pCCColor4FVar[1]);
    }
    else if (is(pPropertyName, "endColor"))
    {
        particles->setEndColor(pCCColor4FVar[0]);
        particles->setEndColorVar(pCCColor4FVar[1]);
    }
    else
    {
        CCNodeLoader::onHandlePropTypeColor4FVar(pNode, pParent, pPropertyName, pCCColor4FVar, pCCBReader);
    }
}

void CCParticleSystemQuadLoader::onHandlePropTypeBlendFunc(CCNode* pNode, CCNode* pParent,
                                                           const char* pPropertyName,
                                                           ccBlendFunc pCCBlendFunc, CCBReader* pCCBReader)
{
    if (is(pPropertyName, "blendFunc"))
    {
        static_cast<CCParticleSystemQuad*>(pNode)->setBlendFunc(pCCBlendFunc);
    }
    else
    {
        CCNodeLoader::onHandlePropTypeBlendFunc(pNode, pParent, pPropertyName, pCCBlendFunc, pCCBReader);
    }
}

void CCParticleSystemQuadLoader::onHandlePropTypeTexture(CCNode* pNode, CCNode* pParent,
                                                         const char* pPropertyName, CCTexture2D* pCCTexture2D,
                                                         CCBReader* pCCBReader)
{
    if (is(pPropertyName, "texture"))
    {
        if (pCCTexture2D)
        {
            // A null texture leaves the system's texture unchanged.
            static_cast<CCParticleSystemQuad*>(pNode)->setTexture(pCCTexture2D);
        }
    }
    else
    {
        CCNodeLoader::onHandlePropTypeTexture(pNode, pParent, pPropertyName, pCCTexture2D, pCCBReader);
    }
}

// --- library ------------------------------------------------------------------------------------

CCNodeLoaderLibrary::CCNodeLoaderLibrary() {}

CCNodeLoaderLibrary::~CCNodeLoaderLibrary()
{
    // Releases every registered loader before the map goes.
    purge(true);
}

void CCNodeLoaderLibrary::registerDefaultCCNodeLoaders()
{
    // Each loader() result is retained by registerCCNodeLoader, so the library holds one reference
    // to each of these fifteen loaders.
    registerCCNodeLoader("CCNode", CCNodeLoader::loader());
    registerCCNodeLoader("CCLayer", CCLayerLoader::loader());
    registerCCNodeLoader("CCLayerColor", CCLayerColorLoader::loader());
    registerCCNodeLoader("CCLayerGradient", CCLayerGradientLoader::loader());
    registerCCNodeLoader("CCSprite", CCSpriteLoader::loader());
    registerCCNodeLoader("CCLabelBMFont", CCLabelBMFontLoader::loader());
    registerCCNodeLoader("CCLabelTTF", CCLabelTTFLoader::loader());
    registerCCNodeLoader("CCScale9Sprite", CCScale9SpriteLoader::loader());
    registerCCNodeLoader("CCScrollView", CCScrollViewLoader::loader());
    // Registered as "CCBFile"; a file naming that class gets CCBFileLoader.
    registerCCNodeLoader("CCBFile", CCBFileLoader::loader());
    registerCCNodeLoader("CCMenu", CCMenuLoader::loader());
    registerCCNodeLoader("CCMenuItemImage", CCMenuItemImageLoader::loader());
    registerCCNodeLoader("CCControlButton", CCControlButtonLoader::loader());
    registerCCNodeLoader("CCEditBox", CCEditBoxLoader::loader());
    registerCCNodeLoader("CCParticleSystemQuad", CCParticleSystemQuadLoader::loader());
}

void CCNodeLoaderLibrary::registerCCNodeLoader(const char* pClassName, CCNodeLoader* pCCNodeLoader)
{
    // A null name or loader is ignored, and nothing is retained.
    if (!pClassName || !pCCNodeLoader)
    {
        return;
    }
    // Retaining before releasing the old entry keeps a loader alive when it is registered again
    // under the same name: its count goes up by one, then down by one.
    pCCNodeLoader->retain();
    std::map<std::string, CCNodeLoader*>::iterator it = mCCNodeLoaders.find(pClassName);
    if (it != mCCNodeLoaders.end())
    {
        // The old loader loses the library's reference; the name keeps its place in the map.
        it->second->release();
        it->second = pCCNodeLoader;
        return;
    }
    mCCNodeLoaders.insert(std::make_pair(std::string(pClassName), pCCNodeLoader));
}

void CCNodeLoaderLibrary::unregisterCCNodeLoader(const char* pClassName)
{
    if (!pClassName)
    {
        return;
    }
    std::map<std::string, CCNodeLoader*>::iterator it = mCCNodeLoaders.find(pClassName);
    if (it != mCCNodeLoaders.end())
    {
        // The library's reference is dropped before the entry is removed; an unknown name does
        // nothing.
        it->second->release();
        mCCNodeLoaders.erase(it);
    }
}

CCNodeLoader* CCNodeLoaderLibrary::getCCNodeLoader(const char* pClassName)
{
    // A null name is looked up as the empty string, so it finds nothing unless a loader was
    // registered under that name.
    std::map<std::string, CCNodeLoader*>::iterator it = mCCNodeLoaders.find(pClassName ? pClassName : "");
    // Not retained: the library keeps ownership, so a caller must retain the loader to keep it
    // past an unregister or purge.
    return it == mCCNodeLoaders.end() ? NULL : it->second;
}

void CCNodeLoaderLibrary::purge(bool pReleaseCCNodeLoaders)
{
    // With false, the entries are dropped without release, so the references taken at registration
    // stay on the loaders.
    if (pReleaseCCNodeLoaders)
    {
        for (std::map<std::string, CCNodeLoader*>::iterator it = mCCNodeLoaders.begin();
             it != mCCNodeLoaders.end(); ++it)
        {
            it->second->release();
        }
    }
    // The map is empty either way.
    mCCNodeLoaders.clear();
}

// The shared library, made on first use.
static CCNodeLoaderLibrary* sSharedCCNodeLoaderLibrary = NULL;

CCNodeLoaderLibrary* CCNodeLoaderLibrary::sharedCCNodeLoaderLibrary()
{
    if (!sSharedCCNodeLoaderLibrary)
    {
        // Created with new, not autoreleased; this pointer owns that first reference.
        sSharedCCNodeLoaderLibrary = new CCNodeLoaderLibrary();
        sSharedCCNodeLoaderLibrary->registerDefaultCCNodeLoaders();
    }
    return sSharedCCNodeLoaderLibrary;
}

void CCNodeLoaderLibrary::purgeSharedCCNodeLoaderLibrary()
{
    // Releases the shared library and nulls the pointer, so the next sharedCCNodeLoaderLibrary
    // call builds a fresh one with the default loaders.
    CC_SAFE_RELEASE_NULL(sSharedCCNodeLoaderLibrary);
}

CCNodeLoaderLibrary* CCNodeLoaderLibrary::newDefaultCCNodeLoaderLibrary()
{
    // Autoreleased: the caller must retain the library to keep it past the current autorelease
    // pool.
    CCNodeLoaderLibrary* ccNodeLoaderLibrary = CCNodeLoaderLibrary::library();
    ccNodeLoaderLibrary->registerDefaultCCNodeLoaders();
    return ccNodeLoaderLibrary;
}

NS_CC_EXT_END
