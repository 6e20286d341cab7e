/*
 * Builds and owns the tagged values native code hands to Lua. Strings, dictionaries and lists live
 * on the heap, and an object value retains its object and keeps a heap copy of its type name.
 * copy() deep-copies a payload into a value that owns nothing, and clear() frees the payload and
 * leaves the integer 0. Copying, assignment and destruction all go through these two.
 */
#include "CCLuaValue.h"

NS_CC_BEGIN

namespace
{
// Returned by reference for every non-object value, so getCCObjectTypename never hands out a
// reference to a temporary.
const std::string s_emptyTypename;
}

const CCLuaValue CCLuaValue::intValue(const int intValue)
{
    CCLuaValue value;
    value.m_type = CCLuaValueTypeInt;
    value.m_field.intValue = intValue;
    return value;
}

const CCLuaValue CCLuaValue::floatValue(const float floatValue)
{
    CCLuaValue value;
    value.m_type = CCLuaValueTypeFloat;
    value.m_field.floatValue = floatValue;
    return value;
}

const CCLuaValue CCLuaValue::booleanValue(const bool booleanValue)
{
    CCLuaValue value;
    value.m_type = CCLuaValueTypeBoolean;
    value.m_field.booleanValue = booleanValue;
    return value;
}

const CCLuaValue CCLuaValue::stringValue(const char* stringValue)
{
    CCLuaValue value;
    value.m_type = CCLuaValueTypeString;
    // A null pointer gives the empty string instead of building a std::string from null.
    value.m_field.stringValue = new std::string(stringValue ? stringValue : "");
    return value;
}

const CCLuaValue CCLuaValue::stringValue(const std::string& stringValue)
{
    CCLuaValue value;
    value.m_type = CCLuaValueTypeString;
    value.m_field.stringValue = new std::string(stringValue);
    return value;
}

const CCLuaValue CCLuaValue::dictValue(const CCLuaValueDict& dictValue)
{
    CCLuaValue value;
    value.m_type = CCLuaValueTypeDict;
    value.m_field.dictValue = new CCLuaValueDict(dictValue);
    return value;
}

const CCLuaValue CCLuaValue::arrayValue(const CCLuaValueArray& arrayValue)
{
    CCLuaValue value;
    value.m_type = CCLuaValueTypeArray;
    value.m_field.arrayValue = new CCLuaValueArray(arrayValue);
    return value;
}

const CCLuaValue CCLuaValue::ccobjectValue(CCObject* ccobjectValue, const char* objectTypename)
{
    return CCLuaValue::ccobjectValue(ccobjectValue, std::string(objectTypename ? objectTypename : ""));
}

const CCLuaValue CCLuaValue::ccobjectValue(CCObject* ccobjectValue, const std::string& objectTypename)
{
    CCLuaValue value;
    value.m_type = CCLuaValueTypeCCObject;
    value.m_field.ccobjectValue = ccobjectValue;
    // A null object is stored without a retain, and clear() skips the release for it in the same
    // way.
    if (ccobjectValue)
    {
        ccobjectValue->retain();
    }
    // Allocated for every object value, even a null one, so copy() may dereference
    // rhs.m_ccobjectType for this type.
    value.m_ccobjectType = new std::string(objectTypename);
    return value;
}

CCLuaValue::CCLuaValue(const CCLuaValue& rhs) : m_type(CCLuaValueTypeInt), m_ccobjectType(NULL)
{
    // Starts as an empty integer so that copy() finds nothing owned that could leak.
    m_field.intValue = 0;
    copy(rhs);
}

CCLuaValue& CCLuaValue::operator=(const CCLuaValue& rhs)
{
    // Self-assignment is skipped, because clearing first would free the payload before it is
    // copied.
    if (this != &rhs)
    {
        // Copy first: rhs may live inside this value's own dictionary or list.
        CCLuaValue saved(rhs);
        clear();
        copy(saved);
    }
    return *this;
}

CCLuaValue::~CCLuaValue(void)
{
    clear();
}

const std::string& CCLuaValue::getCCObjectTypename(void) const
{
    return m_ccobjectType ? *m_ccobjectType : s_emptyTypename;
}

// Precondition: this value owns nothing, being freshly built or just cleared; otherwise its old
// heap payload leaks. Dictionaries and lists are copied by their container copy constructors,
// which copy each nested CCLuaValue again, so the copy shares no storage with rhs.
void CCLuaValue::copy(const CCLuaValue& rhs)
{
    m_type = rhs.m_type;
    switch (m_type)
    {
    case CCLuaValueTypeString:
        m_field.stringValue = new std::string(*rhs.m_field.stringValue);
        break;
    case CCLuaValueTypeDict:
        m_field.dictValue = new CCLuaValueDict(*rhs.m_field.dictValue);
        break;
    case CCLuaValueTypeArray:
        m_field.arrayValue = new CCLuaValueArray(*rhs.m_field.arrayValue);
        break;
    case CCLuaValueTypeCCObject:
        m_field.ccobjectValue = rhs.m_field.ccobjectValue;
        if (m_field.ccobjectValue)
        {
            m_field.ccobjectValue->retain();
        }
        m_ccobjectType = new std::string(*rhs.m_ccobjectType);
        break;
    default:
        // An int, float or boolean is plain data, copied with the whole union.
        m_field = rhs.m_field;
        break;
    }
}

void CCLuaValue::clear(void)
{
    switch (m_type)
    {
    case CCLuaValueTypeString:
        delete m_field.stringValue;
        break;
    case CCLuaValueTypeDict:
        delete m_field.dictValue;
        break;
    case CCLuaValueTypeArray:
        delete m_field.arrayValue;
        break;
    case CCLuaValueTypeCCObject:
        if (m_field.ccobjectValue)
        {
            m_field.ccobjectValue->release();
        }
        // m_ccobjectType is non-null only for object values, so it is freed only here.
        delete m_ccobjectType;
        m_ccobjectType = NULL;
        break;
    default:
        break;
    }
    // Resetting to int 0 lets a later copy() or the destructor run on the cleared value.
    m_type = CCLuaValueTypeInt;
    m_field.intValue = 0;
}

NS_CC_END
