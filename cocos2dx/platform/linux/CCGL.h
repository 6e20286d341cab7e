/*
 * Includes the OpenGL ES 2 headers with extension prototypes and maps two desktop-style names onto
 * their ES equivalents. When KESTREL_GL_PENDING_CHECK is defined in a C++ build, each listed GL
 * call first runs ccGLCheckNothingPending with the call's name and then the real function.
 * CHECK_GL_ERROR_DEBUG does nothing unless COCOS2D_DEBUG is nonzero. Code that includes this
 * header can predefine it to replace it.
 */
#ifndef __CCGL_H__
#define __CCGL_H__

// This must be defined before gl2ext.h is included, so that the extension functions get declared
// as callable prototypes.
#define GL_GLEXT_PROTOTYPES 1
#include <GLES2/gl2.h>
#include <GLES2/gl2ext.h>

#include "CCCommon.h"

// ES 2 offers only the float form glClearDepthf, so a double argument passed to glClearDepth is
// converted to float.
#define glClearDepth glClearDepthf
// Code that asks for a packed 24-bit depth and 8-bit stencil buffer gets the OES extension's enum.
#define CC_GL_DEPTH24_STENCIL8 GL_DEPTH24_STENCIL8_OES

// Debug builds check that no collected sprite quads are pending when code draws or changes GL
// state directly: such code must call ccGLFlushPendingDraws first, or the quads would be drawn
// later, in the wrong order or with the wrong state. A miss aborts with the call's name.
#if defined(KESTREL_GL_PENDING_CHECK) && defined(__cplusplus)
namespace cocos2d
{
void ccGLCheckNothingPending(const char* call);
}
// The comma operator runs the check before the call, and the whole expression takes the GL call's
// value. #name turns the bare name into the logged text, for example "glClear". Wrapping name in
// parentheses keeps it from being expanded as the function-like macro again, so the real GL entry
// point is the one called.
#define CC_GL_CHECKED(name, ...) (cocos2d::ccGLCheckNothingPending(#name), (name)(__VA_ARGS__))
// Only the calls listed here are checked. Any other GL function, glGetError for example, runs
// without the check.
#define glActiveTexture(...) CC_GL_CHECKED(glActiveTexture, __VA_ARGS__)
#define glBindFramebuffer(...) CC_GL_CHECKED(glBindFramebuffer, __VA_ARGS__)
#define glBindTexture(...) CC_GL_CHECKED(glBindTexture, __VA_ARGS__)
#define glBlendEquation(...) CC_GL_CHECKED(glBlendEquation, __VA_ARGS__)
#define glBlendFunc(...) CC_GL_CHECKED(glBlendFunc, __VA_ARGS__)
#define glClear(...) CC_GL_CHECKED(glClear, __VA_ARGS__)
#define glColorMask(...) CC_GL_CHECKED(glColorMask, __VA_ARGS__)
#define glDepthFunc(...) CC_GL_CHECKED(glDepthFunc, __VA_ARGS__)
#define glDepthMask(...) CC_GL_CHECKED(glDepthMask, __VA_ARGS__)
#define glDisable(...) CC_GL_CHECKED(glDisable, __VA_ARGS__)
#define glDrawArrays(...) CC_GL_CHECKED(glDrawArrays, __VA_ARGS__)
#define glDrawElements(...) CC_GL_CHECKED(glDrawElements, __VA_ARGS__)
#define glEnable(...) CC_GL_CHECKED(glEnable, __VA_ARGS__)
#define glLineWidth(...) CC_GL_CHECKED(glLineWidth, __VA_ARGS__)
#define glReadPixels(...) CC_GL_CHECKED(glReadPixels, __VA_ARGS__)
#define glScissor(...) CC_GL_CHECKED(glScissor, __VA_ARGS__)
#define glStencilFunc(...) CC_GL_CHECKED(glStencilFunc, __VA_ARGS__)
#define glStencilMask(...) CC_GL_CHECKED(glStencilMask, __VA_ARGS__)
#define glStencilOp(...) CC_GL_CHECKED(glStencilOp, __VA_ARGS__)
#define glTexImage2D(...) CC_GL_CHECKED(glTexImage2D, __VA_ARGS__)
#define glTexSubImage2D(...) CC_GL_CHECKED(glTexSubImage2D, __VA_ARGS__)
#define glUniform1i(...) CC_GL_CHECKED(glUniform1i, __VA_ARGS__)
#define glUniform4f(...) CC_GL_CHECKED(glUniform4f, __VA_ARGS__)
#define glUseProgram(...) CC_GL_CHECKED(glUseProgram, __VA_ARGS__)
#define glVertexAttribPointer(...) CC_GL_CHECKED(glVertexAttribPointer, __VA_ARGS__)
#define glViewport(...) CC_GL_CHECKED(glViewport, __VA_ARGS__)
#endif

// Logs any pending GL error with the place it was noticed (debug builds of the engine only).
#ifndef CHECK_GL_ERROR_DEBUG
#if !defined(COCOS2D_DEBUG) || COCOS2D_DEBUG == 0
#define CHECK_GL_ERROR_DEBUG()                                                                               \
    do                                                                                                       \
    {                                                                                                        \
    } while (0)
#else
// Each use reads and clears only one error flag through glGetError. Errors can queue up, so a
// later use may report an error raised earlier somewhere else.
#define CHECK_GL_ERROR_DEBUG()                                                                               \
    do                                                                                                       \
    {                                                                                                        \
        GLenum __error = glGetError();                                                                       \
        if (__error)                                                                                         \
        {                                                                                                    \
            cocos2d::CCLog("OpenGL error 0x%04X in %s %s %d\n", __error, __FILE__, __FUNCTION__, __LINE__);  \
        }                                                                                                    \
    } while (0)
#endif
#endif

#endif
