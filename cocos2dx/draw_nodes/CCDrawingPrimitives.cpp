/*
 * Immediate-mode drawing helpers that share one uniform-colour program and a small set of global
 * state. The colour and point size set by ccDrawColor4F, ccDrawColor4B and ccPointSize apply to
 * every later call, except the solid shapes, which take their own colour. Each shape function
 * builds a vector of vertices and passes it to drawVertices. That function fetches the program on
 * first use and issues one draw call. ccDrawFree releases the program, and ccDrawInit releases it,
 * fetches it again and resets the colour and point size.
 */
#include "draw_nodes/CCDrawingPrimitives.h"
#include "CCDirector.h"
#include "actions/CCActionCatmullRom.h"
#include "shaders/CCGLProgram.h"
#include "shaders/CCShaderCache.h"
#include "shaders/ccGLStateCache.h"
#include <cmath>
#include <vector>

NS_CC_BEGIN

namespace
{
// Set once lazyInit has run, even if no program was found, so the lookup is not repeated until
// ccDrawFree clears it.
bool s_bInitialized = false;
CCGLProgram* s_pShader = NULL;
// -1 until lazyInit finds the uniform in the program.
int s_nColorLocation = -1;
ccColor4F s_tColor = {1.0f, 1.0f, 1.0f, 1.0f};
int s_nPointSizeLocation = -1;
// Already multiplied by the content scale factor when set through ccPointSize.
GLfloat s_fPointSize = 1.0f;

void lazyInit()
{
    if (!s_bInitialized)
    {
        s_pShader = CCShaderCache::sharedShaderCache()->programForKey(kCCShader_Position_uColor);
        // Retained so the program outlives any release by the cache; ccDrawFree gives this
        // reference back.
        CC_SAFE_RETAIN(s_pShader);
        if (s_pShader)
        {
            s_nColorLocation = s_pShader->getUniformLocationForName("u_color");
            s_nPointSizeLocation = s_pShader->getUniformLocationForName("u_pointSize");
        }
        s_bInitialized = true;
    }
}

// Sets up the program with a colour and draws the vertices.
void drawVertices(const std::vector<ccVertex2F>& vertices, GLenum mode, const ccColor4F& color)
{
    lazyInit();
    // Without a program or vertices, the function returns before any GL state changes.
    if (!s_pShader || vertices.empty())
    {
        return;
    }
    ccGLEnableVertexAttribs(kCCVertexAttribFlag_Position);
    s_pShader->use();
    // Loads the built-in matrix uniforms for the current transforms before the colour and point
    // size are set.
    s_pShader->setUniformsForBuiltins();
    GLfloat rgba[4] = {color.r, color.g, color.b, color.a};
    s_pShader->setUniformLocationWith4fv(s_nColorLocation, rgba, 1);
    s_pShader->setUniformLocationWith1f(s_nPointSizeLocation, s_fPointSize);

    // Stride 0 means tightly packed pairs read from client memory; the vector stays alive until
    // glDrawArrays returns.
    glVertexAttribPointer(kCCVertexAttrib_Position, 2, GL_FLOAT, GL_FALSE, 0, vertices.data());
    glDrawArrays(mode, 0, (GLsizei)vertices.size());
    CC_INCREMENT_GL_DRAWS(1);
}

std::vector<ccVertex2F> toVertices(const CCPoint* points, unsigned int count)
{
    std::vector<ccVertex2F> vertices;
    // A null array gives an empty vector, which drawVertices skips.
    if (!points)
    {
        return vertices;
    }
    vertices.reserve(count);
    for (unsigned int i = 0; i < count; i++)
    {
        vertices.push_back(vertex2(points[i].x, points[i].y));
    }
    return vertices;
}
} // namespace

void ccDrawInit()
{
    // Freeing first makes lazyInit look up the program and its uniform locations afresh.
    ccDrawFree();
    lazyInit();
    s_tColor = ccc4f(1.0f, 1.0f, 1.0f, 1.0f);
    s_fPointSize = 1.0f;
}

void ccDrawFree()
{
    CC_SAFE_RELEASE_NULL(s_pShader);
    s_nColorLocation = -1;
    s_nPointSizeLocation = -1;
    s_bInitialized = false;
}

void ccDrawPoint(const CCPoint& point)
{
    std::vector<ccVertex2F> vertices(1, vertex2(point.x, point.y));
    // Uses the current colour set by ccDrawColor4F or ccDrawColor4B.
    drawVertices(vertices, GL_POINTS, s_tColor);
}

void ccDrawPoints(const CCPoint* points, unsigned int numberOfPoints)
{
    drawVertices(toVertices(points, numberOfPoints), GL_POINTS, s_tColor);
}

void ccDrawLine(const CCPoint& origin, const CCPoint& destination)
{
    std::vector<ccVertex2F> vertices;
    vertices.push_back(vertex2(origin.x, origin.y));
    vertices.push_back(vertex2(destination.x, destination.y));
    drawVertices(vertices, GL_LINES, s_tColor);
}

void ccDrawRect(CCPoint origin, CCPoint destination)
{
    // The corners go around the rectangle: (0,0)-(2,1) gives (0,0), (2,0), (2,1), (0,1).
    CCPoint corners[4] = {CCPointMake(origin.x, origin.y), CCPointMake(destination.x, origin.y),
                          CCPointMake(destination.x, destination.y), CCPointMake(origin.x, destination.y)};
    ccDrawPoly(corners, 4, true);
}

void ccDrawSolidRect(CCPoint origin, CCPoint destination, ccColor4F color)
{
    CCPoint corners[4] = {CCPointMake(origin.x, origin.y), CCPointMake(destination.x, origin.y),
                          CCPointMake(destination.x, destination.y), CCPointMake(origin.x, destination.y)};
    // The fill uses the colour argument; the shared current colour is left unchanged.
    ccDrawSolidPoly(corners, 4, color);
}

void ccDrawPoly(const CCPoint* poli, unsigned int numberOfPoints, bool closePolygon)
{
    // A closed polygon uses LINE_LOOP, which also joins the last point back to the first.
    drawVertices(toVertices(poli, numberOfPoints), closePolygon ? GL_LINE_LOOP : GL_LINE_STRIP, s_tColor);
}

void ccDrawSolidPoly(const CCPoint* poli, unsigned int numberOfPoints, ccColor4F color)
{
    if (numberOfPoints < 3)
    {
        return;
    }
    // A triangle fan from the first vertex, which fills a convex polygon correctly.
    drawVertices(toVertices(poli, numberOfPoints), GL_TRIANGLE_FAN, color);
}

void ccDrawCircle(const CCPoint& center, float radius, float angle, unsigned int segments,
                  bool drawLineToCenter, float scaleX, float scaleY)
{
    if (segments == 0)
    {
        return;
    }
    // The angle between samples; for example, 4 segments give pi/2.
    const float step = 2.0f * (float)M_PI / segments;
    std::vector<ccVertex2F> vertices;
    // Room for the segments + 1 ring points and the optional centre.
    vertices.reserve(segments + 2);
    // segments + 1 points: the last one closes the circle on the first.
    for (unsigned int i = 0; i <= segments; i++)
    {
        // angle rotates the starting point; scaleX and scaleY then stretch the circle into an
        // ellipse.
        float rads = i * step + angle;
        vertices.push_back(
            vertex2(radius * cosf(rads) * scaleX + center.x, radius * sinf(rads) * scaleY + center.y));
    }
    if (drawLineToCenter)
    {
        // The ring already ends back on its first point, so this adds a line from that point to
        // the centre.
        vertices.push_back(vertex2(center.x, center.y));
    }
    drawVertices(vertices, GL_LINE_STRIP, s_tColor);
}

void ccDrawCircle(const CCPoint& center, float radius, float angle, unsigned int segments,
                  bool drawLineToCenter)
{
    ccDrawCircle(center, radius, angle, segments, drawLineToCenter, 1.0f, 1.0f);
}

void ccDrawQuadBezier(const CCPoint& origin, const CCPoint& control, const CCPoint& destination,
                      unsigned int segments)
{
    if (segments == 0)
    {
        return;
    }
    std::vector<ccVertex2F> vertices;
    vertices.reserve(segments + 1);
    for (unsigned int i = 0; i < segments; i++)
    {
        // t runs from 0 to (segments-1)/segments; the exact destination is appended after the loop
        // instead of being computed at t = 1.
        float t = (float)i / segments;
        float u = 1.0f - t;
        // Quadratic Bernstein weights u^2, 2ut and t^2; at t = 0.5 these are 0.25, 0.5 and 0.25.
        vertices.push_back(vertex2(u * u * origin.x + 2.0f * u * t * control.x + t * t * destination.x,
                                   u * u * origin.y + 2.0f * u * t * control.y + t * t * destination.y));
    }
    vertices.push_back(vertex2(destination.x, destination.y));
    drawVertices(vertices, GL_LINE_STRIP, s_tColor);
}

void ccDrawCubicBezier(const CCPoint& origin, const CCPoint& control1, const CCPoint& control2,
                       const CCPoint& destination, unsigned int segments)
{
    if (segments == 0)
    {
        return;
    }
    std::vector<ccVertex2F> vertices;
    vertices.reserve(segments + 1);
    for (unsigned int i = 0; i < segments; i++)
    {
        float t = (float)i / segments;
        float u = 1.0f - t;
        // The cubic weights sum to 1; at t = 0.5 they are 1/8, 3/8, 3/8 and 1/8.
        float a = u * u * u, b = 3.0f * u * u * t, c = 3.0f * u * t * t, d = t * t * t;
        vertices.push_back(vertex2(a * origin.x + b * control1.x + c * control2.x + d * destination.x,
                                   a * origin.y + b * control1.y + c * control2.y + d * destination.y));
    }
    vertices.push_back(vertex2(destination.x, destination.y));
    drawVertices(vertices, GL_LINE_STRIP, s_tColor);
}

void ccDrawCardinalSpline(CCPointArray* config, float tension, unsigned int segments)
{
    if (!config || config->count() == 0 || segments == 0)
    {
        return;
    }
    const unsigned int count = config->count();
    // The share of the curve between two neighbouring points.
    const float deltaT = count > 1 ? 1.0f / (count - 1) : 1.0f;
    std::vector<ccVertex2F> vertices;
    vertices.reserve(segments + 1);
    for (unsigned int i = 0; i <= segments; i++)
    {
        float dt = (float)i / segments;
        unsigned int p;
        float lt;
        if (i == segments)
        {
            // The end lands exactly on the last point.
            p = count - 1;
            lt = 1.0f;
        }
        else
        {
            // p is the span the sample falls in and lt its position within that span. For example,
            // with 5 points and dt = 0.6, p is 2 and lt is 0.4.
            p = (unsigned int)(dt / deltaT);
            lt = (dt - deltaT * (float)p) / deltaT;
        }
        // Reads past either end give the first or the last point.
        CCPoint pp0 = config->getControlPointAtIndex(p == 0 ? 0 : p - 1);
        CCPoint pp1 = config->getControlPointAtIndex(p);
        CCPoint pp2 = config->getControlPointAtIndex(p + 1);
        CCPoint pp3 = config->getControlPointAtIndex(p + 2);
        CCPoint out = ccCardinalSplineAt(pp0, pp1, pp2, pp3, tension, lt);
        vertices.push_back(vertex2(out.x, out.y));
    }
    drawVertices(vertices, GL_LINE_STRIP, s_tColor);
}

void ccDrawCatmullRom(CCPointArray* arrayOfControlPoints, unsigned int segments)
{
    // Catmull-Rom is drawn as a cardinal spline with tension 0.5.
    ccDrawCardinalSpline(arrayOfControlPoints, 0.5f, segments);
}

void ccDrawColor4F(GLfloat r, GLfloat g, GLfloat b, GLfloat a)
{
    s_tColor = ccc4f(r, g, b, a);
}

void ccDrawColor4B(GLubyte r, GLubyte g, GLubyte b, GLubyte a)
{
    // Bytes are mapped to 0..1: 255 gives 1.0 and 128 gives about 0.502.
    s_tColor = ccc4f(r / 255.0f, g / 255.0f, b / 255.0f, a / 255.0f);
}

void ccPointSize(GLfloat pointSize)
{
    // For example, ccPointSize(3) with a content scale factor of 2 stores 6.
    s_fPointSize = pointSize * CC_CONTENT_SCALE_FACTOR();
}

NS_CC_END
