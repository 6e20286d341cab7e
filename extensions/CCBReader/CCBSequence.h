#ifndef __CCB_SEQUENCE_H__
#define __CCB_SEQUENCE_H__

#include "CCBSequenceProperty.h"

#include <string>

NS_CC_EXT_BEGIN

// A timeline of a file: its length, name, id, the timeline that follows it, and its callback and
// sound channels.
class CCBSequence : public CCObject
{
public:
    CCBSequence();
    virtual ~CCBSequence();

    float getDuration() { return mDuration; }
    void setDuration(float fDuration) { mDuration = fDuration; }
    const char* getName() { return mName.c_str(); }
    void setName(const char* pName) { mName = pName; }
    int getSequenceId() { return mSequenceId; }
    void setSequenceId(int nSequenceId) { mSequenceId = nSequenceId; }
    // -1 when no timeline follows.
    int getChainedSequenceId() { return mChainedSequenceId; }
    void setChainedSequenceId(int nChainedSequenceId) { mChainedSequenceId = nChainedSequenceId; }

    CCBSequenceProperty* getCallbackChannel() { return mCallbackChannel; }
    void setCallbackChannel(CCBSequenceProperty* callbackChannel);
    CCBSequenceProperty* getSoundChannel() { return mSoundChannel; }
    void setSoundChannel(CCBSequenceProperty* soundChannel);

private:
    float mDuration;
    std::string mName;
    int mSequenceId;
    int mChainedSequenceId;
    CCBSequenceProperty* mCallbackChannel;
    CCBSequenceProperty* mSoundChannel;
};

NS_CC_EXT_END

#endif
