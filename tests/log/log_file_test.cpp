// The log file is opened once per process, by the first line. Tests that need a process whose first
// line is still to come run their body in a fresh copy of this binary (a threadsafe death test).
#include "engine/support_temp_dir.h"
#include "CCCommon.h"
#include "platform/CCFileUtils.h"
#include "wait_until.h"

#include <gtest/gtest.h>

#include <atomic>
#include <cstdio>
#include <string>
#include <sys/stat.h>
#include <thread>
#include <unistd.h>
#include <vector>

USING_NS_CC;

namespace
{
// The text the log file holds before any line of this process reaches it; it ends in "\r\n" as the
// lines written to the file do, so a file still equal to it shows that nothing has been written
// yet.
const char* const kStale = "a line from an earlier run\r\n";

// Made by the environment's SetUp and deleted by its TearDown, and NULL outside that span; logPath
// and every fresh-process body dereference it, so they rely on the environment having run in their
// own process.
TempDir* s_pDir = NULL;

// Every process of this binary logs into its own folder, which holds a stale log file at start.
class LogFolderEnvironment : public ::testing::Environment
{
public:
    // Runs once in each process of the binary, the re-run copy of a threadsafe death test
    // included, so every process starts from its own stale file.
    void SetUp() override
    {
        s_pDir = new TempDir();
        writeFile(s_pDir->path() + "Kestrel.log", kStale);
        // Set before any CCLog, so the process's first line opens the log in this folder rather
        // than in a default one.
        CCFileUtils::sharedFileUtils()->setWritablePath(s_pDir->path());
    }
    void TearDown() override
    {
        delete s_pDir;
        s_pDir = NULL;
    }
};

::testing::Environment* const s_environment = ::testing::AddGlobalTestEnvironment(new LogFolderEnvironment);

std::string logPath()
{
    return s_pDir->path() + "Kestrel.log";
}

// Reads the whole file on every call; tests compare either the full contents or what follows a
// size saved after a warm-up line.
std::string logContent()
{
    return readFile(logPath());
}

// For the bodies run in a fresh process: a failed check prints the condition and its line to
// stderr and makes the body return false, which EXPECT_IN_FRESH_PROCESS turns into exit code 1.
#define CHECK_OR_FAIL(cond)                                                                                  \
    do                                                                                                       \
    {                                                                                                        \
        if (!(cond))                                                                                         \
        {                                                                                                    \
            fprintf(stderr, "check failed: %s (line %d)\n", #cond, __LINE__);                                \
            return false;                                                                                    \
        }                                                                                                    \
    } while (0)

// Runs body in a fresh process: its first CCLog is the process's first line. A hang is a failure.
#define EXPECT_IN_FRESH_PROCESS(body)                                                                        \
    do                                                                                                       \
    {                                                                                                        \
        GTEST_FLAG_SET(death_test_style, "threadsafe");                                                      \
        EXPECT_EXIT(                                                                                         \
            {                                                                                                \
                alarm(testwait::kPatienceMs / 1000);                                                         \
                bool ok = (body)();                                                                          \
                fflush(stdout);                                                                              \
                TempDir::removeTree(s_pDir->path());                                                         \
                _exit(ok ? 0 : 1);                                                                           \
            },                                                                                               \
            ::testing::ExitedWithCode(0), "");                                                               \
    } while (0)

// Lines of the form "t<thread> n<seq> <payload>", where the payload's letter and length are derived
// from the thread and sequence number, so that a cut or mixed line cannot pass for a whole one.
std::string makeLine(int thread, int seq)
{
    // Gives a length from 1 to 1500; for thread 2, seq 3 it is 1 + (262 + 111) % 1500 = 374 copies
    // of 'c', so lines of different threads and numbers differ in both letter and length.
    size_t length = 1 + (size_t)((thread * 131 + seq * 37) % 1500);
    return "t" + std::to_string(thread) + " n" + std::to_string(seq) + " " +
           std::string(length, (char)('a' + thread));
}

// Splits on "\r\n"; false when the text does not end with a complete line.
bool splitLines(const std::string& text, std::vector<std::string>& lines)
{
    // Appends to lines rather than replacing them; an empty text adds nothing and returns true,
    // and a trailing piece without "\r\n" makes it return false with the earlier lines already
    // pushed.
    size_t start = 0;
    while (start < text.size())
    {
        size_t end = text.find("\r\n", start);
        if (end == std::string::npos)
            return false;
        lines.push_back(text.substr(start, end - start));
        start = end + 2;
    }
    return true;
}

// Every line whole, each thread's lines all there and in its own order.
bool checkConcurrentLines(const std::vector<std::string>& lines, int threads, int perThread)
{
    // next[t] is the sequence number thread t must show next, so a gap, a repeat or a swap within
    // one thread's lines fails at once, while lines of different threads may interleave freely.
    std::vector<int> next(threads, 0);
    for (const std::string& line : lines)
    {
        int thread = -1, seq = -1;
        // The thread number is range-checked before it indexes next; a line that does not start
        // with both numbers is rejected.
        if (sscanf(line.c_str(), "t%d n%d ", &thread, &seq) != 2 || thread < 0 || thread >= threads)
        {
            fprintf(stderr, "not a test line: %.80s\n", line.c_str());
            return false;
        }
        // Rebuilding the whole line and comparing it catches a line that was cut short or had
        // another thread's bytes mixed in, even when its prefix parses.
        if (seq != next[thread] || line != makeLine(thread, seq))
        {
            fprintf(stderr, "broken or out-of-order line: %.80s\n", line.c_str());
            return false;
        }
        ++next[thread];
    }
    // Reached only when every line was whole and in order; a line lost altogether shows up here as
    // a short count.
    for (int t = 0; t < threads; ++t)
    {
        if (next[t] != perThread)
        {
            fprintf(stderr, "thread %d: %d lines of %d\n", t, next[t], perThread);
            return false;
        }
    }
    return true;
}

void logConcurrently(int threads, int perThread)
{
    // Workers spin on this flag until all of them exist, so their CCLog calls overlap instead of
    // running one thread after another.
    std::atomic<bool> go(false);
    std::vector<std::thread> workers;
    for (int t = 0; t < threads; ++t)
    {
        workers.emplace_back(
            [t, perThread, &go]()
            {
                while (!go.load())
                    std::this_thread::yield();
                // The line is passed as an argument to "%s" so that its text is never read as a
                // format.
                for (int n = 0; n < perThread; ++n)
                    CCLog("%s", makeLine(t, n).c_str());
            });
    }
    go = true;
    for (std::thread& w : workers)
        w.join();
}
} // namespace

// Needs a fresh process: the stale text must still be there before the first line, that line must
// replace it, and the second must be added after it.
TEST(LogFileTest, FirstLineOfAProcessTruncatesLaterLinesAppend)
{
    EXPECT_IN_FRESH_PROCESS(
        []()
        {
            CHECK_OR_FAIL(logContent() == kStale);
            CCLog("abc");
            CHECK_OR_FAIL(logContent() == "abc\r\n");
            CCLog("%d-%s", 5, "x");
            CHECK_OR_FAIL(logContent() == "abc\r\n5-x\r\n");
            return true;
        });
}

TEST(LogFileTest, LineGoesToStdoutWithPrefixAndToTheFileBare)
{
    // The warm-up line makes sure the first-line truncation has already happened, so before is a
    // stable base for this line.
    CCLog("warm-up");
    std::string before = logContent();
    testing::internal::CaptureStdout();
    CCLog("abc");
    EXPECT_EQ("Cocos2d: abc\n", testing::internal::GetCapturedStdout());
    EXPECT_EQ(before + "abc\r\n", logContent());
}

TEST(LogFileTest, LongMessagesAreCutAtTheBufferSize)
{
    CCLog("warm-up");
    // Around a cut at 16383 characters: 16382 and 16383 are kept whole, 16384 loses its last
    // character, 20000 keeps its first 16383, and 0 gives an empty line.
    const size_t lengths[] = {0, 16382, 16383, 16384, 20000};
    for (size_t length : lengths)
    {
        std::string message(length, 'm');
        // The last character is marked 'E' so the expectation shows whether the end of the message
        // survived the cut.
        if (length > 0)
            message[length - 1] = 'E';
        std::string kept = message.substr(0, 16383);
        std::string before = logContent();
        testing::internal::CaptureStdout();
        CCLog("%s", message.c_str());
        EXPECT_EQ("Cocos2d: " + kept + "\n", testing::internal::GetCapturedStdout()) << length;
        EXPECT_EQ(before + kept + "\r\n", logContent()) << length;
    }
}

TEST(LogFileTest, ConcurrentWritersNeverInterleaveALine)
{
    const int kThreads = 8, kLines = 250;
    CCLog("warm-up");
    // Only what comes after the warm-up line is checked, since earlier tests in this process may
    // have written to the file already.
    size_t offset = logContent().size();
    testing::internal::CaptureStdout();
    logConcurrently(kThreads, kLines);
    std::string out = testing::internal::GetCapturedStdout();

    std::vector<std::string> lines;
    ASSERT_TRUE(splitLines(logContent().substr(offset), lines));
    EXPECT_TRUE(checkConcurrentLines(lines, kThreads, kLines));

    // Standard output is kept whole as well.
    std::vector<std::string> outLines;
    size_t start = 0;
    // Each standard-output line must begin with the 9-character "Cocos2d: " prefix, which is
    // stripped before the same per-thread check; start ending equal to out.size() means no partial
    // line was left after the last "\n".
    for (size_t end; (end = out.find('\n', start)) != std::string::npos; start = end + 1)
    {
        std::string line = out.substr(start, end - start);
        ASSERT_EQ(0u, line.find("Cocos2d: ")) << line.substr(0, 80);
        outLines.push_back(line.substr(9));
    }
    EXPECT_EQ(start, out.size());
    EXPECT_TRUE(checkConcurrentLines(outLines, kThreads, kLines));
}

TEST(LogFileTest, ConcurrentFirstLinesOpenTheFileOnceAndLoseNothing)
{
    EXPECT_IN_FRESH_PROCESS(
        []()
        {
            // All eight threads race to write the process's first line; every one of their 50
            // lines must be in the file, whole and in order, with the stale text gone.
            logConcurrently(8, 50);
            std::vector<std::string> lines;
            CHECK_OR_FAIL(splitLines(logContent(), lines));
            return checkConcurrentLines(lines, 8, 50);
        });
}

TEST(LogFileTest, AFileThatCannotBeOpenedIsTriedAgainByTheNextLine)
{
    // After the failed open, the next line must open the file and, as the first line to reach it,
    // leave it holding only that line.
    EXPECT_IN_FRESH_PROCESS(
        []()
        {
            // A folder in the log file's place makes the open fail.
            CHECK_OR_FAIL(remove(logPath().c_str()) == 0);
            CHECK_OR_FAIL(mkdir(logPath().c_str(), 0755) == 0);
            testing::internal::CaptureStdout();
            CCLog("only on stdout");
            CHECK_OR_FAIL(testing::internal::GetCapturedStdout() == "Cocos2d: only on stdout\n");
            CHECK_OR_FAIL(rmdir(logPath().c_str()) == 0);
            CCLog("kept");
            CHECK_OR_FAIL(logContent() == "kept\r\n");
            return true;
        });
}

namespace
{
// File utilities that log while they are asked for the writable folder.
class ChattyFileUtils : public CCFileUtils
{
public:
    // Its getWritablePath logs a line itself, so a CCLog that asks for the folder while it opens
    // the log file logs again from inside that lookup.
    explicit ChattyFileUtils(const std::string& dir) : m_dir(dir) {}
    std::string getWritablePath()
    {
        CCLog("asking for the folder");
        return m_dir;
    }

private:
    std::string m_dir;
};
} // namespace

TEST(LogFileTest, LoggingFromInsideTheWritableFolderLookupDoesNotDeadlock)
{
    EXPECT_IN_FRESH_PROCESS(
        []()
        {
            CCFileUtils::setSharedFileUtils(new ChattyFileUtils(s_pDir->path()));
            CCLog("outer");
            // The line logged from inside the lookup must come out after the outer line that
            // caused the lookup, and the next line must follow both.
            CHECK_OR_FAIL(logContent() == "outer\r\nasking for the folder\r\n");
            CCLog("next");
            CHECK_OR_FAIL(logContent() == "outer\r\nasking for the folder\r\nnext\r\n");
            return true;
        });
}

TEST(LogFileTest, FirstLineWhileTheSharedFileUtilsAreMadeAndTheFolderCannotBe)
{
    EXPECT_IN_FRESH_PROCESS(
        []()
        {
            // The writable folder would have to be made under a plain file: creating it fails and logs.
            writeFile(s_pDir->path() + "plain", "x");
            CCFileUtils::sharedFileUtils()->setWritablePath(s_pDir->path() + "plain/sub");
            // Purging the shared file utilities makes the first CCLog run while they are being
            // made again, with a writable folder that cannot be created because a plain file
            // stands in its path.
            CCFileUtils::purgeFileUtils();
            testing::internal::CaptureStdout();
            CCLog("first");
            CCLog("second");
            std::string out = testing::internal::GetCapturedStdout();
            CHECK_OR_FAIL(out.find("Cocos2d: first\n") != std::string::npos);
            CHECK_OR_FAIL(out.find("Cocos2d: second\n") != std::string::npos);
            CHECK_OR_FAIL(out.find("cannot create the writable folder") != std::string::npos);
            // Both lines and the creation error still reach standard output, but none of them
            // reaches the file, which keeps its stale text.
            CHECK_OR_FAIL(logContent() == kStale);
            return true;
        });
}

TEST(LogFileTest, LuaLogAndMessageBox)
{
    CCLog("warm-up");
    std::string before = logContent();
    testing::internal::CaptureStdout();
    // Lua log lines go to standard output bare, with no prefix, and are never written to the log
    // file.
    CCLuaLog("from lua");
    EXPECT_EQ("from lua\n", testing::internal::GetCapturedStdout());
    EXPECT_EQ(before, logContent());

    testing::internal::CaptureStdout();
    CCMessageBox("the message", "the title");
    std::string out = testing::internal::GetCapturedStdout();
    EXPECT_NE(std::string::npos, out.find("the title"));
    EXPECT_NE(std::string::npos, out.find("the message"));
}
