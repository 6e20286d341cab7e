/*
 * Plays timelines loaded from CCB data on a tree of nodes. Per-node timeline dictionaries
 * (mNodeSequences) and base property values (mBaseValues) are keyed by node, and each non-root
 * node is retained once while it is in either map. Starting a timeline stops the nodes' actions
 * and sets each animated property to its first keyframe. It then runs one sequence of eased
 * intervals per property, resets properties the timeline leaves alone to their base values, and
 * schedules sequenceCompleted on the root. sequenceCompleted notifies the delegate and target,
 * then starts a chained timeline unless a callback already started one.
 */
#include "CCBAnimationManager.h"
#include "CCBReader.h"
#include "CCNode+CCBRelativePositioning.h"
#include "CCBSelectorResolver.h"
#include "actions/CCActionCopy.h"
#include "actions/CCActionEase.h"
#include "include/CCProtocols.h"
#include "sprite_nodes/CCSprite.h"
#include "support/CCPointExtension.h"

#include <set>
#include <sstream>

NS_CC_EXT_BEGIN

// The tag of the action that ends a timeline.
static const int kCCBAnimationTag = (int)0xCCB0A17;

CCBAnimationManager::CCBAnimationManager()
    : mSequences(NULL), mAutoPlaySequenceId(-1), mRootNode(NULL), mOwner(NULL),
      mRootContainerSize(CCSizeZero), mDelegate(NULL), mRunningSequence(NULL), mKeyframeCallFuncs(NULL),
      mTarget(NULL), mAnimationCompleteCallbackFunc(NULL)
{
    init();
}

bool CCBAnimationManager::init()
{
    // Both containers are created together, keyed on mSequences alone, so a second init leaves
    // them as they are.
    if (!mSequences)
    {
        mSequences = new CCArray();
        mSequences->init();
        mKeyframeCallFuncs = new CCDictionary();
    }
    return true;
}

CCBAnimationManager::~CCBAnimationManager()
{
    // Each node is released at most once. A node in both maps is released in this loop, so the
    // second loop skips nodes present here. The root is never released because it was never
    // retained.
    for (auto& entry : mNodeSequences)
    {
        entry.second->release();
        if (entry.first != mRootNode)
        {
            entry.first->release();
        }
    }
    for (auto& entry : mBaseValues)
    {
        entry.second->release();
        if (entry.first != mRootNode && mNodeSequences.find(entry.first) == mNodeSequences.end())
        {
            entry.first->release();
        }
    }
    CC_SAFE_RELEASE(mSequences);
    CC_SAFE_RELEASE(mRunningSequence);
    CC_SAFE_RELEASE(mKeyframeCallFuncs);
    CC_SAFE_RELEASE(mTarget);
    // The delegate is reference counted only when it is a CCObject, matching setDelegate.
    CCObject* delegate = dynamic_cast<CCObject*>(mDelegate);
    CC_SAFE_RELEASE(delegate);
}

void CCBAnimationManager::setSequences(CCArray* seq)
{
    // Retaining before releasing keeps the array alive when the same array is set again.
    CC_SAFE_RETAIN(seq);
    CC_SAFE_RELEASE(mSequences);
    mSequences = seq;
}

void CCBAnimationManager::setDelegate(CCBAnimationManagerDelegate* pDelegate)
{
    CCObject* oldDelegate = dynamic_cast<CCObject*>(mDelegate);
    CCObject* newDelegate = dynamic_cast<CCObject*>(pDelegate);
    CC_SAFE_RETAIN(newDelegate);
    CC_SAFE_RELEASE(oldDelegate);
    mDelegate = pDelegate;
}

const char* CCBAnimationManager::getRunningSequenceName()
{
    return mRunningSequence ? mRunningSequence->getName() : NULL;
}

const CCSize& CCBAnimationManager::getContainerSize(CCNode* pNode)
{
    // A NULL node, which is what a parentless node passes, is measured against mRootContainerSize.
    return pNode ? pNode->getContentSize() : mRootContainerSize;
}

// Keeps a node alive while the manager refers to it; the root holds the manager, so it is not
// retained back.
static void holdNode(CCNode* pNode, CCNode* pRoot, bool alreadyHeld)
{
    if (!alreadyHeld && pNode != pRoot)
    {
        pNode->retain();
    }
}

void CCBAnimationManager::addNode(CCNode* pNode, CCDictionary* pSeq)
{
    if (!pNode || !pSeq)
    {
        return;
    }
    // Read before any change: a node already in either map already holds its one retain.
    bool held = mNodeSequences.count(pNode) || mBaseValues.count(pNode);
    auto it = mNodeSequences.find(pNode);
    // Retained before the old dictionary is released, so passing the dictionary the node already
    // has leaves it alive.
    pSeq->retain();
    if (it != mNodeSequences.end())
    {
        it->second->release();
        it->second = pSeq;
        return;
    }
    holdNode(pNode, mRootNode, held);
    mNodeSequences[pNode] = pSeq;
}

void CCBAnimationManager::setBaseValue(CCObject* pValue, CCNode* pNode, const char* pPropName)
{
    if (!pNode || !pValue)
    {
        return;
    }
    auto it = mBaseValues.find(pNode);
    if (it == mBaseValues.end())
    {
        // The per-node dictionary starts with one owning reference, which forgetNode or the
        // destructor releases.
        bool held = mNodeSequences.count(pNode) > 0;
        holdNode(pNode, mRootNode, held);
        CCDictionary* props = new CCDictionary();
        it = mBaseValues.insert(std::make_pair(pNode, props)).first;
    }
    // A property set again overwrites its previous base value.
    it->second->setObject(pValue, pPropName);
}

CCObject* CCBAnimationManager::getBaseValue(CCNode* pNode, const char* pPropName)
{
    auto it = mBaseValues.find(pNode);
    // NULL when the node has no base values, or none for this property.
    return it == mBaseValues.end() ? NULL : it->second->objectForKey(pPropName);
}

void CCBAnimationManager::forgetNode(CCNode* pNode)
{
    bool held = false;
    auto seq = mNodeSequences.find(pNode);
    if (seq != mNodeSequences.end())
    {
        seq->second->release();
        mNodeSequences.erase(seq);
        held = true;
    }
    auto base = mBaseValues.find(pNode);
    if (base != mBaseValues.end())
    {
        base->second->release();
        mBaseValues.erase(base);
        held = true;
    }
    // The node's single retain is dropped only when one of the maps held it.
    if (held && pNode != mRootNode)
    {
        pNode->release();
    }
}

void CCBAnimationManager::moveAnimationsFromNode(CCNode* fromNode, CCNode* toNode)
{
    if (!fromNode || !toNode || fromNode == toNode)
    {
        return;
    }
    CCDictionary* seqs = NULL;
    CCDictionary* baseValues = NULL;
    auto seq = mNodeSequences.find(fromNode);
    if (seq != mNodeSequences.end())
    {
        seqs = seq->second;
        // Both dictionaries and the source node are retained before forgetNode releases the
        // manager's references, so they stay alive to be moved.
        seqs->retain();
    }
    auto base = mBaseValues.find(fromNode);
    if (base != mBaseValues.end())
    {
        baseValues = base->second;
        baseValues->retain();
    }
    fromNode->retain();
    forgetNode(fromNode);
    if (seqs)
    {
        // Replaces any timelines toNode already had; the base values below are merged key by key
        // and overwrite matching properties.
        addNode(toNode, seqs);
        seqs->release();
    }
    if (baseValues)
    {
        CCDictElement* element = NULL;
        CCDICT_FOREACH(baseValues, element)
        {
            setBaseValue(element->getObject(), toNode, element->getStrKey());
        }
        baseValues->release();
    }
    fromNode->release();
}

int CCBAnimationManager::getSequenceId(const char* pSequenceName)
{
    CCObject* pElement = NULL;
    CCARRAY_FOREACH(mSequences, pElement)
    {
        CCBSequence* seq = static_cast<CCBSequence*>(pElement);
        // A NULL or unknown name yields -1; the first timeline with a matching name wins.
        if (pSequenceName && strcmp(pSequenceName, seq->getName()) == 0)
        {
            return seq->getSequenceId();
        }
    }
    return -1;
}

CCBSequence* CCBAnimationManager::getSequence(int nSequenceId)
{
    CCObject* pElement = NULL;
    CCARRAY_FOREACH(mSequences, pElement)
    {
        CCBSequence* seq = static_cast<CCBSequence*>(pElement);
        if (seq->getSequenceId() == nSequenceId)
        {
            return seq;
        }
    }
    return NULL;
}

// The two floats of a pair value (position, scale, skew); the third entry, when present, is the type.
static bool pairOf(CCObject* pValue, float* x, float* y, int* type)
{
    CCArray* array = dynamic_cast<CCArray*>(pValue);
    // A value that is not an array, or has fewer than two entries, leaves the outputs untouched
    // and returns false.
    if (!array || array->count() < 2)
    {
        return false;
    }
    *x = static_cast<CCBValue*>(array->objectAtIndex(0))->getFloatValue();
    *y = static_cast<CCBValue*>(array->objectAtIndex(1))->getFloatValue();
    if (type)
    {
        *type = array->count() > 2 ? static_cast<CCBValue*>(array->objectAtIndex(2))->getIntValue() : 0;
    }
    return true;
}

CCActionInterval* CCBAnimationManager::getAction(CCBKeyframe* pKeyframe0, CCBKeyframe* pKeyframe1,
                                                 const char* pPropName, CCNode* pNode)
{
    // Length of the interval between two keyframes, or from time 0 when there is no first
    // keyframe. Example: keyframes at 0.5 and 2.0 give 1.5; times in reverse order give 0 instead
    // of a negative length.
    float duration = pKeyframe1->getTime() - (pKeyframe0 ? pKeyframe0->getTime() : 0);
    if (duration < 0)
    {
        duration = 0;
    }
    CCObject* value = pKeyframe1->getValue();
    CCBValue* ccbValue = dynamic_cast<CCBValue*>(value);

    // A known name whose value has the wrong type falls through the checks below and ends at the
    // log and NULL.
    if (strcmp(pPropName, "rotation") == 0 && ccbValue)
    {
        return CCBRotateTo::create(duration, ccbValue->getFloatValue());
    }
    if (strcmp(pPropName, "rotationX") == 0 && ccbValue)
    {
        return CCBRotateXTo::create(duration, ccbValue->getFloatValue());
    }
    if (strcmp(pPropName, "rotationY") == 0 && ccbValue)
    {
        // rotationY reuses the X rotation action with its flag set, which makes it drive the Y
        // axis.
        return CCBRotateXTo::create(duration, ccbValue->getFloatValue(), true);
    }
    if (strcmp(pPropName, "opacity") == 0 && ccbValue)
    {
        return CCFadeTo::create(duration, ccbValue->getByteValue());
    }
    if (strcmp(pPropName, "color") == 0)
    {
        ccColor3BWapper* color = dynamic_cast<ccColor3BWapper*>(value);
        if (color)
        {
            ccColor3B c = color->getColor();
            return CCTintTo::create(duration, c.r, c.g, c.b);
        }
    }
    else if (strcmp(pPropName, "visible") == 0 && ccbValue)
    {
        // Visibility and sprite frame do not interpolate: the change happens once, at the end of a
        // delay as long as the interval.
        CCFiniteTimeAction* change = NULL;
        if (ccbValue->getBoolValue())
        {
            change = CCShow::create();
        }
        else
        {
            change = CCHide::create();
        }
        return CCSequence::createWithTwoActions(CCDelayTime::create(duration), change);
    }
    else if (strcmp(pPropName, "displayFrame") == 0)
    {
        CCSpriteFrame* frame = dynamic_cast<CCSpriteFrame*>(value);
        if (frame)
        {
            return CCSequence::createWithTwoActions(CCDelayTime::create(duration),
                                                    CCBSetSpriteFrame::create(frame));
        }
    }
    else if (strcmp(pPropName, "position") == 0)
    {
        float baseX, baseY, x, y;
        int type = 0;
        // The position type comes from the third entry of the base value, not from the keyframe,
        // and stays 0 when there is no base value. The keyframe's pair is turned into an absolute
        // position within the parent's size.
        pairOf(getBaseValue(pNode, pPropName), &baseX, &baseY, &type);
        if (pairOf(value, &x, &y, NULL))
        {
            CCSize containerSize = getContainerSize(pNode->getParent());
            return CCMoveTo::create(duration, getAbsolutePosition(ccp(x, y), type, containerSize, pPropName));
        }
    }
    else if (strcmp(pPropName, "scale") == 0)
    {
        float baseX, baseY, x, y;
        int type = 0;
        pairOf(getBaseValue(pNode, pPropName), &baseX, &baseY, &type);
        if (pairOf(value, &x, &y, NULL))
        {
            // Example: a keyframe scale of 1.5 under this type, with a resolution scale of 2,
            // scales to 3.
            if (type == kCCBScaleTypeMultiplyResolution)
            {
                x *= CCBReader::getResolutionScale();
                y *= CCBReader::getResolutionScale();
            }
            return CCScaleTo::create(duration, x, y);
        }
    }
    else if (strcmp(pPropName, "skew") == 0)
    {
        float x, y;
        if (pairOf(value, &x, &y, NULL))
        {
            return CCSkewTo::create(duration, x, y);
        }
    }
    // Reached for any unsupported property and for any value of the wrong type.
    CCLog("CCBReader: Failed to create animation for property: %s", pPropName);
    return NULL;
}

void CCBAnimationManager::setAnimatedProperty(const char* pPropName, CCNode* pNode, CCObject* pValue,
                                              float fTweenDuration)
{
    // A positive tween turns the value into an action lasting fTweenDuration that starts from the
    // node's current state. getAction reads only the keyframe's time and value, and the action
    // runs without an ease wrapper.
    if (fTweenDuration > 0)
    {
        // A keyframe at the tween's end, reached linearly from where the node is.
        CCBKeyframe* kf1 = new CCBKeyframe();
        kf1->autorelease();
        kf1->setValue(pValue);
        kf1->setTime(fTweenDuration);
        kf1->setEasingType(kCCBKeyframeEasingLinear);
        CCActionInterval* tweenAction = getAction(NULL, kf1, pPropName, pNode);
        if (tweenAction)
        {
            pNode->runAction(tweenAction);
        }
        return;
    }

    // With no tween the value is applied at once; each property checks for the value type it needs
    // and does nothing if the type differs.
    CCBValue* ccbValue = dynamic_cast<CCBValue*>(pValue);
    if (strcmp(pPropName, "position") == 0)
    {
        float baseX, baseY, x, y;
        int type = 0;
        pairOf(getBaseValue(pNode, pPropName), &baseX, &baseY, &type);
        if (pairOf(pValue, &x, &y, NULL))
        {
            pNode->setPosition(
                getAbsolutePosition(ccp(x, y), type, getContainerSize(pNode->getParent()), pPropName));
        }
    }
    else if (strcmp(pPropName, "scale") == 0)
    {
        float baseX, baseY, x, y;
        int type = 0;
        pairOf(getBaseValue(pNode, pPropName), &baseX, &baseY, &type);
        if (pairOf(pValue, &x, &y, NULL))
        {
            // The base value's type decides how the pair is applied, as for position.
            setRelativeScale(pNode, x, y, type, pPropName);
        }
    }
    else if (strcmp(pPropName, "skew") == 0)
    {
        float x, y;
        if (pairOf(pValue, &x, &y, NULL))
        {
            pNode->setSkewX(x);
            pNode->setSkewY(y);
        }
    }
    else if (strcmp(pPropName, "rotation") == 0 && ccbValue)
    {
        pNode->setRotation(ccbValue->getFloatValue());
    }
    else if (strcmp(pPropName, "rotationX") == 0 && ccbValue)
    {
        pNode->setRotationX(ccbValue->getFloatValue());
    }
    else if (strcmp(pPropName, "rotationY") == 0 && ccbValue)
    {
        pNode->setRotationY(ccbValue->getFloatValue());
    }
    else if (strcmp(pPropName, "opacity") == 0 && ccbValue)
    {
        // Opacity and color apply only to nodes that implement CCRGBAProtocol; other nodes are
        // left unchanged.
        CCRGBAProtocol* rgba = dynamic_cast<CCRGBAProtocol*>(pNode);
        if (rgba)
        {
            rgba->setOpacity(ccbValue->getByteValue());
        }
    }
    else if (strcmp(pPropName, "displayFrame") == 0)
    {
        CCSprite* sprite = dynamic_cast<CCSprite*>(pNode);
        CCSpriteFrame* frame = dynamic_cast<CCSpriteFrame*>(pValue);
        if (sprite && frame)
        {
            sprite->setDisplayFrame(frame);
        }
    }
    else if (strcmp(pPropName, "color") == 0)
    {
        CCRGBAProtocol* rgba = dynamic_cast<CCRGBAProtocol*>(pNode);
        ccColor3BWapper* color = dynamic_cast<ccColor3BWapper*>(pValue);
        if (rgba && color)
        {
            rgba->setColor(color->getColor());
        }
    }
    else if (strcmp(pPropName, "visible") == 0 && ccbValue)
    {
        pNode->setVisible(ccbValue->getBoolValue());
    }
    else
    {
        CCLog("unsupported property name is %s", pPropName);
    }
}

void CCBAnimationManager::setFirstFrame(CCNode* pNode, CCBSequenceProperty* pSeqProp, float fTweenDuration)
{
    CCArray* keyframes = pSeqProp->getKeyframes();
    // With a tween, either branch moves the property toward its start value over the tween instead
    // of setting it at once.
    if (keyframes->count() == 0)
    {
        // Nothing animates it: back to its base value.
        CCObject* baseValue = getBaseValue(pNode, pSeqProp->getName());
        if (baseValue)
        {
            setAnimatedProperty(pSeqProp->getName(), pNode, baseValue, fTweenDuration);
        }
    }
    else
    {
        // Only the first keyframe's value is used here; runAction plays the rest.
        CCBKeyframe* keyframe = static_cast<CCBKeyframe*>(keyframes->objectAtIndex(0));
        if (keyframe->getValue())
        {
            setAnimatedProperty(pSeqProp->getName(), pNode, keyframe->getValue(), fTweenDuration);
        }
    }
}

CCActionInterval* CCBAnimationManager::getEaseAction(CCActionInterval* pAction, int nEasingType,
                                                     float fEasingOpt)
{
    // Cubic and elastic easings pass fEasingOpt to the ease action; back and bounce do not use it.
    // An unknown type is logged and the action runs unwrapped.
    switch (nEasingType)
    {
    case kCCBKeyframeEasingLinear:
        return pAction;
    case kCCBKeyframeEasingInstant:
        return CCBEaseInstant::create(pAction);
    case kCCBKeyframeEasingCubicIn:
        return CCEaseIn::create(pAction, fEasingOpt);
    case kCCBKeyframeEasingCubicOut:
        return CCEaseOut::create(pAction, fEasingOpt);
    case kCCBKeyframeEasingCubicInOut:
        return CCEaseInOut::create(pAction, fEasingOpt);
    case kCCBKeyframeEasingBackIn:
        return CCEaseBackIn::create(pAction);
    case kCCBKeyframeEasingBackOut:
        return CCEaseBackOut::create(pAction);
    case kCCBKeyframeEasingBackInOut:
        return CCEaseBackInOut::create(pAction);
    case kCCBKeyframeEasingBounceIn:
        return CCEaseBounceIn::create(pAction);
    case kCCBKeyframeEasingBounceOut:
        return CCEaseBounceOut::create(pAction);
    case kCCBKeyframeEasingBounceInOut:
        return CCEaseBounceInOut::create(pAction);
    case kCCBKeyframeEasingElasticIn:
        return CCEaseElasticIn::create(pAction, fEasingOpt);
    case kCCBKeyframeEasingElasticOut:
        return CCEaseElasticOut::create(pAction, fEasingOpt);
    case kCCBKeyframeEasingElasticInOut:
        return CCEaseElasticInOut::create(pAction, fEasingOpt);
    default:
        CCLog("CCBReader: Unkown easing type %d", nEasingType);
        return pAction;
    }
}

void CCBAnimationManager::runAction(CCNode* pNode, CCBSequenceProperty* pSeqProp, float fTweenDuration)
{
    CCArray* keyframes = pSeqProp->getKeyframes();
    unsigned int numKeyframes = keyframes->count();
    // A property with fewer than two keyframes has no interval to play; setFirstFrame has already
    // set its value.
    if (numKeyframes < 2)
    {
        return;
    }
    CCArray* actions = CCArray::create();
    CCBKeyframe* keyframeFirst = static_cast<CCBKeyframe*>(keyframes->objectAtIndex(0));
    // The sequence waits for the tween plus the first keyframe's time. Example: a first keyframe
    // at 0.25 and a tween of 0.5 give a 0.75 delay before the first interval.
    float timeFirst = keyframeFirst->getTime() + fTweenDuration;
    if (timeFirst > 0)
    {
        actions->addObject(CCDelayTime::create(timeFirst));
    }
    for (unsigned int i = 0; i + 1 < numKeyframes; ++i)
    {
        CCBKeyframe* kf0 = static_cast<CCBKeyframe*>(keyframes->objectAtIndex(i));
        CCBKeyframe* kf1 = static_cast<CCBKeyframe*>(keyframes->objectAtIndex(i + 1));
        CCActionInterval* action = getAction(kf0, kf1, pSeqProp->getName(), pNode);
        if (action)
        {
            // Each interval is eased by the easing of the keyframe it starts from; a pair
            // getAction cannot build adds nothing.
            actions->addObject(getEaseAction(action, kf0->getEasingType(), kf0->getEasingOpt()));
        }
    }
    if (actions->count() > 0)
    {
        pNode->runAction(CCSequence::create(actions));
    }
}

void CCBAnimationManager::runAnimationsForSequenceNamed(const char* pName)
{
    runAnimationsForSequenceNamedTweenDuration(pName, 0);
}

void CCBAnimationManager::runAnimationsForSequenceNamedTweenDuration(const char* pName, float fTweenDuration)
{
    int seqId = getSequenceId(pName);
    // An unknown or NULL name is logged and changes nothing, so the running timeline keeps
    // playing.
    if (seqId == -1)
    {
        CCLog("CCBAnimationManager: no timeline named '%s'", pName ? pName : "");
        return;
    }
    runAnimationsForSequenceIdTweenDuration(seqId, fTweenDuration);
}

void CCBAnimationManager::runAnimationsForSequenceIdTweenDuration(int nSeqId, float fTweenDuration)
{
    CCBSequence* seq = getSequence(nSeqId);
    if (!seq || !mRootNode)
    {
        CCLog("CCBAnimationManager: no timeline with id %d", nSeqId);
        return;
    }
    // Stops the pending completion action of any earlier timeline, so only the new one reports
    // completion.
    mRootNode->stopActionByTag(kCCBAnimationTag);

    for (auto& entry : mNodeSequences)
    {
        CCNode* node = entry.first;
        // Every action on each animated node is stopped, including ones started elsewhere, before
        // the new timeline's actions begin.
        node->stopAllActions();

        std::set<std::string> seqNodePropNames;
        // A node's timelines are keyed by sequence id; a node that is not in this timeline gets
        // only the base-value reset below.
        CCDictionary* seqNodeProps = static_cast<CCDictionary*>(entry.second->objectForKey(nSeqId));
        if (seqNodeProps)
        {
            CCDictElement* element = NULL;
            CCDICT_FOREACH(seqNodeProps, element)
            {
                CCBSequenceProperty* seqProp = static_cast<CCBSequenceProperty*>(element->getObject());
                seqNodePropNames.insert(element->getStrKey());
                setFirstFrame(node, seqProp, fTweenDuration);
                // setFirstFrame runs before runAction for each property, so the node shows the
                // first keyframe while the sequence's first delay runs.
                runAction(node, seqProp, fTweenDuration);
            }
        }

        // What other timelines changed goes back to its base value.
        auto base = mBaseValues.find(node);
        if (base != mBaseValues.end())
        {
            CCDictElement* element = NULL;
            CCDictionary* baseValues = base->second;
            CCDICT_FOREACH(baseValues, element)
            {
                // Properties this timeline animates are skipped, so the reset does not compete
                // with the running actions.
                if (seqNodePropNames.find(element->getStrKey()) == seqNodePropNames.end())
                {
                    setAnimatedProperty(element->getStrKey(), node, element->getObject(), fTweenDuration);
                }
            }
        }
    }

    // The end of the timeline.
    CCAction* completeAction = CCSequence::createWithTwoActions(
        CCDelayTime::create(seq->getDuration() + fTweenDuration),
        CCCallFunc::create(this, callfunc_selector(CCBAnimationManager::sequenceCompleted)));
    // The tag lets the next start of a timeline cancel this action through stopActionByTag.
    completeAction->setTag(kCCBAnimationTag);
    mRootNode->runAction(completeAction);

    // Callback and sound channels run as separate, untagged sequences on the root.
    if (seq->getCallbackChannel())
    {
        CCAction* action = static_cast<CCAction*>(actionForCallbackChannel(seq->getCallbackChannel()));
        if (action)
        {
            mRootNode->runAction(action);
        }
    }
    if (seq->getSoundChannel())
    {
        CCAction* action = static_cast<CCAction*>(actionForSoundChannel(seq->getSoundChannel()));
        if (action)
        {
            mRootNode->runAction(action);
        }
    }

    // Retained before the old one is released, so restarting the same timeline keeps it alive.
    seq->retain();
    CC_SAFE_RELEASE(mRunningSequence);
    mRunningSequence = seq;
}

void CCBAnimationManager::setAnimationCompletedCallback(CCObject* target, SEL_CallFunc callbackFunc)
{
    CC_SAFE_RETAIN(target);
    CC_SAFE_RELEASE(mTarget);
    mTarget = target;
    mAnimationCompleteCallbackFunc = callbackFunc;
}

void CCBAnimationManager::setCallFunc(CCCallFunc* callFunc, const std::string& callbackNamed)
{
    // Lookups in actionForCallbackChannel use keys built as target type, a colon, then the
    // selector name.
    mKeyframeCallFuncs->setObject(callFunc, callbackNamed);
}

CCObject* CCBAnimationManager::actionForCallbackChannel(CCBSequenceProperty* channel)
{
    float lastKeyframeTime = 0;
    CCArray* actions = CCArray::create();
    CCObject* pElement = NULL;
    CCARRAY_FOREACH(channel->getKeyframes(), pElement)
    {
        CCBKeyframe* keyframe = static_cast<CCBKeyframe*>(pElement);
        // Delays are relative to the previous keyframe. Example: keyframes at 0.5, 0.5 and 1.25
        // give a delay of 0.5, none, then 0.75. A keyframe skipped below still keeps its delay, so
        // later keyframes stay on time.
        float timeSinceLastKeyframe = keyframe->getTime() - lastKeyframeTime;
        lastKeyframeTime = keyframe->getTime();
        if (timeSinceLastKeyframe > 0)
        {
            actions->addObject(CCDelayTime::create(timeSinceLastKeyframe));
        }

        CCArray* keyVal = static_cast<CCArray*>(keyframe->getValue());
        std::string selectorName = static_cast<CCBValue*>(keyVal->objectAtIndex(0))->getStringValue();
        int selectorTarget = static_cast<CCBValue*>(keyVal->objectAtIndex(1))->getIntValue();

        std::ostringstream key;
        // For target type t and selector name n, the lookup key is t:n.
        key << selectorTarget << ":" << selectorName;
        CCCallFunc* registered = static_cast<CCCallFunc*>(mKeyframeCallFuncs->objectForKey(key.str()));
        if (registered)
        {
            // A copy is run, so each start of the timeline gets its own action instance.
            actions->addObject(static_cast<CCCallFunc*>(registered->copy()->autorelease()));
            continue;
        }

        CCObject* target = NULL;
        // Only the document root and owner target types resolve to an object; any other type skips
        // the keyframe.
        if (selectorTarget == kCCBTargetTypeDocumentRoot)
        {
            target = mRootNode;
        }
        else if (selectorTarget == kCCBTargetTypeOwner)
        {
            target = mOwner;
        }
        if (!target)
        {
            continue;
        }
        if (selectorName.empty())
        {
            CCLog("Unexpected empty selector.");
            continue;
        }
        SEL_CallFuncN selCallFunc = 0;
        CCBSelectorResolver* targetAsCCBSelectorResolver = dynamic_cast<CCBSelectorResolver*>(target);
        if (targetAsCCBSelectorResolver)
        {
            selCallFunc =
                targetAsCCBSelectorResolver->onResolveCCBCCCallFuncSelector(target, selectorName.c_str());
        }
        // Without a resolver, or when the resolver returns no selector, the keyframe is logged and
        // skipped.
        if (selCallFunc == 0)
        {
            CCLog("Skipping selector '%s' since no CCBSelectorResolver is present.", selectorName.c_str());
        }
        else
        {
            actions->addObject(CCCallFuncN::create(target, selCallFunc));
        }
    }
    // A channel that produced no actions yields NULL, which the caller does not run.
    if (actions->count() < 1)
    {
        return NULL;
    }
    return CCSequence::create(actions);
}

CCObject* CCBAnimationManager::actionForSoundChannel(CCBSequenceProperty* channel)
{
    float lastKeyframeTime = 0;
    CCArray* actions = CCArray::create();
    CCObject* pElement = NULL;
    CCARRAY_FOREACH(channel->getKeyframes(), pElement)
    {
        CCBKeyframe* keyframe = static_cast<CCBKeyframe*>(pElement);
        float timeSinceLastKeyframe = keyframe->getTime() - lastKeyframeTime;
        lastKeyframeTime = keyframe->getTime();
        if (timeSinceLastKeyframe > 0)
        {
            actions->addObject(CCDelayTime::create(timeSinceLastKeyframe));
        }
        CCArray* keyVal = static_cast<CCArray*>(keyframe->getValue());
        // Each sound keyframe holds the file, pitch, pan and gain at entries 0 to 3.
        std::string soundFile = static_cast<CCBValue*>(keyVal->objectAtIndex(0))->getStringValue();
        float pitch = static_cast<CCBValue*>(keyVal->objectAtIndex(1))->getFloatValue();
        float pan = static_cast<CCBValue*>(keyVal->objectAtIndex(2))->getFloatValue();
        float gain = static_cast<CCBValue*>(keyVal->objectAtIndex(3))->getFloatValue();
        actions->addObject(CCBSoundEffect::actionWithSoundFile(soundFile, pitch, pan, gain));
    }
    if (actions->count() < 1)
    {
        return NULL;
    }
    return CCSequence::create(actions);
}

void CCBAnimationManager::sequenceCompleted()
{
    // A second call after completion does nothing.
    if (!mRunningSequence)
    {
        return;
    }
    // Kept until the end of this call: the delegate or the callback may start another timeline.
    CCBSequence* completed = mRunningSequence;
    // Cleared before notifying: if the delegate or callback starts a timeline, mRunningSequence is
    // set again and the chained timeline is skipped. Example: the chained id is 2 and the callback
    // runs another timeline, so timeline 2 does not start.
    mRunningSequence = NULL;
    std::string runningSequenceName = completed->getName();
    int nextSeqId = completed->getChainedSequenceId();
    // Already updated by the time the delegate and the callback run.
    mLastCompletedSequenceName = runningSequenceName;

    // Retained for the rest of the call, because the delegate or callback may drop the last other
    // reference to the manager.
    retain();
    if (mDelegate)
    {
        mDelegate->completedAnimationSequenceNamed(runningSequenceName.c_str());
    }
    if (mTarget && mAnimationCompleteCallbackFunc)
    {
        CCObject* target = mTarget;
        SEL_CallFunc callback = mAnimationCompleteCallbackFunc;
        (target->*callback)();
    }
    if (nextSeqId != -1 && !mRunningSequence)
    {
        // Chained timelines start with no tween.
        runAnimationsForSequenceIdTweenDuration(nextSeqId, 0);
    }
    // Drops the reference mRunningSequence held, then the self-retain; the last release may free
    // the manager.
    completed->release();
    release();
}

void CCBAnimationManager::debug()
{
    CCLog("CCBAnimationManager: %u animated nodes, %u timelines", (unsigned)mNodeSequences.size(),
          mSequences->count());
}

// --- actions ------------------------------------------------------------------------------------

CCBSetSpriteFrame::~CCBSetSpriteFrame()
{
    CC_SAFE_RELEASE(mSpriteFrame);
}

CCBSetSpriteFrame* CCBSetSpriteFrame::create(CCSpriteFrame* pSpriteFrame)
{
    CCBSetSpriteFrame* ret = new CCBSetSpriteFrame();
    ret->initWithSpriteFrame(pSpriteFrame);
    ret->autorelease();
    return ret;
}

bool CCBSetSpriteFrame::initWithSpriteFrame(CCSpriteFrame* pSpriteFrame)
{
    CC_SAFE_RETAIN(pSpriteFrame);
    // Retaining before releasing keeps the frame alive when the same frame is set again.
    CC_SAFE_RELEASE(mSpriteFrame);
    mSpriteFrame = pSpriteFrame;
    return true;
}

void CCBSetSpriteFrame::update(float time)
{
    // Ignores the progress: each update sets the frame on a sprite target and does nothing on
    // other nodes.
    CCSprite* sprite = dynamic_cast<CCSprite*>(m_pTarget);
    if (sprite && mSpriteFrame)
    {
        sprite->setDisplayFrame(mSpriteFrame);
    }
}

CCObject* CCBSetSpriteFrame::copyWithZone(CCZone* pZone)
{
    CCZone* pNewZone = NULL;
    CCBSetSpriteFrame* pRet = ccActionCopyTarget<CCBSetSpriteFrame>(pZone, pNewZone);
    CCActionInstant::copyWithZone(pZone);
    // The copy retains the same sprite frame instead of copying it.
    pRet->initWithSpriteFrame(mSpriteFrame);
    CC_SAFE_DELETE(pNewZone);
    return pRet;
}

// One player is shared by every sound effect; until setPlayer is called, sound keyframes play
// nothing.
static CCBSoundEffect::Player s_soundPlayer = NULL;

void CCBSoundEffect::setPlayer(Player player)
{
    s_soundPlayer = player;
}

CCBSoundEffect* CCBSoundEffect::actionWithSoundFile(const std::string& file, float pitch, float pan,
                                                    float gain)
{
    CCBSoundEffect* ret = new CCBSoundEffect();
    ret->initWithSoundFile(file, pitch, pan, gain);
    ret->autorelease();
    return ret;
}

bool CCBSoundEffect::initWithSoundFile(const std::string& file, float pitch, float pan, float gain)
{
    mSoundFile = file;
    mPitch = pitch;
    mPan = pan;
    mGain = gain;
    return true;
}

void CCBSoundEffect::update(float time)
{
    if (s_soundPlayer)
    {
        // The player receives the stored file, pitch, pan and gain unchanged each time update
        // runs.
        s_soundPlayer(mSoundFile.c_str(), mPitch, mPan, mGain);
    }
}

CCObject* CCBSoundEffect::copyWithZone(CCZone* pZone)
{
    CCZone* pNewZone = NULL;
    CCBSoundEffect* pRet = ccActionCopyTarget<CCBSoundEffect>(pZone, pNewZone);
    CCActionInstant::copyWithZone(pZone);
    pRet->initWithSoundFile(mSoundFile, mPitch, mPan, mGain);
    CC_SAFE_DELETE(pNewZone);
    return pRet;
}

CCBRotateTo* CCBRotateTo::create(float fDuration, float fAngle)
{
    CCBRotateTo* ret = new CCBRotateTo();
    ret->initWithDuration(fDuration, fAngle);
    ret->autorelease();
    return ret;
}

bool CCBRotateTo::initWithDuration(float fDuration, float fAngle)
{
    CCActionInterval::initWithDuration(fDuration);
    mDstAngle = fAngle;
    return true;
}

CCObject* CCBRotateTo::copyWithZone(CCZone* pZone)
{
    CCZone* pNewZone = NULL;
    CCBRotateTo* pCopy = ccActionCopyTarget<CCBRotateTo>(pZone, pNewZone);
    CCActionInterval::copyWithZone(pZone);
    pCopy->initWithDuration(m_fDuration, mDstAngle);
    CC_SAFE_DELETE(pNewZone);
    return pCopy;
}

void CCBRotateTo::startWithTarget(CCNode* pNode)
{
    CCActionInterval::startWithTarget(pNode);
    // The start angle is read when the action starts, so the rotation runs from wherever the node
    // is then. Example: from 30 to 90, progress 0.5 gives 60. There is no wrap-around, so going
    // from 350 to 10 turns back 340 degrees.
    mStartAngle = m_pTarget->getRotation();
    mDiffAngle = mDstAngle - mStartAngle;
}

void CCBRotateTo::update(float time)
{
    m_pTarget->setRotation(mStartAngle + (mDiffAngle * time));
}

CCBRotateXTo* CCBRotateXTo::create(float fDuration, float fAngle, bool bY)
{
    CCBRotateXTo* ret = new CCBRotateXTo();
    ret->CCActionInterval::initWithDuration(fDuration);
    ret->mDstAngle = fAngle;
    ret->mY = bY;
    ret->autorelease();
    return ret;
}

CCObject* CCBRotateXTo::copyWithZone(CCZone* pZone)
{
    CCZone* pNewZone = NULL;
    CCBRotateXTo* pCopy = ccActionCopyTarget<CCBRotateXTo>(pZone, pNewZone);
    CCActionInterval::copyWithZone(pZone);
    pCopy->CCActionInterval::initWithDuration(m_fDuration);
    pCopy->mDstAngle = mDstAngle;
    pCopy->mY = mY;
    CC_SAFE_DELETE(pNewZone);
    return pCopy;
}

void CCBRotateXTo::startWithTarget(CCNode* pNode)
{
    CCActionInterval::startWithTarget(pNode);
    // mY picks the axis that is read here and written in update.
    mStartAngle = mY ? m_pTarget->getRotationY() : m_pTarget->getRotationX();
    mDiffAngle = mDstAngle - mStartAngle;
}

void CCBRotateXTo::update(float time)
{
    float angle = mStartAngle + (mDiffAngle * time);
    if (mY)
    {
        m_pTarget->setRotationY(angle);
    }
    else
    {
        m_pTarget->setRotationX(angle);
    }
}

CCBEaseInstant* CCBEaseInstant::create(CCActionInterval* pAction)
{
    CCBEaseInstant* ret = new CCBEaseInstant();
    if (ret->initWithAction(pAction))
    {
        ret->autorelease();
        return ret;
    }
    delete ret;
    return NULL;
}

void CCBEaseInstant::update(float dt)
{
    // Holds the inner action at its start until progress reaches 1, then jumps to its end.
    // Example: at 0.99 the inner action is still at 0.
    m_pInner->update(dt < 1 ? 0 : 1);
}

CCObject* CCBEaseInstant::copyWithZone(CCZone* pZone)
{
    CCZone* pNewZone = NULL;
    CCBEaseInstant* pCopy = ccActionCopyTarget<CCBEaseInstant>(pZone, pNewZone);
    CCActionInterval::copyWithZone(pZone);
    // The inner action is copied too, so the copy does not share it with the original.
    pCopy->initWithAction((CCActionInterval*)(m_pInner->copy()->autorelease()));
    CC_SAFE_DELETE(pNewZone);
    return pCopy;
}

NS_CC_EXT_END
