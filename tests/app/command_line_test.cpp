/*
 * Tests the host's command-line handling and launch checks. parseCommandLine fills a
 * KestrelOptions from an argument vector, or returns false and puts a message in the error string.
 * defaultWritablePath derives a per-game data folder from the environment, and missingGameFiles
 * names what a game folder lacks. Some tests also run the built kestrel binary through popen
 * against a temporary game folder under /tmp, check its exit status and output, then remove the
 * folder. Each parse gets a fresh KestrelOptions, so no option state carries between cases.
 */
#include "CommandLine.h"

#include <sys/wait.h>

#include <gtest/gtest.h>

#include <algorithm>
#include <cstdio>
#include <cstdlib>
#include <filesystem>
#include <sys/stat.h>
#include <unistd.h>

namespace
{
// One argument vector with every option value it should leave; in the default case, 960x640 and
// empty strings are what the parser leaves when nothing is given.
struct GoodCase
{
    std::vector<std::string> args;
    std::string game;
    std::string writable;
    int width, height;
    bool headless;
    long frames;
    std::string screenshot;
};

TEST(CommandLine, AcceptsEveryOptionForm)
{
    // Covers both the joined ("--size=320x200") and separate value forms, and an upper-case 'X'
    // separator. "--" ends options, so "-odd" becomes the game folder. A trailing slash on
    // "games/hello/" is dropped, and no folder at all gives ".".
    const GoodCase cases[] = {
        {{}, ".", "", 960, 640, false, 0, ""},
        {{"games/hello/"}, "games/hello", "", 960, 640, false, 0, ""},
        {{"--headless", "--frames", "3", "g"}, "g", "", 960, 640, true, 3, ""},
        {{"--size=320x200", "--writable", "/tmp/w", "g"}, "g", "/tmp/w", 320, 200, false, 0, ""},
        {{"--screenshot", "out.png", "--size", "10X20", "--", "-odd"},
         "-odd",
         "",
         10,
         20,
         false,
         0,
         "out.png"},
    };
    for (const GoodCase& c : cases)
    {
        KestrelOptions o;
        std::string error;
        // ASSERT ends the whole test at the first case that fails to parse, streaming the parser's
        // own message.
        ASSERT_TRUE(parseCommandLine(c.args, o, error)) << error;
        EXPECT_EQ(c.game, o.gameFolder);
        EXPECT_EQ(c.writable, o.writablePath);
        EXPECT_EQ(c.width, o.width);
        EXPECT_EQ(c.height, o.height);
        EXPECT_EQ(c.headless, o.headless);
        EXPECT_EQ(c.frames, o.frames);
        EXPECT_EQ(c.screenshot, o.screenshotPath);
    }
}

TEST(CommandLine, RejectsBadInputWithAMessage)
{
    // Covers a missing value, a zero, negative or trailing-junk frame count, a size without 'x', a
    // zero or absent dimension, an oversized width, an unknown option, two game folders, an empty
    // value, a value on a plain flag and an empty screenshot path.
    const std::vector<std::vector<std::string>> cases = {
        {"--frames"},       {"--frames", "0"},  {"--frames", "-2"},     {"--frames", "3x"}, {"--size", "100"},
        {"--size", "0x10"}, {"--size", "10x"},  {"--size", "99999x10"}, {"--bogus"},        {"a", "b"},
        {"--writable="},    {"--headless=yes"}, {"--screenshot", ""},
    };
    for (const auto& args : cases)
    {
        KestrelOptions o;
        std::string error;
        // args[0] labels the failing case; each case has at least one element.
        EXPECT_FALSE(parseCommandLine(args, o, error)) << args[0];
        EXPECT_FALSE(error.empty());
    }
}

TEST(CommandLine, LocationTakesLatitudeLongitudeAndAnOptionalAccuracy)
{
    struct Case
    {
        std::vector<std::string> args;
        double latitude, longitude, accuracy;
    };
    // Accuracy is optional and reads as 0 when left out; 90 and -180 show that the range ends are
    // accepted.
    const Case cases[] = {
        {{"--location", "48.85,2.35"}, 48.85, 2.35, 0},
        {{"--location=-33.9,151.2,25"}, -33.9, 151.2, 25},
        {{"--location", "90,-180,0.5"}, 90, -180, 0.5},
    };
    for (const Case& c : cases)
    {
        KestrelOptions o;
        std::string error;
        ASSERT_TRUE(parseCommandLine(c.args, o, error)) << error;
        EXPECT_TRUE(o.hasLocation);
        EXPECT_DOUBLE_EQ(c.latitude, o.latitude);
        EXPECT_DOUBLE_EQ(c.longitude, o.longitude);
        EXPECT_DOUBLE_EQ(c.accuracy, o.accuracy);
    }
    // Without --location, hasLocation stays false.
    KestrelOptions none;
    std::string error;
    ASSERT_TRUE(parseCommandLine({}, none, error));
    EXPECT_FALSE(none.hasLocation);

    // Covers a lone number, latitude past 90, longitude past 180, a negative accuracy, four parts,
    // non-numbers, an empty part, nan and empty text; each error must name --location.
    const char* const bad[] = {"48.85", "91,0", "0,180.5", "1,2,-3", "1,2,3,4", "a,b", "1,,2", "nan,1", ""};
    for (const char* text : bad)
    {
        KestrelOptions o;
        EXPECT_FALSE(parseCommandLine({"--location", text}, o, error)) << text;
        EXPECT_NE(std::string::npos, error.find("--location")) << text;
    }
}

TEST(CommandLine, DefaultWritablePathIsPerGame)
{
    // XDG_DATA_HOME comes first: "/data" + "/kestrel/" + the folder's last component + "/". The
    // trailing slash on the game folder is ignored, so both calls give "/data/kestrel/hello/".
    setenv("XDG_DATA_HOME", "/data", 1);
    EXPECT_EQ("/data/kestrel/hello/", defaultWritablePath("samples/hello"));
    EXPECT_EQ("/data/kestrel/hello/", defaultWritablePath("samples/hello/"));
    unsetenv("XDG_DATA_HOME");
    // With XDG_DATA_HOME unset, HOME plus ".local/share" is the base, so "/abs/x" gives
    // "/home/u/.local/share/kestrel/x/".
    setenv("HOME", "/home/u", 1);
    EXPECT_EQ("/home/u/.local/share/kestrel/x/", defaultWritablePath("/abs/x"));
}
} // namespace

TEST(CommandLine, MissingBundleFolderOrManifestIsNamed)
{
    // mkdtemp replaces the X's in place, so pattern then holds the created folder's path.
    char pattern[] = "/tmp/kestrel-game-XXXXXX";
    ASSERT_NE(nullptr, mkdtemp(pattern));
    std::string game = pattern;
    std::string writable = game + "/data/";
    // Nothing exists inside the game folder yet; the missing bundle folder is what gets reported.
    EXPECT_NE(std::string::npos, missingGameFiles(game, writable).find("has no bundle folder 'assets/'"));
    ASSERT_EQ(0, mkdir((game + "/assets").c_str(), 0700));
    ASSERT_EQ(0, mkdir((game + "/data").c_str(), 0700));
    // Both folders now exist but hold no manifest.
    EXPECT_NE(std::string::npos, missingGameFiles(game, writable).find("no readable manifest 'preload.xml'"));
    // A FIFO is not a manifest.
    ASSERT_EQ(0, mkfifo((game + "/assets/preload.xml").c_str(), 0600));
    EXPECT_NE(std::string::npos, missingGameFiles(game, writable).find("no readable manifest"));
    unlink((game + "/assets/preload.xml").c_str());
    // A manifest in either folder will do.
    FILE* f = fopen((writable + "preload.xml").c_str(), "w");
    ASSERT_NE(nullptr, f);
    fclose(f);
    // An empty string means nothing is missing.
    EXPECT_EQ("", missingGameFiles(game, writable));
    unlink((writable + "preload.xml").c_str());
    f = fopen((game + "/assets/preload.xml").c_str(), "w");
    ASSERT_NE(nullptr, f);
    fclose(f);
    EXPECT_EQ("", missingGameFiles(game, writable));

    // The host itself says so in one line and fails.
    std::string command =
        std::string(KESTREL_BINARY_DIR) + "/proj.linux/kestrel --headless --frames 1 " + game + "/data 2>&1";
    // The host gets game + "/data" as its game folder, which has no assets folder. "2>&1" merges
    // standard error into the pipe so the report's lines can be counted.
    FILE* out = popen(command.c_str(), "r");
    ASSERT_NE(nullptr, out);
    char line[512] = {0};
    std::string text;
    while (fgets(line, sizeof(line), out))
    {
        text += line;
    }
    int status = pclose(out);
    EXPECT_NE(0, status);
    EXPECT_NE(std::string::npos, text.find("has no bundle folder 'assets/'")) << text;
    // Exactly one newline: the host's whole output is that single message.
    EXPECT_EQ(1, std::count(text.begin(), text.end(), '\n')) << text;
    std::filesystem::remove_all(game);
}

namespace
{
TEST(CommandLine, OpenedURLsAndNotificationsAreKeptInTheirOrder)
{
    KestrelOptions o;
    std::string error;
    // Both kinds of delivery interleave, and the trailing "g" is still taken as the game folder.
    ASSERT_TRUE(parseCommandLine({"--open-url", "kestrel://a?b=1", "--notification", R"({"aps":{"badge":2}})",
                                  "--open-url=/tmp/a b%.png", "--open-url=", "--notification={}", "g"},
                                 o, error))
        << error;
    EXPECT_EQ("g", o.gameFolder);
    // Five delivery options yield four entries, because "--open-url=" adds none.
    ASSERT_EQ(4u, o.deliveries.size());
    EXPECT_EQ(LaunchDelivery::kOpenURL, o.deliveries[0].kind);
    EXPECT_EQ("kestrel://a?b=1", o.deliveries[0].url);
    EXPECT_EQ(LaunchDelivery::kNotification, o.deliveries[1].kind);
    ASSERT_TRUE(o.deliveries[1].payload);
    auto aps = native::dictionaryOf(o.deliveries[1].payload->get("aps"));
    ASSERT_TRUE(aps);
    EXPECT_EQ(2, native::intOf(aps->get("badge")));
    // A desktop's %u may hand over a local file's path; an empty value (no URL) delivers nothing.
    EXPECT_EQ("file:///tmp/a%20b%25.png", o.deliveries[2].url);
    // "--notification={}" yields a present but empty dictionary payload.
    EXPECT_EQ(0u, o.deliveries[3].payload->size());
}

TEST(CommandLine, BadURLsAndNotificationsAreRefusedInOneLine)
{
    // Nests an object 100 levels deep; after two passes it reads {"a":{"a":1}}.
    std::string deep;
    for (int i = 0; i < 100; ++i)
    {
        deep = "{\"a\":" + (deep.empty() ? std::string("1") : deep) + "}";
    }
    // URLs with no scheme, an empty or digit-led scheme, or an embedded newline; notifications
    // that are missing, empty, truncated, followed by extra text, an array, a string or the deep
    // nesting.
    const std::vector<std::vector<std::string>> cases = {
        {"--open-url"},
        {"--open-url", "no scheme"},
        {"--open-url", "relative/path"},
        {"--open-url", ":x"},
        {"--open-url", "1a:x"},
        {"--open-url", "kestrel://a\nb"},
        {"--notification"},
        {"--notification", ""},
        {"--notification", "{\"a\":"},
        {"--notification", "{\"a\":1}\n{"},
        {"--notification", "[1]"},
        {"--notification", "\"text\""},
        {"--notification", deep},
    };
    for (const auto& args : cases)
    {
        KestrelOptions o;
        std::string error;
        EXPECT_FALSE(parseCommandLine(args, o, error)) << args.back();
        // The message must name the offending option and stay on one line.
        EXPECT_NE(std::string::npos, error.find(args[0])) << error;
        EXPECT_EQ(std::string::npos, error.find('\n')) << error;
    }
}

// The host's standard error (and its standard output too when `everything`).
std::string runHost(const std::string& arguments, int& status, bool everything = false)
{
    // Redirections apply left to right: "2>&1" points standard error at the pipe, then
    // ">/dev/null" discards only standard output. LIBGL_ALWAYS_SOFTWARE asks Mesa for software
    // rendering.
    std::string command = "LIBGL_ALWAYS_SOFTWARE=1 " + std::string(KESTREL_BINARY_DIR) +
                          "/proj.linux/kestrel " + arguments + (everything ? " 2>&1" : " 2>&1 >/dev/null");
    FILE* out = popen(command.c_str(), "r");
    std::string text;
    // A failed popen reads as status -1 with empty text.
    if (!out)
    {
        status = -1;
        return text;
    }
    char line[1024];
    while (fgets(line, sizeof(line), out))
    {
        text += line;
    }
    // pclose yields the raw wait status, which the tests compare with 0 or decode with
    // WIFEXITED/WEXITSTATUS.
    status = pclose(out);
    return text;
}
} // namespace

TEST(CommandLine, TheHostDeliversURLsAndNotificationsAfterTheFirstFrame)
{
    char pattern[] = "/tmp/kestrel-game-XXXXXX";
    ASSERT_NE(nullptr, mkdtemp(pattern));
    std::string game = pattern;
    std::filesystem::create_directories(game + "/assets");
    FILE* f = fopen((game + "/assets/preload.xml").c_str(), "w");
    ASSERT_NE(nullptr, f);
    fclose(f);
    // Declares the scheme 'kestrel' under ShareURLSchemes, matching the URL passed with
    // --open-url.
    f = fopen((game + "/assets/Info.plist").c_str(), "w");
    ASSERT_NE(nullptr, f);
    fputs("<plist version=\"1.0\"><dict><key>ShareURLSchemes</key><string>kestrel</string></dict></plist>",
          f);
    fclose(f);
    const std::string common = "--headless --size 32x32 --writable " + game +
                               "/data --open-url 'kestrel://x?y=1' "
                               "--notification '{\"aps\":{\"alert\":\"hi\"}}' ";

    // A single frame ends the run before anything is delivered.
    int status = 0;
    std::string text = runHost(common + "--frames 1 " + game, status);
    EXPECT_EQ(0, status) << text;
    EXPECT_EQ(std::string::npos, text.find("Receive Notify")) << text;

    // With three frames both deliveries arrive; only standard error is read here.
    text = runHost(common + "--frames 3 " + game, status);
    EXPECT_EQ(0, status) << text;
    EXPECT_NE(std::string::npos, text.find("kestrel: Sharing service took a URL of scheme 'kestrel'\n"))
        << text;
    EXPECT_NE(std::string::npos, text.find("kestrel: Receive Notify: {\"aps\":{\"alert\":\"hi\"}}\n"))
        << text;
    EXPECT_NE(std::string::npos, text.find("kestrel: On method:bind\n")) << text;

    // Bad JSON: one line saying so (and the usual pointer to --help), status 2, nothing started.
    text = runHost("--headless --notification '{\"a\":' " + game, status, true);
    EXPECT_TRUE(WIFEXITED(status) && WEXITSTATUS(status) == 2) << status;
    // The first line must be the refusal itself, before the help pointer.
    std::string first = text.substr(0, text.find('\n'));
    EXPECT_NE(std::string::npos, first.find("option --notification wants a JSON object: not valid JSON"))
        << text;
    EXPECT_EQ(2, std::count(text.begin(), text.end(), '\n')) << text;
    EXPECT_NE(std::string::npos, text.find("--help")) << text;
    std::filesystem::remove_all(game);
}
