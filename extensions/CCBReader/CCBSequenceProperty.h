#ifndef __CCB_SEQUENCE_PROPERTY_H__
#define __CCB_SEQUENCE_PROPERTY_H__

#include "CCBKeyframe.h"
#include "cocoa/CCArray.h"

#include <string>

NS_CC_EXT_BEGIN

// The keyframes of one property of one node in one timeline (also the callback and sound channels).
class CCBSequenceProperty : public CCObject
{
public:
    CCBSequenceProperty();
    virtual ~CCBSequenceProperty();

    virtual bool init();

    const char* getName() { return mName.c_str(); }
    void setName(const char* pName) { mName = pName; }
    int getType() { return mType; }
    void setType(int nType) { mType = nType; }
    CCArray* getKeyframes() { return mKeyframes; }

private:
    std::string mName;
    int mType;
    CCArray* mKeyframes;
};

NS_CC_EXT_END

#endif
