#ifndef __CCTEXTURE_CACHE_H__
#define __CCTEXTURE_CACHE_H__

#include "cocoa/CCDictionary.h"
#include "cocoa/CCObject.h"
#include "textures/CCTexture2D.h"
#include <string>

NS_CC_BEGIN

class CCImage;

/**
 * Textures by the full path of their image file (or a caller's key), so each image is loaded
 * once. Loading is synchronous; asynchronous loading and compressed formats come later.
 */
class CC_DLL CCTextureCache : public CCObject
{
protected:
    CCDictionary* m_pTextures;

public:
    CCTextureCache();
    virtual ~CCTextureCache();

    const char* description(void);

    // A copy of the key-to-texture dictionary (autoreleased).
    CCDictionary* snapshotTextures();

    static CCTextureCache* sharedTextureCache();
    // Releases the shared cache and every texture only it holds.
    static void purgeSharedTextureCache();

    /**
     * The texture of an image file, loaded and cached on first use under the file's full path.
     * Returns NULL (and caches nothing) when the file cannot be found, read or decoded.
     */
    CCTexture2D* addImage(const char* fileimage);

    /**
     * A texture from an image. With a key, it is cached (and an already cached texture for the
     * key is returned as it is); without one it is only made. NULL on failure.
     */
    CCTexture2D* addUIImage(CCImage* image, const char* key);

    // The cached texture for a file name or key, or NULL.
    CCTexture2D* textureForKey(const char* key);

    void removeAllTextures();
    // Drops every texture that nothing but the cache holds.
    void removeUnusedTextures();
    // Drops the texture under every key it is cached under.
    void removeTexture(CCTexture2D* texture);
    void removeTextureForKey(const char* textureKeyName);

    // Logs each texture and the total memory they use.
    void dumpCachedTextureInfo();

private:
    std::string m_strDescription;
};

NS_CC_END

#endif
