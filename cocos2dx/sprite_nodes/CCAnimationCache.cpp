/*
 * Keeps one shared dictionary of animations by name and fills it from parsed property lists.
 * addAnimationsWithFile reads a file into a dictionary. addAnimationsWithDictionary then loads the
 * sprite sheets it names into the sprite-frame cache and reads the format number. It hands the
 * "animations" dictionary to parseVersion1 or parseVersion2, which look each frame up by name in
 * that cache. Those parsers drop missing frames with a log and store each result through
 * addAnimation. The sheets must be loaded before parsing, because the parsers only look frames up.
 */
#include "sprite_nodes/CCAnimationCache.h"
#include "ccMacros.h"
#include "cocoa/CCString.h"
#include "platform/CCFileUtils.h"
#include "sprite_nodes/CCAnimation.h"
#include "sprite_nodes/CCSpriteFrame.h"
#include "sprite_nodes/CCSpriteFrameCache.h"

NS_CC_BEGIN

CCAnimationCache* CCAnimationCache::s_pSharedAnimationCache = NULL;

CCAnimationCache* CCAnimationCache::sharedAnimationCache(void)
{
    // Created on the first call and kept until purged; after a purge the next call builds a new,
    // empty cache.
    if (!s_pSharedAnimationCache)
    {
        s_pSharedAnimationCache = new CCAnimationCache();
        s_pSharedAnimationCache->init();
    }
    return s_pSharedAnimationCache;
}

void CCAnimationCache::purgeSharedAnimationCache(void)
{
    CC_SAFE_RELEASE_NULL(s_pSharedAnimationCache);
}

bool CCAnimationCache::init()
{
    // The dictionary is made only when there is none, so a second init keeps the stored
    // animations.
    if (!m_pAnimations)
    {
        m_pAnimations = new CCDictionary();
    }
    return true;
}

CCAnimationCache::CCAnimationCache() : m_pAnimations(NULL) {}

CCAnimationCache::~CCAnimationCache()
{
    CCLOGINFO("cocos2d: deallocing %p", this);
    CC_SAFE_RELEASE(m_pAnimations);
}

void CCAnimationCache::addAnimation(CCAnimation* animation, const char* name)
{
    // A null animation, a null name or an empty name is ignored.
    if (!animation || !name || !*name)
    {
        return;
    }
    // The dictionary retains the animation, and a name already in use has its animation replaced.
    m_pAnimations->setObject(animation, name);
}

void CCAnimationCache::removeAnimationByName(const char* name)
{
    if (!name)
    {
        return;
    }
    m_pAnimations->removeObjectForKey(name);
}

void CCAnimationCache::removeAllAnimations()
{
    m_pAnimations->removeAllObjects();
}

CCAnimation* CCAnimationCache::animationByName(const char* name)
{
    if (!name)
    {
        return NULL;
    }
    return (CCAnimation*)m_pAnimations->objectForKey(name);
}

// Version 1: each animation has "frames", an array of sprite-frame names, and "delay", used as
// seconds per unit; each frame found gets one unit.
void CCAnimationCache::parseVersion1(CCDictionary* animations)
{
    CCSpriteFrameCache* frameCache = CCSpriteFrameCache::sharedSpriteFrameCache();

    CCDictElement* pElement = NULL;
    CCDICT_FOREACH(animations, pElement)
    {
        const char* name = pElement->getStrKey();
        CCDictionary* animationDict = dynamic_cast<CCDictionary*>(pElement->getObject());
        CCArray* frameNames =
            animationDict ? dynamic_cast<CCArray*>(animationDict->objectForKey("frames")) : NULL;
        // An entry that is not a dictionary, or has no "frames" array, is skipped with a log.
        if (frameNames == NULL)
        {
            CCLOG("cocos2d: CCAnimationCache: Animation '%s' found in dictionary without any frames - cannot "
                  "add "
                  "to animation cache.",
                  name);
            continue;
        }
        float delay = animationDict->valueForKey("delay")->floatValue();

        CCArray* frames = CCArray::createWithCapacity(frameNames->count());
        CCObject* pObj = NULL;
        CCARRAY_FOREACH(frameNames, pObj)
        {
            CCString* frameNameString = dynamic_cast<CCString*>(pObj);
            const char* frameName = frameNameString ? frameNameString->getCString() : "";
            CCSpriteFrame* spriteFrame = frameCache->spriteFrameByName(frameName);
            // Missing frames are dropped with a log; the frames found keep their order.
            if (!spriteFrame)
            {
                CCLOG("cocos2d: CCAnimationCache: Animation '%s' refers to frame '%s' which is not currently "
                      "in "
                      "the CCSpriteFrameCache. This frame will not be added to the animation.",
                      name, frameName);
                continue;
            }
            CCAnimationFrame* animFrame = new CCAnimationFrame();
            animFrame->initWithSpriteFrame(spriteFrame, 1, NULL);
            frames->addObject(animFrame);
            animFrame->release();
        }

        // With no frame found nothing is added; with some missing the animation keeps those found,
        // so 5 names with 3 found give 3 frames and a duration of 3 times the delay.
        if (frames->count() == 0)
        {
            CCLOG("cocos2d: CCAnimationCache: None of the frames for animation '%s' were found in the "
                  "CCSpriteFrameCache. Animation is not being added to the Animation Cache.",
                  name);
            continue;
        }
        else if (frames->count() != frameNames->count())
        {
            CCLOG("cocos2d: CCAnimationCache: An animation in your dictionary refers to a frame which is not "
                  "in "
                  "the CCSpriteFrameCache. Some or all of the frames for the animation '%s' may be missing.",
                  name);
        }

        // One loop, and the restore-original-frame flag stays at the constructor's false.
        addAnimation(CCAnimation::create(frames, delay, 1), name);
    }
}

// Version 2: each frame entry names its sprite frame and has its own delay units and optional
// notification dictionary; the animation has a delay per unit, loops and a restore flag.
void CCAnimationCache::parseVersion2(CCDictionary* animations)
{
    CCSpriteFrameCache* frameCache = CCSpriteFrameCache::sharedSpriteFrameCache();

    CCDictElement* pElement = NULL;
    CCDICT_FOREACH(animations, pElement)
    {
        const char* name = pElement->getStrKey();
        CCDictionary* animationDict = dynamic_cast<CCDictionary*>(pElement->getObject());
        CCArray* frameArray =
            animationDict ? dynamic_cast<CCArray*>(animationDict->objectForKey("frames")) : NULL;
        if (frameArray == NULL)
        {
            CCLOG("cocos2d: CCAnimationCache: Animation '%s' found in dictionary without any frames - cannot "
                  "add "
                  "to animation cache.",
                  name);
            continue;
        }

        // Read as a string so that an absent value can be told apart: an empty string gives 1
        // loop, "3" gives 3 loops.
        const CCString* loops = animationDict->valueForKey("loops");
        bool restoreOriginalFrame = animationDict->valueForKey("restoreOriginalFrame")->boolValue();

        CCArray* array = CCArray::createWithCapacity(frameArray->count());
        CCObject* pObj = NULL;
        CCARRAY_FOREACH(frameArray, pObj)
        {
            CCDictionary* entry = dynamic_cast<CCDictionary*>(pObj);
            // Frame entries that are not dictionaries are skipped without a log.
            if (!entry)
            {
                continue;
            }
            const char* spriteFrameName = entry->valueForKey("spriteframe")->getCString();
            CCSpriteFrame* spriteFrame = frameCache->spriteFrameByName(spriteFrameName);
            if (!spriteFrame)
            {
                CCLOG("cocos2d: CCAnimationCache: Animation '%s' refers to frame '%s' which is not currently "
                      "in "
                      "the CCSpriteFrameCache. This frame will not be added to the animation.",
                      name, spriteFrameName);
                continue;
            }

            float delayUnits = entry->valueForKey("delayUnits")->floatValue();
            // The notification becomes the frame's user information only when it is a dictionary;
            // otherwise it is NULL.
            CCDictionary* userInfo = dynamic_cast<CCDictionary*>(entry->objectForKey("notification"));

            CCAnimationFrame* animFrame = new CCAnimationFrame();
            animFrame->initWithSpriteFrame(spriteFrame, delayUnits, userInfo);
            array->addObject(animFrame);
            animFrame->release();
        }

        // Unlike version 1, the animation is added even when no frame was found, and then has zero
        // units and zero duration.
        float delayPerUnit = animationDict->valueForKey("delayPerUnit")->floatValue();
        CCAnimation* animation = new CCAnimation();
        animation->initWithAnimationFrames(array, delayPerUnit, 0 != loops->length() ? loops->intValue() : 1);
        animation->setRestoreOriginalFrame(restoreOriginalFrame);
        addAnimation(animation, name);
        // The cache holds its own reference, so the one from new is dropped.
        animation->release();
    }
}

void CCAnimationCache::addAnimationsWithDictionary(CCDictionary* dictionary)
{
    if (!dictionary)
    {
        return;
    }
    CCDictionary* animations = dynamic_cast<CCDictionary*>(dictionary->objectForKey("animations"));
    // Without an "animations" dictionary nothing is added.
    if (animations == NULL)
    {
        CCLOG("cocos2d: CCAnimationCache: No animations were found in provided dictionary.");
        return;
    }

    // A list without "properties" is treated as version 1.
    unsigned int version = 1;
    CCDictionary* properties = dynamic_cast<CCDictionary*>(dictionary->objectForKey("properties"));
    if (properties)
    {
        version = properties->valueForKey("format")->intValue();
        CCArray* spritesheets = dynamic_cast<CCArray*>(properties->objectForKey("spritesheets"));
        CCObject* pObj = NULL;
        // Sheets are loaded first because both parsers look frames up by name in the sprite-frame
        // cache; entries that are not strings are ignored.
        CCARRAY_FOREACH(spritesheets, pObj)
        {
            CCString* name = dynamic_cast<CCString*>(pObj);
            if (name)
            {
                CCSpriteFrameCache::sharedSpriteFrameCache()->addSpriteFramesWithFile(name->getCString());
            }
        }
    }

    switch (version)
    {
    case 1:
        parseVersion1(animations);
        break;
    case 2:
        parseVersion2(animations);
        break;
    default:
        // A file from elsewhere: logged, not asserted, so a bad file never stops the game.
        CCLOG("cocos2d: CCAnimationCache: Invalid animation format %u", version);
        break;
    }
}

void CCAnimationCache::addAnimationsWithFile(const char* plist)
{
    CCAssert(plist, "Invalid texture file name");
    // A null name returns here even when the assert lets it through.
    if (!plist)
    {
        return;
    }
    std::string path = CCFileUtils::sharedFileUtils()->fullPathForFilename(plist);
    CCDictionary* dict = CCDictionary::createWithContentsOfFileThreadSafe(path.c_str());
    if (!dict)
    {
        CCLOG("cocos2d: CCAnimationCache: File could not be found: %s", plist);
        return;
    }
    addAnimationsWithDictionary(dict);
    // The dictionary is released after parsing as this function's own reference; the animations
    // added to the cache are retained by the cache.
    dict->release();
}

NS_CC_END
