/*
 * Declares CCString and a comparator for ordered containers. The format attributes let the
 * compiler check printf arguments against the format string.
 */
#ifndef __CCSTRING_H__
#define __CCSTRING_H__

#include "CCObject.h"
#include <cstdarg>
#include <cstring>
#include <string>

NS_CC_BEGIN

class CC_DLL CCString : public CCObject
{
public:
    CCString();
    CCString(const char* str);
    CCString(const std::string& str);
    CCString(const CCString& str);
    virtual ~CCString();

    CCString& operator=(const CCString& other);

    /* Format is argument 2 and the variadic list starts at 3, because the implicit this counts as
       argument 1. */
    bool initWithFormat(const char* format, ...) __attribute__((format(printf, 2, 3)));
    int intValue() const;
    unsigned int uintValue() const;
    float floatValue() const;
    double doubleValue() const;
    bool boolValue() const;
    const char* getCString() const;
    unsigned int length() const;
    int compare(const char*) const;

    virtual CCObject* copyWithZone(CCZone* pZone);
    virtual bool isEqual(const CCObject* pObject);

    static CCString* create(const std::string& str);
    /* A static function has no this, so here the format is argument 1. */
    static CCString* createWithFormat(const char* format, ...) __attribute__((format(printf, 1, 2)));
    static CCString* createWithData(const unsigned char* pData, unsigned long nLen);
    static CCString* createWithContentsOfFile(const char* pszFileName);

private:
    bool initWithFormatAndValist(const char* format, va_list ap);

public:
    /* Public, so callers can read or change the text directly, without going through the getters. */
    std::string m_sString;
};

struct CCStringCompare
{
public:
    /* Orders strings by strcmp, so two different objects with the same text count as the same key. */
    bool operator()(CCString* a, CCString* b) const { return strcmp(a->getCString(), b->getCString()) < 0; }
};

#define CCStringMake(str) CCString::create(str)
#define ccs CCStringMake

NS_CC_END

#endif
