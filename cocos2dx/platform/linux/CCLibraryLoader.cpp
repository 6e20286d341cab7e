/*
 * Opens a shared library at run time and resolves its entry points one by one, recording only the
 * first missing symbol. finish() then decides whether the handle stays open for the rest of the
 * process or is closed.
 */
#include "CCLibraryLoader.h"

#include "CCCommon.h"

#include <dlfcn.h>

NS_CC_BEGIN

CCLibraryLoader::CCLibraryLoader(const char* label, const char* soname, const char* consequence)
    : m_label(label), m_consequence(consequence), m_pHandle(NULL), m_bFinished(false)
{
    // RTLD_NOW resolves every undefined reference at open time, so a broken library fails here and
    // not at its first call.
    m_pHandle = dlopen(soname, RTLD_NOW | RTLD_LOCAL);
    if (!m_pHandle)
    {
        const char* reason = dlerror();
        CCLog("%s cannot be opened, %s: %s", m_label.c_str(), m_consequence.c_str(),
              reason ? reason : soname);
    }
}

CCLibraryLoader::~CCLibraryLoader()
{
    // Left unfinished, nothing was handed out that could outlive the handle.
    if (!m_bFinished && m_pHandle)
    {
        dlclose(m_pHandle);
    }
}

void* CCLibraryLoader::lookup(const char* symbol)
{
    // Once one symbol is missing, later lookups return NULL without calling dlsym, so m_missing
    // keeps the first reason.
    if (!m_pHandle || !m_missing.empty())
    {
        return NULL;
    }
    // Clears any earlier error, so the dlerror() after dlsym reports this lookup only.
    dlerror();
    void* address = dlsym(m_pHandle, symbol);
    if (!address)
    {
        const char* reason = dlerror();
        m_missing = reason ? reason : symbol;
    }
    return address;
}

bool CCLibraryLoader::finish()
{
    // Set before either early return, so the destructor never closes a handle that finish() has
    // already dealt with.
    m_bFinished = true;
    if (!m_pHandle)
    {
        return false;
    }
    if (!m_missing.empty())
    {
        CCLog("%s lacks an entry point, %s: %s", m_label.c_str(), m_consequence.c_str(), m_missing.c_str());
        dlclose(m_pHandle);
        m_pHandle = NULL;
        return false;
    }
    return true;
}

NS_CC_END
