// libcurl is opened on first use instead of being linked: with the TLS, Kerberos, LDAP and SSH
// libraries it brings, loading it at start-up was a third of the dynamic loader's work for every
// run, and most runs never download. The libcurl entry points the host calls are defined here and
// forward to the library, opened (once, by its ABI name) when the first of them is called. Without
// the library each call fails the way libcurl reports failures, and one log line says why.
#define CURL_DISABLE_TYPECHECK
#include <curl/curl.h>

#include "platform/linux/CCLibraryLoader.h"

#include <cstdarg>

namespace
{
// Opened by the versioned name, so only the runtime library needs to be present, not a bare
// "libcurl.so" link.
const char* const kLibraryName = "libcurl.so.4";

// One function pointer per forwarded entry point, each with the exact libcurl signature so the
// wrappers below pass their arguments straight through. The variadic setters keep their "..."
// form, which is why setOption must pick each argument's type before calling them.
struct CurlLibrary
{
    // The only field the wrappers check; the pointers are read only when it is true.
    bool loaded = false;
    CURLcode (*global_init)(long);
    void (*global_cleanup)(void);
    CURL* (*easy_init)(void);
    void (*easy_cleanup)(CURL*);
    CURLcode (*easy_setopt)(CURL*, CURLoption, ...);
    CURLcode (*easy_getinfo)(CURL*, CURLINFO, ...);
    CURLcode (*easy_pause)(CURL*, int);
    const char* (*easy_strerror)(CURLcode);
    curl_mime* (*mime_init)(CURL*);
    void (*mime_free)(curl_mime*);
    curl_mimepart* (*mime_addpart)(curl_mime*);
    CURLcode (*mime_name)(curl_mimepart*, const char*);
    CURLcode (*mime_data)(curl_mimepart*, const char*, size_t);
    CURLM* (*multi_init)(void);
    CURLMcode (*multi_cleanup)(CURLM*);
    CURLMcode (*multi_setopt)(CURLM*, CURLMoption, ...);
    CURLMcode (*multi_add_handle)(CURLM*, CURL*);
    CURLMcode (*multi_remove_handle)(CURLM*, CURL*);
    CURLMcode (*multi_perform)(CURLM*, int*);
    CURLMcode (*multi_fdset)(CURLM*, fd_set*, fd_set*, fd_set*, int*);
    CURLMcode (*multi_wait)(CURLM*, struct curl_waitfd*, unsigned int, int, int*);
    CURLMsg* (*multi_info_read)(CURLM*, int*);
    curl_slist* (*slist_append)(curl_slist*, const char*);
    void (*slist_free_all)(curl_slist*);
};

// Binds every symbol into a local table and hands it back by value; it runs once, from library().
CurlLibrary open()
{
    // Default-initialised, so the pointers hold nothing meaningful until bound; on failure this
    // copy is dropped.
    CurlLibrary lib;
    cocos2d::CCLibraryLoader loader("libcurl", kLibraryName, "downloads fail");
    loader.bind(lib.global_init, "curl_global_init");
    loader.bind(lib.global_cleanup, "curl_global_cleanup");
    loader.bind(lib.easy_init, "curl_easy_init");
    loader.bind(lib.easy_cleanup, "curl_easy_cleanup");
    loader.bind(lib.easy_setopt, "curl_easy_setopt");
    loader.bind(lib.easy_getinfo, "curl_easy_getinfo");
    loader.bind(lib.easy_pause, "curl_easy_pause");
    loader.bind(lib.easy_strerror, "curl_easy_strerror");
    loader.bind(lib.mime_init, "curl_mime_init");
    loader.bind(lib.mime_free, "curl_mime_free");
    loader.bind(lib.mime_addpart, "curl_mime_addpart");
    loader.bind(lib.mime_name, "curl_mime_name");
    loader.bind(lib.mime_data, "curl_mime_data");
    loader.bind(lib.multi_init, "curl_multi_init");
    loader.bind(lib.multi_cleanup, "curl_multi_cleanup");
    loader.bind(lib.multi_setopt, "curl_multi_setopt");
    loader.bind(lib.multi_add_handle, "curl_multi_add_handle");
    loader.bind(lib.multi_remove_handle, "curl_multi_remove_handle");
    loader.bind(lib.multi_perform, "curl_multi_perform");
    loader.bind(lib.multi_fdset, "curl_multi_fdset");
    loader.bind(lib.multi_wait, "curl_multi_wait");
    loader.bind(lib.multi_info_read, "curl_multi_info_read");
    loader.bind(lib.slist_append, "curl_slist_append");
    loader.bind(lib.slist_free_all, "curl_slist_free_all");
    if (!loader.finish())
    {
        // Value-initialisation zeroes every pointer and leaves loaded false, so a partly bound
        // table never escapes.
        return CurlLibrary();
    }
    // Set only after finish() accepts the binds, so true always means a table from one complete
    // load.
    lib.loaded = true;
    return lib;
}

// A function-local static is built on the first call, and C++ runs that initialisation once even
// with concurrent first callers. A failed load is kept too: the library is never opened again, and
// every later call sees loaded false.
const CurlLibrary& library()
{
    static const CurlLibrary s_library = open();
    return s_library;
}

// The option's number tells the type of its argument, as libcurl reads it.
template <typename Set, typename Handle, typename Option, typename Code>
Code setOption(Set set, Handle handle, Option option, va_list args, Code failed)
{
    // With no setter, the failure code of the matching API is returned and no argument is read
    // from args.
    if (!set)
    {
        return failed;
    }
    // Option numbers are a type base plus an index: below the object-pointer base the argument is
    // a long, e.g. CURLOPT_TIMEOUT (13) or CURLMOPT_MAXCONNECTS (6).
    if (option < CURLOPTTYPE_OBJECTPOINT)
    {
        return set(handle, option, va_arg(args, long));
    }
    // Object pointers, strings and lists: CURLOPT_URL arrives as a char* and is passed on as
    // void*, which has the same representation.
    if (option < CURLOPTTYPE_FUNCTIONPOINT)
    {
        return set(handle, option, va_arg(args, void*));
    }
    // Callbacks such as CURLOPT_WRITEFUNCTION are read as a function pointer, since reading one as
    // void* is not portable.
    if (option < CURLOPTTYPE_OFF_T)
    {
        return set(handle, option, va_arg(args, void (*)(void)));
    }
    // These options take a 64-bit curl_off_t; reading it as long would lose the high half where
    // long is 32 bits.
    if (option < CURLOPTTYPE_BLOB)
    {
        return set(handle, option, va_arg(args, curl_off_t));
    }
    // Blob options and anything beyond them take a pointer.
    return set(handle, option, va_arg(args, void*));
}
} // namespace

// C linkage gives these definitions the exact names curl.h declares, so the host's calls bind here
// at link time instead of to the library.
extern "C"
{

    // Downloader::setUpCurl stops at this result, leaving its multi handle null.
    CURLcode curl_global_init(long flags)
    {
        const CurlLibrary& lib = library();
        return lib.loaded ? lib.global_init(flags) : CURLE_FAILED_INIT;
    }

    // Without the library nothing was initialised, so there is nothing to undo.
    void curl_global_cleanup(void)
    {
        const CurlLibrary& lib = library();
        if (lib.loaded)
        {
            lib.global_cleanup();
        }
    }

    CURL* curl_easy_init(void)
    {
        const CurlLibrary& lib = library();
        return lib.loaded ? lib.easy_init() : nullptr;
    }

    // Handles only come from curl_easy_init, which returns null without the library, so skipping
    // the call loses nothing.
    void curl_easy_cleanup(CURL* curl)
    {
        const CurlLibrary& lib = library();
        if (lib.loaded)
        {
            lib.easy_cleanup(curl);
        }
    }

    // The va_list is handed to setOption, which reads exactly one argument of the option's type;
    // va_end must still follow before returning.
    CURLcode curl_easy_setopt(CURL* curl, CURLoption option, ...)
    {
        const CurlLibrary& lib = library();
        va_list args;
        va_start(args, option);
        // Passing nullptr as the setter makes setOption return CURLE_FAILED_INIT without touching
        // args.
        CURLcode code =
            setOption(lib.loaded ? lib.easy_setopt : nullptr, curl, option, args, CURLE_FAILED_INIT);
        va_end(args);
        return code;
    }

    CURLcode curl_easy_getinfo(CURL* curl, CURLINFO info, ...)
    {
        const CurlLibrary& lib = library();
        if (!lib.loaded)
        {
            return CURLE_FAILED_INIT;
        }
        // Every query writes through one pointer.
        va_list args;
        va_start(args, info);
        // Read before va_end and forwarded as the one extra argument the real function expects.
        void* out = va_arg(args, void*);
        va_end(args);
        return lib.easy_getinfo(curl, info, out);
    }

    CURLcode curl_easy_pause(CURL* handle, int bitmask)
    {
        const CurlLibrary& lib = library();
        return lib.loaded ? lib.easy_pause(handle, bitmask) : CURLE_FAILED_INIT;
    }

    const char* curl_easy_strerror(CURLcode code)
    {
        const CurlLibrary& lib = library();
        // A string literal has static storage, so callers may keep the pointer as they would
        // libcurl's own messages.
        return lib.loaded ? lib.easy_strerror(code) : "libcurl is not available";
    }

    curl_mime* curl_mime_init(CURL* easy)
    {
        const CurlLibrary& lib = library();
        // Task::start reaches this only after curl_easy_init succeeded, so the null fallback is
        // met only by other callers.
        return lib.loaded ? lib.mime_init(easy) : nullptr;
    }

    void curl_mime_free(curl_mime* mime)
    {
        const CurlLibrary& lib = library();
        if (lib.loaded)
        {
            lib.mime_free(mime);
        }
    }

    curl_mimepart* curl_mime_addpart(curl_mime* mime)
    {
        const CurlLibrary& lib = library();
        return lib.loaded ? lib.mime_addpart(mime) : nullptr;
    }

    CURLcode curl_mime_name(curl_mimepart* part, const char* name)
    {
        const CurlLibrary& lib = library();
        return lib.loaded ? lib.mime_name(part, name) : CURLE_FAILED_INIT;
    }

    CURLcode curl_mime_data(curl_mimepart* part, const char* data, size_t datasize)
    {
        const CurlLibrary& lib = library();
        return lib.loaded ? lib.mime_data(part, data, datasize) : CURLE_FAILED_INIT;
    }

    CURLM* curl_multi_init(void)
    {
        const CurlLibrary& lib = library();
        return lib.loaded ? lib.multi_init() : nullptr;
    }

    CURLMcode curl_multi_cleanup(CURLM* multi)
    {
        const CurlLibrary& lib = library();
        // No multi handle can exist without the library, since curl_multi_init returned null.
        return lib.loaded ? lib.multi_cleanup(multi) : CURLM_BAD_HANDLE;
    }

    CURLMcode curl_multi_setopt(CURLM* multi, CURLMoption option, ...)
    {
        const CurlLibrary& lib = library();
        va_list args;
        va_start(args, option);
        CURLMcode code =
            setOption(lib.loaded ? lib.multi_setopt : nullptr, multi, option, args, CURLM_BAD_HANDLE);
        va_end(args);
        return code;
    }

    CURLMcode curl_multi_add_handle(CURLM* multi, CURL* easy)
    {
        const CurlLibrary& lib = library();
        return lib.loaded ? lib.multi_add_handle(multi, easy) : CURLM_BAD_HANDLE;
    }

    CURLMcode curl_multi_remove_handle(CURLM* multi, CURL* easy)
    {
        const CurlLibrary& lib = library();
        return lib.loaded ? lib.multi_remove_handle(multi, easy) : CURLM_BAD_HANDLE;
    }

    CURLMcode curl_multi_perform(CURLM* multi, int* running)
    {
        const CurlLibrary& lib = library();
        // Downloader::perform repeats this while it returns CURLM_CALL_MULTI_PERFORM; the fallback
        // code ends that loop at once.
        return lib.loaded ? lib.multi_perform(multi, running) : CURLM_BAD_HANDLE;
    }

    CURLMcode curl_multi_fdset(CURLM* multi, fd_set* readSet, fd_set* writeSet, fd_set* errorSet,
                               int* highest)
    {
        const CurlLibrary& lib = library();
        return lib.loaded ? lib.multi_fdset(multi, readSet, writeSet, errorSet, highest) : CURLM_BAD_HANDLE;
    }

    CURLMcode curl_multi_wait(CURLM* multi, struct curl_waitfd* extra, unsigned int count, int timeoutMs,
                              int* ready)
    {
        const CurlLibrary& lib = library();
        return lib.loaded ? lib.multi_wait(multi, extra, count, timeoutMs, ready) : CURLM_BAD_HANDLE;
    }

    CURLMsg* curl_multi_info_read(CURLM* multi, int* left)
    {
        const CurlLibrary& lib = library();
        // Null ends a caller's read loop, as an empty message queue would.
        return lib.loaded ? lib.multi_info_read(multi, left) : nullptr;
    }

    curl_slist* curl_slist_append(curl_slist* list, const char* text)
    {
        const CurlLibrary& lib = library();
        // Null is also what a failed append yields, so callers can treat it as no list either way.
        return lib.loaded ? lib.slist_append(list, text) : nullptr;
    }

    void curl_slist_free_all(curl_slist* list)
    {
        const CurlLibrary& lib = library();
        // Lists only come from curl_slist_append, which yields null without the library, so
        // skipping the free leaks nothing.
        if (lib.loaded)
        {
            lib.slist_free_all(list);
        }
    }

} // extern "C"
