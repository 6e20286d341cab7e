/*
 * Implements CCString, a reference-counted wrapper around std::string. Formatted creation measures
 * the output with a first vsnprintf pass, then writes it into a buffer of that exact size. The
 * numeric getters convert the text with atoi or atof, and the create functions return autoreleased
 * objects. createWithContentsOfFile reads the whole file through CCFileUtils and copies its bytes
 * into a new string.
 */
#include "CCString.h"
#include "CCZone.h"
#include "platform/CCFileUtils.h"
#include "ccMacros.h"
#include <cstdlib>
#include <cstring>
#include <vector>

NS_CC_BEGIN

CCString::CCString() : m_sString("") {}
CCString::CCString(const char* str) : m_sString(str ? str : "") {}
CCString::CCString(const std::string& str) : m_sString(str) {}
// Starts a fresh CCObject, so the copy gets its own id and a reference count of one; only the text
// is taken over.
CCString::CCString(const CCString& str) : CCObject(), m_sString(str.getCString()) {}
CCString::~CCString() { m_sString.clear(); }

CCString& CCString::operator=(const CCString& other)
{
    // Only the text is assigned; the id and reference count of the target stay as they were.
    m_sString = other.m_sString;
    return *this;
}

bool CCString::initWithFormatAndValist(const char* format, va_list ap)
{
    va_list copy;
    va_copy(copy, ap);
    // vsnprintf consumes a va_list, so the size is measured on a copy and ap is left for the real
    // pass. For example, "%d" with 123 needs 3, so the buffer holds 4.
    int needed = vsnprintf(NULL, 0, format, copy);
    va_end(copy);
    if (needed < 0)
    {
        return false;
    }
    std::vector<char> buf((size_t)needed + 1);
    vsnprintf(buf.data(), buf.size(), format, ap);
    // Exactly needed characters are stored, leaving out the terminating NUL.
    m_sString.assign(buf.data(), (size_t)needed);
    return true;
}

bool CCString::initWithFormat(const char* format, ...)
{
    // The string is cleared first, so a failed format leaves it empty.
    m_sString.clear();
    va_list ap;
    va_start(ap, format);
    bool bRet = initWithFormatAndValist(format, ap);
    va_end(ap);
    return bRet;
}

int CCString::intValue() const
{
    if (length() == 0)
        return 0;
    // atoi reads leading digits only: "12abc" gives 12 and "abc" gives 0.
    return atoi(m_sString.c_str());
}

unsigned int CCString::uintValue() const
{
    if (length() == 0)
        return 0;
    return (unsigned int)atoi(m_sString.c_str());
}

float CCString::floatValue() const
{
    if (length() == 0)
        return 0.0f;
    return (float)atof(m_sString.c_str());
}

double CCString::doubleValue() const
{
    if (length() == 0)
        return 0.0;
    return atof(m_sString.c_str());
}

bool CCString::boolValue() const
{
    if (length() == 0)
        return false;
    // Only the exact texts "0" and "false" are false; "False", "no" and "0.0" are all true.
    if (0 == strcmp(m_sString.c_str(), "0") || 0 == strcmp(m_sString.c_str(), "false"))
        return false;
    return true;
}

const char* CCString::getCString() const { return m_sString.c_str(); }
unsigned int CCString::length() const { return (unsigned int)m_sString.length(); }
int CCString::compare(const char* pStr) const { return strcmp(getCString(), pStr); }

CCObject* CCString::copyWithZone(CCZone* pZone)
{
    CCAssert(pZone == NULL, "CCString should not be inherited.");
    return new CCString(m_sString);
}

bool CCString::isEqual(const CCObject* pObject)
{
    // dynamic_cast gives NULL for anything that is not a CCString, which makes the result false.
    const CCString* pStr = dynamic_cast<const CCString*>(pObject);
    return pStr != NULL && 0 == m_sString.compare(pStr->m_sString);
}

CCString* CCString::create(const std::string& str)
{
    CCString* pRet = new CCString(str);
    pRet->autorelease();
    return pRet;
}

CCString* CCString::createWithData(const unsigned char* pData, unsigned long nLen)
{
    CCString* pRet = NULL;
    // A null pointer gives NULL rather than an empty string.
    if (pData != NULL)
    {
        // Exactly nLen bytes are copied, including any NUL bytes inside.
        pRet = CCString::create(std::string((const char*)pData, nLen));
    }
    return pRet;
}

CCString* CCString::createWithFormat(const char* format, ...)
{
    // If formatting fails, the result is still a valid empty string.
    CCString* pRet = CCString::create("");
    va_list ap;
    va_start(ap, format);
    pRet->initWithFormatAndValist(format, ap);
    va_end(ap);
    return pRet;
}

CCString* CCString::createWithContentsOfFile(const char* pszFileName)
{
    unsigned long size = 0;
    unsigned char* pData = CCFileUtils::sharedFileUtils()->getFileData(pszFileName, "rb", &size);
    CCString* pRet = CCString::createWithData(pData, size);
    // The file bytes have already been copied into the string, so the buffer is freed; if
    // getFileData returned NULL, the result is NULL.
    delete[] pData;
    return pRet;
}

NS_CC_END
