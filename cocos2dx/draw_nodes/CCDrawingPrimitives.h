#ifndef __CCDRAWING_PRIMITIVES__
#define __CCDRAWING_PRIMITIVES__

#include "ccMacros.h"
#include "ccTypes.h"
#include "cocoa/CCGeometry.h"

NS_CC_BEGIN

class CCPointArray;

/**
 * Immediate drawing of points, lines, polygons, circles and curves in the current model-view
 * and projection, with the position/uniform-colour program. The colour and point size set by
 * ccDrawColor4B/4F and ccPointSize stay until changed; solid shapes take their own colour.
 */

// Looks up the program and resets colour (opaque white) and point size (1). Called on first use.
void CC_DLL ccDrawInit();
// Forgets the program, e.g. before the shader cache is purged.
void CC_DLL ccDrawFree();

void CC_DLL ccDrawPoint(const CCPoint& point);
void CC_DLL ccDrawPoints(const CCPoint* points, unsigned int numberOfPoints);

void CC_DLL ccDrawLine(const CCPoint& origin, const CCPoint& destination);

// Outline / filled rectangle between two opposite corners.
void CC_DLL ccDrawRect(CCPoint origin, CCPoint destination);
void CC_DLL ccDrawSolidRect(CCPoint origin, CCPoint destination, ccColor4F color);

// Outline (closed or open) / filled convex polygon.
void CC_DLL ccDrawPoly(const CCPoint* vertices, unsigned int numOfVertices, bool closePolygon);
void CC_DLL ccDrawSolidPoly(const CCPoint* poli, unsigned int numberOfPoints, ccColor4F color);

// Circle (or ellipse with scaleX/scaleY) from segments, starting at the angle (radians);
// optionally with a line back to the centre.
void CC_DLL ccDrawCircle(const CCPoint& center, float radius, float angle, unsigned int segments,
                         bool drawLineToCenter, float scaleX, float scaleY);
void CC_DLL ccDrawCircle(const CCPoint& center, float radius, float angle, unsigned int segments,
                         bool drawLineToCenter);

void CC_DLL ccDrawQuadBezier(const CCPoint& origin, const CCPoint& control, const CCPoint& destination,
                             unsigned int segments);
void CC_DLL ccDrawCubicBezier(const CCPoint& origin, const CCPoint& control1, const CCPoint& control2,
                              const CCPoint& destination, unsigned int segments);

// Cardinal splines through the array's points, as a strip of segments + 1 vertices; Catmull-Rom is
// the tension 0.5. Nothing is drawn for no points or no segments.
void CC_DLL ccDrawCardinalSpline(CCPointArray* config, float tension, unsigned int segments);
void CC_DLL ccDrawCatmullRom(CCPointArray* arrayOfControlPoints, unsigned int segments);

void CC_DLL ccDrawColor4F(GLfloat r, GLfloat g, GLfloat b, GLfloat a);
void CC_DLL ccDrawColor4B(GLubyte r, GLubyte g, GLubyte b, GLubyte a);

// Point size in points (scaled by the content scale factor).
void CC_DLL ccPointSize(GLfloat pointSize);

NS_CC_END

#endif
