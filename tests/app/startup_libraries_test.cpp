// What the host loads to start: a game that never downloads and plays no sound loads neither
// libcurl (nor the TLS libraries behind it) nor SDL2_mixer (nor its decoders), though its Lua
// engine, downloader and audio bindings exist from the first frame.
#include <gtest/gtest.h>

#include <cstdio>
#include <filesystem>
#include <stdlib.h>
#include <string>

TEST(HostStartup, AGameWithoutDownloadsOrSoundLoadsNeitherLibcurlNorTheMixer)
{
    char pattern[] = "/tmp/kestrel-game-XXXXXX";
    ASSERT_NE(nullptr, mkdtemp(pattern));
    std::string game = pattern;
    std::filesystem::create_directories(game + "/assets");
    std::filesystem::create_directories(game + "/data");
    FILE* manifest = fopen((game + "/assets/preload.xml").c_str(), "w");
    ASSERT_NE(nullptr, manifest);
    fclose(manifest);

    // The dynamic loader names every object it loads, at start and later.
    std::string command = "LD_DEBUG=files LIBGL_ALWAYS_SOFTWARE=1 " + std::string(KESTREL_BINARY_DIR) +
                          "/proj.linux/kestrel --headless --frames 3 --writable " + game + "/data " + game +
                          " 2>&1";
    FILE* out = popen(command.c_str(), "r");
    ASSERT_NE(nullptr, out);
    char line[1024];
    std::string text;
    while (fgets(line, sizeof(line), out))
    {
        text += line;
    }
    int status = pclose(out);
    EXPECT_EQ(0, status) << text;
    ASSERT_NE(std::string::npos, text.find("file=liblua5.2")) << "no loader trace:\n" << text;
    for (const char* library : {"libcurl", "libSDL2_mixer"})
    {
        EXPECT_EQ(std::string::npos, text.find(library)) << library;
    }
    std::filesystem::remove_all(game);
}
