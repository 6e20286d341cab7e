// The tile-map calls whose 2.1 Lua shapes hand a native pointer to one Lua value: done here in a
// form that cannot reach past that value.
#ifndef __LUA_TILE_MAP_SUPPORT_H__
#define __LUA_TILE_MAP_SUPPORT_H__

#include "cocos2d.h"

#include <cstring>

namespace luabinding
{

// A layer's cells are an array it owns; one number from Lua is not one. The layer keeps its cells.
inline void setTiles(cocos2d::CCTMXLayer* self, unsigned int* pval)
{
    CC_UNUSED_PARAM(self);
    CC_UNUSED_PARAM(pval);
    cocos2d::CCLog("cocos2d: TMX: setTiles takes a cell array and cannot be called from Lua");
}

// Lua passes one string where the reader takes a list of name/value pairs: the element is started
// with no attributes.
inline void startElement(cocos2d::CCTMXMapInfo* self, void* ctx, const char* name, const char** atts)
{
    CC_UNUSED_PARAM(atts);
    const char* none[] = {NULL};
    self->startElement(ctx, name, none);
}

// The length never reaches past the string Lua gave.
inline void textHandler(cocos2d::CCTMXMapInfo* self, void* ctx, const char* ch, int len)
{
    if (!ch || len <= 0)
    {
        return;
    }
    size_t available = strlen(ch);
    self->textHandler(ctx, ch, (int)((size_t)len < available ? (size_t)len : available));
}

} // namespace luabinding

using luabinding::setTiles;
using luabinding::startElement;
using luabinding::textHandler;

#endif
