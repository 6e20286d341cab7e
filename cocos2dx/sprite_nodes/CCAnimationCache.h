#ifndef __CC_ANIMATION_CACHE_H__
#define __CC_ANIMATION_CACHE_H__

#include "cocoa/CCDictionary.h"
#include "cocoa/CCObject.h"

NS_CC_BEGIN

class CCAnimation;

/**
 * Animations by name. Property lists of animations come in two versions: version 1 lists frame
 * names with one delay per animation; version 2 gives each frame its delay units and user
 * information, and the animation its loops and whether it restores the original frame. Their
 * frames must be in the sprite-frame cache; the sheets a list names under "properties" are
 * loaded into it first.
 */
class CC_DLL CCAnimationCache : public CCObject
{
public:
    CCAnimationCache();
    virtual ~CCAnimationCache();

    static CCAnimationCache* sharedAnimationCache(void);
    static void purgeSharedAnimationCache(void);

    // Adds (or replaces) an animation under a name; retained.
    void addAnimation(CCAnimation* animation, const char* name);
    void removeAnimationByName(const char* name);
    // Removes every animation; the cache stays in place.
    void removeAllAnimations();
    // The animation with a name, or NULL.
    CCAnimation* animationByName(const char* name);

    // Adds the animations of a parsed property list (its "animations" and "properties").
    void addAnimationsWithDictionary(CCDictionary* dictionary);
    // Adds the animations of a property list file; one that cannot be read adds nothing (logged).
    void addAnimationsWithFile(const char* plist);

    bool init(void);

private:
    void parseVersion1(CCDictionary* animations);
    void parseVersion2(CCDictionary* animations);

    CCDictionary* m_pAnimations;
    static CCAnimationCache* s_pSharedAnimationCache;
};

NS_CC_END

#endif
