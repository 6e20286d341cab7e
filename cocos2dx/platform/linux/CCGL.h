#ifndef __CCGL_H__
#define __CCGL_H__

#define GL_GLEXT_PROTOTYPES 1
#include <GLES2/gl2.h>
#include <GLES2/gl2ext.h>

#include "CCCommon.h"

#define glClearDepth glClearDepthf
#define CC_GL_DEPTH24_STENCIL8 GL_DEPTH24_STENCIL8_OES

// Logs any pending GL error with the place it was noticed (debug builds of the engine only).
#ifndef CHECK_GL_ERROR_DEBUG
#if !defined(COCOS2D_DEBUG) || COCOS2D_DEBUG == 0
#define CHECK_GL_ERROR_DEBUG()                                                                               \
    do                                                                                                       \
    {                                                                                                        \
    } while (0)
#else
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
