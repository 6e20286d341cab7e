#ifndef __CC_COMMON_H__
#define __CC_COMMON_H__

#include "CCPlatformMacros.h"

NS_CC_BEGIN

// Size of the formatting buffer of one log line: 16 KiB plus the terminator.
static const int kMaxLogLen = 16 * 1024;

// Writes one line to standard output ("Cocos2d: " prefix) and to "Kestrel.log" in the writable
// folder (bare text followed by "\r\n"). Safe to call from any thread.
void CCLog(const char* pszFormat, ...) __attribute__((format(printf, 1, 2)));

// The function behind the Lua global "CCLuaLog": standard output only.
void CCLuaLog(const char* pszMsg);

// Shows a native message box (the platform layer decides how; headless runs log it).
void CCMessageBox(const char* pszMsg, const char* pszTitle);

enum LanguageType
{
    kLanguageEnglish = 0,
    kLanguageChinese,
    kLanguageFrench,
    kLanguageItalian,
    kLanguageGerman,
    kLanguageSpanish,
    kLanguageRussian,
    kLanguageKorean,
    kLanguageJapanese,
    kLanguageHungarian,
    kLanguagePortuguese,
    kLanguageArabic
};

NS_CC_END

#endif
