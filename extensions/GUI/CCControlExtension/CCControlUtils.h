#ifndef __CCCONTROL_UTILS_H__
#define __CCCONTROL_UTILS_H__

#include "ExtensionMacros.h"
#include "ccTypes.h"
#include "cocoa/CCGeometry.h"
#include "cocoa/CCObject.h"

NS_CC_BEGIN
class CCNode;
class CCSprite;
NS_CC_END

NS_CC_EXT_BEGIN

// A colour with components from 0 to 1.
typedef struct
{
    double r;
    double g;
    double b;
    double a;
} RGBA;

// Hue in degrees (0 to 360; -1 for black, which has none), saturation and value from 0 to 1.
typedef struct
{
    double h;
    double s;
    double v;
} HSV;

// A colour in a dictionary or an array.
class CC_DLL CCColor3bObject : public cocos2d::CCObject
{
public:
    cocos2d::ccColor3B value;
    CCColor3bObject(cocos2d::ccColor3B s_value) : value(s_value) {}
};

class CC_DLL CCControlUtils
{
public:
    // A sprite of a cached sprite frame added to the target at a position with an anchor point;
    // NULL when there is no such frame.
    static cocos2d::CCSprite* addSpriteToTargetWithPosAndAnchor(const char* spriteName,
                                                                cocos2d::CCNode* target, cocos2d::CCPoint pos,
                                                                cocos2d::CCPoint anchor);
    static HSV HSVfromRGB(RGBA value);
    static RGBA RGBfromHSV(HSV value);
    // The smallest rectangle holding both.
    static cocos2d::CCRect CCRectUnion(const cocos2d::CCRect& src1, const cocos2d::CCRect& src2);
};

NS_CC_EXT_END

#endif
