#ifndef __CCB_VALUE_H__
#define __CCB_VALUE_H__

#include "cocoa/CCArray.h"
#include "cocoa/CCObject.h"
#include "include/ccTypes.h"

#include <string>

NS_CC_EXT_BEGIN

// A colour as an object, so it can sit in the animation manager's containers.
class ccColor3BWapper : public CCObject
{
public:
    static ccColor3BWapper* create(const ccColor3B& color);
    const ccColor3B& getColor() const { return color; }

private:
    ccColor3B color;
};

enum
{
    kIntValue,
    kFloatValue,
    kBoolValue,
    kUnsignedCharValue,
    kStringValue,
    kArrayValue
};

// One value read from a file: keyframe values, base values of animated properties and custom
// properties.
class CCBValue : public CCObject
{
public:
    static CCBValue* create(int nValue);
    static CCBValue* create(bool bValue);
    static CCBValue* create(float fValue);
    static CCBValue* create(unsigned char byte);
    static CCBValue* create(const char* pStr);
    static CCBValue* create(CCArray* pArr);

    virtual ~CCBValue();

    int getIntValue();
    float getFloatValue();
    bool getBoolValue();
    unsigned char getByteValue();
    const char* getStringValue();
    CCArray* getArrayValue();
    int getType();

private:
    CCBValue() : mType(kIntValue), mArrayValue(NULL) { mValue.nValue = 0; }

    union
    {
        int nValue;
        float floatValue;
    } mValue;
    std::string m_strValue;
    int mType;
    CCArray* mArrayValue;
};

NS_CC_EXT_END

#endif
