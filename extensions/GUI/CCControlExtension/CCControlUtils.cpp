/*
 * Helpers for the controls: a sprite from a cached frame placed on a target, conversions between
 * RGB and HSV held in doubles, and the union of two rectangles.
 */
#include "CCControlUtils.h"
#include "base_nodes/CCNode.h"
#include "sprite_nodes/CCSprite.h"
#include "sprite_nodes/CCSpriteFrameCache.h"

#include <algorithm>

NS_CC_EXT_BEGIN

CCSprite* CCControlUtils::addSpriteToTargetWithPosAndAnchor(const char* spriteName, CCNode* target,
                                                            CCPoint pos, CCPoint anchor)
{
    // A NULL name, or a name not in the sprite frame cache, gives NULL before any sprite is made.
    if (!spriteName || !CCSpriteFrameCache::sharedSpriteFrameCache()->spriteFrameByName(spriteName))
    {
        return NULL;
    }
    CCSprite* sprite = CCSprite::createWithSpriteFrameName(spriteName);
    if (!sprite)
    {
        return NULL;
    }
    sprite->setPosition(pos);
    sprite->setAnchorPoint(anchor);
    // With no target the sprite is returned without a parent.
    if (target)
    {
        target->addChild(sprite);
    }
    return sprite;
}

// Value is the largest channel and saturation the spread divided by it. Hue comes from the sector
// of the largest channel, 60 degrees each, with ties going to red, then green. For r 1, g 0.5, b 0
// the hue is 0.5 × 60 = 30; for r 1, g 0, b 0.5 it is -30, wrapped to 330. Alpha is ignored.
HSV CCControlUtils::HSVfromRGB(RGBA value)
{
    HSV out;
    double min = std::min(value.r, std::min(value.g, value.b));
    double max = std::max(value.r, std::max(value.g, value.b));
    double delta = max - min;
    out.v = max;
    if (max <= 0.0)
    {
        // Black: no saturation and no hue.
        out.s = 0.0;
        out.h = -1.0;
        return out;
    }
    out.s = delta / max;
    if (delta <= 0.0)
    {
        // A grey has no hue either; 0 keeps it a number.
        out.h = 0.0;
        return out;
    }
    if (value.r >= max)
    {
        out.h = (value.g - value.b) / delta; // between yellow and magenta
    }
    else if (value.g >= max)
    {
        out.h = 2.0 + (value.b - value.r) / delta; // between cyan and yellow
    }
    else
    {
        out.h = 4.0 + (value.r - value.g) / delta; // between magenta and cyan
    }
    out.h *= 60.0;
    if (out.h < 0.0)
    {
        out.h += 360.0;
    }
    return out;
}

RGBA CCControlUtils::RGBfromHSV(HSV value)
{
    RGBA out;
    out.a = 1;
    // No saturation gives a grey of the value, whatever the hue.
    if (value.s <= 0.0)
    {
        out.r = out.g = out.b = value.v;
        return out;
    }
    double hh = value.h;
    // Hue outside 0 to 360, including the -1 given for black, counts as 0.
    if (hh >= 360.0 || hh < 0.0)
    {
        hh = 0.0;
    }
    hh /= 60.0;
    // Example: h 30, s 1, v 1 gives sector 0 with ff 0.5, so p 0 and t 0.5, which comes back as r
    // 1, g 0.5, b 0.
    long i = (long)hh;
    double ff = hh - i;
    double p = value.v * (1.0 - value.s);
    double q = value.v * (1.0 - (value.s * ff));
    double t = value.v * (1.0 - (value.s * (1.0 - ff)));
    switch (i)
    {
    case 0:
        out.r = value.v;
        out.g = t;
        out.b = p;
        break;
    case 1:
        out.r = q;
        out.g = value.v;
        out.b = p;
        break;
    case 2:
        out.r = p;
        out.g = value.v;
        out.b = t;
        break;
    case 3:
        out.r = p;
        out.g = q;
        out.b = value.v;
        break;
    case 4:
        out.r = t;
        out.g = p;
        out.b = value.v;
        break;
    default:
        out.r = value.v;
        out.g = p;
        out.b = q;
        break;
    }
    return out;
}

// Example: (0,0,10,10) and (5,5,10,10) give (0,0,15,15).
CCRect CCControlUtils::CCRectUnion(const CCRect& src1, const CCRect& src2)
{
    float x1 = std::min(src1.getMinX(), src2.getMinX());
    float y1 = std::min(src1.getMinY(), src2.getMinY());
    float x2 = std::max(src1.getMaxX(), src2.getMaxX());
    float y2 = std::max(src1.getMaxY(), src2.getMaxY());
    return CCRectMake(x1, y1, x2 - x1, y2 - y1);
}

NS_CC_EXT_END
