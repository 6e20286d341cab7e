#ifndef __CCGLSTATE_H__
#define __CCGLSTATE_H__

#include "CCGL.h"
#include "CCPlatformMacros.h"

NS_CC_BEGIN

// Vertex attribute bits for ccGLEnableVertexAttribs.
enum
{
    kCCVertexAttribFlag_None = 0,

    kCCVertexAttribFlag_Position = 1 << 0,
    kCCVertexAttribFlag_Color = 1 << 1,
    kCCVertexAttribFlag_TexCoords = 1 << 2,

    kCCVertexAttribFlag_PosColorTex =
        (kCCVertexAttribFlag_Position | kCCVertexAttribFlag_Color | kCCVertexAttribFlag_TexCoords),
};

// Server-side capabilities a node wants enabled while it draws. GL ES 2.0 leaves nothing to
// switch here today; the flag set is kept so node code stays the same.
typedef enum
{
    CC_GL_ALL = 0,
} ccGLServerState;

// Sprites that draw themselves are collected and drawn together (see ccQuadBatch.h). Anything
// that draws or changes GL state without going through this cache or CCGLProgram must call this
// first, so that what was collected reaches the framebuffer before the change. Every function
// below calls it. It also runs the frame's start when that still waits (see ccGLSetFrameStart).
extern unsigned int g_uQuadBatchPending;
// The frame start that still waits (see ccGLSetFrameStart), or NULL.
extern void (*g_pGLFrameStart)(void);
void CC_DLL ccQuadBatchDrawPending(void);
inline void ccGLFlushPendingDraws(void)
{
    if (g_uQuadBatchPending || g_pGLFrameStart)
    {
        ccQuadBatchDrawPending();
    }
}

// Defers the start of a frame (showing the frame before, clearing the buffer) to the frame's first
// GL work: the next ccGLFlushPendingDraws runs `start` once, before it draws anything collected.
// Work that needs no GL (the game's update, collecting sprite quads) thus runs while the frame
// before still renders. `start` must not flush. NULL drops a start that has not run.
void CC_DLL ccGLSetFrameStart(void (*start)(void));

// Forgets every cached value (and the matrix stacks), so the next call of each function below talks
// to GL again. Needed after a new context is made or after foreign code changed GL state.
void CC_DLL ccGLInvalidateStateCache(void);

// glUseProgram, skipped when the program is already in use.
void CC_DLL ccGLUseProgram(GLuint program);

// glDeleteProgram; also forgets the program if it was the cached current one.
void CC_DLL ccGLDeleteProgram(GLuint program);

// glBlendFunc; (GL_ONE, GL_ZERO) disables blending instead.
void CC_DLL ccGLBlendFunc(GLenum sfactor, GLenum dfactor);

// Sends the cached blend function to GL again (after foreign code changed it).
void CC_DLL ccGLBlendResetToCache(void);

// Marks the projection matrix as changed, so programs re-send it.
void CC_DLL ccSetProjectionMatrixDirty(void);

// Enables exactly the attributes of the flags (kCCVertexAttribFlag_*) and disables the others.
void CC_DLL ccGLEnableVertexAttribs(unsigned int flags);

// glBindTexture(GL_TEXTURE_2D) on unit 0 / on a given unit, skipped when already bound.
void CC_DLL ccGLBindTexture2D(GLuint textureId);
void CC_DLL ccGLBindTexture2DN(GLuint textureUnit, GLuint textureId);

// glDeleteTextures; also forgets the texture if it was cached as bound.
void CC_DLL ccGLDeleteTexture(GLuint textureId);
void CC_DLL ccGLDeleteTextureN(GLuint textureUnit, GLuint textureId);

// Vertex array objects are not used on this platform; kept for the engine's API.
void CC_DLL ccGLBindVAO(GLuint vaoId);

void CC_DLL ccGLEnable(ccGLServerState flags);

NS_CC_END

#endif
