#ifndef __PLATFOMR_CCNS_H__
#define __PLATFOMR_CCNS_H__

#include "cocoa/CCGeometry.h"

NS_CC_BEGIN

// Parse "{{x,y},{w,h}}", "{x,y}" and "{w,h}" as plists write them; bad text gives zero.
CCRect CC_DLL CCRectFromString(const char* pszContent);
CCPoint CC_DLL CCPointFromString(const char* pszContent);
CCSize CC_DLL CCSizeFromString(const char* pszContent);

NS_CC_END

#endif
