#ifndef __CC_LIBRARY_LOADER_H__
#define __CC_LIBRARY_LOADER_H__

#include "CCPlatformMacros.h"

#include <string>

NS_CC_BEGIN

/**
 * Opens a shared library by its ABI name when a feature first needs it, instead of linking it, and
 * binds the entry points the feature calls. Libraries that most runs never use then cost nothing at
 * start-up. A library that cannot be opened, or that lacks one of the entry points, is logged in one
 * line, "<label> cannot be opened, <consequence>: <reason>" or "<label> lacks an entry point,
 * <consequence>: <reason>", and is left closed; the feature then fails the way it documents.
 *
 * Open once (a function-local static of the feature), then bind every entry point, then finish():
 *
 *     CCLibraryLoader loader("libfoo", "libfoo.so.1", "foo is off");
 *     loader.bind(lib.start, "foo_start");
 *     lib.loaded = loader.finish();
 */
class CC_DLL CCLibraryLoader
{
public:
    CCLibraryLoader(const char* label, const char* soname, const char* consequence);
    ~CCLibraryLoader();

    /** Points function at the entry point symbol (null when the library or the symbol is missing). */
    template <typename Function> void bind(Function& function, const char* symbol)
    {
        function = reinterpret_cast<Function>(lookup(symbol));
    }

    /**
     * True when the library is open and every bound entry point was found; it then stays open for
     * the process. Otherwise logs why (once), closes the library and returns false.
     */
    bool finish();

private:
    CCLibraryLoader(const CCLibraryLoader&);
    CCLibraryLoader& operator=(const CCLibraryLoader&);

    void* lookup(const char* symbol);

    std::string m_label;
    std::string m_consequence;
    void* m_pHandle;
    bool m_bFinished;
    std::string m_missing; // why the first missing entry point is missing
};

NS_CC_END

#endif // __CC_LIBRARY_LOADER_H__
