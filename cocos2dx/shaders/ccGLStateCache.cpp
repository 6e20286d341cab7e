/*
 * Wraps the GL calls that change program, blend, texture and vertex attribute state, and with
 * CC_ENABLE_GL_STATE_CACHE remembers the last value sent so repeated calls skip GL. A stored
 * (GLuint)-1 means the value is unknown, so the next call always reaches GL. Each entry point
 * first flushes the collected sprite quads, so they are drawn under the state they were collected
 * with, not under the change. ccGLInvalidateStateCache resets every remembered value after a new
 * context or after GL state was changed elsewhere.
 */
#include "shaders/ccGLStateCache.h"
#include "ccConfig.h"
#include "ccMacros.h"
#include "kazmath/GL/matrix.h"

NS_CC_BEGIN

namespace
{
// Only units 0 to 15 are cached; higher units go straight to GL.
const int kCCMaxActiveTexture = 16;

// -1 (as unsigned) means "unknown": the next call always reaches GL.
GLuint s_uCurrentProjectionMatrix = (GLuint)-1;
// Per attribute: 1 enabled, 0 disabled, -1 unknown (after invalidation both states get set once).
int s_nVertexAttribEnabled[3] = {-1, -1, -1};

#if CC_ENABLE_GL_STATE_CACHE
GLuint s_uCurrentShaderProgram = (GLuint)-1;
GLuint s_uCurrentBoundTexture[kCCMaxActiveTexture] = {
    (GLuint)-1, (GLuint)-1, (GLuint)-1, (GLuint)-1, (GLuint)-1, (GLuint)-1, (GLuint)-1, (GLuint)-1,
    (GLuint)-1, (GLuint)-1, (GLuint)-1, (GLuint)-1, (GLuint)-1, (GLuint)-1, (GLuint)-1, (GLuint)-1,
};
GLenum s_eBlendingSource = (GLenum)-1;
GLenum s_eBlendingDest = (GLenum)-1;
int s_eGLServerState = 0;
#endif

// (GL_ONE, GL_ZERO) gives the same result as no blending, so blending is disabled and the blend
// function is left unchanged.
void setBlending(GLenum sfactor, GLenum dfactor)
{
    if (sfactor == GL_ONE && dfactor == GL_ZERO)
    {
        glDisable(GL_BLEND);
    }
    else
    {
        glEnable(GL_BLEND);
        glBlendFunc(sfactor, dfactor);
    }
}
} // namespace

void ccGLInvalidateStateCache(void)
{
    // Flushes before forgetting state, so collected quads are still drawn with the state they
    // expect.
    ccGLFlushPendingDraws();
    kmGLFreeAll();
    s_uCurrentProjectionMatrix = (GLuint)-1;
    for (int i = 0; i < 3; i++)
    {
        s_nVertexAttribEnabled[i] = -1;
    }
#if CC_ENABLE_GL_STATE_CACHE
    s_uCurrentShaderProgram = (GLuint)-1;
    for (int i = 0; i < kCCMaxActiveTexture; i++)
    {
        s_uCurrentBoundTexture[i] = (GLuint)-1;
    }
    s_eBlendingSource = (GLenum)-1;
    s_eBlendingDest = (GLenum)-1;
    s_eGLServerState = 0;
#endif
}

void ccGLDeleteProgram(GLuint program)
{
    ccGLFlushPendingDraws();
#if CC_ENABLE_GL_STATE_CACHE
    // A later program that gets the same name must not be skipped as already in use.
    if (program == s_uCurrentShaderProgram)
    {
        s_uCurrentShaderProgram = (GLuint)-1;
    }
#endif
    glDeleteProgram(program);
}

void ccGLUseProgram(GLuint program)
{
    ccGLFlushPendingDraws();
#if CC_ENABLE_GL_STATE_CACHE
    if (program != s_uCurrentShaderProgram)
    {
        s_uCurrentShaderProgram = program;
        glUseProgram(program);
    }
#else
    glUseProgram(program);
#endif
}

void ccGLBlendFunc(GLenum sfactor, GLenum dfactor)
{
    ccGLFlushPendingDraws();
#if CC_ENABLE_GL_STATE_CACHE
    // Example: a second call with (GL_SRC_ALPHA, GL_ONE_MINUS_SRC_ALPHA) after a first one sends
    // nothing.
    if (sfactor != s_eBlendingSource || dfactor != s_eBlendingDest)
    {
        s_eBlendingSource = sfactor;
        s_eBlendingDest = dfactor;
        setBlending(sfactor, dfactor);
    }
#else
    setBlending(sfactor, dfactor);
#endif
}

void ccGLBlendResetToCache(void)
{
    ccGLFlushPendingDraws();
    // The equation is not cached, so it is set to add on every call.
    glBlendEquation(GL_FUNC_ADD);
#if CC_ENABLE_GL_STATE_CACHE
    // After invalidation nothing is known, so there is no blend function to send again.
    if (s_eBlendingSource != (GLenum)-1)
    {
        setBlending(s_eBlendingSource, s_eBlendingDest);
    }
#else
    setBlending(CC_BLEND_SRC, CC_BLEND_DST);
#endif
}

void ccSetProjectionMatrixDirty(void)
{
    ccGLFlushPendingDraws();
    s_uCurrentProjectionMatrix = (GLuint)-1;
}

void ccGLBindTexture2D(GLuint textureId)
{
    ccGLBindTexture2DN(0, textureId);
}

void ccGLBindTexture2DN(GLuint textureUnit, GLuint textureId)
{
    ccGLFlushPendingDraws();
#if CC_ENABLE_GL_STATE_CACHE
    // Units past the cache are bound directly, then unit 0 is made active again.
    if (textureUnit >= (GLuint)kCCMaxActiveTexture)
    {
        glActiveTexture(GL_TEXTURE0 + textureUnit);
        glBindTexture(GL_TEXTURE_2D, textureId);
        glActiveTexture(GL_TEXTURE0);
        return;
    }
    // Example: binding texture 7 to unit 2 twice calls GL once; unit 0 stays active both times.
    if (s_uCurrentBoundTexture[textureUnit] != textureId)
    {
        s_uCurrentBoundTexture[textureUnit] = textureId;
        glActiveTexture(GL_TEXTURE0 + textureUnit);
        glBindTexture(GL_TEXTURE_2D, textureId);
        // Unit 0 stays the active one: code that binds without the cache expects it.
        if (textureUnit != 0)
        {
            glActiveTexture(GL_TEXTURE0);
        }
    }
#else
    glActiveTexture(GL_TEXTURE0 + textureUnit);
    glBindTexture(GL_TEXTURE_2D, textureId);
    glActiveTexture(GL_TEXTURE0);
#endif
}

void ccGLDeleteTexture(GLuint textureId)
{
    ccGLDeleteTextureN(0, textureId);
}

void ccGLDeleteTextureN(GLuint textureUnit, GLuint textureId)
{
    ccGLFlushPendingDraws();
#if CC_ENABLE_GL_STATE_CACHE
    // GL unbinds a deleted texture from every unit; the cache must forget it everywhere too, or
    // a new texture that reuses the name would never be bound.
    for (int i = 0; i < kCCMaxActiveTexture; i++)
    {
        if (s_uCurrentBoundTexture[i] == textureId)
        {
            s_uCurrentBoundTexture[i] = (GLuint)-1;
        }
    }
#endif
    // The unit does not matter: the name is cleared from every cached unit above.
    CC_UNUSED_PARAM(textureUnit);
    glDeleteTextures(1, &textureId);
}

void ccGLBindVAO(GLuint vaoId)
{
    CC_UNUSED_PARAM(vaoId);
}

void ccGLEnable(ccGLServerState flags)
{
    ccGLFlushPendingDraws();
#if CC_ENABLE_GL_STATE_CACHE
    s_eGLServerState = flags;
#else
    CC_UNUSED_PARAM(flags);
#endif
}

void ccGLEnableVertexAttribs(unsigned int flags)
{
    ccGLFlushPendingDraws();
    // Attribute indices match kCCVertexAttrib_Position, _Color and _TexCoords (0, 1, 2).
    static const unsigned int bits[3] = {kCCVertexAttribFlag_Position, kCCVertexAttribFlag_Color,
                                         kCCVertexAttribFlag_TexCoords};
    // Example: flags 5 (position and texture coordinates) enable attributes 0 and 2 and disable 1;
    // an unknown state of -1 never equals 0 or 1, so it always reaches GL.
    for (GLuint index = 0; index < 3; index++)
    {
        int wanted = (flags & bits[index]) ? 1 : 0;
        if (wanted != s_nVertexAttribEnabled[index])
        {
            if (wanted)
            {
                glEnableVertexAttribArray(index);
            }
            else
            {
                glDisableVertexAttribArray(index);
            }
            s_nVertexAttribEnabled[index] = wanted;
        }
    }
}

NS_CC_END
