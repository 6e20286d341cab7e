// Texture calls whose stock shapes hand raw memory between Lua and native code, in forms that
// cannot reach memory Lua does not own: a script sees copies of an atlas's quads and never frees a
// native block.
#ifndef __LUA_TEXTURE_SUPPORT_H__
#define __LUA_TEXTURE_SUPPORT_H__

#include "cocos2d.h"

#include <cstring>

namespace luabinding
{

// The pointer a script holds may be any userdata (even one of Lua's own boxes), so nothing is
// freed: pixel buffers are never the script's to release.
inline void releaseData(cocos2d::CCTexture2D* self, void* data)
{
    CC_UNUSED_PARAM(self);
    CC_UNUSED_PARAM(data);
}

// A copy of the first quad (zeroed when the atlas has no room for one): the atlas's array moves
// when it grows and dies with it, so a reference into it would outlive it in a script.
inline cocos2d::ccV3F_C4B_T2F_Quad getQuads(cocos2d::CCTextureAtlas* self)
{
    cocos2d::ccV3F_C4B_T2F_Quad quad;
    memset(&quad, 0, sizeof(quad));
    if (self->getCapacity() > 0 && self->getQuads())
    {
        quad = self->getQuads()[0];
    }
    return quad;
}

// The one quad a script can pass becomes the first quad; the atlas keeps its own array.
inline void setQuads(cocos2d::CCTextureAtlas* self, cocos2d::ccV3F_C4B_T2F_Quad* quads)
{
    cocos2d::ccV3F_C4B_T2F_Quad* own = self->getCapacity() > 0 ? self->getQuads() : NULL;
    if (own && quads && own != quads)
    {
        own[0] = *quads;
    }
    self->setDirty(true);
}

} // namespace luabinding

using luabinding::getQuads;
using luabinding::releaseData;
using luabinding::setQuads;

#endif
