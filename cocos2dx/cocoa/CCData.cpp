/*
 * Copies a caller's buffer into storage that the CCData owns and frees on destruction.
 */
#include "CCData.h"
#include <cstring>

NS_CC_BEGIN

CCData::CCData(unsigned char* pBytes, const unsigned long nSize) : m_pBytes(NULL), m_nSize(nSize)
{
    // Allocates at least one byte, so getBytes is non-null even when nSize is 0, while getSize
    // still reports 0.
    m_pBytes = new unsigned char[nSize ? nSize : 1];
    if (pBytes && nSize)
    {
        memcpy(m_pBytes, pBytes, nSize);
    }
}

// pData must be non-null; its bytes are copied, not shared.
CCData::CCData(CCData* pData) : m_pBytes(NULL), m_nSize(pData->m_nSize)
{
    m_pBytes = new unsigned char[m_nSize ? m_nSize : 1];
    if (m_nSize)
    {
        memcpy(m_pBytes, pData->m_pBytes, m_nSize);
    }
}

CCData::~CCData()
{
    delete[] m_pBytes;
}

NS_CC_END
