#include "CCTableViewCell.h"

NS_CC_EXT_BEGIN

CCTableViewCell* CCTableViewCell::create()
{
    CCTableViewCell* pRet = new CCTableViewCell();
    // In the pool before init, so that an init stopped by a script error does not leak it.
    pRet->autorelease();
    if (pRet->init())
    {
        return pRet;
    }
    return NULL;
}

void CCTableViewCell::reset()
{
    m_uIdx = CC_INVALID_INDEX;
}

void CCTableViewCell::setObjectID(unsigned int uIdx)
{
    m_uIdx = uIdx;
}

unsigned int CCTableViewCell::getObjectID()
{
    return m_uIdx;
}

unsigned int CCTableViewCell::getIdx()
{
    return m_uIdx;
}

void CCTableViewCell::setIdx(unsigned int uIdx)
{
    m_uIdx = uIdx;
}

NS_CC_EXT_END
