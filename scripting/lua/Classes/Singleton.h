#ifndef __POCO_SINGLETON_H__
#define __POCO_SINGLETON_H__

#include <Poco/Bugcheck.h>

namespace Poco
{

// Base of a class T that has exactly one instance, created and destroyed by its owner. The
// template never creates the object; it only records the one that exists.
template <class T> class Singleton
{
public:
    // A second instance fails the library's assertion (Poco::AssertionViolationException).
    Singleton()
    {
        poco_assert(!ms_Singleton);
        ms_Singleton = self();
    }

    // Leaving without the instance recorded is a broken program: the assertion cannot escape a
    // destructor and ends the process.
    ~Singleton()
    {
        poco_assert(ms_Singleton);
        ms_Singleton = nullptr;
    }

    static T& getSingleton()
    {
        poco_assert(ms_Singleton);
        return *ms_Singleton;
    }

    static T* getSingletonPtr() { return ms_Singleton; }

protected:
    static T* ms_Singleton;

private:
    // T is not built yet while this base is; the pointer adjustment is all that is wanted here,
    // so the sanitizer's dynamic-type check of the downcast does not apply.
#if defined(__clang__)
    __attribute__((no_sanitize("vptr")))
#elif defined(__GNUC__)
    __attribute__((no_sanitize_undefined))
#endif
    T*
    self()
    {
        return static_cast<T*>(this);
    }

    Singleton(const Singleton&);
    Singleton& operator=(const Singleton&);
};

template <class T> T* Singleton<T>::ms_Singleton = nullptr;

} // namespace Poco

#endif
