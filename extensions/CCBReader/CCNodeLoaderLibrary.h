#ifndef _CCB_CCNODELOADERLIBRARY_H_
#define _CCB_CCNODELOADERLIBRARY_H_

#include "CCBReader.h"

#include <map>
#include <string>

NS_CC_EXT_BEGIN

class CCNodeLoader;

// The loaders a reader uses, by the class names files give.
class CCNodeLoaderLibrary : public CCObject
{
public:
    CCB_STATIC_NEW_AUTORELEASE_OBJECT_METHOD(CCNodeLoaderLibrary, library);

    CCNodeLoaderLibrary();
    virtual ~CCNodeLoaderLibrary();

    // The loaders of the engine's own classes.
    void registerDefaultCCNodeLoaders();
    // Retained; replaces a loader of that name.
    void registerCCNodeLoader(const char* pClassName, CCNodeLoader* pCCNodeLoader);
    void unregisterCCNodeLoader(const char* pClassName);
    CCNodeLoader* getCCNodeLoader(const char* pClassName);
    void purge(bool pDelete);

    static CCNodeLoaderLibrary* sharedCCNodeLoaderLibrary();
    static void purgeSharedCCNodeLoaderLibrary();
    // A new library with the default loaders (autoreleased).
    static CCNodeLoaderLibrary* newDefaultCCNodeLoaderLibrary();

private:
    std::map<std::string, CCNodeLoader*> mCCNodeLoaders;
};

NS_CC_EXT_END

#endif
