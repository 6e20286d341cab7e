#ifndef __CC_LUA_VALUE_H__
#define __CC_LUA_VALUE_H__

#include "cocoa/CCObject.h"

#include <list>
#include <map>
#include <string>

NS_CC_BEGIN

class CCLuaValue;

typedef std::map<std::string, CCLuaValue> CCLuaValueDict;
typedef CCLuaValueDict::const_iterator CCLuaValueDictIterator;
typedef std::list<CCLuaValue> CCLuaValueArray;
typedef CCLuaValueArray::const_iterator CCLuaValueArrayIterator;

typedef enum
{
    CCLuaValueTypeInt,
    CCLuaValueTypeFloat,
    CCLuaValueTypeBoolean,
    CCLuaValueTypeString,
    CCLuaValueTypeDict,
    CCLuaValueTypeArray,
    CCLuaValueTypeCCObject
} CCLuaValueType;

typedef union
{
    int intValue;
    float floatValue;
    bool booleanValue;
    std::string* stringValue;
    CCLuaValueDict* dictValue;
    CCLuaValueArray* arrayValue;
    CCObject* ccobjectValue;
} CCLuaValueField;

// A value native code hands to Lua: a number, a boolean, a string, a string-keyed dictionary, a list,
// or an engine object with the Lua type name it is pushed under. An object value retains its object.
class CCLuaValue
{
public:
    static const CCLuaValue intValue(const int intValue);
    static const CCLuaValue floatValue(const float floatValue);
    static const CCLuaValue booleanValue(const bool booleanValue);
    static const CCLuaValue stringValue(const char* stringValue);
    static const CCLuaValue stringValue(const std::string& stringValue);
    static const CCLuaValue dictValue(const CCLuaValueDict& dictValue);
    static const CCLuaValue arrayValue(const CCLuaValueArray& arrayValue);
    static const CCLuaValue ccobjectValue(CCObject* ccobjectValue, const char* objectTypename);
    static const CCLuaValue ccobjectValue(CCObject* ccobjectValue, const std::string& objectTypename);

    // The integer 0.
    CCLuaValue(void) : m_type(CCLuaValueTypeInt), m_ccobjectType(NULL) { m_field.intValue = 0; }
    CCLuaValue(const CCLuaValue& rhs);
    CCLuaValue& operator=(const CCLuaValue& rhs);
    ~CCLuaValue(void);

    CCLuaValueType getType(void) const { return m_type; }

    // The Lua type name of an object value; empty for other kinds.
    const std::string& getCCObjectTypename(void) const;

    int intValue(void) const { return m_field.intValue; }
    float floatValue(void) const { return m_field.floatValue; }
    bool booleanValue(void) const { return m_field.booleanValue; }
    const std::string& stringValue(void) const { return *m_field.stringValue; }
    const CCLuaValueDict& dictValue(void) const { return *m_field.dictValue; }
    const CCLuaValueArray& arrayValue(void) const { return *m_field.arrayValue; }
    CCObject* ccobjectValue(void) const { return m_field.ccobjectValue; }

private:
    CCLuaValueField m_field;
    CCLuaValueType m_type;
    std::string* m_ccobjectType;

    void copy(const CCLuaValue& rhs);
    void clear(void);
};

NS_CC_END

#endif
