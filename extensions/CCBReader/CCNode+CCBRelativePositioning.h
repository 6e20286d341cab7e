#ifndef __CCB_CCNODE_RELATIVEPOSITIONING_H__
#define __CCB_CCNODE_RELATIVEPOSITIONING_H__

#include "CCBReader.h"

NS_CC_EXT_BEGIN

// A position as the file stores it (x, y and a position type) in the parent's points.
extern CCPoint getAbsolutePosition(const CCPoint& pt, int nType, const CCSize& containerSize,
                                   const char* pPropName);
// Sets scaleX and scaleY, multiplied by the resolution scale for that scale type.
extern void setRelativeScale(CCNode* pNode, float fScaleX, float fScaleY, int nType, const char* pPropName);

NS_CC_EXT_END

#endif
