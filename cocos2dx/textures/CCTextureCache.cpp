#include "textures/CCTextureCache.h"
#include "CCFileUtils.h"
#include "CCImage.h"
#include "ccMacros.h"
#include <algorithm>
#include <cctype>
#include <cstdio>
#include <cstring>

NS_CC_BEGIN

namespace
{
CCTextureCache* g_sharedTextureCache = NULL;

bool endsWith(const std::string& s, const char* suffix)
{
    size_t n = strlen(suffix);
    return s.size() >= n && s.compare(s.size() - n, n, suffix) == 0;
}
} // namespace

CCTextureCache* CCTextureCache::sharedTextureCache()
{
    if (!g_sharedTextureCache)
    {
        g_sharedTextureCache = new CCTextureCache();
    }
    return g_sharedTextureCache;
}

CCTextureCache::CCTextureCache()
{
    CCAssert(g_sharedTextureCache == NULL, "Attempted to allocate a second instance of a singleton.");
    m_pTextures = new CCDictionary();
}

CCTextureCache::~CCTextureCache()
{
    CCLOGINFO("cocos2d: deallocing CCTextureCache.");
    CC_SAFE_RELEASE(m_pTextures);
}

void CCTextureCache::purgeSharedTextureCache()
{
    CC_SAFE_RELEASE_NULL(g_sharedTextureCache);
}

const char* CCTextureCache::description()
{
    char buffer[64];
    snprintf(buffer, sizeof(buffer), "<CCTextureCache | Number of textures = %u>", m_pTextures->count());
    m_strDescription = buffer;
    return m_strDescription.c_str();
}

CCDictionary* CCTextureCache::snapshotTextures()
{
    CCDictionary* pRet = new CCDictionary();
    CCDictElement* pElement = NULL;
    CCDICT_FOREACH(m_pTextures, pElement)
    {
        pRet->setObject(pElement->getObject(), pElement->getStrKey());
    }
    pRet->autorelease();
    return pRet;
}

CCTexture2D* CCTextureCache::addImage(const char* path)
{
    CCAssert(path != NULL, "TextureCache: fileimage MUST not be NULL");
    if (!path || !*path)
    {
        return NULL;
    }

    std::string pathKey = CCFileUtils::sharedFileUtils()->fullPathForFilename(path);
    if (pathKey.empty())
    {
        return NULL;
    }

    CCTexture2D* texture = (CCTexture2D*)m_pTextures->objectForKey(pathKey);
    if (texture)
    {
        return texture;
    }

    std::string lowerCase(pathKey);
    std::transform(lowerCase.begin(), lowerCase.end(), lowerCase.begin(), ::tolower);

    CCImage::EImageFormat eImageFormat = CCImage::kFmtUnKnown;
    if (endsWith(lowerCase, ".png"))
    {
        eImageFormat = CCImage::kFmtPng;
    }
    else if (endsWith(lowerCase, ".jpg") || endsWith(lowerCase, ".jpeg"))
    {
        eImageFormat = CCImage::kFmtJpg;
    }
    else if (endsWith(lowerCase, ".tif") || endsWith(lowerCase, ".tiff"))
    {
        eImageFormat = CCImage::kFmtTiff;
    }
    else if (endsWith(lowerCase, ".webp"))
    {
        eImageFormat = CCImage::kFmtWebp;
    }

    CCImage* pImage = new CCImage();
    if (!pImage->initWithImageFile(pathKey.c_str(), eImageFormat))
    {
        CCLOG("cocos2d: Couldn't create texture for file:%s in CCTextureCache", path);
        pImage->release();
        return NULL;
    }

    texture = new CCTexture2D();
    if (texture->initWithImage(pImage))
    {
        m_pTextures->setObject(texture, pathKey);
        texture->release();
    }
    else
    {
        CCLOG("cocos2d: Couldn't create texture for file:%s in CCTextureCache", path);
        texture->release();
        texture = NULL;
    }
    pImage->release();
    return texture;
}

CCTexture2D* CCTextureCache::addUIImage(CCImage* image, const char* key)
{
    CCAssert(image != NULL, "TextureCache: image MUST not be nil");
    if (!image)
    {
        return NULL;
    }

    std::string forKey;
    if (key)
    {
        forKey = CCFileUtils::sharedFileUtils()->fullPathForFilename(key);
        CCTexture2D* cached = (CCTexture2D*)m_pTextures->objectForKey(forKey);
        if (cached)
        {
            return cached;
        }
    }

    CCTexture2D* texture = new CCTexture2D();
    if (!texture->initWithImage(image))
    {
        CCLOG("cocos2d: Couldn't add UIImage in CCTextureCache");
        texture->release();
        return NULL;
    }
    if (key)
    {
        m_pTextures->setObject(texture, forKey);
    }
    texture->autorelease();
    return texture;
}

void CCTextureCache::removeAllTextures()
{
    m_pTextures->removeAllObjects();
}

void CCTextureCache::removeUnusedTextures()
{
    CCDictElement* pElement = NULL;
    CCDICT_FOREACH(m_pTextures, pElement)
    {
        CCTexture2D* value = (CCTexture2D*)pElement->getObject();
        if (value->retainCount() == 1)
        {
            CCLOG("cocos2d: CCTextureCache: removing unused texture: %s", pElement->getStrKey());
            m_pTextures->removeObjectForElememt(pElement);
        }
    }
}

void CCTextureCache::removeTexture(CCTexture2D* texture)
{
    if (!texture)
    {
        return;
    }
    CCArray* keys = m_pTextures->allKeysForObject(texture);
    m_pTextures->removeObjectsForKeys(keys);
}

void CCTextureCache::removeTextureForKey(const char* textureKeyName)
{
    if (textureKeyName == NULL)
    {
        return;
    }
    std::string fullPath = CCFileUtils::sharedFileUtils()->fullPathForFilename(textureKeyName);
    m_pTextures->removeObjectForKey(fullPath);
}

CCTexture2D* CCTextureCache::textureForKey(const char* key)
{
    if (!key)
    {
        return NULL;
    }
    return (CCTexture2D*)m_pTextures->objectForKey(CCFileUtils::sharedFileUtils()->fullPathForFilename(key));
}

void CCTextureCache::dumpCachedTextureInfo()
{
    unsigned int count = 0;
    unsigned int totalBytes = 0;

    CCDictElement* pElement = NULL;
    CCDICT_FOREACH(m_pTextures, pElement)
    {
        CCTexture2D* tex = (CCTexture2D*)pElement->getObject();
        unsigned int bpp = tex->bitsPerPixelForFormat();
        unsigned int bytes = tex->getPixelsWide() * tex->getPixelsHigh() * bpp / 8;
        totalBytes += bytes;
        count++;
        CCLOG("cocos2d: \"%s\" rc=%lu id=%lu %lu x %lu @ %ld bpp => %lu KB", pElement->getStrKey(),
              (long)tex->retainCount(), (long)tex->getName(), (long)tex->getPixelsWide(),
              (long)tex->getPixelsHigh(), (long)bpp, (long)bytes / 1024);
    }

    CCLOG("cocos2d: CCTextureCache dumpDebugInfo: %ld textures, for %lu KB (%.2f MB)", (long)count,
          (long)totalBytes / 1024, totalBytes / (1024.0f * 1024.0f));
}

NS_CC_END
