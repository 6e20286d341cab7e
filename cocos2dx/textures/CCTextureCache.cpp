/*
 * Maps full file paths to textures held in a CCDictionary, through one shared instance created on
 * first use. Synchronous loads resolve the path, return a cached texture or decode the file into a
 * CCImage (PVR files use their own loader), and store the new texture. Asynchronous loads read the
 * file on the main thread and hand the bytes to a worker thread that decodes them; on each
 * scheduler tick the main thread turns one finished request into a texture and calls the
 * requester. m_fileKeys records which keys were loaded from files, so reloadTexturesFromFiles
 * re-reads only those and skips images added from memory. The worker and its queues exist from the
 * first async request until stopAsyncLoading, which both the destructor and
 * purgeSharedTextureCache call.
 */
#include "textures/CCTextureCache.h"
#include "CCDirector.h"
#include "CCFileUtils.h"
#include "CCImage.h"
#include "CCScheduler.h"
#include "ccMacros.h"
#include <algorithm>
#include <cctype>
#include <condition_variable>
#include <cstdio>
#include <cstring>
#include <deque>
#include <mutex>
#include <thread>

NS_CC_BEGIN

namespace
{
CCTextureCache* g_sharedTextureCache = NULL;

// The size test comes first, so s.size() - n cannot wrap for a suffix longer than the string.
bool endsWith(const std::string& s, const char* suffix)
{
    size_t n = strlen(suffix);
    return s.size() >= n && s.compare(s.size() - n, n, suffix) == 0;
}

// The decoder to try first for a file name (the data's signature decides in the end).
CCImage::EImageFormat formatForPath(const std::string& path)
{
    // Lowercased so that "Map.PNG" and "a.JPEG" match; a name with no listed extension gives
    // kFmtUnKnown, which is passed on to the decoder as it is.
    std::string lowerCase(path);
    std::transform(lowerCase.begin(), lowerCase.end(), lowerCase.begin(), ::tolower);
    if (endsWith(lowerCase, ".png"))
    {
        return CCImage::kFmtPng;
    }
    if (endsWith(lowerCase, ".jpg") || endsWith(lowerCase, ".jpeg"))
    {
        return CCImage::kFmtJpg;
    }
    if (endsWith(lowerCase, ".tif") || endsWith(lowerCase, ".tiff"))
    {
        return CCImage::kFmtTiff;
    }
    if (endsWith(lowerCase, ".webp"))
    {
        return CCImage::kFmtWebp;
    }
    return CCImage::kFmtUnKnown;
}

bool isPVRPath(const std::string& path)
{
    std::string lowerCase(path);
    std::transform(lowerCase.begin(), lowerCase.end(), lowerCase.begin(), ::tolower);
    // Matches ".pvr" anywhere in the name, so a name such as "a.pvr.gz" goes to the PVR loader
    // too.
    return lowerCase.find(".pvr") != std::string::npos;
}
} // namespace

// The loader thread and the two queues it shares with the main thread. Requests go in on the
// main thread with the file's bytes; the thread decodes them in order and hands them back.
struct CCTextureCache::AsyncLoader
{
    // Lives in one queue at a time; the worker frees fileData after decoding, and dispose releases
    // image and target.
    struct Request
    {
        std::string fullPath;
        unsigned char* fileData;
        unsigned long fileSize;
        CCImage::EImageFormat format;
        CCImage* image;
        // Set by the worker before the request enters done; the main thread reads it only after
        // taking the request from done under the mutex.
        bool decoded;
        CCObject* target;
        SEL_CallFuncO selector;
    };

    std::thread worker;
    std::mutex mutex;
    std::condition_variable wake;
    std::deque<Request*> pending;
    std::deque<Request*> done;
    // Written under the mutex and read by the worker inside the wait predicate, so a notify is
    // never lost between test and wait.
    bool quit = false;
    // Main thread only: requests not yet delivered, and whether the callback is scheduled.
    size_t outstanding = 0;
    bool scheduled = false;

    void run()
    {
        while (true)
        {
            Request* request = NULL;
            {
                std::unique_lock<std::mutex> lock(mutex);
                // quit is tested before the queue, so requests still pending at shutdown are not
                // decoded; the destructor disposes of them.
                wake.wait(lock, [this] { return quit || !pending.empty(); });
                if (quit)
                {
                    return;
                }
                request = pending.front();
                pending.pop_front();
            }
            // Decoding runs without the lock, so the main thread can keep queueing; between pop
            // and push only the worker touches the request.
            request->decoded =
                request->image->initWithImageData(request->fileData, (int)request->fileSize, request->format);
            delete[] request->fileData;
            request->fileData = NULL;
            std::lock_guard<std::mutex> lock(mutex);
            done.push_back(request);
        }
    }

    static void dispose(Request* request)
    {
        delete[] request->fileData;
        CC_SAFE_RELEASE(request->image);
        CC_SAFE_RELEASE(request->target);
        delete request;
    }

    ~AsyncLoader()
    {
        {
            std::lock_guard<std::mutex> lock(mutex);
            quit = true;
        }
        wake.notify_all();
        // After the join the worker no longer touches either queue, so both can be walked and
        // emptied without the lock.
        if (worker.joinable())
        {
            worker.join();
        }
        for (size_t i = 0; i < pending.size(); i++)
        {
            dispose(pending[i]);
        }
        for (size_t i = 0; i < done.size(); i++)
        {
            dispose(done[i]);
        }
    }
};

CCTextureCache* CCTextureCache::sharedTextureCache()
{
    // Created on the first call and kept until purgeSharedTextureCache releases it.
    if (!g_sharedTextureCache)
    {
        g_sharedTextureCache = new CCTextureCache();
    }
    return g_sharedTextureCache;
}

CCTextureCache::CCTextureCache() : m_pAsyncLoader(NULL)
{
    CCAssert(g_sharedTextureCache == NULL, "Attempted to allocate a second instance of a singleton.");
    m_pTextures = new CCDictionary();
}

CCTextureCache::~CCTextureCache()
{
    CCLOGINFO("cocos2d: deallocing CCTextureCache.");
    // Joins the worker and disposes of queued requests before the dictionary, and with it the
    // textures, is released.
    stopAsyncLoading();
    CC_SAFE_RELEASE(m_pTextures);
}

void CCTextureCache::purgeSharedTextureCache()
{
    if (g_sharedTextureCache)
    {
        // The scheduler holds the cache while loads are pending.
        g_sharedTextureCache->stopAsyncLoading();
    }
    CC_SAFE_RELEASE_NULL(g_sharedTextureCache);
}

void CCTextureCache::stopAsyncLoading()
{
    if (!m_pAsyncLoader)
    {
        return;
    }
    // Unscheduled before the loader is deleted, so the scheduler stops calling back and stops
    // holding the cache.
    if (m_pAsyncLoader->scheduled)
    {
        m_pAsyncLoader->scheduled = false;
        CCDirector::sharedDirector()->getScheduler()->unscheduleSelector(
            schedule_selector(CCTextureCache::addImageAsyncCallBack), this);
    }
    delete m_pAsyncLoader;
    m_pAsyncLoader = NULL;
}

void CCTextureCache::addImageAsync(const char* path, CCObject* target, SEL_CallFuncO selector)
{
    CCAssert(path != NULL, "TextureCache: fileimage MUST not be NULL");
    if (!path || !*path)
    {
        return;
    }
    std::string fullPath = CCFileUtils::sharedFileUtils()->fullPathForFilename(path);
    CCTexture2D* texture = (CCTexture2D*)m_pTextures->objectForKey(fullPath);
    // An already cached texture is delivered at once, inside this call, not on a later tick.
    if (texture)
    {
        if (target && selector)
        {
            (target->*selector)(texture);
        }
        return;
    }

    // The file systems serve files on the main thread only, so the bytes are read here.
    unsigned long size = 0;
    unsigned char* data = CCFileUtils::sharedFileUtils()->getFileData(fullPath.c_str(), "rb", &size);
    // The size must fit the int the worker passes to the decoder; an empty or unreadable file is
    // dropped with no callback.
    if (!data || size == 0 || size > 0x7fffffffUL)
    {
        CC_SAFE_DELETE_ARRAY(data);
        CCLOG("cocos2d: CCTextureCache: can not load %s", path);
        return;
    }

    if (!m_pAsyncLoader)
    {
        m_pAsyncLoader = new AsyncLoader();
        // The thread starts with the first request and sleeps on the condition variable while the
        // queue is empty.
        m_pAsyncLoader->worker = std::thread(&AsyncLoader::run, m_pAsyncLoader);
    }
    AsyncLoader::Request* request = new AsyncLoader::Request();
    request->fullPath = fullPath;
    request->fileData = data;
    request->fileSize = size;
    request->format = formatForPath(fullPath);
    request->image = new CCImage();
    request->decoded = false;
    request->target = target;
    request->selector = selector;
    // The target is retained until dispose, so it outlives the wait for the decode.
    CC_SAFE_RETAIN(target);

    // outstanding counts requests queued but not yet delivered, and the selector is scheduled only
    // once for any number of them: three calls give outstanding 3 and one scheduled selector.
    m_pAsyncLoader->outstanding++;
    if (!m_pAsyncLoader->scheduled)
    {
        m_pAsyncLoader->scheduled = true;
        CCDirector::sharedDirector()->getScheduler()->scheduleSelector(
            schedule_selector(CCTextureCache::addImageAsyncCallBack), this, 0, false);
    }
    {
        std::lock_guard<std::mutex> lock(m_pAsyncLoader->mutex);
        m_pAsyncLoader->pending.push_back(request);
    }
    // Notified after the lock is released, so the woken worker can take the mutex at once.
    m_pAsyncLoader->wake.notify_one();
}

void CCTextureCache::addImageAsyncCallBack(float dt)
{
    if (!m_pAsyncLoader)
    {
        return;
    }
    AsyncLoader::Request* request = NULL;
    {
        std::lock_guard<std::mutex> lock(m_pAsyncLoader->mutex);
        if (m_pAsyncLoader->done.empty())
        {
            // Nothing has finished yet; the request is still being decoded, so outstanding stays
            // as it is and the next tick tries again.
            return;
        }
        request = m_pAsyncLoader->done.front();
        m_pAsyncLoader->done.pop_front();
    }
    // One request is delivered per tick; after the last one outstanding is 0 and the selector is
    // unscheduled, so three requests take at least three ticks.
    m_pAsyncLoader->outstanding--;
    if (m_pAsyncLoader->outstanding == 0)
    {
        m_pAsyncLoader->scheduled = false;
        CCDirector::sharedDirector()->getScheduler()->unscheduleSelector(
            schedule_selector(CCTextureCache::addImageAsyncCallBack), this);
    }

    // Kept alive across the callback, which may purge this cache.
    retain();
    CCTexture2D* texture = NULL;
    if (request->decoded)
    {
        // A synchronous load of the same file may have come first.
        texture = (CCTexture2D*)m_pTextures->objectForKey(request->fullPath);
        if (!texture)
        {
            texture = new CCTexture2D();
            if (texture->initWithImage(request->image))
            {
                // The dictionary holds its own reference, so release drops only the one from new
                // and the cache alone keeps the texture.
                m_pTextures->setObject(texture, request->fullPath);
                m_fileKeys.insert(request->fullPath);
                texture->release();
            }
            else
            {
                texture->release();
                texture = NULL;
            }
        }
    }
    // A failed decode or texture creation is logged and the target gets no callback for that file.
    if (texture)
    {
        if (request->target && request->selector)
        {
            (request->target->*request->selector)(texture);
        }
    }
    else
    {
        CCLOG("cocos2d: CCTextureCache: can not load %s", request->fullPath.c_str());
    }
    // dispose releases the image and the target retained in addImageAsync.
    AsyncLoader::dispose(request);
    release();
}

CCTexture2D* CCTextureCache::addPVRImage(const char* path)
{
    CCAssert(path != NULL, "TextureCache: fileimage MUST not be nill");
    if (!path || !*path)
    {
        return NULL;
    }
    std::string key = CCFileUtils::sharedFileUtils()->fullPathForFilename(path);
    // Keys are full paths, so different relative names for one file share an entry.
    CCTexture2D* texture = (CCTexture2D*)m_pTextures->objectForKey(key);
    if (texture)
    {
        return texture;
    }
    texture = new CCTexture2D();
    if (texture->initWithPVRFile(key.c_str()))
    {
        m_pTextures->setObject(texture, key);
        m_fileKeys.insert(key);
        // Unlike addImage, the texture is returned autoreleased while the dictionary keeps its own
        // reference.
        texture->autorelease();
        return texture;
    }
    CCLOG("cocos2d: Couldn't add PVRImage:%s in CCTextureCache", key.c_str());
    texture->release();
    return NULL;
}

const char* CCTextureCache::description()
{
    char buffer[64];
    // Truncated to the 64-byte buffer; the pointer stays valid until the next call.
    snprintf(buffer, sizeof(buffer), "<CCTextureCache | Number of textures = %u>", m_pTextures->count());
    m_strDescription = buffer;
    return m_strDescription.c_str();
}

CCDictionary* CCTextureCache::snapshotTextures()
{
    // A separate dictionary that retains the same textures, so walking it is unaffected by
    // removals from the cache.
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
    // A name that resolves to nothing is refused before any lookup.
    if (pathKey.empty())
    {
        return NULL;
    }

    CCTexture2D* texture = (CCTexture2D*)m_pTextures->objectForKey(pathKey);
    if (texture)
    {
        return texture;
    }

    if (isPVRPath(pathKey))
    {
        return addPVRImage(pathKey.c_str());
    }
    CCImage::EImageFormat eImageFormat = formatForPath(pathKey);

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
        m_fileKeys.insert(pathKey);
        // Only the dictionary's reference remains, so the returned pointer is valid only while the
        // texture stays cached.
        texture->release();
    }
    else
    {
        CCLOG("cocos2d: Couldn't create texture for file:%s in CCTextureCache", path);
        texture->release();
        texture = NULL;
    }
    // The image is released whether its pixels went into the texture or the texture could not be
    // made.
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
    // Without a key the texture is not cached; it is returned autoreleased and only the caller
    // keeps it.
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
        // An image in memory, whatever its key looks like.
        m_fileKeys.erase(forKey);
    }
    texture->autorelease();
    return texture;
}

void CCTextureCache::removeAllTextures()
{
    // Whatever is still cached here is held by something else as well: the log shows the leak.
    CCDictElement* pElement = NULL;
    CCDICT_FOREACH(m_pTextures, pElement)
    {
        CCLog("cocos2d: CCTextureCache: texture leak: %s", pElement->getStrKey());
    }
    // Removal releases the dictionary's references; m_fileKeys is cleared too, so a reload finds
    // nothing.
    m_pTextures->removeAllObjects();
    m_fileKeys.clear();
}

void CCTextureCache::removeUnusedTextures()
{
    if (m_pTextures->count() == 0)
    {
        return;
    }
    // Chosen in one walk and removed in a second one, so the walk never sees a removed element.
    std::vector<std::string> unused;
    CCDictElement* pElement = NULL;
    CCDICT_FOREACH(m_pTextures, pElement)
    {
        CCLog("cocos2d: CCTextureCache: texture: %s", pElement->getStrKey());
        // A retain count of 1 is the dictionary's own reference, so nothing else holds the
        // texture.
        if (pElement->getObject()->retainCount() == 1)
        {
            unused.push_back(pElement->getStrKey());
        }
    }
    for (size_t i = 0; i < unused.size(); ++i)
    {
        CCLog("cocos2d: CCTextureCache: removing unused texture: %s", unused[i].c_str());
        m_pTextures->removeObjectForKey(unused[i]);
        m_fileKeys.erase(unused[i]);
    }
}

void CCTextureCache::removeTexture(CCTexture2D* texture)
{
    if (!texture)
    {
        return;
    }
    // Every key mapped to this texture is removed, whatever name it was added under.
    CCArray* keys = m_pTextures->allKeysForObject(texture);
    m_pTextures->removeObjectsForKeys(keys);
}

void CCTextureCache::removeTextureForKey(const char* textureKeyName)
{
    if (textureKeyName == NULL)
    {
        return;
    }
    // Resolved to the full path, the same key form addImage stores.
    std::string fullPath = CCFileUtils::sharedFileUtils()->fullPathForFilename(textureKeyName);
    m_pTextures->removeObjectForKey(fullPath);
    m_fileKeys.erase(fullPath);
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
        // Bytes come from the pixel format: 1024 x 1024 at 32 bpp is 4194304 bytes, shown as 4096
        // KB.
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

void CCTextureCache::reloadAllTextures()
{
    // Static, and acts only on the shared instance; it does nothing when none was created.
    if (g_sharedTextureCache)
    {
        g_sharedTextureCache->reloadTexturesFromFiles();
    }
}

void CCTextureCache::reloadTexturesFromFiles()
{
    CCDictElement* pElement = NULL;
    CCDICT_FOREACH(m_pTextures, pElement)
    {
        const std::string key = pElement->getStrKey();
        // Keys missing from m_fileKeys came from images in memory and have no file to read again.
        if (m_fileKeys.find(key) == m_fileKeys.end())
        {
            continue;
        }
        CCTexture2D* texture = (CCTexture2D*)pElement->getObject();
        bool reloaded = false;
        if (isPVRPath(key))
        {
            // Reinitialises the same CCTexture2D object, so sprites and atlases that hold it keep
            // a valid pointer.
            reloaded = texture->initWithPVRFile(key.c_str());
        }
        else
        {
            CCImage* pImage = new CCImage();
            reloaded =
                pImage->initWithImageFile(key.c_str(), formatForPath(key)) && texture->initWithImage(pImage);
            pImage->release();
        }
        if (!reloaded)
        {
            CCLOG("cocos2d: CCTextureCache: could not reload %s; the texture keeps what it had", key.c_str());
        }
    }
}

NS_CC_END
