#include "CCCommon.h"
#include "CCFileUtils.h"
#include <cstdarg>
#include <cstdio>
#include <cstring>
#include <mutex>
#include <string>
#include <vector>

NS_CC_BEGIN

namespace
{
// One lock for stdout and the log file, so that lines from reactor threads never interleave.
// It is never held while calling into the file utilities: their creation may log in turn.
std::mutex s_logMutex;
// Set by the first line of the process; never closed or replaced afterwards.
FILE* s_pLogFile = NULL;
// True while one thread asks for the writable folder and opens the file.
bool s_bOpening = false;
// Lines that arrive while the file is being opened; written right after it opens.
std::vector<std::string>* s_pPendingLines = NULL;

void writeToFileLocked(const char* pszText, size_t nLen)
{
    fwrite(pszText, 1, nLen, s_pLogFile);
    fwrite("\r\n", 1, 2, s_pLogFile);
}

void writeToStdoutLocked(const char* pszText, size_t nLen)
{
    fputs("Cocos2d: ", stdout);
    fwrite(pszText, 1, nLen, stdout);
    fputc('\n', stdout);
    fflush(stdout);
}
} // namespace

void CCLog(const char* pszFormat, ...)
{
    char szBuf[kMaxLogLen + 1];
    memset(szBuf, 0, sizeof(szBuf));

    va_list ap;
    va_start(ap, pszFormat);
    vsnprintf(szBuf, kMaxLogLen, pszFormat, ap);
    va_end(ap);
    size_t nLen = strlen(szBuf);

    std::unique_lock<std::mutex> lock(s_logMutex);
    writeToStdoutLocked(szBuf, nLen);

    if (s_pLogFile)
    {
        writeToFileLocked(szBuf, nLen);
        fflush(s_pLogFile);
        return;
    }

    if (!s_pPendingLines)
    {
        s_pPendingLines = new std::vector<std::string>();
    }
    s_pPendingLines->push_back(std::string(szBuf, nLen));
    if (s_bOpening)
    {
        // Another call (or this thread, logging from inside getWritablePath) is opening the file.
        return;
    }
    s_bOpening = true;
    lock.unlock();

    std::string strPath = CCFileUtils::sharedFileUtils()->getWritablePath() + "Kestrel.log";
    FILE* fp = fopen(strPath.c_str(), "wb");

    lock.lock();
    s_bOpening = false;
    if (fp)
    {
        s_pLogFile = fp;
        for (size_t i = 0; i < s_pPendingLines->size(); ++i)
        {
            const std::string& line = (*s_pPendingLines)[i];
            writeToFileLocked(line.data(), line.size());
        }
        fflush(s_pLogFile);
    }
    // Without a file the lines have still reached stdout; the next line tries to open it again.
    s_pPendingLines->clear();
}

void CCLuaLog(const char* pszMsg)
{
    std::lock_guard<std::mutex> lock(s_logMutex);
    puts(pszMsg ? pszMsg : "");
    fflush(stdout);
}

void CCMessageBox(const char* pszMsg, const char* pszTitle)
{
    CCLog("%s: %s", pszTitle ? pszTitle : "", pszMsg ? pszMsg : "");
}

NS_CC_END
