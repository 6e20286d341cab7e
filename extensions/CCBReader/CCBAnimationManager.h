#ifndef __CCB_CCBANIMATION_MANAGER_H__
#define __CCB_CCBANIMATION_MANAGER_H__

#include "CCBKeyframe.h"
#include "CCBSequence.h"
#include "CCBValue.h"
#include "actions/CCActionEase.h"
#include "actions/CCActionInstant.h"
#include "actions/CCActionInterval.h"
#include "base_nodes/CCNode.h"
#include "cocoa/CCDictionary.h"
#include "sprite_nodes/CCSpriteFrame.h"

#include <map>
#include <string>

NS_CC_EXT_BEGIN

class CCBAnimationManagerDelegate
{
public:
    virtual ~CCBAnimationManagerDelegate() {}
    virtual void completedAnimationSequenceNamed(const char* name) = 0;
};

// Runs the timelines of one file: each animated node's keyframes become actions on that node, the
// root runs the callback and sound channels and an action that ends the timeline (telling the
// delegate and the completion callback, then starting the chained timeline, if any).
class CCBAnimationManager : public CCObject
{
public:
    CCBAnimationManager();
    ~CCBAnimationManager();

    virtual bool init();

    CCArray* getSequences() { return mSequences; }
    void setSequences(CCArray* seq);
    int getAutoPlaySequenceId() { return mAutoPlaySequenceId; }
    void setAutoPlaySequenceId(int autoPlaySequenceId) { mAutoPlaySequenceId = autoPlaySequenceId; }

    // The root of the file; not retained (the root holds the manager as its user object).
    CCNode* getRootNode() { return mRootNode; }
    void setRootNode(CCNode* pRootNode) { mRootNode = pRootNode; }
    // The object given to the reader as owner; callbacks with the owner as target go to it.
    CCObject* getOwner() { return mOwner; }
    void setOwner(CCObject* pOwner) { mOwner = pOwner; }

    const CCSize& getRootContainerSize() { return mRootContainerSize; }
    void setRootContainerSize(const CCSize& rootContainerSize) { mRootContainerSize = rootContainerSize; }

    CCBAnimationManagerDelegate* getDelegate() { return mDelegate; }
    // Retained when it is a CCObject.
    void setDelegate(CCBAnimationManagerDelegate* pDelegate);

    // The running timeline's name, or null.
    const char* getRunningSequenceName();
    const char* getLastCompletedSequenceName() { return mLastCompletedSequenceName.c_str(); }

    // The size relative positions refer to: the node's content size, the root container's without one.
    const CCSize& getContainerSize(CCNode* pNode);

    // The timelines of a node: sequence id -> (property name -> CCBSequenceProperty).
    void addNode(CCNode* pNode, CCDictionary* pSeq);
    // The value of an animated property when no timeline changes it.
    void setBaseValue(CCObject* pValue, CCNode* pNode, const char* pPropName);
    // Hands the timelines and base values of one node over to another.
    void moveAnimationsFromNode(CCNode* fromNode, CCNode* toNode);

    int getSequenceId(const char* pSequenceName);
    CCBSequence* getSequence(int nSequenceId);

    void runAnimationsForSequenceNamed(const char* pName);
    void runAnimationsForSequenceNamedTweenDuration(const char* pName, float fTweenDuration);
    void runAnimationsForSequenceIdTweenDuration(int nSeqId, float fTweenDuration);

    void setAnimationCompletedCallback(CCObject* target, SEL_CallFunc callbackFunc);
    // A callback keyframe named "<target>:<name>" (target 1 for the root, 2 for the owner) runs a
    // copy of this action.
    void setCallFunc(CCCallFunc* callFunc, const std::string& callbackNamed);

    CCObject* actionForCallbackChannel(CCBSequenceProperty* channel);
    CCObject* actionForSoundChannel(CCBSequenceProperty* channel);

    void debug();

private:
    CCObject* getBaseValue(CCNode* pNode, const char* pPropName);
    CCActionInterval* getAction(CCBKeyframe* pKeyframe0, CCBKeyframe* pKeyframe1, const char* pPropName,
                                CCNode* pNode);
    void setAnimatedProperty(const char* pPropName, CCNode* pNode, CCObject* pValue, float fTweenDuraion);
    void setFirstFrame(CCNode* pNode, CCBSequenceProperty* pSeqProp, float fTweenDuration);
    CCActionInterval* getEaseAction(CCActionInterval* pAction, int nEasingType, float fEasingOpt);
    void runAction(CCNode* pNode, CCBSequenceProperty* pSeqProp, float fTweenDuration);
    void sequenceCompleted();
    void forgetNode(CCNode* pNode);

    CCArray* mSequences;
    // Nodes other than the root are retained while the manager animates them.
    std::map<CCNode*, CCDictionary*> mNodeSequences;
    std::map<CCNode*, CCDictionary*> mBaseValues;
    int mAutoPlaySequenceId;

    CCNode* mRootNode;
    CCObject* mOwner;
    CCSize mRootContainerSize;

    CCBAnimationManagerDelegate* mDelegate;
    CCBSequence* mRunningSequence;
    std::string mLastCompletedSequenceName;

    CCDictionary* mKeyframeCallFuncs;
    CCObject* mTarget;
    SEL_CallFunc mAnimationCompleteCallbackFunc;
};

// Sets a sprite's frame (a displayFrame keyframe).
class CCBSetSpriteFrame : public CCActionInstant
{
public:
    ~CCBSetSpriteFrame();
    static CCBSetSpriteFrame* create(CCSpriteFrame* pSpriteFrame);
    bool initWithSpriteFrame(CCSpriteFrame* pSpriteFrame);
    virtual void update(float time);
    virtual CCObject* copyWithZone(CCZone* pZone);

private:
    CCSpriteFrame* mSpriteFrame = NULL;
};

// Plays a sound effect (a sound keyframe) through the player set with setPlayer; without one the
// keyframe is passed over.
class CCBSoundEffect : public CCActionInstant
{
public:
    typedef void (*Player)(const char* pSoundFile, float pitch, float pan, float gain);
    static void setPlayer(Player player);

    static CCBSoundEffect* actionWithSoundFile(const std::string& file, float pitch, float pan, float gain);
    bool initWithSoundFile(const std::string& file, float pitch, float pan, float gain);
    virtual void update(float time);
    virtual CCObject* copyWithZone(CCZone* pZone);

private:
    std::string mSoundFile;
    float mPitch = 1, mPan = 0, mGain = 1;
};

// Turns from the current angle to another in a straight line (no shortest-way wrap).
class CCBRotateTo : public CCActionInterval
{
public:
    static CCBRotateTo* create(float fDuration, float fAngle);
    bool initWithDuration(float fDuration, float fAngle);
    virtual void update(float time);
    virtual CCObject* copyWithZone(CCZone* pZone);
    virtual void startWithTarget(CCNode* pNode);

private:
    float mStartAngle = 0;
    float mDstAngle = 0;
    float mDiffAngle = 0;
};

// The same for rotationX and rotationY.
class CCBRotateXTo : public CCActionInterval
{
public:
    static CCBRotateXTo* create(float fDuration, float fAngle, bool bY = false);
    virtual void update(float time);
    virtual CCObject* copyWithZone(CCZone* pZone);
    virtual void startWithTarget(CCNode* pNode);

private:
    float mStartAngle = 0;
    float mDstAngle = 0;
    float mDiffAngle = 0;
    bool mY = false;
};

// Holds the start of the inner action until its end, then jumps to the end (instant easing).
class CCBEaseInstant : public CCActionEase
{
public:
    static CCBEaseInstant* create(CCActionInterval* pAction);
    virtual void update(float dt);
    virtual CCObject* copyWithZone(CCZone* pZone);
};

NS_CC_EXT_END

#endif
