/*
 * Keeps sprite frames by name in m_pSpriteFrames, maps alias names to the real frame name (as a
 * CCString) in m_pSpriteFramesAliases, and records in m_pLoadedFileNames the property lists added
 * through the one-argument addSpriteFramesWithFile. Every add path reads a list into a dictionary
 * and hands it to the private three-argument addSpriteFramesWithDictionary, which builds one frame
 * per entry according to the metadata format (0 to 3). Each frame is bound either to a loaded
 * texture or only to a texture file name. Lookups try the name first and then the alias table.
 * Removals that cannot tell which list a frame came from clear the loaded-list set, so any list
 * can be added again.
 */
#include "sprite_nodes/CCSpriteFrameCache.h"
#include "CCDirector.h"
#include "ccMacros.h"
#include "cocoa/CCNS.h"
#include "cocoa/CCString.h"
#include "platform/CCFileUtils.h"
#include "textures/CCTexture2D.h"
#include "textures/CCTextureCache.h"
#include <cmath>
#include <cstdlib>

NS_CC_BEGIN

static CCSpriteFrameCache* pSharedSpriteFrameCache = NULL;

CCSpriteFrameCache* CCSpriteFrameCache::sharedSpriteFrameCache(void)
{
    if (!pSharedSpriteFrameCache)
    {
        pSharedSpriteFrameCache = new CCSpriteFrameCache();
        pSharedSpriteFrameCache->init();
    }
    return pSharedSpriteFrameCache;
}

// CC_SAFE_RELEASE_NULL also sets the pointer to NULL, so the next sharedSpriteFrameCache call
// builds a fresh, empty cache.
void CCSpriteFrameCache::purgeSharedSpriteFrameCache(void)
{
    CC_SAFE_RELEASE_NULL(pSharedSpriteFrameCache);
}

CCSpriteFrameCache::CCSpriteFrameCache(void)
    : m_pSpriteFrames(NULL), m_pSpriteFramesAliases(NULL), m_pLoadedFileNames(NULL)
{
}

// Creates only the containers that are still NULL, so a second call keeps what the cache already
// holds.
bool CCSpriteFrameCache::init(void)
{
    if (!m_pSpriteFrames)
    {
        m_pSpriteFrames = new CCDictionary();
    }
    if (!m_pSpriteFramesAliases)
    {
        m_pSpriteFramesAliases = new CCDictionary();
    }
    if (!m_pLoadedFileNames)
    {
        m_pLoadedFileNames = new std::set<std::string>();
    }
    return true;
}

CCSpriteFrameCache::~CCSpriteFrameCache(void)
{
    CC_SAFE_RELEASE(m_pSpriteFrames);
    CC_SAFE_RELEASE(m_pSpriteFramesAliases);
    CC_SAFE_DELETE(m_pLoadedFileNames);
}

// -- Adding ----------------------------------------------------------------------------------

void CCSpriteFrameCache::addSpriteFramesWithDictionary(CCDictionary* dictionary, const char* textureFileName)
{
    // A NULL name becomes the empty string: frames are still made, but with neither a texture nor
    // a file name.
    addSpriteFramesWithDictionary(dictionary, NULL, textureFileName ? textureFileName : "");
}

void CCSpriteFrameCache::addSpriteFramesWithDictionary(CCDictionary* dictionary, CCTexture2D* texture)
{
    // Texture is non-NULL here in normal use, so the worker takes its initWithTexture branch and
    // the NULL name is never read.
    addSpriteFramesWithDictionary(dictionary, texture, NULL);
}

void CCSpriteFrameCache::addSpriteFramesWithDictionary(CCDictionary* dictionary, CCTexture2D* texture,
                                                       const char* textureFileName)
{
    if (!dictionary)
    {
        return;
    }

    // Property lists come from files: every value is checked for its kind before it is used.
    CCDictionary* metadataDict = dynamic_cast<CCDictionary*>(dictionary->objectForKey("metadata"));
    CCDictionary* framesDict = dynamic_cast<CCDictionary*>(dictionary->objectForKey("frames"));
    // A list without "metadata" is read as format 0.
    int format = 0;
    if (metadataDict != NULL)
    {
        format = metadataDict->valueForKey("format")->intValue();
    }

    // Formats outside 0 to 3 are logged and add no frames at all.
    if (format < 0 || format > 3)
    {
        CCLOG("cocos2d: WARNING: format is not supported for CCSpriteFrameCache "
              "addSpriteFramesWithDictionary:textureFilename:");
        return;
    }
    if (!framesDict)
    {
        CCLOG("cocos2d: CCSpriteFrameCache: no frames in the dictionary");
        return;
    }

    CCDictElement* pElement = NULL;
    CCDICT_FOREACH(framesDict, pElement)
    {
        CCDictionary* frameDict = dynamic_cast<CCDictionary*>(pElement->getObject());
        std::string spriteFrameName = pElement->getStrKey();
        if (!frameDict || spriteFrameName.empty())
        {
            CCLOG("cocos2d: CCSpriteFrameCache: skipping a malformed frame entry");
            continue;
        }
        // The first frame under a name wins: adding a list again, or adding one that reuses a name
        // already set by addSpriteFrame, replaces nothing. Because this check comes first, the
        // aliases of a skipped frame are not registered again either.
        if (m_pSpriteFrames->objectForKey(spriteFrameName))
        {
            continue;
        }

        CCRect rect;
        bool rotated = false;
        CCPoint offset;
        CCSize sourceSize;

        // Format 0 stores plain numbers. A missing originalWidth or originalHeight reads as 0,
        // which gives the warning and a zero source size.
        if (format == 0)
        {
            float x = frameDict->valueForKey("x")->floatValue();
            float y = frameDict->valueForKey("y")->floatValue();
            float w = frameDict->valueForKey("width")->floatValue();
            float h = frameDict->valueForKey("height")->floatValue();
            float ox = frameDict->valueForKey("offsetX")->floatValue();
            float oy = frameDict->valueForKey("offsetY")->floatValue();
            int ow = frameDict->valueForKey("originalWidth")->intValue();
            int oh = frameDict->valueForKey("originalHeight")->intValue();
            if (!ow || !oh)
            {
                CCLOGWARN(
                    "cocos2d: WARNING: originalWidth/Height not found on the CCSpriteFrame. AnchorPoint "
                    "won't work as expected. Regenrate the .plist");
            }
            // Worked example: originalWidth -64 and originalHeight 48 give a source size of 64 by
            // 48.
            rect = CCRectMake(x, y, w, h);
            offset = CCPointMake(ox, oy);
            // Made positive as floats: the smallest int has no positive int.
            sourceSize = CCSizeMake(fabsf((float)ow), fabsf((float)oh));
        }
        else if (format == 1 || format == 2)
        {
            // Formats 1 and 2 store the rect, offset and size as strings parsed by the
            // CCxxxFromString helpers; only format 2 reads "rotated", so format 1 frames are never
            // rotated.
            rect = CCRectFromString(frameDict->valueForKey("frame")->getCString());
            if (format == 2)
            {
                rotated = frameDict->valueForKey("rotated")->boolValue();
            }
            offset = CCPointFromString(frameDict->valueForKey("offset")->getCString());
            sourceSize = CCSizeFromString(frameDict->valueForKey("sourceSize")->getCString());
        }
        else
        {
            // Format 3 also stores strings, as in formats 1 and 2.
            CCSize spriteSize = CCSizeFromString(frameDict->valueForKey("spriteSize")->getCString());
            offset = CCPointFromString(frameDict->valueForKey("spriteOffset")->getCString());
            sourceSize = CCSizeFromString(frameDict->valueForKey("spriteSourceSize")->getCString());
            CCRect textureRect = CCRectFromString(frameDict->valueForKey("textureRect")->getCString());
            rotated = frameDict->valueForKey("textureRotated")->boolValue();
            // The origin comes from textureRect but the size from spriteSize. For example,
            // textureRect origin (10,20) with spriteSize 32 by 48 gives the rect (10,20,32,48),
            // whatever textureRect's own size is.
            rect =
                CCRectMake(textureRect.origin.x, textureRect.origin.y, spriteSize.width, spriteSize.height);

            // Every alias of this frame maps to the same CCString holding the frame's name. A
            // missing or non-array "aliases" value yields no aliases.
            CCArray* aliases = dynamic_cast<CCArray*>(frameDict->objectForKey("aliases"));
            CCString* frameKey = new CCString(spriteFrameName);
            CCObject* pObj = NULL;
            CCARRAY_FOREACH(aliases, pObj)
            {
                CCString* alias = dynamic_cast<CCString*>(pObj);
                // Entries that are not strings, or are empty, are skipped.
                if (!alias || alias->length() == 0)
                {
                    continue;
                }
                std::string oneAlias = alias->getCString();
                if (m_pSpriteFramesAliases->objectForKey(oneAlias))
                {
                    // The existing alias is then overwritten by setObject, so the last frame read
                    // keeps the alias.
                    CCLOGWARN("cocos2d: WARNING: an alias with name %s already exists", oneAlias.c_str());
                }
                m_pSpriteFramesAliases->setObject(frameKey, oneAlias);
            }
            // The alias dictionary holds its own references, so this releases only the reference
            // taken by new.
            frameKey->release();
        }

        // The frame starts with a count of one. setObject adds a second and the release below
        // drops the first, leaving the cache as the only holder, which is what
        // removeUnusedSpriteFrames tests for.
        CCSpriteFrame* spriteFrame = new CCSpriteFrame();
        if (texture)
        {
            spriteFrame->initWithTexture(texture, rect, rotated, offset, sourceSize);
        }
        else
        {
            spriteFrame->initWithTextureFilename(textureFileName, rect, rotated, offset, sourceSize);
        }
        m_pSpriteFrames->setObject(spriteFrame, spriteFrameName);
        spriteFrame->release();
    }
}

void CCSpriteFrameCache::addSpriteFramesWithFile(const char* pszPlist, CCTexture2D* pobTexture)
{
    CCAssert(pszPlist, "plist filename should not be NULL");
    // The assertion is compiled out in release builds; this check keeps a NULL name from reaching
    // the file lookup.
    if (!pszPlist)
    {
        return;
    }
    // This variant never records the list in m_pLoadedFileNames, so calling it again re-reads the
    // list; frames already present are still skipped by name.
    if (!pobTexture)
    {
        // Frames with neither a texture nor a file to load one from could never be drawn.
        CCLOG("cocos2d: CCSpriteFrameCache: couldn't load texture file. File not found %s", pszPlist);
        return;
    }
    std::string fullPath = CCFileUtils::sharedFileUtils()->fullPathForFilename(pszPlist);
    // The dictionary belongs to this method and is released once its frames have been added.
    CCDictionary* dict = CCDictionary::createWithContentsOfFileThreadSafe(fullPath.c_str());
    if (!dict)
    {
        CCLOG("cocos2d: CCSpriteFrameCache: can not read %s", pszPlist);
        return;
    }
    addSpriteFramesWithDictionary(dict, pobTexture);
    dict->release();
}

void CCSpriteFrameCache::addSpriteFramesWithFile(const char* plist, const char* textureFileName)
{
    CCAssert(textureFileName, "texture name should not be null");
    if (!plist || !textureFileName)
    {
        return;
    }
    std::string fullPath = CCFileUtils::sharedFileUtils()->fullPathForFilename(plist);
    CCDictionary* dict = CCDictionary::createWithContentsOfFileThreadSafe(fullPath.c_str());
    if (!dict)
    {
        CCLOG("cocos2d: CCSpriteFrameCache: can not read %s", plist);
        return;
    }
    addSpriteFramesWithDictionary(dict, textureFileName);
    dict->release();
}

// The loaded-list check uses the name exactly as passed, so two spellings of one file count as two
// lists.
void CCSpriteFrameCache::addSpriteFramesWithFile(const char* pszPlist)
{
    CCAssert(pszPlist, "plist filename should not be NULL");
    if (!pszPlist || m_pLoadedFileNames->find(pszPlist) != m_pLoadedFileNames->end())
    {
        return;
    }

    std::string fullPath = CCFileUtils::sharedFileUtils()->fullPathForFilename(pszPlist);
    CCDictionary* dict = CCDictionary::createWithContentsOfFileThreadSafe(fullPath.c_str());
    if (!dict)
    {
        CCLOG("cocos2d: CCSpriteFrameCache: can not read %s", pszPlist);
        return;
    }

    std::string texturePath;
    CCDictionary* metadataDict = dynamic_cast<CCDictionary*>(dict->objectForKey("metadata"));
    if (metadataDict)
    {
        texturePath = metadataDict->valueForKey("textureFileName")->getCString();
    }

    if (!texturePath.empty())
    {
        // Relative to the property list.
        texturePath = CCFileUtils::sharedFileUtils()->fullPathFromRelativeFile(texturePath.c_str(), pszPlist);
    }
    else
    {
        // The list's own name with ".png" for its last extension.
        texturePath = pszPlist;
        // Only a dot after the last slash counts as the extension. "sheets/hero.plist" becomes
        // "sheets/hero.png", and "dir.v2/hero" becomes "dir.v2/hero.png".
        size_t slash = texturePath.find_last_of('/');
        size_t dot = texturePath.find_last_of('.');
        if (dot != std::string::npos && (slash == std::string::npos || dot > slash))
        {
            texturePath.erase(dot);
        }
        texturePath.append(".png");
        CCLOG("cocos2d: CCSpriteFrameCache: Trying to use file %s as texture", texturePath.c_str());
    }

    // The texture path is not checked here; a bad path shows up only when a frame's texture is
    // first used.
    addSpriteFramesWithDictionary(dict, texturePath.c_str());
    // The list is recorded even if the worker added nothing, for example with an unsupported
    // format, so it is not read again until a removal clears the set.
    m_pLoadedFileNames->insert(pszPlist);
    dict->release();
}

void CCSpriteFrameCache::addSpriteFrame(CCSpriteFrame* pobFrame, const char* pszFrameName)
{
    // Calls with a NULL frame, a NULL name or an empty name are ignored; otherwise the dictionary
    // takes its own reference to the frame.
    if (!pobFrame || !pszFrameName || !*pszFrameName)
    {
        return;
    }
    m_pSpriteFrames->setObject(pobFrame, pszFrameName);
}

// -- Removing --------------------------------------------------------------------------------

void CCSpriteFrameCache::removeSpriteFrames(void)
{
    // Frames that sprites still hold live on with those holders; only the cache's references go.
    m_pSpriteFrames->removeAllObjects();
    m_pSpriteFramesAliases->removeAllObjects();
    m_pLoadedFileNames->clear();
}

void CCSpriteFrameCache::removeUnusedSpriteFrames(void)
{
    bool bRemoved = false;
    CCDictElement* pElement = NULL;
    CCDICT_FOREACH(m_pSpriteFrames, pElement)
    {
        CCSpriteFrame* spriteFrame = (CCSpriteFrame*)pElement->getObject();
        // A count of one means only the cache's dictionary holds the frame.
        if (spriteFrame->retainCount() == 1)
        {
            CCLOG("cocos2d: CCSpriteFrameCache: removing unused frame: %s", pElement->getStrKey());
            m_pSpriteFrames->removeObjectForElememt(pElement);
            bRemoved = true;
        }
    }

    // Which list a frame came from is not known: every list may be loaded again.
    if (bRemoved)
    {
        m_pLoadedFileNames->clear();
    }
}

void CCSpriteFrameCache::unloadUnusedSpriteFrames(float seconds)
{
    CCDictElement* pElement = NULL;
    CCDICT_FOREACH(m_pSpriteFrames, pElement)
    {
        CCSpriteFrame* spriteFrame = (CCSpriteFrame*)pElement->getObject();
        // Frames that something else holds keep their textures. unloadTextureIfIdle also refuses
        // frames made from a texture with no file name, since they could not load it again.
        if (spriteFrame->retainCount() == 1 && spriteFrame->unloadTextureIfIdle(seconds))
        {
            CCLOG("cocos2d: CCSpriteFrameCache: removing unused frame: %s", pElement->getStrKey());
        }
    }
}

void CCSpriteFrameCache::removeSpriteFrameByName(const char* pszName)
{
    if (!pszName)
    {
        return;
    }

    // An alias removes the frame it points to and that one alias only. Other aliases of the frame
    // stay in the table, and a frame removed by its real name leaves all its aliases.
    CCString* key = dynamic_cast<CCString*>(m_pSpriteFramesAliases->objectForKey(pszName));
    if (key)
    {
        m_pSpriteFrames->removeObjectForKey(key->getCString());
        m_pSpriteFramesAliases->removeObjectForKey(pszName);
    }
    else
    {
        m_pSpriteFrames->removeObjectForKey(pszName);
    }

    // Which list the frame came from is not known: every list may be loaded again.
    m_pLoadedFileNames->clear();
}

void CCSpriteFrameCache::removeSpriteFramesFromFile(const char* plist)
{
    if (!plist)
    {
        return;
    }
    std::string fullPath = CCFileUtils::sharedFileUtils()->fullPathForFilename(plist);
    // The list is read again only to learn its frame names. Frames with those names go, whichever
    // list or texture first added them.
    CCDictionary* dict = CCDictionary::createWithContentsOfFileThreadSafe(fullPath.c_str());
    if (!dict)
    {
        CCLOG("cocos2d: CCSpriteFrameCache: can not read %s", plist);
        return;
    }
    removeSpriteFramesFromDictionary(dict);

    // Erased by the name as passed, which matches what the one-argument add recorded only when the
    // caller spells the list the same way.
    std::set<std::string>::iterator ret = m_pLoadedFileNames->find(plist);
    if (ret != m_pLoadedFileNames->end())
    {
        m_pLoadedFileNames->erase(ret);
    }
    dict->release();
}

void CCSpriteFrameCache::removeSpriteFramesFromDictionary(CCDictionary* dictionary)
{
    // The caller has already checked that the dictionary is non-NULL; alias entries are not
    // touched.
    CCDictionary* framesDict = dynamic_cast<CCDictionary*>(dictionary->objectForKey("frames"));
    CCArray* keysToRemove = CCArray::create();

    CCDictElement* pElement = NULL;
    // Names are collected first and removed in one call, so m_pSpriteFrames is not changed while
    // this loop runs.
    CCDICT_FOREACH(framesDict, pElement)
    {
        if (m_pSpriteFrames->objectForKey(pElement->getStrKey()))
        {
            keysToRemove->addObject(CCString::create(pElement->getStrKey()));
        }
    }
    m_pSpriteFrames->removeObjectsForKeys(keysToRemove);
}

void CCSpriteFrameCache::removeSpriteFramesFromTexture(CCTexture2D* texture)
{
    if (!texture)
    {
        return;
    }
    CCTextureCache* textureCache = CCTextureCache::sharedTextureCache();
    CCArray* keysToRemove = CCArray::create();

    CCDictElement* pElement = NULL;
    CCDICT_FOREACH(m_pSpriteFrames, pElement)
    {
        CCSpriteFrame* frame = (CCSpriteFrame*)pElement->getObject();
        // Asking the frame for its texture would load every sheet: look at what is loaded only.
        CCTexture2D* frameTexture = frame->m_pobTexture;
        if (!frameTexture && !frame->m_strTextureFilename.empty())
        {
            // textureForKey only looks up a texture that is already loaded, so a frame whose sheet
            // is not loaded matches no texture and stays.
            frameTexture = textureCache->textureForKey(frame->m_strTextureFilename.c_str());
        }
        // The comparison is by pointer: only frames on this exact texture object go.
        if (frameTexture == texture)
        {
            keysToRemove->addObject(CCString::create(pElement->getStrKey()));
        }
    }
    m_pSpriteFrames->removeObjectsForKeys(keysToRemove);
}

// -- Lookup ----------------------------------------------------------------------------------

CCSpriteFrame* CCSpriteFrameCache::spriteFrameByName(const char* pszName)
{
    // A NULL or empty name answers NULL with no log.
    if (!pszName || !*pszName)
    {
        return NULL;
    }
    CCSpriteFrame* frame = (CCSpriteFrame*)m_pSpriteFrames->objectForKey(pszName);
    if (!frame)
    {
        CCString* key = dynamic_cast<CCString*>(m_pSpriteFramesAliases->objectForKey(pszName));
        if (key)
        {
            frame = (CCSpriteFrame*)m_pSpriteFrames->objectForKey(key->getCString());
            // The alias exists but its frame has since been removed: this is logged and NULL is
            // returned. A name that matches neither table returns NULL silently.
            if (!frame)
            {
                CCLOG("cocos2d: CCSpriteFrameCache: Frame '%s' not found", pszName);
            }
        }
    }
    return frame;
}

NS_CC_END
