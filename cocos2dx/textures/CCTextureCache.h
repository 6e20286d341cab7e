#ifndef __CCTEXTURE_CACHE_H__
#define __CCTEXTURE_CACHE_H__

#include "cocoa/CCDictionary.h"
#include "cocoa/CCObject.h"
#include "textures/CCTexture2D.h"
#include <set>
#include <string>

NS_CC_BEGIN

class CCImage;

/**
 * Textures by the full path of their image file (or a caller's key), so each image is loaded
 * once. Images load synchronously (addImage, addPVRImage) or on a loader thread
 * (addImageAsync): the file is read on the calling (main) thread, decoded on the loader thread
 * and uploaded on the main thread by a scheduler callback, since only the main thread touches GL.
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
     * Loads an image in the background and calls selector on target with its texture on the
     * main thread, from the director's scheduler (one texture per tick). A texture already
     * cached is handed over at once. The target is retained until its call. When the file cannot
     * be read or decoded the selector is not called: a log line tells, and the target is released.
     */
    void addImageAsync(const char* path, CCObject* target, SEL_CallFuncO selector);

    // The texture of a PVR file (also .pvr.ccz and .pvr.gz), cached like addImage's.
    CCTexture2D* addPVRImage(const char* filename);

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

    /**
     * Loads every cached texture that came from a file again from that file, into the same
     * texture object (a new GL name, the same size and settings as a fresh load), as after the GL
     * context was lost. Textures made from images in memory keep what they have; a file that can
     * no longer be read leaves its texture as it was, with a log line.
     */
    static void reloadAllTextures();

private:
    // Uploads one decoded image of addImageAsync (scheduled while loads are pending).
    void addImageAsyncCallBack(float dt);
    // Stops the loader thread and drops pending loads (their targets are released).
    void stopAsyncLoading();

    struct AsyncLoader;
    // Loads the cached textures of files again (see reloadAllTextures).
    void reloadTexturesFromFiles();

    AsyncLoader* m_pAsyncLoader;
    std::string m_strDescription;
    // Keys of the cache whose texture came from the file of that full path.
    std::set<std::string> m_fileKeys;
};

NS_CC_END

#endif
