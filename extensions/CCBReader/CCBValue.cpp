/*
 * Implements the reference-counted value, keyframe, timeline-property and timeline objects the
 * reader builds from a file. Every CCBValue factory allocates with new and hands the object back
 * autoreleased, so a holder must retain it to keep it. The keyframe and timeline setters retain
 * the new object before releasing the old one, and each destructor releases whatever its object
 * still holds.
 */
#include "CCBValue.h"
#include "CCBKeyframe.h"
#include "CCBSequence.h"
#include "CCBSequenceProperty.h"

NS_CC_EXT_BEGIN

ccColor3BWapper* ccColor3BWapper::create(const ccColor3B& color)
{
    ccColor3BWapper* ret = new ccColor3BWapper();
    ret->color = color;
    ret->autorelease();
    return ret;
}

// Shared tail of every CCBValue factory, so each caller receives an autoreleased object.
static CCBValue* autoreleased(CCBValue* value)
{
    value->autorelease();
    return value;
}

CCBValue* CCBValue::create(int nValue)
{
    CCBValue* ret = new CCBValue();
    ret->mValue.nValue = nValue;
    ret->mType = kIntValue;
    return autoreleased(ret);
}

CCBValue* CCBValue::create(bool bValue)
{
    CCBValue* ret = new CCBValue();
    // Bools share the integer slot as 1 or 0, so getIntValue on a bool value yields 0 or 1.
    ret->mValue.nValue = bValue ? 1 : 0;
    ret->mType = kBoolValue;
    return autoreleased(ret);
}

CCBValue* CCBValue::create(float fValue)
{
    CCBValue* ret = new CCBValue();
    ret->mValue.floatValue = fValue;
    ret->mType = kFloatValue;
    return autoreleased(ret);
}

CCBValue* CCBValue::create(unsigned char byte)
{
    CCBValue* ret = new CCBValue();
    ret->mValue.nValue = byte;
    ret->mType = kUnsignedCharValue;
    return autoreleased(ret);
}

CCBValue* CCBValue::create(const char* pStr)
{
    CCBValue* ret = new CCBValue();
    // A null string is stored as empty; numeric getters on string or array values read the zero
    // the private constructor put in the integer slot.
    ret->m_strValue = pStr ? pStr : "";
    ret->mType = kStringValue;
    return autoreleased(ret);
}

CCBValue* CCBValue::create(CCArray* pArr)
{
    CCBValue* ret = new CCBValue();
    ret->mArrayValue = pArr;
    CC_SAFE_RETAIN(pArr);
    ret->mType = kArrayValue;
    return autoreleased(ret);
}

CCBValue::~CCBValue()
{
    CC_SAFE_RELEASE(mArrayValue);
}

int CCBValue::getIntValue()
{
    // Floats truncate toward zero here: 2.9 gives 2 and -2.9 gives -2.
    return mType == kFloatValue ? (int)mValue.floatValue : mValue.nValue;
}

float CCBValue::getFloatValue()
{
    return mType == kFloatValue ? mValue.floatValue : (float)mValue.nValue;
}

bool CCBValue::getBoolValue()
{
    return mType == kFloatValue ? mValue.floatValue != 0 : mValue.nValue != 0;
}

unsigned char CCBValue::getByteValue()
{
    // Goes through the int value, so out-of-range numbers wrap: a float 300.7 becomes 300 and then
    // byte 44.
    return (unsigned char)getIntValue();
}

const char* CCBValue::getStringValue()
{
    return m_strValue.c_str();
}

CCArray* CCBValue::getArrayValue()
{
    return mArrayValue;
}

int CCBValue::getType()
{
    return mType;
}

CCBKeyframe::CCBKeyframe() : mValue(NULL), mTime(0), mEasingType(0), mEasingOpt(0) {}

CCBKeyframe::~CCBKeyframe()
{
    CC_SAFE_RELEASE(mValue);
}

CCObject* CCBKeyframe::getValue()
{
    return mValue;
}

void CCBKeyframe::setValue(CCObject* pValue)
{
    // Retaining before releasing keeps the object alive when the same value is set again.
    CC_SAFE_RETAIN(pValue);
    CC_SAFE_RELEASE(mValue);
    mValue = pValue;
}

CCBSequenceProperty::CCBSequenceProperty() : mType(0), mKeyframes(NULL)
{
    init();
}

bool CCBSequenceProperty::init()
{
    // Calling init again keeps the existing keyframe array, since the constructor has already made
    // one.
    if (!mKeyframes)
    {
        mKeyframes = new CCArray();
        mKeyframes->init();
    }
    return true;
}

CCBSequenceProperty::~CCBSequenceProperty()
{
    CC_SAFE_RELEASE(mKeyframes);
}

CCBSequence::CCBSequence()
    : mDuration(0), mSequenceId(0), mChainedSequenceId(-1), mCallbackChannel(NULL), mSoundChannel(NULL)
{
}

CCBSequence::~CCBSequence()
{
    CC_SAFE_RELEASE(mCallbackChannel);
    CC_SAFE_RELEASE(mSoundChannel);
}

void CCBSequence::setCallbackChannel(CCBSequenceProperty* callbackChannel)
{
    CC_SAFE_RETAIN(callbackChannel);
    CC_SAFE_RELEASE(mCallbackChannel);
    mCallbackChannel = callbackChannel;
}

void CCBSequence::setSoundChannel(CCBSequenceProperty* soundChannel)
{
    CC_SAFE_RETAIN(soundChannel);
    CC_SAFE_RELEASE(mSoundChannel);
    mSoundChannel = soundChannel;
}

NS_CC_EXT_END
