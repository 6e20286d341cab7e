/*
 * Defines the plain value types handed to GL and to nodes: byte and float colours, 2D and 3D
 * vertices, texture coordinates, quads and interleaved vertex records, blend functions, text
 * alignment and font settings. Each small struct has a static inline maker that returns it by
 * value. The colour converters move between byte channels in 0..255 and float channels in 0..1.
 * The quad structs declare their corners in different orders, which sets their order in memory, so
 * code that fills or reads one must follow that struct's own order.
 */
#ifndef __CCTYPES_H__
#define __CCTYPES_H__

#include <string>
#include "cocoa/CCGeometry.h"
#include "CCGL.h"

NS_CC_BEGIN

struct ccColor3B
{
    GLubyte r;
    GLubyte g;
    GLubyte b;
};

static inline ccColor3B ccc3(const GLubyte r, const GLubyte g, const GLubyte b)
{
    ccColor3B c = {r, g, b};
    return c;
}
static const ccColor3B ccWHITE = {255, 255, 255};
static const ccColor3B ccYELLOW = {255, 255, 0};
static const ccColor3B ccBLUE = {0, 0, 255};
static const ccColor3B ccGREEN = {0, 255, 0};
static const ccColor3B ccRED = {255, 0, 0};
static const ccColor3B ccMAGENTA = {255, 0, 255};
static const ccColor3B ccBLACK = {0, 0, 0};
static const ccColor3B ccORANGE = {255, 127, 0};
static const ccColor3B ccGRAY = {166, 166, 166};

struct ccColor4B
{
    GLubyte r;
    GLubyte g;
    GLubyte b;
    GLubyte a;
};

static inline ccColor4B ccc4(const GLubyte r, const GLubyte g, const GLubyte b, const GLubyte o)
{
    ccColor4B c = {r, g, b, o};
    return c;
}

struct ccColor4F
{
    GLfloat r;
    GLfloat g;
    GLfloat b;
    GLfloat a;
};

/* Alpha is set to 1, fully opaque, so ccRED becomes (1, 0, 0, 1). */
static inline ccColor4F ccc4FFromccc3B(ccColor3B c)
{
    ccColor4F c4 = {c.r / 255.f, c.g / 255.f, c.b / 255.f, 1.f};
    return c4;
}
static inline ccColor4F ccc4f(const GLfloat r, const GLfloat g, const GLfloat b, const GLfloat a)
{
    ccColor4F c4 = {r, g, b, a};
    return c4;
}
static inline ccColor4F ccc4FFromccc4B(ccColor4B c)
{
    ccColor4F c4 = {c.r / 255.f, c.g / 255.f, c.b / 255.f, c.a / 255.f};
    return c4;
}
/* Each channel is multiplied by 255 and truncated rather than rounded, so 0.5 gives 127.5 and is
   stored as 127. Channels are expected to lie in 0..1. */
static inline ccColor4B ccc4BFromccc4F(ccColor4F c)
{
    ccColor4B ret = {(GLubyte)(c.r * 255), (GLubyte)(c.g * 255), (GLubyte)(c.b * 255), (GLubyte)(c.a * 255)};
    return ret;
}
/* Uses exact float equality, so colours that come from different calculations and differ only by
   rounding compare unequal. */
static inline bool ccc4FEqual(ccColor4F a, ccColor4F b)
{
    return a.r == b.r && a.g == b.g && a.b == b.b && a.a == b.a;
}

struct ccVertex2F
{
    GLfloat x;
    GLfloat y;
};
static inline ccVertex2F vertex2(const float x, const float y)
{
    ccVertex2F c = {x, y};
    return c;
}

struct ccVertex3F
{
    GLfloat x;
    GLfloat y;
    GLfloat z;
};
static inline ccVertex3F vertex3(const float x, const float y, const float z)
{
    ccVertex3F c = {x, y, z};
    return c;
}

struct ccTex2F
{
    GLfloat u;
    GLfloat v;
};
static inline ccTex2F tex2(const float u, const float v)
{
    ccTex2F t = {u, v};
    return t;
}

struct ccPointSprite
{
    ccVertex2F pos;
    ccColor4B color;
    GLfloat size;
};

struct ccQuad2
{
    ccVertex2F tl;
    ccVertex2F tr;
    ccVertex2F bl;
    ccVertex2F br;
};

/* ccQuad2 lists tl, tr, bl, br, but this quad, like ccV2F_C4B_T2F_Quad, starts with the bottom
   row. ccV3F_C4B_T2F_Quad uses yet another order: tl, bl, tr, br. */
struct ccQuad3
{
    ccVertex3F bl;
    ccVertex3F br;
    ccVertex3F tl;
    ccVertex3F tr;
};

struct ccV2F_C4B_T2F
{
    ccVertex2F vertices;
    ccColor4B colors;
    ccTex2F texCoords;
};

struct ccV2F_C4F_T2F
{
    ccVertex2F vertices;
    ccColor4F colors;
    ccTex2F texCoords;
};

struct ccV3F_C4B_T2F
{
    ccVertex3F vertices;
    ccColor4B colors;
    ccTex2F texCoords;
};

struct ccV2F_C4B_T2F_Triangle
{
    ccV2F_C4B_T2F a;
    ccV2F_C4B_T2F b;
    ccV2F_C4B_T2F c;
};

struct ccV2F_C4B_T2F_Quad
{
    ccV2F_C4B_T2F bl;
    ccV2F_C4B_T2F br;
    ccV2F_C4B_T2F tl;
    ccV2F_C4B_T2F tr;
};

struct ccV3F_C4B_T2F_Quad
{
    ccV3F_C4B_T2F tl;
    ccV3F_C4B_T2F bl;
    ccV3F_C4B_T2F tr;
    ccV3F_C4B_T2F br;
};

struct ccV2F_C4F_T2F_Quad
{
    ccV2F_C4F_T2F bl;
    ccV2F_C4F_T2F br;
    ccV2F_C4F_T2F tl;
    ccV2F_C4F_T2F tr;
};

struct ccBlendFunc
{
    GLenum src;
    GLenum dst;
};

/* With source factor GL_ONE and destination factor GL_ZERO, the drawn colour simply replaces what
   is already in the framebuffer, the same result as no blending. */
static const ccBlendFunc kCCBlendFuncDisable = {GL_ONE, GL_ZERO};

enum CCVerticalTextAlignment
{
    kCCVerticalTextAlignmentTop,
    kCCVerticalTextAlignmentCenter,
    kCCVerticalTextAlignmentBottom,
};

enum CCTextAlignment
{
    kCCTextAlignmentLeft,
    kCCTextAlignmentCenter,
    kCCTextAlignmentRight,
};

typedef float ccTime;

struct ccT2F_Quad
{
    ccTex2F bl;
    ccTex2F br;
    ccTex2F tl;
    ccTex2F tr;
};

struct ccAnimationFrameData
{
    ccT2F_Quad texCoords;
    float delay;
    CCSize size;
};

struct ccFontShadow
{
    ccFontShadow() : m_shadowEnabled(false), m_shadowBlur(0), m_shadowOpacity(0) {}
    bool m_shadowEnabled;
    CCSize m_shadowOffset;
    float m_shadowBlur;
    float m_shadowOpacity;
};

struct ccFontStroke
{
    ccFontStroke() : m_strokeEnabled(false), m_strokeSize(0) { m_strokeColor = ccBLACK; }
    bool m_strokeEnabled;
    ccColor3B m_strokeColor;
    float m_strokeSize;
};

struct ccFontDefinition
{
    /* Defaults are centred horizontally, aligned to the top, white fill, size 20 and dimensions 0
       by 0. Shadow and stroke start off through their own constructors. */
    ccFontDefinition()
        : m_alignment(kCCTextAlignmentCenter), m_vertAlignment(kCCVerticalTextAlignmentTop),
          m_fontFillColor(ccWHITE), m_fontSize(20)
    {
        m_dimensions = CCSizeMake(0, 0);
    }
    std::string m_fontName;
    CCTextAlignment m_alignment;
    CCVerticalTextAlignment m_vertAlignment;
    CCSize m_dimensions;
    ccColor3B m_fontFillColor;
    int m_fontSize;
    ccFontShadow m_shadow;
    ccFontStroke m_stroke;
};

NS_CC_END

#endif
