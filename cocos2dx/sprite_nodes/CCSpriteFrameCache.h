#ifndef __SPRITE_CCSPRITE_FRAME_CACHE_H__
#define __SPRITE_CCSPRITE_FRAME_CACHE_H__

#include "cocoa/CCDictionary.h"
#include "cocoa/CCObject.h"
#include "sprite_nodes/CCSpriteFrame.h"
#include <set>
#include <string>

NS_CC_BEGIN

class CCTexture2D;

/**
 * Sprite frames by name, loaded from the property lists that sprite-sheet tools write (formats
 * 0 to 3; format 3 also names aliases of frames).
 *
 * Loading a sheet's property list loads no image: each frame only remembers the file name of
 * its texture and loads it on first use. unloadUnusedSpriteFrames gives up the textures of
 * frames that nothing else holds and that were not used for a while; the frames stay, and load
 * their texture again when next used.
 */
class CC_DLL CCSpriteFrameCache : public CCObject
{
protected:
    CCSpriteFrameCache(void);

public:
    bool init(void);
    virtual ~CCSpriteFrameCache(void);

    static CCSpriteFrameCache* sharedSpriteFrameCache(void);
    // Releases the shared cache and with it every frame only it holds.
    static void purgeSharedSpriteFrameCache(void);

    /**
     * Adds the frames of a sheet's property list once (a list loaded before is skipped). The
     * texture is the metadata's "textureFileName", relative to the list, or else the list's name
     * with ".png" for its extension. A list that cannot be read adds nothing (logged).
     */
    void addSpriteFramesWithFile(const char* pszPlist);
    // As above with the texture file name given (used as it is); the list is not remembered.
    void addSpriteFramesWithFile(const char* plist, const char* textureFileName);
    // As above with a texture already loaded: the frames hold it from the start.
    void addSpriteFramesWithFile(const char* pszPlist, CCTexture2D* pobTexture);

    // Adds the frames of a parsed property list whose texture is the given file (not loaded).
    // Frames whose names are taken already are skipped.
    void addSpriteFramesWithDictionary(CCDictionary* pobDictionary, const char* textureFileName);
    // As above with a texture already loaded.
    void addSpriteFramesWithDictionary(CCDictionary* pobDictionary, CCTexture2D* pobTexture);

    // Adds (or replaces) one frame under a name.
    void addSpriteFrame(CCSpriteFrame* pobFrame, const char* pszFrameName);

    // Removes every frame and alias; every property list may then be loaded again.
    void removeSpriteFrames(void);
    // Removes the frames that only the cache holds.
    void removeUnusedSpriteFrames(void);
    // Removes a frame by its name or by one of its aliases.
    void removeSpriteFrameByName(const char* pszName);
    // Removes the frames that a property list names.
    void removeSpriteFramesFromFile(const char* plist);
    // Removes the frames of a texture (loading none to find out).
    void removeSpriteFramesFromTexture(CCTexture2D* texture);

    /**
     * Gives up the textures of the frames that only the cache holds and that were last used at
     * least `seconds` ago, logging each; the frames stay in the cache.
     */
    void unloadUnusedSpriteFrames(float seconds);

    // The frame with a name or alias, or NULL.
    CCSpriteFrame* spriteFrameByName(const char* pszName);

private:
    void addSpriteFramesWithDictionary(CCDictionary* dictionary, CCTexture2D* texture,
                                       const char* textureFileName);
    void removeSpriteFramesFromDictionary(CCDictionary* dictionary);

protected:
    CCDictionary* m_pSpriteFrames;
    CCDictionary* m_pSpriteFramesAliases;
    std::set<std::string>* m_pLoadedFileNames;
};

NS_CC_END

#endif
