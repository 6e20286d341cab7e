/*
 * Turns the argument list into KestrelOptions and checks what a run needs before it starts.
 * parseCommandLine goes through the arguments once. Values are taken inline after '=' or from the
 * next argument, and each option's text is validated by a small helper before it is stored.
 * Open-URL and notification requests are kept in order as LaunchDelivery entries.
 * defaultWritablePath and missingGameFiles then work from the parsed folder to choose the writable
 * folder and to report a missing bundle or manifest.
 */
#include "CommandLine.h"

#include "LocationDelegateWrapper.h"
#include "ShellServices.h"

#include <sys/stat.h>

#include <cerrno>
#include <climits>
#include <cstdlib>
#include <cstring>
#include <unistd.h>

namespace
{
// Rejects empty text, overflow (errno set), trailing characters and values below minValue. strtol
// still accepts a leading sign and whitespace, so " +5" passes but "5 " and "12abc" fail.
bool parseLong(const std::string& text, long minValue, long& out)
{
    if (text.empty())
    {
        return false;
    }
    errno = 0;
    char* end = nullptr;
    long value = strtol(text.c_str(), &end, 10);
    if (errno != 0 || *end != '\0' || value < minValue)
    {
        return false;
    }
    out = value;
    return true;
}

bool parseSize(const std::string& text, int& width, int& height)
{
    // Splits at the first x or X: "640x480" gives 640 and 480. "10x20x30" fails because "20x30" is
    // not a number. Each side must be 1 to 16384, which keeps the casts within int.
    size_t x = text.find_first_of("xX");
    if (x == std::string::npos)
    {
        return false;
    }
    long w = 0, h = 0;
    if (!parseLong(text.substr(0, x), 1, w) || !parseLong(text.substr(x + 1), 1, h) || w > 16384 || h > 16384)
    {
        return false;
    }
    width = (int)w;
    height = (int)h;
    return true;
}

// The text as it can stand in a one-line message.
std::string printable(const std::string& text)
{
    std::string out = text;
    for (char& c : out)
    {
        // Control characters and DEL become '?', while bytes from 0x80 upwards are kept, so UTF-8
        // text survives unchanged.
        if ((unsigned char)c < 0x20 || c == 0x7f)
        {
            c = '?';
        }
    }
    return out;
}

// What a desktop's URL field code hands over: a URL with a scheme, or an absolute path of a local
// file (made a file URL). False for anything else, and for URLs with spaces or control characters.
bool launchURL(const std::string& text, std::string& url)
{
    if (text.empty())
    {
        return false;
    }
    if (text[0] == '/')
    {
        static const char* hex = "0123456789ABCDEF";
        url = "file://";
        for (unsigned char c : text)
        {
            if (isalnum(c) || strchr("/-._~!$&'()*+,;=:@", c))
            {
                url += (char)c;
            }
            else
            {
                url += '%';
                url += hex[c >> 4];
                url += hex[c & 15];
            }
        }
        return true;
    }
    // Text with a scheme is kept as given, but is rejected if any byte is a space, a control
    // character or DEL.
    if (native::urlScheme(text).empty())
    {
        return false;
    }
    for (unsigned char c : text)
    {
        if (c <= 0x20 || c == 0x7f)
        {
            return false;
        }
    }
    url = text;
    return true;
}

std::string stripTrailingSlashes(std::string path)
{
    // The root "/" is kept, while "game//" becomes "game".
    while (path.size() > 1 && path.back() == '/')
    {
        path.pop_back();
    }
    return path;
}
} // namespace

bool parseCommandLine(const std::vector<std::string>& args, KestrelOptions& options, std::string& error)
{
    // Set by "--", after which every argument, even one starting with '-', counts as the game
    // folder.
    bool positionalOnly = false;
    for (size_t i = 0; i < args.size(); ++i)
    {
        std::string arg = args[i];
        std::string value;
        bool hasInlineValue = false;
        // Only double-dash arguments are split at '='. "--size=640x480" becomes arg "--size" with
        // value "640x480", while "-h=1" stays whole and is rejected as unknown.
        if (!positionalOnly && arg.compare(0, 2, "--") == 0)
        {
            size_t eq = arg.find('=');
            if (eq != std::string::npos)
            {
                value = arg.substr(eq + 1);
                arg = arg.substr(0, eq);
                hasInlineValue = true;
            }
        }
        // An inline value wins even when empty. Otherwise the next argument is consumed and i
        // advances past it, even if that argument starts with '-'.
        auto takeValue = [&](std::string& out) -> bool
        {
            if (hasInlineValue)
            {
                out = value;
                return true;
            }
            if (i + 1 >= args.size())
            {
                error = "option " + arg + " needs a value";
                return false;
            }
            out = args[++i];
            return true;
        };

        // A lone "-" counts as positional. A second positional argument is an error, not a
        // replacement.
        if (positionalOnly || arg.empty() || arg[0] != '-' || arg == "-")
        {
            if (!options.gameFolder.empty())
            {
                error =
                    "only one game folder may be given (got '" + options.gameFolder + "' and '" + arg + "')";
                return false;
            }
            options.gameFolder = arg;
        }
        else if (arg == "--")
        {
            positionalOnly = true;
        }
        else if (arg == "-h" || arg == "--help")
        {
            // Help and version only set flags, so parsing goes on and a later bad option still
            // fails the whole command line.
            options.showHelp = true;
        }
        else if (arg == "--version")
        {
            options.showVersion = true;
        }
        else if (arg == "--headless")
        {
            // "--headless=anything" is rejected because this option takes no value.
            if (hasInlineValue)
            {
                error = "option --headless takes no value";
                return false;
            }
            options.headless = true;
        }
        else if (arg == "--writable")
        {
            if (!takeValue(options.writablePath))
                return false;
            if (options.writablePath.empty())
            {
                error = "option --writable needs a folder";
                return false;
            }
        }
        else if (arg == "--size")
        {
            std::string text;
            if (!takeValue(text))
                return false;
            if (!parseSize(text, options.width, options.height))
            {
                error = "option --size wants WIDTHxHEIGHT with positive numbers, got '" + text + "'";
                return false;
            }
        }
        else if (arg == "--frames")
        {
            std::string text;
            if (!takeValue(text))
                return false;
            // The minimum of 1 rejects "0", even though 0 is the default meaning "no limit".
            if (!parseLong(text, 1, options.frames))
            {
                error = "option --frames wants a positive number, got '" + text + "'";
                return false;
            }
        }
        else if (arg == "--screenshot")
        {
            if (!takeValue(options.screenshotPath))
                return false;
            if (options.screenshotPath.empty())
            {
                error = "option --screenshot needs a file name";
                return false;
            }
        }
        else if (arg == "--location")
        {
            std::string text;
            if (!takeValue(text))
                return false;
            if (!LocationDelegateWrapper::parsePosition(text, options.latitude, options.longitude,
                                                        options.accuracy))
            {
                error = "option --location wants LAT,LON[,ACCURACY] (degrees, metres), got '" + text + "'";
                return false;
            }
            // Set only after the position parses, so the zero defaults are never reported as a
            // fix.
            options.hasLocation = true;
        }
        else if (arg == "--open-url")
        {
            std::string text;
            if (!takeValue(text))
                return false;
            // A desktop launcher given no URL leaves "--open-url=" (or an empty argument): nothing to open.
            if (text.empty())
                continue;
            LaunchDelivery delivery{LaunchDelivery::kOpenURL, "", nullptr};
            if (!launchURL(text, delivery.url))
            {
                error = "option --open-url wants a URL (scheme:...) or an absolute file path, got '" +
                        printable(text) + "'";
                return false;
            }
            options.deliveries.push_back(delivery);
        }
        else if (arg == "--notification")
        {
            std::string text;
            if (!takeValue(text))
                return false;
            std::string why;
            // why is filled only when the text is not valid JSON. Valid JSON that is not an object
            // gives a null payload and the "another JSON value" message.
            native::Ref value = native::valueFromJSON(text, why);
            LaunchDelivery delivery{LaunchDelivery::kNotification, "", native::dictionaryOf(value)};
            if (!delivery.payload)
            {
                error =
                    "option --notification wants a JSON object: " + (value ? "got another JSON value" : why);
                return false;
            }
            options.deliveries.push_back(delivery);
        }
        else
        {
            error = "unknown option '" + arg + "'";
            return false;
        }
    }
    // With no folder given, "." is used, and trailing slashes are stripped from any folder.
    if (options.gameFolder.empty())
    {
        options.gameFolder = ".";
    }
    options.gameFolder = stripTrailingSlashes(options.gameFolder);
    return true;
}

std::string usageText(const std::string& programName)
{
    return "Usage: " + programName +
           " [options] [GAME_FOLDER]\n"
           "Runs a Lua-scripted game. GAME_FOLDER (default: the current folder) holds the game's\n"
           "bundle folder \"assets/\".\n"
           "\n"
           "Options:\n"
           "  --writable DIR     the game's writable folder (default: the per-game data folder\n"
           "                     $XDG_DATA_HOME/kestrel/<game>/ or ~/.local/share/kestrel/<game>/)\n"
           "  --size WxH         window or headless frame size in pixels (default 960x640)\n"
           "  --headless         render offscreen, without a window\n"
           "  --frames N         run N frames, then exit\n"
           "  --screenshot FILE  write a PNG of the last frame to FILE\n"
           "  --location LAT,LON[,ACCURACY]\n"
           "                     report this fixed position (degrees, accuracy in metres) as the\n"
           "                     device's location\n"
           "  --open-url URL     hand URL to the game as an opened URL once its first frame has run\n"
           "                     (an absolute file path becomes a file URL; repeatable)\n"
           "  --notification JSON\n"
           "                     hand the JSON object to the game as a received remote\n"
           "                     notification once its first frame has run (repeatable)\n"
           "  -h, --help         show this help and exit\n"
           "  --version          show the version and exit\n";
}

std::string defaultWritablePath(const std::string& gameFolder)
{
    std::string base;
    const char* xdg = getenv("XDG_DATA_HOME");
    // XDG_DATA_HOME is used only when it is absolute. Otherwise HOME is used, or /tmp when HOME is
    // unset or empty.
    if (xdg && xdg[0] == '/')
    {
        base = xdg;
    }
    else
    {
        const char* home = getenv("HOME");
        base = std::string(home && home[0] ? home : "/tmp") + "/.local/share";
    }
    std::string game = gameFolder;
    // "." is resolved through getcwd so its last component can name the game. If getcwd fails, "."
    // remains and falls through to "default".
    if (game.empty() || game == ".")
    {
        char cwd[PATH_MAX];
        if (getcwd(cwd, sizeof(cwd)))
        {
            game = cwd;
        }
    }
    game = stripTrailingSlashes(game);
    // Example: "/home/u/games/maze/" gives "maze", so the result is base + "/kestrel/maze/". "/"
    // leaves an empty name and becomes "default".
    size_t slash = game.find_last_of('/');
    if (slash != std::string::npos)
    {
        game = game.substr(slash + 1);
    }
    if (game.empty() || game == "." || game == "..")
    {
        game = "default";
    }
    return base + "/kestrel/" + game + "/";
}

std::string missingGameFiles(const std::string& gameFolder, const std::string& writablePath)
{
    // The bundle must be a directory. stat follows symbolic links, so a linked assets folder
    // counts.
    std::string assets = gameFolder + "/assets";
    struct stat st;
    if (stat(assets.c_str(), &st) != 0 || !S_ISDIR(st.st_mode))
    {
        return "the game folder '" + gameFolder + "' has no bundle folder 'assets/'";
    }
    auto readable = [](const std::string& path)
    {
        struct stat file;
        return stat(path.c_str(), &file) == 0 && S_ISREG(file.st_mode) && access(path.c_str(), R_OK) == 0;
    };
    // A separator is added only when the writable path does not already end in '/'.
    std::string slash = !writablePath.empty() && writablePath.back() == '/' ? "" : "/";
    // A manifest in either the bundle or the writable folder is enough. It must be a regular file
    // that access reports as readable.
    if (!readable(assets + "/preload.xml") && !readable(writablePath + slash + "preload.xml"))
    {
        return "no readable manifest 'preload.xml' in '" + assets + "/' (nor in the writable folder '" +
               writablePath + "')";
    }
    // An empty string means nothing is missing.
    return "";
}
