#ifndef __SUPPORT_TRANSFORM_UTILS_H__
#define __SUPPORT_TRANSFORM_UTILS_H__

#include "CCGL.h"
#include "cocoa/CCAffineTransform.h"

NS_CC_BEGIN

// Writes the affine transform into a column-major 4x4 matrix (z untouched, no perspective).
void CGAffineToGL(const CCAffineTransform* t, GLfloat* m);
// Reads the 2D part of a column-major 4x4 matrix.
void GLToCGAffine(const GLfloat* m, CCAffineTransform* t);

NS_CC_END

#endif
