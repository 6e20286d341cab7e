#ifndef __CCQUADBATCH_H__
#define __CCQUADBATCH_H__

#include "CCGL.h"
#include "ccTypes.h"
#include "shaders/ccGLStateCache.h"

NS_CC_BEGIN

class CCGLProgram;

/**
 * Quads of sprites that draw themselves (no batch node) are not drawn one by one: consecutive
 * quads with the same program, texture, blend function and server state are collected, already
 * transformed by their model-view matrix, and drawn together with one call. Everything that draws
 * or changes GL state in another way first draws what was collected (ccGLFlushPendingDraws, called
 * by the state cache, by CCGLProgram and by every place that talks to GL directly), so the
 * picture is the same as when every quad is drawn at once, in visit order.
 */

// Most quads one run holds; a full run is drawn and a new one starts.
static const unsigned int kCCQuadBatchCapacity = 4096;

// Collects one quad for the given state, transformed by the current model-view matrix (the
// projection in use is remembered with the run). Returns false when the quad cannot be collected
// (collecting turned off, or a model-view matrix that is not affine); the caller then draws it
// itself.
bool CC_DLL ccQuadBatchAdd(CCGLProgram* program, GLuint texture, const ccBlendFunc& blend, int serverState,
                           const ccV3F_C4B_T2F_Quad& quad);

// As ccQuadBatchAdd, for count quads of one state at once.
bool CC_DLL ccQuadBatchAddQuads(CCGLProgram* program, GLuint texture, const ccBlendFunc& blend,
                                int serverState, const ccV3F_C4B_T2F_Quad* quads, unsigned int count);

// Points the position, texture-coordinate and colour attributes at interleaved client-side
// vertices (the caller enables them with kCCVertexAttribFlag_PosColorTex).
void CC_DLL ccGLVertexAttribsPosColorTex(const ccV3F_C4B_T2F* vertices);

// Turns collecting on or off (on by default). Turning it off draws what was collected.
void CC_DLL ccQuadBatchSetEnabled(bool enabled);
bool CC_DLL ccQuadBatchIsEnabled(void);

// Number of quads collected and not drawn yet.
unsigned int CC_DLL ccQuadBatchPendingCount(void);

NS_CC_END

#endif
