/*
 * Holds one keyframe of a property timeline: a retained value, its time, and the easing type and
 * option that shape the change towards the next keyframe.
 */
#ifndef __CCB_KEYFRAME_H__
#define __CCB_KEYFRAME_H__

#include "cocoa/CCObject.h"

NS_CC_EXT_BEGIN

enum
{
    // Entries count up from 0 in this order, and an easing type is a plain int checked against
    // them, so reordering entries changes what stored types mean.
    kCCBKeyframeEasingInstant,
    kCCBKeyframeEasingLinear,
    kCCBKeyframeEasingCubicIn,
    kCCBKeyframeEasingCubicOut,
    kCCBKeyframeEasingCubicInOut,
    kCCBKeyframeEasingElasticIn,
    kCCBKeyframeEasingElasticOut,
    kCCBKeyframeEasingElasticInOut,
    kCCBKeyframeEasingBounceIn,
    kCCBKeyframeEasingBounceOut,
    kCCBKeyframeEasingBounceInOut,
    kCCBKeyframeEasingBackIn,
    kCCBKeyframeEasingBackOut,
    kCCBKeyframeEasingBackInOut
};

// A value at a time of a timeline, and the easing towards the next keyframe.
class CCBKeyframe : public CCObject
{
public:
    CCBKeyframe();
    virtual ~CCBKeyframe();

    CCObject* getValue();
    // Retained.
    void setValue(CCObject* pValue);
    float getTime() { return mTime; }
    void setTime(float fTime) { mTime = fTime; }
    int getEasingType() { return mEasingType; }
    void setEasingType(int nEasingType) { mEasingType = nEasingType; }
    float getEasingOpt() { return mEasingOpt; }
    void setEasingOpt(float fEasingOpt) { mEasingOpt = fEasingOpt; }

private:
    CCObject* mValue;
    float mTime;
    int mEasingType;
    // Passed along with the easing type to the manager's getEaseAction.
    float mEasingOpt;
};

NS_CC_EXT_END

#endif
