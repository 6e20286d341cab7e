/*
 * Builds a label from a character map. The three initWithString paths take an image file, a
 * property list or a texture, and all end in the texture one. That one sets up the atlas node with
 * room for one quad per byte and then calls setString. setString grows the quad capacity when the
 * text is longer, stores the text and has updateAtlasValues fill one quad per byte. Each quad gets
 * its tile's texture coordinates, a place to the right of the one before, and the displayed colour
 * and opacity. The content size and the number of quads to draw follow the text's byte length.
 */
#include "label_nodes/CCLabelAtlas.h"
#include "CCDirector.h"
#include "CCFileUtils.h"
#include "ccMacros.h"
#include "cocoa/CCDictionary.h"
#include "cocoa/CCString.h"
#include "textures/CCTexture2D.h"
#include "textures/CCTextureAtlas.h"
#include "textures/CCTextureCache.h"

#include <cstring>

NS_CC_BEGIN

CCLabelAtlas* CCLabelAtlas::create(const char* string, const char* charMapFile, unsigned int itemWidth,
                                   unsigned int itemHeight, unsigned int startCharMap)
{
    CCLabelAtlas* pRet = new CCLabelAtlas();
    // In the pool before init, so that an init stopped by a script error does not leak it.
    pRet->autorelease();
    if (pRet->initWithString(string, charMapFile, itemWidth, itemHeight, startCharMap))
    {
        return pRet;
    }
    // On failure the pool still holds the object and releases it later, so callers must check for
    // NULL and must not release it.
    return NULL;
}

CCLabelAtlas* CCLabelAtlas::create(const char* string, const char* fntFile)
{
    CCLabelAtlas* pRet = new CCLabelAtlas();
    // In the pool before init, so that an init stopped by a script error does not leak it.
    pRet->autorelease();
    if (pRet->initWithString(string, fntFile))
    {
        return pRet;
    }
    return NULL;
}

bool CCLabelAtlas::initWithString(const char* string, const char* charMapFile, unsigned int itemWidth,
                                  unsigned int itemHeight, unsigned int startCharMap)
{
    // A NULL file name fails here without asking the texture cache.
    CCTexture2D* texture = charMapFile ? CCTextureCache::sharedTextureCache()->addImage(charMapFile) : NULL;
    if (!texture)
    {
        CCLOG("cocos2d: CCLabelAtlas: can not load %s", charMapFile ? charMapFile : "(null)");
        return false;
    }
    return initWithString(string, texture, itemWidth, itemHeight, startCharMap);
}

bool CCLabelAtlas::initWithString(const char* string, CCTexture2D* texture, unsigned int itemWidth,
                                  unsigned int itemHeight, unsigned int startCharMap)
{
    // A NULL text is taken as empty, and its byte length becomes the atlas node's starting quad
    // capacity.
    if (!string)
    {
        string = "";
    }
    if (!CCAtlasNode::initWithTexture(texture, itemWidth, itemHeight, (unsigned int)strlen(string)))
    {
        return false;
    }
    // This must be set before setString, because updateAtlasValues subtracts it from every byte.
    m_uMapStartChar = startCharMap;
    setString(string);
    return true;
}

bool CCLabelAtlas::initWithString(const char* theString, const char* fntFile)
{
    std::string pathStr =
        fntFile ? CCFileUtils::sharedFileUtils()->fullPathForFilename(fntFile) : std::string();
    // An empty full path means the file was not found, so no read is tried.
    CCDictionary* dict = pathStr.empty() ? NULL : CCDictionary::createWithContentsOfFile(pathStr.c_str());
    if (!dict)
    {
        CCLOG("cocos2d: CCLabelAtlas: can not read %s", fntFile ? fntFile : "(null)");
        return false;
    }

    // dynamic_cast gives NULL for a value that is not a string, so a wrongly typed entry counts as
    // missing.
    CCString* version = dynamic_cast<CCString*>(dict->objectForKey("version"));
    CCString* textureFilename = dynamic_cast<CCString*>(dict->objectForKey("textureFilename"));
    CCString* itemWidth = dynamic_cast<CCString*>(dict->objectForKey("itemWidth"));
    CCString* itemHeight = dynamic_cast<CCString*>(dict->objectForKey("itemHeight"));
    CCString* firstChar = dynamic_cast<CCString*>(dict->objectForKey("firstChar"));
    if (!version || version->intValue() != 1)
    {
        CCLOG("cocos2d: CCLabelAtlas: %s: Unsupported version. Upgrade cocos2d version", fntFile);
        return false;
    }
    if (!textureFilename || !itemWidth || !itemHeight || !firstChar || itemWidth->intValue() <= 0 ||
        itemHeight->intValue() <= 0 || firstChar->intValue() < 0)
    {
        CCLOG("cocos2d: CCLabelAtlas: %s lacks the texture name, the item size or the first character",
              fntFile);
        return false;
    }

    // The texture is named relative to the list.
    std::string relPathStr;
    // For "/res/fonts/digits.plist" this keeps "/res/fonts/". With no slash the texture name is
    // used as it stands.
    size_t slash = pathStr.find_last_of('/');
    if (slash != std::string::npos)
    {
        relPathStr = pathStr.substr(0, slash + 1);
    }
    std::string texturePath = relPathStr + textureFilename->getCString();

    float scale = CC_CONTENT_SCALE_FACTOR();
    // The list gives pixels and the node works in points. For example, itemWidth 33 at a content
    // scale of 2 becomes 16.5, which is truncated to 16.
    unsigned int width = (unsigned int)(itemWidth->intValue() / scale);
    unsigned int height = (unsigned int)(itemHeight->intValue() / scale);
    unsigned int startChar = (unsigned int)firstChar->intValue();

    return initWithString(theString, texturePath.c_str(), width, height, startChar);
}

void CCLabelAtlas::updateAtlasValues()
{
    unsigned int n = (unsigned int)m_sString.length();
    const unsigned char* s = (const unsigned char*)m_sString.c_str();

    CCTexture2D* texture = m_pTextureAtlas ? m_pTextureAtlas->getTexture() : NULL;
    // Without a texture, or with zero items per row (the division below would fail), or with more
    // bytes than quads, the quads are left untouched.
    if (!texture || m_uItemsPerRow == 0 || n > m_pTextureAtlas->getCapacity())
    {
        return;
    }

    float textureWide = (float)texture->getPixelsWide();
    float textureHigh = (float)texture->getPixelsHigh();
    float itemWidthInPixels = m_uItemWidth * CC_CONTENT_SCALE_FACTOR();
    float itemHeightInPixels = m_uItemHeight * CC_CONTENT_SCALE_FACTOR();
    // With this flag the item sizes are already texel sizes and are not scaled.
    if (m_bIgnoreContentScaleFactor)
    {
        itemWidthInPixels = (float)m_uItemWidth;
        itemHeightInPixels = (float)m_uItemHeight;
    }

    ccV3F_C4B_T2F_Quad* quads = m_pTextureAtlas->getQuads();
    ccColor4B c = {_displayedColor.r, _displayedColor.g, _displayedColor.b, _displayedOpacity};
    for (unsigned int i = 0; i < n; i++)
    {
        // Characters before the map's first one wrap around, as bytes do.
        unsigned char a = (unsigned char)(s[i] - m_uMapStartChar);
        float row = (float)(a % m_uItemsPerRow);
        float col = (float)(a / m_uItemsPerRow);

        float left = row * itemWidthInPixels / textureWide;
        float right = left + itemWidthInPixels / textureWide;
        // Texture rows run from the top of the image.
        float top = col * itemHeightInPixels / textureHigh;
        float bottom = top + itemHeightInPixels / textureHigh;

        quads[i].tl.texCoords.u = left;
        quads[i].tl.texCoords.v = top;
        quads[i].tr.texCoords.u = right;
        quads[i].tr.texCoords.v = top;
        quads[i].bl.texCoords.u = left;
        quads[i].bl.texCoords.v = bottom;
        quads[i].br.texCoords.u = right;
        quads[i].br.texCoords.v = bottom;

        // Vertices are in points, one item width per byte. With item width 16, byte 2 spans x from
        // 32 to 48, and y from 0 to the item height.
        float x0 = (float)(i * m_uItemWidth);
        float x1 = x0 + m_uItemWidth;
        float y1 = (float)m_uItemHeight;
        quads[i].bl.vertices = vertex3(x0, 0, 0);
        quads[i].br.vertices = vertex3(x1, 0, 0);
        quads[i].tl.vertices = vertex3(x0, y1, 0);
        quads[i].tr.vertices = vertex3(x1, y1, 0);

        quads[i].tl.colors = c;
        quads[i].tr.colors = c;
        quads[i].bl.colors = c;
        quads[i].br.colors = c;
    }

    if (n > 0)
    {
        // Dirty makes the atlas upload the changed quads.
        m_pTextureAtlas->setDirty(true);
        unsigned int totalQuads = m_pTextureAtlas->getTotalQuads();
        // The quad total grows only. A shorter text leaves older quads in the atlas, and
        // m_uQuadsToDraw, set by setString, limits what is drawn.
        if (n > totalQuads)
        {
            m_pTextureAtlas->increaseTotalQuadsWith(n - totalQuads);
        }
    }
}

void CCLabelAtlas::setString(const char* label)
{
    if (!label)
    {
        label = "";
    }
    unsigned int len = (unsigned int)strlen(label);
    // Capacity grows only when the new text is longer. If the resize fails, the old text, quads
    // and size stay as they were.
    if (m_pTextureAtlas && len > m_pTextureAtlas->getCapacity() && !m_pTextureAtlas->resizeCapacity(len))
    {
        CCLOG("cocos2d: CCLabelAtlas: no memory for %u characters", len);
        return;
    }
    m_sString = label;
    updateAtlasValues();

    // Five bytes at item width 16 give a width of 80 points and a height of one item.
    setContentSize(CCSizeMake((float)(len * m_uItemWidth), (float)m_uItemHeight));
    m_uQuadsToDraw = len;
}

const char* CCLabelAtlas::getString(void)
{
    return m_sString.c_str();
}

NS_CC_END
