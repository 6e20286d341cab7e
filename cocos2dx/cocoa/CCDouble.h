/*
 * Wraps a double in a CCObject; create returns an autoreleased instance.
 */
#ifndef __CCDOUBLE_H__
#define __CCDOUBLE_H__

#include "CCObject.h"

NS_CC_BEGIN

class CC_DLL CCDouble : public CCObject
{
public:
    CCDouble(double v) : m_dValue(v) {}
    double getValue() const { return m_dValue; }
    static CCDouble* create(double v)
    {
        CCDouble* pRet = new CCDouble(v);
        pRet->autorelease();
        return pRet;
    }

private:
    double m_dValue;
};

NS_CC_END

#endif
