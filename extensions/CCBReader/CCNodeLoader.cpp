/*
 * Reads the property block of one node from a CCB stream and sends each value to the node, to the
 * loader's custom-property dictionary, or to the animation manager as a base value.
 * parseProperties reads the two property counts, then for each property its type, cached name and
 * platform byte. It calls the matching parsePropType reader and, when the node should receive the
 * value, the matching onHandlePropType handler. Each reader consumes all of its value's bytes even
 * when the node is null or the reader is skipping, so the next property starts in the right place.
 * Positions, sizes and scales are converted to points using the container size from the animation
 * manager and the reader's resolution scale.
 */
#include "CCNodeLoader.h"
#include "CCBAnimationManager.h"
#include "CCNode+CCBRelativePositioning.h"
#include "sprite_nodes/CCAnimationCache.h"
#include "support/CCPointExtension.h"
#include "textures/CCTextureCache.h"

#include <memory>

NS_CC_EXT_BEGIN

CCPoint getAbsolutePosition(const CCPoint& pt, int nType, const CCSize& containerSize, const char* pPropName)
{
    // Every case below assigns absPt, so the zero start is only a default.
    CCPoint absPt = ccp(0, 0);
    // Worked examples with a 480x320 container: TopLeft (10, 20) gives (10, 300), TopRight gives
    // (470, 300), BottomRight gives (470, 20), and Percent (50, 25) gives (240, 80).
    switch (nType)
    {
    case kCCBPositionTypeRelativeBottomLeft:
        absPt = pt;
        break;
    // For the top-based types the stored y is a distance down from the container's top edge, so it
    // is subtracted from the height.
    case kCCBPositionTypeRelativeTopLeft:
        absPt = ccp(pt.x, containerSize.height - pt.y);
        break;
    // Both axes count inward from the right and top edges, so both are subtracted from the
    // container size.
    case kCCBPositionTypeRelativeTopRight:
        absPt = ccp(containerSize.width - pt.x, containerSize.height - pt.y);
        break;
    // x counts leftward from the right edge, and y stays measured up from the bottom.
    case kCCBPositionTypeRelativeBottomRight:
        absPt = ccp(containerSize.width - pt.x, pt.y);
        break;
    // Percent values are 0 to 100 of the container, not 0 to 1: 50 means half the width.
    case kCCBPositionTypePercent:
        absPt = ccp(containerSize.width * pt.x / 100.0f, containerSize.height * pt.y / 100.0f);
        break;
    // This type ignores the container and only scales by the reader-wide resolution factor, so
    // (10, 20) with scale 2 becomes (20, 40).
    case kCCBPositionTypeMultiplyResolution:
        absPt = ccpMult(pt, CCBReader::getResolutionScale());
        break;
    // An unknown type is logged and the stored point is used as is; a null property name is
    // printed as an empty string so the log call gets a valid string.
    default:
        CCLog("CCBReader: unknown position type %d of '%s'", nType, pPropName ? pPropName : "");
        absPt = pt;
        break;
    }
    return absPt;
}

// Any scale type other than MultiplyResolution leaves the factors unchanged. For example, with
// resolution scale 2, a stored scale of 1.5 becomes 3 on both axes.
void setRelativeScale(CCNode* pNode, float fScaleX, float fScaleY, int nType, const char* pPropName)
{
    // The same resolution factor is applied to both axes, so the ratio between scaleX and scaleY
    // is kept.
    if (nType == kCCBScaleTypeMultiplyResolution)
    {
        float resolutionScale = CCBReader::getResolutionScale();
        fScaleX *= resolutionScale;
        fScaleY *= resolutionScale;
    }
    pNode->setScaleX(fScaleX);
    pNode->setScaleY(fScaleY);
}

// The loader owns this dictionary from construction until destruction; parseProperties refills it
// for each node it reads.
CCNodeLoader::CCNodeLoader()
{
    m_pCustomProperties = new CCDictionary();
}

// CC_SAFE_RELEASE drops the loader's reference and does nothing if the pointer is null.
CCNodeLoader::~CCNodeLoader()
{
    CC_SAFE_RELEASE(m_pCustomProperties);
}

// Returns the loader's own dictionary without retaining it. Its contents hold the custom
// properties of the most recent node parsed with a non-null node, and the next such parse replaces
// them.
CCDictionary* CCNodeLoader::getCustomProperties()
{
    return m_pCustomProperties;
}

// Only creates the node through createCCNode; no property bytes are read here.
CCNode* CCNodeLoader::loadCCNode(CCNode* pParent, CCBReader* pCCBReader)
{
    return createCCNode(pParent, pCCBReader);
}

// The container whose size relative positions and sizes refer to.
static CCSize containerSizeOf(CCNode* pParent, CCBReader* pCCBReader)
{
    // Relative positions and sizes are resolved against this size, which the animation manager
    // gives for the parent node.
    return pCCBReader->getAnimationManager()->getContainerSize(pParent);
}

// A property counts as animated when its name is in the reader's set of animated property names;
// the parsers store base values only for these.
static bool isAnimated(CCBReader* pCCBReader, const char* pPropertyName)
{
    std::set<std::string>* props = pCCBReader->getAnimatedProperties();
    return props->find(pPropertyName) != props->end();
}

// Property values are read in stream order. Regular properties come first, then the extra ones,
// which the caller distinguishes only by their index.
void CCNodeLoader::parseProperties(CCNode* pNode, CCNode* pParent, CCBReader* pCCBReader)
{
    // The dictionary is cleared only when a node will receive values. A pass with a null node
    // leaves the previous node's custom properties in place.
    if (pNode)
    {
        m_pCustomProperties->removeAllObjects();
    }
    // Both counts are checked against the remaining bytes before looping. Because numRegularProps
    // is at most bytesLeft / 3, the subtraction in the second test cannot wrap. For example, with
    // 30 bytes left, up to 10 properties in total pass.
    unsigned int numRegularProps = (unsigned int)pCCBReader->readInt(false);
    unsigned int numExtraProps = (unsigned int)pCCBReader->readInt(false);
    // Each property takes three bytes at least (type, name, platform).
    if (pCCBReader->hasFailed() || numRegularProps > pCCBReader->bytesLeft() / 3 ||
        numExtraProps > pCCBReader->bytesLeft() / 3 - numRegularProps)
    {
        pCCBReader->fail("more properties than bytes");
        return;
    }
    // Cannot overflow after the check above, since both counts together stay at or below bytesLeft
    // / 3.
    unsigned int propertyCount = numRegularProps + numExtraProps;

    // The loop stops as soon as any read or nested parse marks the reader as failed.
    for (unsigned int i = 0; i < propertyCount && !pCCBReader->hasFailed(); i++)
    {
        // Index i past the regular count marks an extra property; with 4 regular and 2 extra
        // properties, i = 4 and 5 are extra.
        bool isExtraProp = i >= numRegularProps;
        int type = pCCBReader->readInt(false);
        std::string propertyName = pCCBReader->readCachedString();
        const char* name = propertyName.c_str();
        // The host stands in for the iOS device the files are published for: iOS-only properties
        // apply, Mac-only ones do not.
        int platform = pCCBReader->readByte();
        // The value is still parsed when setProp is false, so its bytes are consumed; only the
        // handler or dictionary store is skipped.
        bool setProp = pNode != NULL && !pCCBReader->isSkipping() &&
                       (platform == kCCBPlatformAll || platform == kCCBPlatformIOS);
        // Checked after reading the header and before parsing the value, so a truncated header
        // never reaches a parser.
        if (pCCBReader->hasFailed())
        {
            return;
        }
        // Custom properties of the four custom kinds go to the member assigners, not the node.
        bool custom = isExtraProp && (type == kCCBPropTypeInteger || type == kCCBPropTypeFloat ||
                                      type == kCCBPropTypeCheck || type == kCCBPropTypeString);

        // Each case parses first and then calls the handler, keeping the stream position correct
        // whether or not the value is applied.
        switch (type)
        {
        case kCCBPropTypePosition:
        {
            CCPoint position = parsePropTypePosition(pNode, pParent, pCCBReader, name);
            if (setProp)
            {
                onHandlePropTypePosition(pNode, pParent, name, position, pCCBReader);
            }
            break;
        }
        case kCCBPropTypePoint:
        {
            CCPoint point = parsePropTypePoint(pNode, pParent, pCCBReader);
            if (setProp)
            {
                onHandlePropTypePoint(pNode, pParent, name, point, pCCBReader);
            }
            break;
        }
        case kCCBPropTypePointLock:
        {
            CCPoint pointLock = parsePropTypePointLock(pNode, pParent, pCCBReader);
            if (setProp)
            {
                onHandlePropTypePointLock(pNode, pParent, name, pointLock, pCCBReader);
            }
            break;
        }
        case kCCBPropTypeSize:
        {
            CCSize size = parsePropTypeSize(pNode, pParent, pCCBReader);
            if (setProp)
            {
                onHandlePropTypeSize(pNode, pParent, name, size, pCCBReader);
            }
            break;
        }
        case kCCBPropTypeScaleLock:
        {
            // The parser allocates with new[], and unique_ptr<float[]> frees it with delete[]
            // after the handler. A handler must not keep the pointer.
            std::unique_ptr<float[]> scaleLock(parsePropTypeScaleLock(pNode, pParent, pCCBReader, name));
            if (setProp)
            {
                onHandlePropTypeScaleLock(pNode, pParent, name, scaleLock.get(), pCCBReader);
            }
            break;
        }
        case kCCBPropTypeFloat:
        {
            float f = parsePropTypeFloat(pNode, pParent, pCCBReader);
            // Only the four custom kinds of extra property go into the dictionary, keyed by
            // property name; a repeated name overwrites the earlier value.
            if (setProp && custom)
            {
                m_pCustomProperties->setObject(CCBValue::create(f), propertyName);
            }
            else if (setProp)
            {
                onHandlePropTypeFloat(pNode, pParent, name, f, pCCBReader);
            }
            break;
        }
        case kCCBPropTypeDegrees:
        {
            float degrees = parsePropTypeDegrees(pNode, pParent, pCCBReader, name);
            if (setProp)
            {
                onHandlePropTypeDegrees(pNode, pParent, name, degrees, pCCBReader);
            }
            break;
        }
        case kCCBPropTypeFloatScale:
        {
            float floatScale = parsePropTypeFloatScale(pNode, pParent, pCCBReader);
            if (setProp)
            {
                onHandlePropTypeFloatScale(pNode, pParent, name, floatScale, pCCBReader);
            }
            break;
        }
        case kCCBPropTypeInteger:
        {
            int integer = parsePropTypeInteger(pNode, pParent, pCCBReader);
            if (setProp && custom)
            {
                m_pCustomProperties->setObject(CCBValue::create(integer), propertyName);
            }
            else if (setProp)
            {
                onHandlePropTypeInteger(pNode, pParent, name, integer, pCCBReader);
            }
            break;
        }
        case kCCBPropTypeIntegerLabeled:
        {
            int integerLabeled = parsePropTypeIntegerLabeled(pNode, pParent, pCCBReader);
            if (setProp)
            {
                onHandlePropTypeIntegerLabeled(pNode, pParent, name, integerLabeled, pCCBReader);
            }
            break;
        }
        case kCCBPropTypeFloatVar:
        {
            // The parser always allocates two floats, even for a null node, so this pointer is
            // always freed here.
            std::unique_ptr<float[]> floatVar(parsePropTypeFloatVar(pNode, pParent, pCCBReader));
            if (setProp)
            {
                onHandlePropTypeFloatVar(pNode, pParent, name, floatVar.get(), pCCBReader);
            }
            break;
        }
        case kCCBPropTypeFloatXY:
        {
            std::unique_ptr<float[]> xy(parsePropTypeFloatXY(pNode, pParent, pCCBReader, name));
            if (setProp)
            {
                onHandlePropTypeFloatXY(pNode, pParent, name, xy.get(), pCCBReader);
            }
            break;
        }
        case kCCBPropTypeCheck:
        {
            bool check = parsePropTypeCheck(pNode, pParent, pCCBReader, name);
            if (setProp && custom)
            {
                m_pCustomProperties->setObject(CCBValue::create(check), propertyName);
            }
            else if (setProp)
            {
                onHandlePropTypeCheck(pNode, pParent, name, check, pCCBReader);
            }
            break;
        }
        case kCCBPropTypeSpriteFrame:
        {
            CCSpriteFrame* ccSpriteFrame = parsePropTypeSpriteFrame(pNode, pParent, pCCBReader, name);
            if (setProp)
            {
                onHandlePropTypeSpriteFrame(pNode, pParent, name, ccSpriteFrame, pCCBReader);
            }
            break;
        }
        case kCCBPropTypeAnimation:
        {
            CCAnimation* ccAnimation = parsePropTypeAnimation(pNode, pParent, pCCBReader);
            if (setProp)
            {
                onHandlePropTypeAnimation(pNode, pParent, name, ccAnimation, pCCBReader);
            }
            break;
        }
        case kCCBPropTypeTexture:
        {
            CCTexture2D* ccTexture2D = parsePropTypeTexture(pNode, pParent, pCCBReader);
            if (setProp)
            {
                onHandlePropTypeTexture(pNode, pParent, name, ccTexture2D, pCCBReader);
            }
            break;
        }
        case kCCBPropTypeByte:
        {
            unsigned char byte = parsePropTypeByte(pNode, pParent, pCCBReader, name);
            if (setProp)
            {
                onHandlePropTypeByte(pNode, pParent, name, byte, pCCBReader);
            }
            break;
        }
        case kCCBPropTypeColor3:
        {
            ccColor3B color3B = parsePropTypeColor3(pNode, pParent, pCCBReader, name);
            if (setProp)
            {
                onHandlePropTypeColor3(pNode, pParent, name, color3B, pCCBReader);
            }
            break;
        }
        case kCCBPropTypeColor4FVar:
        {
            // Two colours of four floats each are owned here and freed after the handler returns.
            std::unique_ptr<ccColor4F[]> color4FVar(parsePropTypeColor4FVar(pNode, pParent, pCCBReader));
            if (setProp)
            {
                onHandlePropTypeColor4FVar(pNode, pParent, name, color4FVar.get(), pCCBReader);
            }
            break;
        }
        case kCCBPropTypeFlip:
        {
            std::unique_ptr<bool[]> flip(parsePropTypeFlip(pNode, pParent, pCCBReader));
            if (setProp)
            {
                onHandlePropTypeFlip(pNode, pParent, name, flip.get(), pCCBReader);
            }
            break;
        }
        case kCCBPropTypeBlendmode:
        {
            ccBlendFunc blendFunc = parsePropTypeBlendFunc(pNode, pParent, pCCBReader);
            if (setProp)
            {
                onHandlePropTypeBlendFunc(pNode, pParent, name, blendFunc, pCCBReader);
            }
            break;
        }
        case kCCBPropTypeFntFile:
        {
            std::string fntFile = parsePropTypeFntFile(pNode, pParent, pCCBReader);
            if (setProp)
            {
                onHandlePropTypeFntFile(pNode, pParent, name, fntFile.c_str(), pCCBReader);
            }
            break;
        }
        case kCCBPropTypeFontTTF:
        {
            std::string fontTTF = parsePropTypeFontTTF(pNode, pParent, pCCBReader);
            if (setProp)
            {
                onHandlePropTypeFontTTF(pNode, pParent, name, fontTTF.c_str(), pCCBReader);
            }
            break;
        }
        case kCCBPropTypeString:
        {
            std::string string = parsePropTypeString(pNode, pParent, pCCBReader);
            if (setProp && custom)
            {
                m_pCustomProperties->setObject(CCBValue::create(string.c_str()), propertyName);
            }
            else if (setProp)
            {
                onHandlePropTypeString(pNode, pParent, name, string.c_str(), pCCBReader);
            }
            break;
        }
        case kCCBPropTypeText:
        {
            std::string text = parsePropTypeText(pNode, pParent, pCCBReader);
            if (setProp)
            {
                onHandlePropTypeText(pNode, pParent, name, text.c_str(), pCCBReader);
            }
            break;
        }
        case kCCBPropTypeBlock:
        {
            // parsePropTypeBlock may return NULL when the callback is not resolved; the handler
            // then receives NULL and must accept it.
            std::unique_ptr<BlockData> blockData(parsePropTypeBlock(pNode, pParent, pCCBReader));
            if (setProp)
            {
                onHandlePropTypeBlock(pNode, pParent, name, blockData.get(), pCCBReader);
            }
            break;
        }
        case kCCBPropTypeBlockCCControl:
        {
            std::unique_ptr<BlockCCControlData> blockCCControlData(
                parsePropTypeBlockCCControl(pNode, pParent, pCCBReader));
            if (setProp)
            {
                onHandlePropTypeBlockCCControl(pNode, pParent, name, blockCCControlData.get(), pCCBReader);
            }
            break;
        }
        case kCCBPropTypeCCBFile:
        {
            // Reading an embedded file can make the reader fail, so the handler runs only if the
            // reader is still in a good state afterwards.
            CCNode* ccbFileNode = parsePropTypeCCBFile(pNode, pParent, pCCBReader);
            if (setProp && !pCCBReader->hasFailed())
            {
                onHandlePropTypeCCBFile(pNode, pParent, name, ccbFileNode, pCCBReader);
            }
            break;
        }
        // No bytes of the value are consumed for an unknown type, so the stream position no longer
        // matches a property boundary and the reader is failed.
        default:
            pCCBReader->fail("unknown property type");
            break;
        }
    }
}

// Returns the position in points, with the stored x, y and type passed through
// getAbsolutePosition.
CCPoint CCNodeLoader::parsePropTypePosition(CCNode* pNode, CCNode* pParent, CCBReader* pCCBReader,
                                            const char* pPropertyName)
{
    float x = pCCBReader->readFloat();
    float y = pCCBReader->readFloat();
    int type = pCCBReader->readInt(false);
    // All three fields are read before this early return, so skipped or nodeless properties still
    // advance the stream by their full size.
    if (!pNode || pCCBReader->isSkipping())
    {
        return CCPointZero;
    }
    // The container size comes from pParent, so the same stored value yields different points
    // under parents of different sizes.
    CCPoint pt = getAbsolutePosition(ccp(x, y), type, containerSizeOf(pParent, pCCBReader), pPropertyName);
    // The base value holds the stored x, y and type, not the converted point.
    if (isAnimated(pCCBReader, pPropertyName))
    {
        CCArray* baseValue =
            CCArray::create(CCBValue::create(x), CCBValue::create(y), CCBValue::create(type), NULL);
        pCCBReader->getAnimationManager()->setBaseValue(baseValue, pNode, pPropertyName);
    }
    return pt;
}

// Anchor-style points are raw pairs, with no container conversion and no base value.
CCPoint CCNodeLoader::parsePropTypePoint(CCNode* pNode, CCNode* pParent, CCBReader* pCCBReader)
{
    float x = pCCBReader->readFloat();
    float y = pCCBReader->readFloat();
    return CCPoint(x, y);
}

// Read the same way as a plain point, as two floats with no conversion.
CCPoint CCNodeLoader::parsePropTypePointLock(CCNode* pNode, CCNode* pParent, CCBReader* pCCBReader)
{
    float x = pCCBReader->readFloat();
    float y = pCCBReader->readFloat();
    return CCPoint(x, y);
}

// Returns CCSizeZero without conversion for a null node or while skipping, after still reading all
// three fields.
CCSize CCNodeLoader::parsePropTypeSize(CCNode* pNode, CCNode* pParent, CCBReader* pCCBReader)
{
    float width = pCCBReader->readFloat();
    float height = pCCBReader->readFloat();
    int type = pCCBReader->readInt(false);
    if (!pNode || pCCBReader->isSkipping())
    {
        return CCSizeZero;
    }
    CCSize containerSize = containerSizeOf(pParent, pCCBReader);
    // Examples with a 480x320 container: RelativeContainer (20, 40) gives (460, 280); Percent (50,
    // 50) gives (240, 160); HorizontalPercent (50, 100) gives (240, 100), with the height left as
    // stored.
    switch (type)
    {
    case kCCBSizeTypeAbsolute:
        break;
    case kCCBSizeTypeRelativeContainer:
        width = containerSize.width - width;
        height = containerSize.height - height;
        break;
    case kCCBSizeTypePercent:
        width = containerSize.width * width / 100.0f;
        height = containerSize.height * height / 100.0f;
        break;
    case kCCBSizeTypeHorizontalPercent:
        width = containerSize.width * width / 100.0f;
        break;
    case kCCBSizeTypeVerticalPercent:
        height = containerSize.height * height / 100.0f;
        break;
    // Both dimensions are multiplied by the same reader-wide factor, as in setRelativeScale.
    case kCCBSizeTypeMultiplyResolution:
        width *= CCBReader::getResolutionScale();
        height *= CCBReader::getResolutionScale();
        break;
    // An unknown size type is logged and the stored width and height are returned unchanged.
    default:
        CCLog("CCBReader: unknown size type %d", type);
        break;
    }
    return CCSize(width, height);
}

// Returns a new[] array of two scale factors that the caller must free with delete[];
// parseProperties does this through unique_ptr.
float* CCNodeLoader::parsePropTypeScaleLock(CCNode* pNode, CCNode* pParent, CCBReader* pCCBReader,
                                            const char* pPropertyName)
{
    float x = pCCBReader->readFloat();
    float y = pCCBReader->readFloat();
    int type = pCCBReader->readInt(false);
    // The base value records the stored x, y and type before the resolution multiply below.
    if (pNode && !pCCBReader->isSkipping() && isAnimated(pCCBReader, pPropertyName))
    {
        CCArray* baseValue =
            CCArray::create(CCBValue::create(x), CCBValue::create(y), CCBValue::create(type), NULL);
        pCCBReader->getAnimationManager()->setBaseValue(baseValue, pNode, pPropertyName);
    }
    // The resolution multiply also runs for a null node or while skipping, because the array is
    // always returned.
    if (type == kCCBScaleTypeMultiplyResolution)
    {
        x *= CCBReader::getResolutionScale();
        y *= CCBReader::getResolutionScale();
    }
    float* scaleLock = new float[2];
    scaleLock[0] = x;
    scaleLock[1] = y;
    return scaleLock;
}

float CCNodeLoader::parsePropTypeFloat(CCNode* pNode, CCNode* pParent, CCBReader* pCCBReader)
{
    return pCCBReader->readFloat();
}

float CCNodeLoader::parsePropTypeDegrees(CCNode* pNode, CCNode* pParent, CCBReader* pCCBReader,
                                         const char* pPropertyName)
{
    float degrees = pCCBReader->readFloat();
    if (pNode && !pCCBReader->isSkipping() && isAnimated(pCCBReader, pPropertyName))
    {
        pCCBReader->getAnimationManager()->setBaseValue(CCBValue::create(degrees), pNode, pPropertyName);
    }
    return degrees;
}

// Reads a value and a scale type; no node or skip check and no base value, only the
// MultiplyResolution factor, so 0.5 with scale 2 gives 1.
float CCNodeLoader::parsePropTypeFloatScale(CCNode* pNode, CCNode* pParent, CCBReader* pCCBReader)
{
    float f = pCCBReader->readFloat();
    int type = pCCBReader->readInt(false);
    if (type == kCCBScaleTypeMultiplyResolution)
    {
        f *= CCBReader::getResolutionScale();
    }
    return f;
}

// Reads with readInt(true), unlike the counts, property types and enums, which are read with
// readInt(false).
int CCNodeLoader::parsePropTypeInteger(CCNode* pNode, CCNode* pParent, CCBReader* pCCBReader)
{
    return pCCBReader->readInt(true);
}

// Same encoding as a plain integer; only the handler differs.
int CCNodeLoader::parsePropTypeIntegerLabeled(CCNode* pNode, CCNode* pParent, CCBReader* pCCBReader)
{
    return pCCBReader->readInt(true);
}

// Two floats in stored order; always allocates, so the caller frees the array with delete[].
float* CCNodeLoader::parsePropTypeFloatVar(CCNode* pNode, CCNode* pParent, CCBReader* pCCBReader)
{
    float f = pCCBReader->readFloat();
    float fVar = pCCBReader->readFloat();
    float* arr = new float[2];
    arr[0] = f;
    arr[1] = fVar;
    return arr;
}

// Returns two floats that the caller owns; when the property is animated, the same pair is kept as
// the base value.
float* CCNodeLoader::parsePropTypeFloatXY(CCNode* pNode, CCNode* pParent, CCBReader* pCCBReader,
                                          const char* pPropertyName)
{
    float x = pCCBReader->readFloat();
    float y = pCCBReader->readFloat();
    if (pNode && !pCCBReader->isSkipping() && isAnimated(pCCBReader, pPropertyName))
    {
        CCArray* baseValue = CCArray::create(CCBValue::create(x), CCBValue::create(y), NULL);
        pCCBReader->getAnimationManager()->setBaseValue(baseValue, pNode, pPropertyName);
    }
    float* arr = new float[2];
    arr[0] = x;
    arr[1] = y;
    return arr;
}

// One bool; stored as a base value only for an animated property on a node that is being loaded.
bool CCNodeLoader::parsePropTypeCheck(CCNode* pNode, CCNode* pParent, CCBReader* pCCBReader,
                                      const char* pPropertyName)
{
    bool ret = pCCBReader->readBool();
    if (pNode && !pCCBReader->isSkipping() && isAnimated(pCCBReader, pPropertyName))
    {
        pCCBReader->getAnimationManager()->setBaseValue(CCBValue::create(ret), pNode, pPropertyName);
    }
    return ret;
}

// Reads the sheet name and then the file name. Both strings are always consumed before any early
// return.
CCSpriteFrame* CCNodeLoader::parsePropTypeSpriteFrame(CCNode* pNode, CCNode* pParent, CCBReader* pCCBReader,
                                                      const char* pPropertyName)
{
    std::string spriteSheet = pCCBReader->readCachedString();
    std::string spriteFile = pCCBReader->readCachedString();
    // An empty file name means no frame, so NULL is returned and the handler receives NULL.
    if (!pNode || pCCBReader->isSkipping() || spriteFile.empty())
    {
        return NULL;
    }
    // The reader resolves the frame from the sheet and file; the base value is set only when a
    // frame was found.
    CCSpriteFrame* spriteFrame = pCCBReader->spriteFrameFor(spriteSheet, spriteFile);
    if (spriteFrame && isAnimated(pCCBReader, pPropertyName))
    {
        pCCBReader->getAnimationManager()->setBaseValue(spriteFrame, pNode, pPropertyName);
    }
    return spriteFrame;
}

// Reads an animation file name and then an animation name; returns NULL when there is no node,
// when skipping, or when the name is empty.
CCAnimation* CCNodeLoader::parsePropTypeAnimation(CCNode* pNode, CCNode* pParent, CCBReader* pCCBReader)
{
    std::string animationFile = pCCBReader->readCachedString();
    std::string animation = pCCBReader->readCachedString();
    if (!pNode || pCCBReader->isSkipping() || animation.empty())
    {
        return NULL;
    }
    CCAnimationCache* animationCache = CCAnimationCache::sharedAnimationCache();
    // An empty file name means the animation is looked up only among those already in the shared
    // cache.
    if (!animationFile.empty())
    {
        // The file path is relative to the reader's root path, so "anims.plist" under root "ui/"
        // loads "ui/anims.plist" into the shared cache.
        animationFile = pCCBReader->getCCBRootPath() + animationFile;
        animationCache->addAnimationsWithFile(animationFile.c_str());
    }
    // The lookup is by name in the shared cache, so an animation loaded earlier by another file is
    // found as well.
    return animationCache->animationByName(animation.c_str());
}

// Prefixes the root path and loads through the shared texture cache, so repeated images share one
// texture.
CCTexture2D* CCNodeLoader::parsePropTypeTexture(CCNode* pNode, CCNode* pParent, CCBReader* pCCBReader)
{
    std::string spriteFile = pCCBReader->readCachedString();
    if (!pNode || pCCBReader->isSkipping() || spriteFile.empty())
    {
        return NULL;
    }
    spriteFile = pCCBReader->getCCBRootPath() + spriteFile;
    return CCTextureCache::sharedTextureCache()->addImage(spriteFile.c_str());
}

// One unsigned byte; stored as a base value when animated, under the same condition as the other
// animated types.
unsigned char CCNodeLoader::parsePropTypeByte(CCNode* pNode, CCNode* pParent, CCBReader* pCCBReader,
                                              const char* pPropertyName)
{
    unsigned char ret = pCCBReader->readByte();
    if (pNode && !pCCBReader->isSkipping() && isAnimated(pCCBReader, pPropertyName))
    {
        pCCBReader->getAnimationManager()->setBaseValue(CCBValue::create(ret), pNode, pPropertyName);
    }
    return ret;
}

// Three bytes in red, green, blue order.
ccColor3B CCNodeLoader::parsePropTypeColor3(CCNode* pNode, CCNode* pParent, CCBReader* pCCBReader,
                                            const char* pPropertyName)
{
    unsigned char red = pCCBReader->readByte();
    unsigned char green = pCCBReader->readByte();
    unsigned char blue = pCCBReader->readByte();
    ccColor3B color = {red, green, blue};
    if (pNode && !pCCBReader->isSkipping() && isAnimated(pCCBReader, pPropertyName))
    {
        // The colour is wrapped in a ccColor3BWapper object so the animation manager can hold it
        // as its base value.
        pCCBReader->getAnimationManager()->setBaseValue(ccColor3BWapper::create(color), pNode, pPropertyName);
    }
    return color;
}

// Eight floats: r, g, b, a for the first colour, then for the second. The caller frees the array
// with delete[].
ccColor4F* CCNodeLoader::parsePropTypeColor4FVar(CCNode* pNode, CCNode* pParent, CCBReader* pCCBReader)
{
    ccColor4F* colors = new ccColor4F[2];
    for (int i = 0; i < 2; i++)
    {
        colors[i].r = pCCBReader->readFloat();
        colors[i].g = pCCBReader->readFloat();
        colors[i].b = pCCBReader->readFloat();
        colors[i].a = pCCBReader->readFloat();
    }
    return colors;
}

// Two bools in stored order; always allocated, so the caller must free the array with delete[].
bool* CCNodeLoader::parsePropTypeFlip(CCNode* pNode, CCNode* pParent, CCBReader* pCCBReader)
{
    bool* arr = new bool[2];
    arr[0] = pCCBReader->readBool();
    arr[1] = pCCBReader->readBool();
    return arr;
}

// Two ints read unconverted and cast straight to GLenum, source first.
ccBlendFunc CCNodeLoader::parsePropTypeBlendFunc(CCNode* pNode, CCNode* pParent, CCBReader* pCCBReader)
{
    int source = pCCBReader->readInt(false);
    int destination = pCCBReader->readInt(false);
    ccBlendFunc blendFunc;
    blendFunc.src = (GLenum)source;
    blendFunc.dst = (GLenum)destination;
    return blendFunc;
}

std::string CCNodeLoader::parsePropTypeFntFile(CCNode* pNode, CCNode* pParent, CCBReader* pCCBReader)
{
    std::string fntFile = pCCBReader->readCachedString();
    // An empty name stays empty instead of becoming the bare root path; otherwise root "ui/" and
    // "a.fnt" give "ui/a.fnt".
    return fntFile.empty() ? fntFile : pCCBReader->getCCBRootPath() + fntFile;
}

std::string CCNodeLoader::parsePropTypeString(CCNode* pNode, CCNode* pParent, CCBReader* pCCBReader)
{
    return pCCBReader->readCachedString();
}

// Read the same way as String; a separate method so that handlers can tell the two types apart.
std::string CCNodeLoader::parsePropTypeText(CCNode* pNode, CCNode* pParent, CCBReader* pCCBReader)
{
    return pCCBReader->readCachedString();
}

std::string CCNodeLoader::parsePropTypeFontTTF(CCNode* pNode, CCNode* pParent, CCBReader* pCCBReader)
{
    // System font names and font files alike are used as stored.
    return pCCBReader->readCachedString();
}

// The object a callback of a file is resolved against: the file's root or the reader's owner.
static CCObject* selectorTarget(int selectorTarget, CCBReader* pCCBReader)
{
    // A DocumentRoot target resolves to the file's root node, and Owner resolves to the reader's
    // owner. Any other type yields NULL, which the callers below log and reject.
    if (selectorTarget == kCCBTargetTypeDocumentRoot)
    {
        return pCCBReader->getAnimationManager()->getRootNode();
    }
    if (selectorTarget == kCCBTargetTypeOwner)
    {
        return pCCBReader->getOwner();
    }
    return NULL;
}

// Returns a heap BlockData owned by the caller, or NULL when the callback cannot be bound. The
// name and target type are always read first, so the stream stays aligned.
BlockData* CCNodeLoader::parsePropTypeBlock(CCNode* pNode, CCNode* pParent, CCBReader* pCCBReader)
{
    std::string selectorName = pCCBReader->readCachedString();
    int selectorTargetType = pCCBReader->readInt(false);
    // No callback is bound without a node, while skipping, for a target type of None, or when the
    // reader is JS-controlled.
    if (!pNode || pCCBReader->isSkipping() || selectorTargetType == kCCBTargetTypeNone ||
        pCCBReader->isJSControlled())
    {
        return NULL;
    }
    CCObject* target = selectorTarget(selectorTargetType, pCCBReader);
    if (!target)
    {
        CCLog("Unexpected NULL target for selector.");
        return NULL;
    }
    // Checked after the target, so a missing target is the logged reason when both are absent.
    if (selectorName.empty())
    {
        CCLog("Unexpected empty selector.");
        return NULL;
    }
    SEL_MenuHandler selMenuHandler = 0;
    // The target is asked first when it is itself a selector resolver. The reader's resolver is
    // asked only if the target gave no handler.
    CCBSelectorResolver* targetAsCCBSelectorResolver = dynamic_cast<CCBSelectorResolver*>(target);
    if (targetAsCCBSelectorResolver)
    {
        selMenuHandler =
            targetAsCCBSelectorResolver->onResolveCCBCCMenuItemSelector(target, selectorName.c_str());
    }
    if (selMenuHandler == 0 && pCCBReader->getCCBSelectorResolver())
    {
        selMenuHandler = pCCBReader->getCCBSelectorResolver()->onResolveCCBCCMenuItemSelector(
            target, selectorName.c_str());
    }
    // Neither resolver matched the name, so the property is dropped with a log message rather than
    // failing the read.
    if (selMenuHandler == 0)
    {
        CCLog("Skipping selector '%s' since no CCBSelectorResolver is present.", selectorName.c_str());
        return NULL;
    }
    BlockData* blockData = new BlockData();
    blockData->mSELMenuHandler = selMenuHandler;
    blockData->mTarget = target;
    return blockData;
}

// Same resolution as parsePropTypeBlock, for control handlers, and also carries the control-event
// mask.
BlockCCControlData* CCNodeLoader::parsePropTypeBlockCCControl(CCNode* pNode, CCNode* pParent,
                                                              CCBReader* pCCBReader)
{
    std::string selectorName = pCCBReader->readCachedString();
    int selectorTargetType = pCCBReader->readInt(false);
    // The event mask is read before any early return, so the stream stays aligned even when the
    // block is discarded.
    int controlEvents = pCCBReader->readInt(false);
    if (!pNode || pCCBReader->isSkipping() || selectorTargetType == kCCBTargetTypeNone ||
        pCCBReader->isJSControlled())
    {
        return NULL;
    }
    CCObject* target = selectorTarget(selectorTargetType, pCCBReader);
    if (!target)
    {
        CCLog("Unexpected NULL target for selector.");
        return NULL;
    }
    if (selectorName.empty())
    {
        CCLog("Unexpected empty selector.");
        return NULL;
    }
    SEL_CCControlHandler selCCControlHandler = 0;
    CCBSelectorResolver* targetAsCCBSelectorResolver = dynamic_cast<CCBSelectorResolver*>(target);
    if (targetAsCCBSelectorResolver)
    {
        selCCControlHandler =
            targetAsCCBSelectorResolver->onResolveCCBCCControlSelector(target, selectorName.c_str());
    }
    if (selCCControlHandler == 0 && pCCBReader->getCCBSelectorResolver())
    {
        selCCControlHandler =
            pCCBReader->getCCBSelectorResolver()->onResolveCCBCCControlSelector(target, selectorName.c_str());
    }
    if (selCCControlHandler == 0)
    {
        CCLog("Skipping selector '%s' since no CCBSelectorResolver is present.", selectorName.c_str());
        return NULL;
    }
    // Caller owns the result; parseProperties frees it after the handler.
    BlockCCControlData* blockCCControlData = new BlockCCControlData();
    blockCCControlData->mSELCCControlHandler = selCCControlHandler;
    blockCCControlData->mTarget = target;
    blockCCControlData->mControlEvents = controlEvents;
    return blockCCControlData;
}

// Reads the stored file name and loads that file under pParent through the reader; returns NULL
// without loading for a null node, while skipping, or after a failure.
CCNode* CCNodeLoader::parsePropTypeCCBFile(CCNode* pNode, CCNode* pParent, CCBReader* pCCBReader)
{
    std::string storedName = pCCBReader->readCachedString();
    if (!pNode || pCCBReader->isSkipping() || pCCBReader->hasFailed())
    {
        return NULL;
    }
    // Nested reading goes through the same reader, so a failure inside the embedded file is
    // visible to parseProperties afterwards.
    return pCCBReader->readEmbeddedFile(storedName, pParent);
}

// Only the node's own position name is accepted; any other name of this type reaches
// ASSERT_FAIL_UNEXPECTED_PROPERTY.
void CCNodeLoader::onHandlePropTypePosition(CCNode* pNode, CCNode* pParent, const char* pPropertyName,
                                            CCPoint pPosition, CCBReader* pCCBReader)
{
    if (strcmp(pPropertyName, PROPERTY_POSITION) == 0)
    {
        pNode->setPosition(pPosition);
    }
    else
    {
        ASSERT_FAIL_UNEXPECTED_PROPERTY(pPropertyName);
    }
}

// Only the anchor point name is set here; the point is applied as read, with no conversion.
void CCNodeLoader::onHandlePropTypePoint(CCNode* pNode, CCNode* pParent, const char* pPropertyName,
                                         CCPoint pPoint, CCBReader* pCCBReader)
{
    if (strcmp(pPropertyName, PROPERTY_ANCHORPOINT) == 0)
    {
        pNode->setAnchorPoint(pPoint);
    }
    else
    {
        ASSERT_FAIL_UNEXPECTED_PROPERTY(pPropertyName);
    }
}

// This base handler accepts no point-lock name at all.
void CCNodeLoader::onHandlePropTypePointLock(CCNode* pNode, CCNode* pParent, const char* pPropertyName,
                                             CCPoint pPointLock, CCBReader* pCCBReader)
{
    ASSERT_FAIL_UNEXPECTED_PROPERTY(pPropertyName);
}

// Only the content size name is accepted, and it receives the already converted size.
void CCNodeLoader::onHandlePropTypeSize(CCNode* pNode, CCNode* pParent, const char* pPropertyName,
                                        CCSize pSize, CCBReader* pCCBReader)
{
    if (strcmp(pPropertyName, PROPERTY_CONTENTSIZE) == 0)
    {
        pNode->setContentSize(pSize);
    }
    else
    {
        ASSERT_FAIL_UNEXPECTED_PROPERTY(pPropertyName);
    }
}

// pScaleLock holds the two factors from parsePropTypeScaleLock, already multiplied by the
// resolution scale where needed.
void CCNodeLoader::onHandlePropTypeScaleLock(CCNode* pNode, CCNode* pParent, const char* pPropertyName,
                                             float* pScaleLock, CCBReader* pCCBReader)
{
    if (strcmp(pPropertyName, PROPERTY_SCALE) == 0)
    {
        pNode->setScaleX(pScaleLock[0]);
        pNode->setScaleY(pScaleLock[1]);
    }
    else
    {
        ASSERT_FAIL_UNEXPECTED_PROPERTY(pPropertyName);
    }
}

// This base handler accepts no plain float name; custom floats never reach it because
// parseProperties stores them in the dictionary.
void CCNodeLoader::onHandlePropTypeFloat(CCNode* pNode, CCNode* pParent, const char* pPropertyName,
                                         float pFloat, CCBReader* pCCBReader)
{
    ASSERT_FAIL_UNEXPECTED_PROPERTY(pPropertyName);
}

// One degrees value can set the overall rotation or either axis rotation, chosen by name.
void CCNodeLoader::onHandlePropTypeDegrees(CCNode* pNode, CCNode* pParent, const char* pPropertyName,
                                           float pDegrees, CCBReader* pCCBReader)
{
    if (strcmp(pPropertyName, PROPERTY_ROTATION) == 0)
    {
        pNode->setRotation(pDegrees);
    }
    else if (strcmp(pPropertyName, PROPERTY_ROTATIONX) == 0)
    {
        pNode->setRotationX(pDegrees);
    }
    else if (strcmp(pPropertyName, PROPERTY_ROTATIONY) == 0)
    {
        pNode->setRotationY(pDegrees);
    }
    else
    {
        ASSERT_FAIL_UNEXPECTED_PROPERTY(pPropertyName);
    }
}

void CCNodeLoader::onHandlePropTypeFloatScale(CCNode* pNode, CCNode* pParent, const char* pPropertyName,
                                              float pFloatScale, CCBReader* pCCBReader)
{
    ASSERT_FAIL_UNEXPECTED_PROPERTY(pPropertyName);
}

// Only the tag name is accepted; custom integers are routed to the dictionary before reaching
// here.
void CCNodeLoader::onHandlePropTypeInteger(CCNode* pNode, CCNode* pParent, const char* pPropertyName,
                                           int pInteger, CCBReader* pCCBReader)
{
    if (strcmp(pPropertyName, PROPERTY_TAG) == 0)
    {
        pNode->setTag(pInteger);
    }
    else
    {
        ASSERT_FAIL_UNEXPECTED_PROPERTY(pPropertyName);
    }
}

void CCNodeLoader::onHandlePropTypeIntegerLabeled(CCNode* pNode, CCNode* pParent, const char* pPropertyName,
                                                  int pIntegerLabeled, CCBReader* pCCBReader)
{
    ASSERT_FAIL_UNEXPECTED_PROPERTY(pPropertyName);
}

void CCNodeLoader::onHandlePropTypeFloatVar(CCNode* pNode, CCNode* pParent, const char* pPropertyName,
                                            float* pFloatVar, CCBReader* pCCBReader)
{
    ASSERT_FAIL_UNEXPECTED_PROPERTY(pPropertyName);
}

void CCNodeLoader::onHandlePropTypeFloatXY(CCNode* pNode, CCNode* pParent, const char* pPropertyName,
                                           float* pFloatXY, CCBReader* pCCBReader)
{
    // The pair's first value is the X skew and the second the Y skew.
    if (strcmp(pPropertyName, PROPERTY_SKEW) == 0)
    {
        pNode->setSkewX(pFloatXY[0]);
        pNode->setSkewY(pFloatXY[1]);
    }
    else
    {
        ASSERT_FAIL_UNEXPECTED_PROPERTY(pPropertyName);
    }
}

// Two bool names are handled: visibility and whether the anchor point is ignored for positioning.
void CCNodeLoader::onHandlePropTypeCheck(CCNode* pNode, CCNode* pParent, const char* pPropertyName,
                                         bool pCheck, CCBReader* pCCBReader)
{
    if (strcmp(pPropertyName, PROPERTY_VISIBLE) == 0)
    {
        pNode->setVisible(pCheck);
    }
    else if (strcmp(pPropertyName, PROPERTY_IGNOREANCHORPOINTFORPOSITION) == 0)
    {
        pNode->ignoreAnchorPointForPosition(pCheck);
    }
    else
    {
        ASSERT_FAIL_UNEXPECTED_PROPERTY(pPropertyName);
    }
}

void CCNodeLoader::onHandlePropTypeSpriteFrame(CCNode* pNode, CCNode* pParent, const char* pPropertyName,
                                               CCSpriteFrame* pCCSpriteFrame, CCBReader* pCCBReader)
{
    ASSERT_FAIL_UNEXPECTED_PROPERTY(pPropertyName);
}

void CCNodeLoader::onHandlePropTypeAnimation(CCNode* pNode, CCNode* pParent, const char* pPropertyName,
                                             CCAnimation* pCCAnimation, CCBReader* pCCBReader)
{
    ASSERT_FAIL_UNEXPECTED_PROPERTY(pPropertyName);
}

void CCNodeLoader::onHandlePropTypeTexture(CCNode* pNode, CCNode* pParent, const char* pPropertyName,
                                           CCTexture2D* pCCTexture2D, CCBReader* pCCBReader)
{
    ASSERT_FAIL_UNEXPECTED_PROPERTY(pPropertyName);
}

void CCNodeLoader::onHandlePropTypeByte(CCNode* pNode, CCNode* pParent, const char* pPropertyName,
                                        unsigned char pByte, CCBReader* pCCBReader)
{
    ASSERT_FAIL_UNEXPECTED_PROPERTY(pPropertyName);
}

void CCNodeLoader::onHandlePropTypeColor3(CCNode* pNode, CCNode* pParent, const char* pPropertyName,
                                          ccColor3B pCCColor3B, CCBReader* pCCBReader)
{
    ASSERT_FAIL_UNEXPECTED_PROPERTY(pPropertyName);
}

void CCNodeLoader::onHandlePropTypeColor4FVar(CCNode* pNode, CCNode* pParent, const char* pPropertyName,
                                              ccColor4F* pCCColor4FVar, CCBReader* pCCBReader)
{
    ASSERT_FAIL_UNEXPECTED_PROPERTY(pPropertyName);
}

void CCNodeLoader::onHandlePropTypeFlip(CCNode* pNode, CCNode* pParent, const char* pPropertyName,
                                        bool* pFlip, CCBReader* pCCBReader)
{
    ASSERT_FAIL_UNEXPECTED_PROPERTY(pPropertyName);
}

void CCNodeLoader::onHandlePropTypeBlendFunc(CCNode* pNode, CCNode* pParent, const char* pPropertyName,
                                             ccBlendFunc pCCBlendFunc, CCBReader* pCCBReader)
{
    ASSERT_FAIL_UNEXPECTED_PROPERTY(pPropertyName);
}

void CCNodeLoader::onHandlePropTypeFntFile(CCNode* pNode, CCNode* pParent, const char* pPropertyName,
                                           const char* pFntFile, CCBReader* pCCBReader)
{
    ASSERT_FAIL_UNEXPECTED_PROPERTY(pPropertyName);
}

void CCNodeLoader::onHandlePropTypeString(CCNode* pNode, CCNode* pParent, const char* pPropertyName,
                                          const char* pString, CCBReader* pCCBReader)
{
    ASSERT_FAIL_UNEXPECTED_PROPERTY(pPropertyName);
}

void CCNodeLoader::onHandlePropTypeText(CCNode* pNode, CCNode* pParent, const char* pPropertyName,
                                        const char* pText, CCBReader* pCCBReader)
{
    ASSERT_FAIL_UNEXPECTED_PROPERTY(pPropertyName);
}

void CCNodeLoader::onHandlePropTypeFontTTF(CCNode* pNode, CCNode* pParent, const char* pPropertyName,
                                           const char* pFontTTF, CCBReader* pCCBReader)
{
    ASSERT_FAIL_UNEXPECTED_PROPERTY(pPropertyName);
}

void CCNodeLoader::onHandlePropTypeBlock(CCNode* pNode, CCNode* pParent, const char* pPropertyName,
                                         BlockData* pBlockData, CCBReader* pCCBReader)
{
    ASSERT_FAIL_UNEXPECTED_PROPERTY(pPropertyName);
}

void CCNodeLoader::onHandlePropTypeBlockCCControl(CCNode* pNode, CCNode* pParent, const char* pPropertyName,
                                                  BlockCCControlData* pBlockCCControlData,
                                                  CCBReader* pCCBReader)
{
    ASSERT_FAIL_UNEXPECTED_PROPERTY(pPropertyName);
}

// Accepts the embedded node only when pNode is a CCBFile and the name is exactly "ccbFile"; any
// other case reaches ASSERT_FAIL_UNEXPECTED_PROPERTY.
void CCNodeLoader::onHandlePropTypeCCBFile(CCNode* pNode, CCNode* pParent, const char* pPropertyName,
                                           CCNode* pCCBFileNode, CCBReader* pCCBReader)
{
    CCBFile* ccbFile = dynamic_cast<CCBFile*>(pNode);
    if (ccbFile && strcmp(pPropertyName, "ccbFile") == 0)
    {
        ccbFile->setCCBFileNode(pCCBFileNode);
    }
    else
    {
        ASSERT_FAIL_UNEXPECTED_PROPERTY(pPropertyName);
    }
}

NS_CC_EXT_END
