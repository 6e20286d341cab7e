// What a test needs from the machine beyond the build: a program, a font, a working GL ES driver.
// tools/install-deps.sh installs all of it, and tools/test.sh says so by exporting
// KESTREL_TEST_DEPS_INSTALLED=1: there a test that misses one fails, in one line naming what is
// missing and the Debian package that provides it, so a green run never hides an untested part.
// Without the variable (a test binary run by hand elsewhere) the test skips with the same line.
#ifndef KESTREL_TESTS_SUPPORT_INSTALLED_H
#define KESTREL_TESTS_SUPPORT_INSTALLED_H

#include <cstdlib>
#include <cstring>
#include <gtest/gtest.h>

namespace installed
{
inline bool missingFails()
{
    const char* value = getenv("KESTREL_TEST_DEPS_INSTALLED");
    return value && *value && strcmp(value, "0") != 0;
}
} // namespace installed

// Ends the test (fails or skips, see above) unless `present`; `what` is missing otherwise and
// Debian's `package` provides it. Usable where GTEST_SKIP is: in a test body or a void SetUp.
#define KESTREL_REQUIRE_INSTALLED(present, what, package)                                                    \
    do                                                                                                       \
    {                                                                                                        \
        if (!(present))                                                                                      \
        {                                                                                                    \
            if (installed::missingFails())                                                                   \
            {                                                                                                \
                GTEST_FAIL() << "missing: " << what << " (provided by Debian's " << package                  \
                             << "; tools/install-deps.sh installs it)";                                      \
            }                                                                                                \
            GTEST_SKIP() << "missing: " << what << " (provided by Debian's " << package << ")";              \
        }                                                                                                    \
    } while (0)

#endif
