#ifndef __CC_COMMON_H__
#define __CC_COMMON_H__

#include "CCPlatformMacros.h"

NS_CC_BEGIN

// Size of the formatting buffer of one log line: 16 KiB plus the terminator.
static const int kMaxLogLen = 16 * 1024;

// Writes one line to standard output ("Cocos2d: " prefix) and to "Kestrel.log" in the writable
// folder (bare text followed by "\r\n"). Safe to call from any thread.
void CCLog(const char* pszFormat, ...) __attribute__((format(printf, 1, 2)));

// Closes "Kestrel.log"; the next line opens (and truncates) it again in the writable folder of that
// moment. For a process that runs one application after another in different folders.
void CCLogCloseFile();

// The function behind the Lua global "CCLuaLog": standard output only.
void CCLuaLog(const char* pszMsg);

// Message box types (both show the two buttons) and the numbers of its buttons.
enum
{
    MBT_OK = 0,
    MBT_OKCANCEL = 1,
};
enum
{
    MBID_OK = 1,
    MBID_CANCEL = 2,
};

/**
 * Shows a message box with the buttons "确定" (MBID_OK) and "取消" (MBID_CANCEL) above the game and
 * logs its title and message. The type is accepted and not used. The box answers once, through the
 * script engine's message-box event, to `nHandler` (a script handler id, 0 for none), and the
 * handler is released after that one call; a box that cannot be shown (no view) releases it at once.
 */
void CCMessageBox(const char* pszMsg, const char* pszTitle, int nType = MBT_OKCANCEL, int nHandler = 0);

/**
 * Shows a text-input box above the game: title, one text field (placeholder, default text,
 * password mode, at most `nMaxChars` characters, no limit when 0 or less) and the buttons "确定"
 * and "取消". It answers once through the script engine's input-box event: the text and true for
 * "确定" or the return key, "" and false for "取消"; the handler is released after that call.
 * Answers false (and releases the handler) when no box can be shown: no view, or another input box
 * is open.
 */
bool CCInputBox(const char* pszTitle, int nHandler, const char* pszDefaultText, const char* pszPlaceholder,
                bool bPasswordMode, int nMaxChars);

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
