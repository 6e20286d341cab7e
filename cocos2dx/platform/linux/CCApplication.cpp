#include "CCApplication.h"
#include "CCClock.h"
#include "CCDirector.h"
#include "CCEGLView.h"
#include "CCIdleWork.h"
#include "LocationDelegateWrapper.h"
#include "ccMacros.h"
#include <cerrno>
#include <cstdlib>
#include <cstring>
#include <time.h>

NS_CC_BEGIN

CCApplication* CCApplication::sm_pSharedApplication = NULL;

namespace
{
// While the director is paused frames go on at this rate, without scheduler ticks.
const double kPausedFrameInterval = 1.0 / 4.0;
// After a quit request the director gets this many frames to tear itself down.
const unsigned int kFramesToEnd = 2;
} // namespace

CCApplication::CCApplication() : m_dAnimationInterval(1.0 / 60.0), m_uMaxFrames(0), m_uFramesRun(0)
{
    CCAssert(!sm_pSharedApplication, "only one application object may exist");
    sm_pSharedApplication = this;
}

CCApplication::~CCApplication()
{
    if (sm_pSharedApplication == this)
    {
        sm_pSharedApplication = NULL;
    }
}

int CCApplication::run()
{
    m_uFramesRun = 0;
    if (!applicationDidFinishLaunching())
    {
        return 0;
    }

    CCClock* clock = CCClock::current();
    double nextFrame = clock->now();
    unsigned int framesSinceQuit = 0;
    bool quitting = false;

    while (CCEGLView::hasSharedOpenGLView())
    {
        CCEGLView* view = CCEGLView::sharedOpenGLView();
        if (!view->pollEvents() && !quitting)
        {
            // Closing the window ends the director; its next loop purges it and ends the view.
            quitting = true;
            CCDirector::sharedDirector()->end();
        }
        if (quitting && framesSinceQuit++ >= kFramesToEnd)
        {
            break;
        }

        if (m_uMaxFrames != 0 && m_uFramesRun + 1 == m_uMaxFrames && !m_strScreenshotPath.empty())
        {
            view->setPendingScreenshot(m_strScreenshotPath);
        }
        // Platform reports that the run loop delivers between frames (location fixes).
        LocationDelegateWrapper::runLoopTick();
        CCDirector::sharedDirector()->mainLoop();
        m_uFramesRun++;

        if (m_uMaxFrames != 0 && m_uFramesRun >= m_uMaxFrames)
        {
            break;
        }
        // The director may have been purged (and the view ended) by that frame.
        if (!CCEGLView::hasSharedOpenGLView())
        {
            break;
        }

        CCDirector* director = CCDirector::sharedDirector();
        double interval = director->getAnimationInterval();
        if (interval <= 0.0)
        {
            interval = m_dAnimationInterval;
        }
        if (director->isPaused())
        {
            interval = kPausedFrameInterval;
        }

        clock = CCClock::current();
        nextFrame += interval;
        double now = clock->now();
        if (nextFrame > now)
        {
            // A frame waiting to be shown is not kept through the wait.
            CCEGLView::sharedOpenGLView()->showPendingFrame();
            now = clock->now();
            // Idle work (downloads) may use the wait; what it leaves is slept.
            CCIdleWork::runFor(nextFrame - now);
            now = clock->now();
            if (nextFrame > now)
            {
                sleepFor(nextFrame - now);
            }
        }
        else if (now - nextFrame > interval)
        {
            // Far behind (a long frame, a stopped process): start afresh instead of racing
            // through the missed frames.
            nextFrame = now;
        }
    }
    return 0;
}

void CCApplication::sleepFor(double seconds)
{
    if (seconds <= 0.0)
    {
        return;
    }
    struct timespec request;
    request.tv_sec = (time_t)seconds;
    request.tv_nsec = (long)((seconds - (double)request.tv_sec) * 1e9);
    struct timespec remaining;
    while (nanosleep(&request, &remaining) != 0 && errno == EINTR)
    {
        request = remaining;
    }
}

void CCApplication::setAnimationInterval(double interval)
{
    if (interval > 0.0)
    {
        m_dAnimationInterval = interval;
    }
}

CCApplication* CCApplication::sharedApplication()
{
    CCAssert(sm_pSharedApplication, "no application object has been made");
    return sm_pSharedApplication;
}

ccLanguageType ccLanguageFromLocaleName(const char* localeName)
{
    if (!localeName || strlen(localeName) < 2)
    {
        return kLanguageEnglish;
    }
    struct Entry
    {
        const char* code;
        ccLanguageType language;
    };
    static const Entry entries[] = {
        {"en", kLanguageEnglish},   {"zh", kLanguageChinese},    {"fr", kLanguageFrench},
        {"it", kLanguageItalian},   {"de", kLanguageGerman},     {"es", kLanguageSpanish},
        {"ru", kLanguageRussian},   {"ko", kLanguageKorean},     {"ja", kLanguageJapanese},
        {"hu", kLanguageHungarian}, {"pt", kLanguagePortuguese}, {"ar", kLanguageArabic},
    };
    // The language code is what comes before the territory ("_"), codeset (".") or modifier ("@").
    size_t codeLength = strcspn(localeName, "_.@");
    if (codeLength != 2)
    {
        return kLanguageEnglish;
    }
    for (size_t i = 0; i < sizeof(entries) / sizeof(entries[0]); i++)
    {
        if (strncmp(localeName, entries[i].code, 2) == 0)
        {
            return entries[i].language;
        }
    }
    return kLanguageEnglish;
}

ccLanguageType CCApplication::getCurrentLanguage()
{
    const char* names[] = {"LC_ALL", "LC_MESSAGES", "LANG"};
    for (size_t i = 0; i < sizeof(names) / sizeof(names[0]); i++)
    {
        const char* value = getenv(names[i]);
        if (value && *value)
        {
            return ccLanguageFromLocaleName(value);
        }
    }
    return kLanguageEnglish;
}

TargetPlatform CCApplication::getTargetPlatform()
{
    return kTargetLinux;
}

void CCApplication::setResourceRootPath(const std::string& rootResDir)
{
    m_resourceRootPath = rootResDir;
    if (!m_resourceRootPath.empty() && m_resourceRootPath[m_resourceRootPath.length() - 1] != '/')
    {
        m_resourceRootPath += '/';
    }
}

const std::string& CCApplication::getResourceRootPath(void)
{
    return m_resourceRootPath;
}

NS_CC_END
