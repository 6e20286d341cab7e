// Libraries opened on first use: binding their entry points, and what happens when the library or
// one of its entry points is missing.
#include "CCLibraryLoader.h"

#include <gtest/gtest.h>

#include <algorithm>
#include <dlfcn.h>
#include <string>
#include <zlib.h>

USING_NS_CC;

namespace
{
// Not linked into the tests and never opened by the engine, so whether it is loaded shows whether
// the loader left it open.
const char* const kUnlinkedLibrary = "libcurl.so.4";

bool isLoaded(const char* soname)
{
    void* handle = dlopen(soname, RTLD_NOW | RTLD_NOLOAD);
    if (handle)
    {
        dlclose(handle);
    }
    return handle != NULL;
}
} // namespace

TEST(LibraryLoaderTest, BindsEveryEntryPointOfAnOpenedLibrary)
{
    const char* (*version)(void) = NULL;
    uLong (*checksum)(uLong, const Bytef*, uInt) = NULL;
    testing::internal::CaptureStdout();
    CCLibraryLoader loader("zlib", "libz.so.1", "nothing is compressed");
    loader.bind(version, "zlibVersion");
    loader.bind(checksum, "adler32");
    bool ok = loader.finish();
    EXPECT_EQ("", testing::internal::GetCapturedStdout());
    ASSERT_TRUE(ok);
    ASSERT_NE(nullptr, version);
    ASSERT_NE(nullptr, checksum);
    EXPECT_STREQ(zlibVersion(), version());
    const Bytef text[] = "Wikipedia";
    EXPECT_EQ(0x11E60398u, checksum(1, text, 9));
}

TEST(LibraryLoaderTest, FailuresAreLoggedOnceAndLeaveTheLibraryClosed)
{
    ASSERT_FALSE(isLoaded(kUnlinkedLibrary));
    struct Case
    {
        const char* soname;
        const char* symbols[3];
        const char* logged; // start of the one log line
        const char* reason; // part of the reason given
    };
    const Case cases[] = {
        {"libkestrel-absent.so.7",
         {"absent_entry", NULL, NULL},
         "Cocos2d: Thing cannot be opened, it is off: ",
         "libkestrel-absent.so.7"},
        {kUnlinkedLibrary,
         {"curl_easy_init", "curl_no_such_entry", "curl_easy_cleanup"},
         "Cocos2d: Thing lacks an entry point, it is off: ",
         "curl_no_such_entry"},
    };
    for (const Case& c : cases)
    {
        SCOPED_TRACE(c.soname);
        void (*functions[3])(void) = {NULL, NULL, NULL};
        testing::internal::CaptureStdout();
        bool ok;
        {
            CCLibraryLoader loader("Thing", c.soname, "it is off");
            for (int i = 0; i < 3 && c.symbols[i]; ++i)
            {
                loader.bind(functions[i], c.symbols[i]);
            }
            ok = loader.finish();
        }
        std::string log = testing::internal::GetCapturedStdout();
        EXPECT_FALSE(ok);
        EXPECT_EQ(0u, log.find(c.logged)) << log;
        EXPECT_NE(std::string::npos, log.find(c.reason)) << log;
        EXPECT_EQ(1, std::count(log.begin(), log.end(), '\n')) << log;
        // Nothing after the first missing entry point is bound.
        EXPECT_EQ(nullptr, functions[1]);
        EXPECT_EQ(nullptr, functions[2]);
        EXPECT_FALSE(isLoaded(c.soname));
    }
}
