/*
 * Returns the engine's fixed version text as a string literal.
 */
#include "cocos2d.h"

NS_CC_BEGIN

const char* cocos2dVersion()
{
    return "cocos2d-2.1 (kestrel)";
}

NS_CC_END
