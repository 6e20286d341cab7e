#ifndef KAZMATH_GL_MATRIX_H_INCLUDED
#define KAZMATH_GL_MATRIX_H_INCLUDED

/*
 * A fixed-function style matrix stack for GL ES 2.0, which has none of its own. Shaders read the
 * tops of the model-view and projection stacks through kmGLGetMatrix.
 */

#define KM_GL_MODELVIEW 0x1700
#define KM_GL_PROJECTION 0x1701
#define KM_GL_TEXTURE 0x1702

typedef unsigned int kmGLEnum;

#include "../mat4.h"
#include "../vec3.h"

KM_EXTERN_C_BEGIN

/* Releases every stack; the next call starts again from identity matrices. */
void kmGLFreeAll(void);
void kmGLPushMatrix(void);
/* Popping the last matrix of a stack is refused, so the stack always has a top. */
void kmGLPopMatrix(void);
void kmGLMatrixMode(kmGLEnum mode);
void kmGLLoadIdentity(void);
void kmGLLoadMatrix(const kmMat4* pIn);
void kmGLMultMatrix(const kmMat4* pIn);
void kmGLTranslatef(float x, float y, float z);
/* Angle in degrees about the axis (x, y, z), as glRotatef. */
void kmGLRotatef(float angle, float x, float y, float z);
void kmGLScalef(float x, float y, float z);
void kmGLGetMatrix(kmGLEnum mode, kmMat4* pOut);
/* Depth of the stack of the given mode (1 when nothing is pushed). */
unsigned int kmGLGetStackDepth(kmGLEnum mode);

KM_EXTERN_C_END

#endif
