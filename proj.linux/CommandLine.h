#ifndef __KESTREL_COMMAND_LINE_H__
#define __KESTREL_COMMAND_LINE_H__

#include "NativeObject.h"

#include <string>
#include <vector>

// An opened URL or a remote notification that the command line hands the game once its first frame
// has run.
struct LaunchDelivery
{
    enum Kind
    {
        kOpenURL,
        kNotification
    };
    Kind kind;
    std::string url;                             // kOpenURL
    std::shared_ptr<native::Dictionary> payload; // kNotification
};

// What the command line asks of one run of the host.
struct KestrelOptions
{
    std::string gameFolder;   // holds the bundle folder "assets/"
    std::string writablePath; // empty: the per-game data folder
    int width = 960;
    int height = 640;
    bool headless = false;
    long frames = 0; // 0: run until the window closes or the game ends
    std::string screenshotPath;
    // A fixed position for location fixes (--location LAT,LON[,ACCURACY]).
    bool hasLocation = false;
    double latitude = 0, longitude = 0, accuracy = 0;
    // --open-url and --notification, in the order given.
    std::vector<LaunchDelivery> deliveries;
    bool showHelp = false;
    bool showVersion = false;
};

// Parses argv. On a usage error returns false and sets `error` to a one-line message.
bool parseCommandLine(const std::vector<std::string>& args, KestrelOptions& options, std::string& error);

// The usage text printed by --help.
std::string usageText(const std::string& programName);

// The per-game data folder used when --writable is not given: $XDG_DATA_HOME/kestrel/<game>/ or
// ~/.local/share/kestrel/<game>/, where <game> is the game folder's name.
std::string defaultWritablePath(const std::string& gameFolder);

// What keeps the game in `gameFolder` from starting, as one line (a missing bundle folder, or no
// readable manifest in the bundle or the writable folder); empty when nothing is missing.
std::string missingGameFiles(const std::string& gameFolder, const std::string& writablePath);

#endif
