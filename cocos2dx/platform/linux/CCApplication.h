#ifndef __CC_APPLICATION_LINUX_H__
#define __CC_APPLICATION_LINUX_H__

#include "CCApplicationProtocol.h"
#include "CCCommon.h"
#include <string>

NS_CC_BEGIN

/**
 * The application object on Linux: owns the frame driver that stands in for a display link.
 *
 * run() calls applicationDidFinishLaunching() and then, once per animation interval (four times
 * a second while the director is paused), handles window events and calls the director's
 * mainLoop(). Frames are paced against CCClock::current(). The loop ends when the window is
 * closed, when the view has been ended (CCDirector::end), or after the frame limit.
 */
class CC_DLL CCApplication : public CCApplicationProtocol
{
public:
    CCApplication();
    virtual ~CCApplication();

    // Seconds between frames (1/60 by default).
    virtual void setAnimationInterval(double interval);
    double getAnimationInterval() const { return m_dAnimationInterval; }

    // Runs the application; returns the process exit status (0).
    int run();

    // Frames run() drives before returning; 0 means no limit.
    void setMaxFrames(unsigned int frames) { m_uMaxFrames = frames; }
    unsigned int getMaxFrames() const { return m_uMaxFrames; }
    // With a frame limit, the last frame is also written as a PNG to this path.
    void setScreenshotPath(const std::string& path) { m_strScreenshotPath = path; }
    // Frames driven by the current or last run().
    unsigned int getFramesRun() const { return m_uFramesRun; }

    static CCApplication* sharedApplication();

    // From the locale settings (LC_ALL, LC_MESSAGES, LANG); English when unknown.
    virtual ccLanguageType getCurrentLanguage();
    virtual TargetPlatform getTargetPlatform();

    void setResourceRootPath(const std::string& rootResDir);
    const std::string& getResourceRootPath(void);

protected:
    // Waits the given seconds before the next frame. Tests override it to step a manual clock.
    virtual void sleepFor(double seconds);

    double m_dAnimationInterval;
    unsigned int m_uMaxFrames;
    unsigned int m_uFramesRun;
    std::string m_resourceRootPath;
    std::string m_strScreenshotPath;

    static CCApplication* sm_pSharedApplication;
};

// Language of a locale name such as "fr_FR.UTF-8"; English when unknown.
ccLanguageType ccLanguageFromLocaleName(const char* localeName);

NS_CC_END

#endif
