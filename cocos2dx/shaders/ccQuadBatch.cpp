#include "shaders/ccQuadBatch.h"
#include "ccMacros.h"
#include "kazmath/GL/matrix.h"
#include "kazmath/kazmath.h"
#include "shaders/CCGLProgram.h"

#include <cstdio>
#include <cstdlib>
#include <cstring>

NS_CC_BEGIN

unsigned int g_uQuadBatchPending = 0;
void (*g_pGLFrameStart)(void) = NULL;

namespace
{
// What every quad of the run shares. The projection is part of it: the quads are stored in
// model-view space and drawn with the projection that was current when they were collected.
struct RunKey
{
    CCGLProgram* program;
    GLuint texture;
    GLenum blendSrc;
    GLenum blendDst;
    int serverState;
    kmMat4 projection;
};

RunKey s_key;
bool s_bEnabled = true;
bool s_bIndicesReady = false;

// Fixed storage, reused frame after frame: nothing is allocated while drawing.
ccV3F_C4B_T2F s_vertices[kCCQuadBatchCapacity * 4];
GLushort s_indices[kCCQuadBatchCapacity * 6];

void prepareIndices()
{
    // Two triangles per quad stored tl, bl, tr, br, split along the same diagonal as the
    // triangle strip a single sprite is drawn with, so edges rasterise the same way.
    for (unsigned int i = 0; i < kCCQuadBatchCapacity; i++)
    {
        GLushort base = (GLushort)(i * 4);
        GLushort* out = &s_indices[i * 6];
        out[0] = base;
        out[1] = (GLushort)(base + 1);
        out[2] = (GLushort)(base + 2);
        out[3] = (GLushort)(base + 3);
        out[4] = (GLushort)(base + 2);
        out[5] = (GLushort)(base + 1);
    }
    s_bIndicesReady = true;
}

inline bool sameKey(CCGLProgram* program, GLuint texture, const ccBlendFunc& blend, int serverState,
                    const kmMat4& projection)
{
    return s_key.program == program && s_key.texture == texture && s_key.blendSrc == blend.src &&
           s_key.blendDst == blend.dst && s_key.serverState == serverState &&
           memcmp(s_key.projection.mat, projection.mat, sizeof(projection.mat)) == 0;
}

inline void transformVertex(const kmMat4& m, const ccV3F_C4B_T2F& in, ccV3F_C4B_T2F& out)
{
    const float* a = m.mat;
    const float x = in.vertices.x, y = in.vertices.y, z = in.vertices.z;
    out.vertices.x = a[0] * x + a[4] * y + a[8] * z + a[12];
    out.vertices.y = a[1] * x + a[5] * y + a[9] * z + a[13];
    out.vertices.z = a[2] * x + a[6] * y + a[10] * z + a[14];
    out.colors = in.colors;
    out.texCoords = in.texCoords;
}
} // namespace

void ccGLSetFrameStart(void (*start)(void))
{
    g_pGLFrameStart = start;
}

void ccQuadBatchDrawPending(void)
{
    if (g_pGLFrameStart)
    {
        // Cleared first: the start talks to GL, and what it does must not start the frame again.
        void (*start)(void) = g_pGLFrameStart;
        g_pGLFrameStart = NULL;
        start();
    }
    const unsigned int count = g_uQuadBatchPending;
    if (count == 0)
    {
        return;
    }
    // Emptied first: the state calls below flush too, and must find nothing to draw.
    g_uQuadBatchPending = 0;

    CCGLProgram* program = s_key.program;
    ccGLEnable((ccGLServerState)s_key.serverState);
    program->use();
    kmMat4 identity;
    kmMat4Identity(&identity);
    program->setUniformsForBuiltins(s_key.projection, identity, s_key.projection);
    ccGLBlendFunc(s_key.blendSrc, s_key.blendDst);
    ccGLBindTexture2D(s_key.texture);
    ccGLEnableVertexAttribs(kCCVertexAttribFlag_PosColorTex);

    // Client-side arrays: no buffer object may stay bound.
    glBindBuffer(GL_ARRAY_BUFFER, 0);
    glBindBuffer(GL_ELEMENT_ARRAY_BUFFER, 0);
    ccGLVertexAttribsPosColorTex(s_vertices);
    glDrawElements(GL_TRIANGLES, (GLsizei)(count * 6), GL_UNSIGNED_SHORT, s_indices);

    CC_INCREMENT_GL_DRAWS(1);
}

void ccGLVertexAttribsPosColorTex(const ccV3F_C4B_T2F* vertices)
{
    const GLsizei stride = sizeof(ccV3F_C4B_T2F);
    const char* base = reinterpret_cast<const char*>(vertices);
    glVertexAttribPointer(kCCVertexAttrib_Position, 3, GL_FLOAT, GL_FALSE, stride,
                          base + offsetof(ccV3F_C4B_T2F, vertices));
    glVertexAttribPointer(kCCVertexAttrib_TexCoords, 2, GL_FLOAT, GL_FALSE, stride,
                          base + offsetof(ccV3F_C4B_T2F, texCoords));
    glVertexAttribPointer(kCCVertexAttrib_Color, 4, GL_UNSIGNED_BYTE, GL_TRUE, stride,
                          base + offsetof(ccV3F_C4B_T2F, colors));
}

bool ccQuadBatchAdd(CCGLProgram* program, GLuint texture, const ccBlendFunc& blend, int serverState,
                    const ccV3F_C4B_T2F_Quad& quad)
{
    return ccQuadBatchAddQuads(program, texture, blend, serverState, &quad, 1);
}

bool ccQuadBatchAddQuads(CCGLProgram* program, GLuint texture, const ccBlendFunc& blend, int serverState,
                         const ccV3F_C4B_T2F_Quad* quads, unsigned int count)
{
    if (!s_bEnabled || !program)
    {
        return false;
    }
    kmMat4 modelView;
    kmGLGetMatrix(KM_GL_MODELVIEW, &modelView);
    const float* m = modelView.mat;
    // Stored positions keep three coordinates: only an affine model-view keeps w at 1.
    if (m[3] != 0.0f || m[7] != 0.0f || m[11] != 0.0f || m[15] != 1.0f)
    {
        return false;
    }
    kmMat4 projection;
    kmGLGetMatrix(KM_GL_PROJECTION, &projection);

    if (g_uQuadBatchPending > 0 && !sameKey(program, texture, blend, serverState, projection))
    {
        ccQuadBatchDrawPending();
    }
    // From here the run's state is this call's: only a full run starts another.
    for (unsigned int i = 0; i < count; i++)
    {
        if (g_uQuadBatchPending == kCCQuadBatchCapacity)
        {
            ccQuadBatchDrawPending();
        }
        if (g_uQuadBatchPending == 0)
        {
            if (!s_bIndicesReady)
            {
                prepareIndices();
            }
            s_key.program = program;
            s_key.texture = texture;
            s_key.blendSrc = blend.src;
            s_key.blendDst = blend.dst;
            s_key.serverState = serverState;
            s_key.projection = projection;
        }

        const ccV3F_C4B_T2F_Quad& quad = quads[i];
        ccV3F_C4B_T2F* out = &s_vertices[g_uQuadBatchPending * 4];
        transformVertex(modelView, quad.tl, out[0]);
        transformVertex(modelView, quad.bl, out[1]);
        transformVertex(modelView, quad.tr, out[2]);
        transformVertex(modelView, quad.br, out[3]);
        g_uQuadBatchPending++;
    }
    return true;
}

void ccQuadBatchSetEnabled(bool enabled)
{
    if (!enabled)
    {
        ccGLFlushPendingDraws();
    }
    s_bEnabled = enabled;
}

bool ccQuadBatchIsEnabled(void)
{
    return s_bEnabled;
}

void ccGLCheckNothingPending(const char* call)
{
    if (g_pGLFrameStart)
    {
        fprintf(stderr, "cocos2d: %s before the frame started: call ccGLFlushPendingDraws first\n", call);
        abort();
    }
    if (g_uQuadBatchPending)
    {
        fprintf(stderr, "cocos2d: %s with %u sprite quads not drawn yet: call ccGLFlushPendingDraws first\n",
                call, g_uQuadBatchPending);
        abort();
    }
}

unsigned int ccQuadBatchPendingCount(void)
{
    return g_uQuadBatchPending;
}

NS_CC_END
