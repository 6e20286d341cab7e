#ifndef __CCPROTOCOLS_H__
#define __CCPROTOCOLS_H__

#include "ccTypes.h"

NS_CC_BEGIN

class CCTexture2D;

// Colour and opacity of a node, with the values passed down (cascaded) from its parents.
class CC_DLL CCRGBAProtocol
{
public:
    virtual ~CCRGBAProtocol() {}

    virtual void setColor(const ccColor3B& color) = 0;
    virtual const ccColor3B& getColor(void) = 0;
    // The colour as drawn: the node's own colour tinted by the cascaded colour of its parents.
    virtual const ccColor3B& getDisplayedColor(void) = 0;
    virtual GLubyte getDisplayedOpacity(void) = 0;
    virtual GLubyte getOpacity(void) = 0;
    virtual void setOpacity(GLubyte opacity) = 0;

    // Whether the opacity is also multiplied into the colour (textures with premultiplied alpha).
    virtual void setOpacityModifyRGB(bool bValue) = 0;
    virtual bool isOpacityModifyRGB(void) = 0;

    virtual bool isCascadeColorEnabled(void) = 0;
    virtual void setCascadeColorEnabled(bool cascadeColorEnabled) = 0;
    virtual void updateDisplayedColor(const ccColor3B& color) = 0;

    virtual bool isCascadeOpacityEnabled(void) = 0;
    virtual void setCascadeOpacityEnabled(bool cascadeOpacityEnabled) = 0;
    virtual void updateDisplayedOpacity(GLubyte opacity) = 0;
};

// A node drawn with a configurable blend function.
class CC_DLL CCBlendProtocol
{
public:
    virtual ~CCBlendProtocol() {}

    virtual void setBlendFunc(ccBlendFunc blendFunc) = 0;
    virtual ccBlendFunc getBlendFunc(void) = 0;
};

// A node drawn with one texture; setting a texture also picks a matching blend function.
class CC_DLL CCTextureProtocol : public CCBlendProtocol
{
public:
    virtual CCTexture2D* getTexture(void) = 0;
    virtual void setTexture(CCTexture2D* texture) = 0;
};

// A node that shows a string.
class CC_DLL CCLabelProtocol
{
public:
    virtual ~CCLabelProtocol() {}

    virtual void setString(const char* label) = 0;
    virtual const char* getString(void) = 0;
};

// Told by the director when it has set a projection of its own kind (custom projections).
class CC_DLL CCDirectorDelegate
{
public:
    virtual ~CCDirectorDelegate() {}

    virtual void updateProjection(void) = 0;
};

NS_CC_END

#endif
