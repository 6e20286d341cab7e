#ifndef __CC_APPLICATION_PROTOCOL_H__
#define __CC_APPLICATION_PROTOCOL_H__

#include "CCCommon.h"

NS_CC_BEGIN

typedef LanguageType ccLanguageType;

enum TargetPlatform
{
    kTargetWindows,
    kTargetLinux,
    kTargetMacOS,
    kTargetAndroid,
    kTargetIphone,
    kTargetIpad,
    kTargetBlackBerry,
    kTargetNaCl,
    kTargetEmscripten,
    kTargetTizen,
};

/**
 * What the game's application delegate implements and the platform's application calls.
 */
class CC_DLL CCApplicationProtocol
{
public:
    virtual ~CCApplicationProtocol() {}

    // Sets up the director and the first scene. Returning false ends the run at once.
    virtual bool applicationDidFinishLaunching() = 0;

    // The application went to the background / is coming back.
    virtual void applicationDidEnterBackground() = 0;
    virtual void applicationWillEnterForeground() = 0;

    virtual void applicationDidReceiveMemoryWarning() {}

    // Seconds between frames.
    virtual void setAnimationInterval(double interval) = 0;

    virtual ccLanguageType getCurrentLanguage() = 0;
    virtual TargetPlatform getTargetPlatform() = 0;

    // Restarts the game's script world inside the running process.
    virtual void restart() = 0;
};

NS_CC_END

#endif
