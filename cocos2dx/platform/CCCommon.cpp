#include "CCCommon.h"
#include "CCFileUtils.h"
#include <cerrno>
#include <cstdarg>
#include <cstdio>
#include <cstring>
#include <mutex>
#include <stdio_ext.h>
#include <string>
#include <unistd.h>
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

const char kStdoutPrefix[] = "Cocos2d: ";
const size_t kStdoutPrefixLen = sizeof(kStdoutPrefix) - 1;

// Writes every byte, going on after a short or interrupted write.
void writeAll(int fd, const char* data, size_t length)
{
    while (length > 0)
    {
        ssize_t written = write(fd, data, length);
        if (written < 0 && errno == EINTR)
        {
            continue;
        }
        if (written <= 0)
        {
            return;
        }
        data += written;
        length -= static_cast<size_t>(written);
    }
}

// A line is one write() to each sink, straight to the descriptor. Text that other code left in
// stdout's buffer goes out first, so that the lines keep their order with it. The line is built in
// place: `text` has room for the prefix before it and for two bytes after it.
void writeToStdoutLocked(char* text, size_t nLen)
{
    if (__fpending(stdout) > 0)
    {
        fflush(stdout);
    }
    char* line = text - kStdoutPrefixLen;
    memcpy(line, kStdoutPrefix, kStdoutPrefixLen);
    text[nLen] = '\n';
    writeAll(fileno(stdout), line, kStdoutPrefixLen + nLen + 1);
}

// Nothing is ever left in the file stream's buffer, so each line is in the file when CCLog
// returns, as a flush after every line would leave it.
void writeToFileLocked(char* text, size_t nLen)
{
    text[nLen] = '\r';
    text[nLen + 1] = '\n';
    writeAll(fileno(s_pLogFile), text, nLen + 2);
}
} // namespace

void CCLog(const char* pszFormat, ...)
{
    // The formatting buffer (kMaxLogLen + 1 bytes) with room for the stdout prefix before it.
    char szLine[kStdoutPrefixLen + kMaxLogLen + 1];
    char* szBuf = szLine + kStdoutPrefixLen;
    // The formatter always ends the text with a NUL, so the buffer is zeroed only when it fails
    // part way, where what it left must read as it did in a zeroed buffer.
    va_list ap;
    va_list again;
    va_start(ap, pszFormat);
    va_copy(again, ap);
    if (vsnprintf(szBuf, kMaxLogLen, pszFormat, ap) < 0)
    {
        memset(szBuf, 0, kMaxLogLen + 1);
        vsnprintf(szBuf, kMaxLogLen, pszFormat, again);
    }
    va_end(again);
    va_end(ap);
    // At most kMaxLogLen - 1, so the two bytes after the text are inside the buffer.
    size_t nLen = strlen(szBuf);

    std::unique_lock<std::mutex> lock(s_logMutex);
    writeToStdoutLocked(szBuf, nLen);

    if (s_pLogFile)
    {
        writeToFileLocked(szBuf, nLen);
        return;
    }

    if (!s_pPendingLines)
    {
        s_pPendingLines = new std::vector<std::string>();
    }
    // Kept with room for the line end.
    s_pPendingLines->push_back(std::string(szBuf, nLen) + "  ");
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
            std::string& line = (*s_pPendingLines)[i];
            writeToFileLocked(&line[0], line.size() - 2);
        }
    }
    // Without a file the lines have still reached stdout; the next line tries to open it again.
    s_pPendingLines->clear();
}

void CCLogCloseFile()
{
    std::lock_guard<std::mutex> lock(s_logMutex);
    if (s_pLogFile)
    {
        fclose(s_pLogFile);
        s_pLogFile = NULL;
    }
}

void CCLuaLog(const char* pszMsg)
{
    std::lock_guard<std::mutex> lock(s_logMutex);
    puts(pszMsg ? pszMsg : "");
    fflush(stdout);
}

NS_CC_END
