/*
 * Wraps a bool in a CCObject; create returns an autoreleased instance.
 */
#ifndef __CCBOOL_H__
#define __CCBOOL_H__

#include "CCObject.h"

NS_CC_BEGIN

class CC_DLL CCBool : public CCObject
{
public:
    CCBool(bool v) : m_bValue(v) {}
    bool getValue() const { return m_bValue; }
    static CCBool* create(bool v)
    {
        CCBool* pRet = new CCBool(v);
        pRet->autorelease();
        return pRet;
    }

private:
    bool m_bValue;
};

NS_CC_END

#endif
