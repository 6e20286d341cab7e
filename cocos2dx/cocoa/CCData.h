/*
 * Declares CCData, a CCObject that owns a copy of a byte buffer and its length.
 */
#ifndef __CCDATA_H__
#define __CCDATA_H__

#include "CCObject.h"

NS_CC_BEGIN

// An owned copy of a byte buffer.
class CC_DLL CCData : public CCObject
{
public:
    CCData(unsigned char* pBytes, const unsigned long nSize);
    CCData(CCData* pData);
    ~CCData();

    // The constructor copies the bytes, so the caller keeps ownership of pBytes.
    static CCData* create(unsigned char* pBytes, const unsigned long nSize)
    {
        CCData* pRet = new CCData(pBytes, nSize);
        pRet->autorelease();
        return pRet;
    }

    // The pointer stays valid only as long as this object lives.
    unsigned char* getBytes() const { return m_pBytes; }
    unsigned long getSize() const { return m_nSize; }

private:
    unsigned char* m_pBytes;
    unsigned long m_nSize;
};

NS_CC_END

#endif
