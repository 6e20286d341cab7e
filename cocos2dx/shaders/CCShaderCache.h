#ifndef __CCSHADERCACHE_H__
#define __CCSHADERCACHE_H__

#include "cocoa/CCDictionary.h"

NS_CC_BEGIN

class CCGLProgram;

/**
 * Holds the built-in programs (kCCShader_* keys) and any a game adds, by name.
 */
class CC_DLL CCShaderCache : public CCObject
{
public:
    CCShaderCache();
    virtual ~CCShaderCache();

    // The shared cache (a GL context is needed). Each built-in program is compiled the first time
    // it is asked for; loadDefaultShaders compiles them all at once.
    static CCShaderCache* sharedShaderCache();
    // Releases the shared cache and its programs.
    static void purgeSharedShaderCache();

    void loadDefaultShaders();
    // Recompiles the built-in programs in place after the GL context was re-created; nodes keep
    // their program pointers.
    void reloadDefaultShaders();

    // The program for a key, or NULL; a built-in key's program is compiled on its first request.
    CCGLProgram* programForKey(const char* key);
    // Adds (retains) a program under a key, replacing any program held there.
    void addProgram(CCGLProgram* program, const char* key);

private:
    bool init();
    void loadDefaultShader(CCGLProgram* program, int type);

    CCDictionary* m_pPrograms;
};

NS_CC_END

#endif
