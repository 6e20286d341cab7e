// The host's process entry: reads the command line, prepares the view and the folders, and runs
// the application object.
#include "AppController.h"
#include "AppDelegate.h"
#include "CommandLine.h"
#include "LocationDelegateWrapper.h"
#include "cocos2d.h"
#include "platform/CCProcessHeap.h"

#include <cstdio>
#include <csignal>
#include <string>
#include <sys/stat.h>
#include <vector>

USING_NS_CC;

int main(int argc, char** argv)
{
    // A peer that closes its socket must never kill the process.
    signal(SIGPIPE, SIG_IGN);
    // Large blocks (downloaded bodies and their Lua strings) are reused warm from the heap.
    CCProcessHeap::configure();

    std::vector<std::string> args(argv + 1, argv + argc);
    KestrelOptions options;
    std::string error;
    std::string program = argc > 0 ? argv[0] : "kestrel";
    if (!parseCommandLine(args, options, error))
    {
        fprintf(stderr, "%s: %s\nTry '%s --help' for more information.\n", program.c_str(), error.c_str(),
                program.c_str());
        return 2;
    }
    if (options.showHelp)
    {
        fputs(usageText(program).c_str(), stdout);
        return 0;
    }
    if (options.showVersion)
    {
        printf("kestrel 0.1 (%s)\n", cocos2dVersion());
        return 0;
    }

    struct stat st;
    if (stat(options.gameFolder.c_str(), &st) != 0 || !S_ISDIR(st.st_mode))
    {
        fprintf(stderr, "%s: game folder '%s' does not exist\n", program.c_str(), options.gameFolder.c_str());
        return 1;
    }

    std::string writable =
        options.writablePath.empty() ? defaultWritablePath(options.gameFolder) : options.writablePath;
    if (writable.back() != '/')
    {
        writable += '/';
    }
    std::string missing = missingGameFiles(options.gameFolder, writable);
    if (!missing.empty())
    {
        fprintf(stderr, "%s: %s\n", program.c_str(), missing.c_str());
        return 1;
    }
    CCFileUtils* fileUtils = CCFileUtils::sharedFileUtils();
    fileUtils->setWritablePath(writable);
    fileUtils->setDefaultResourceRootPath(options.gameFolder + "/assets/");

    CCEGLView::setStartupOptions(options.headless, options.width, options.height);
    // Threads start before the driver loads: while a library loads, making a thread waits for it.
    native::RemoteNotifications::startService();
    // The driver loads while the rest of the start-up runs.
    CCEGLView::warmUpDriver();
    if (options.hasLocation)
    {
        LocationDelegateWrapper::setFixedPosition(options.latitude, options.longitude, options.accuracy);
    }

    static AppDelegate app;
    app.prepareScriptEngine();
    // The platform services, then the window and its view, as on a phone, so the controller sees
    // every event. The desktop starts the game with no launch options.
    static AppController controller;
    controller.applicationDidFinishLaunchingWithOptions(native::Dictionary::make());
    if (!CCEGLView::hasSharedOpenGLView())
    {
        fprintf(stderr, "%s: could not create the OpenGL ES view (see the log above)\n", program.c_str());
        return 1;
    }
    for (const LaunchDelivery& delivery : options.deliveries)
    {
        if (delivery.kind == LaunchDelivery::kOpenURL)
        {
            controller.openURLAfterFirstFrame(delivery.url);
        }
        else
        {
            controller.receiveNotificationAfterFirstFrame(delivery.payload);
        }
    }

    app.setResourceRootPath(options.gameFolder + "/assets/");
    app.setMaxFrames((unsigned int)options.frames);
    app.setScreenshotPath(options.screenshotPath);
    int status = app.run();
    // However the loop ended (window closed, frame count reached), the plug-ins hear of it.
    controller.applicationWillTerminate();
    app.shutdown();

    if (!options.screenshotPath.empty())
    {
        // With --frames the last frame was captured before its swap; otherwise an offscreen view
        // still holds the last frame.
        bool written = CCEGLView::hasSharedOpenGLView() && CCEGLView::sharedOpenGLView()->screenshotWritten();
        if (!written && CCEGLView::hasSharedOpenGLView() && CCEGLView::sharedOpenGLView()->isHeadless())
        {
            written = CCEGLView::sharedOpenGLView()->saveScreenshot(options.screenshotPath.c_str());
        }
        if (!written)
        {
            fprintf(stderr, "%s: could not write the screenshot '%s'\n", program.c_str(),
                    options.screenshotPath.c_str());
            status = status ? status : 1;
        }
    }
    return status;
}
