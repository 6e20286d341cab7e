// Stand-ins for the engine's log function and assertion hook, used only while the engine library
// does not provide them yet. They are weak: once the engine defines them, its definitions win.
// The log keeps the engine's console format ("Cocos2d: " + text + newline) so that tests which
// read captured standard output work with either.
#include "CCCommon.h"
#include "ccMacros.h"

#include <cstdarg>
#include <cstdio>

NS_CC_BEGIN

__attribute__((weak)) void CCLog(const char* pszFormat, ...)
{
    char text[kMaxLogLen + 1];
    va_list args;
    va_start(args, pszFormat);
    vsnprintf(text, sizeof(text), pszFormat, args);
    va_end(args);
    printf("Cocos2d: %s\n", text);
    fflush(stdout);
}

__attribute__((weak)) bool cc_assert_script_compatible(bool cond, const char* msg)
{
    return false;
}

NS_CC_END
