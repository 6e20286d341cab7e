#include "CCHtmlCtrl.h"

#include "HtmlSystem.h"
#include "shaders/CCGLProgram.h"
#include "shaders/CCShaderCache.h"
#include "shaders/ccGLStateCache.h"
#include "textures/CCTexture2D.h"
#include "textures/CCTextureAtlas.h"
#include "tolua++.h"

#include <climits>
#include <cmath>

NS_CC_BEGIN

CCHtmlCtrl::CCHtmlCtrl()
    : m_bAutoBreak(true), m_pDocument(NULL), m_pRenderer(NULL), m_bDirty(false), m_bColorDirty(false),
      m_bParsing(false), m_rebuilds(0)
{
}

CCHtmlCtrl::~CCHtmlCtrl()
{
    destroyContent();
}

void CCHtmlCtrl::releaseAtlases()
{
    for (HtmlAtlas& run : m_atlases)
    {
        run.atlas->release();
    }
    m_atlases.clear();
}

void CCHtmlCtrl::destroyContent()
{
    releaseAtlases();
    // The document's lua-tag cells take their nodes off this control; the renderer then gives up
    // the handler ids it recorded.
    delete m_pDocument;
    m_pDocument = NULL;
    delete m_pRenderer;
    m_pRenderer = NULL;
}

CCHtmlCtrl* CCHtmlCtrl::create(const char* text)
{
    CCHtmlCtrl* control = new CCHtmlCtrl();
    try
    {
        if (!control->initWithText(text))
        {
            delete control;
            return NULL;
        }
    }
    catch (...)
    {
        // A Lua error raised by the text's lua tags: the control goes with it.
        control->release();
        throw;
    }
    control->autorelease();
    return control;
}

bool CCHtmlCtrl::initWithText(const char* text)
{
    if (m_bParsing)
    {
        CCLog("CCHtmlCtrl::initWithText - refused while the control's markup is being parsed");
        return false;
    }
    destroyContent();
    m_pRenderer = new HtmlWindowRenderer(this, &m_atlases);
    m_pDocument = new HtmlDocument();
    m_pDocument->setRenderInterface(m_pRenderer);
    m_pDocument->setDefaultFont("Arial", ccc4(255, 255, 255, 255));
    m_pDocument->setErrorFont("Arial", ccc4(255, 0, 0, 255));
    setShaderProgram(CCShaderCache::sharedShaderCache()->programForKey(kCCShader_PositionTextureColor));
    m_bDirty = true;
    if (!text)
    {
        return true;
    }
    setContentSize(CCSize(100000, 100000));
    std::string error = layoutText(text);
    const int width = getWidth();
    setContentSize(CCSize(static_cast<float>(width), static_cast<float>(getHeight())));
    // Laid out again at the width it ends with, so that centred and right-aligned lines sit inside it.
    m_pDocument->setWidth(width);
    m_pDocument->layout(m_bAutoBreak);
    setContentSize(CCSize(static_cast<float>(getWidth()), static_cast<float>(getHeight())));
    setAnchorPoint(CCPoint(0.5f, 0.5f));
    if (!error.empty())
    {
        raiseLuaError(error);
    }
    return true;
}

std::string CCHtmlCtrl::layoutText(const std::string& text)
{
    m_text = text;
    if (!m_pDocument)
    {
        return std::string();
    }
    m_bParsing = true;
    m_pDocument->setText(text);
    m_pDocument->setWidth(static_cast<int>(getContentSize().width));
    m_pDocument->layout(m_bAutoBreak);
    m_bParsing = false;
    m_bDirty = true;
    return m_pRenderer->takePendingLuaError();
}

void CCHtmlCtrl::raiseLuaError(const std::string& message)
{
    // Raised here, with the parse over: only this call's own frames unwind.
    if (tolua_current_thread())
    {
        throw tolua_LuaError(message);
    }
    CCLog("%s", message.c_str());
}

const std::string& CCHtmlCtrl::getText()
{
    return m_text;
}

void CCHtmlCtrl::setText(const std::string& text)
{
    if (m_bParsing)
    {
        CCLog("CCHtmlCtrl::setText - refused while the control's markup is being parsed");
        return;
    }
    // A lua tag's function may drop the last other reference to this control.
    retain();
    std::string error = layoutText(text);
    release();
    if (!error.empty())
    {
        raiseLuaError(error);
    }
}

bool CCHtmlCtrl::getAutoBreak()
{
    return m_bAutoBreak;
}

void CCHtmlCtrl::setAutoBreak(bool autoBreak)
{
    m_bAutoBreak = autoBreak;
}

int CCHtmlCtrl::getWidth()
{
    return m_pDocument ? m_pDocument->getWidth() : 0;
}

int CCHtmlCtrl::getHeight()
{
    return m_pDocument ? m_pDocument->getHeight() : 0;
}

bool CCHtmlCtrl::getLinkAt(const CCPoint& point, std::string& href, std::string& value, int& id)
{
    if (!m_pDocument || !m_pRenderer)
    {
        return false;
    }
    // The inverse of the renderer's placement: layout x runs from the offset rightward, layout y
    // from the top of the content box (plus the offset) downward, both in points like the node.
    const CCPoint& offset = m_pRenderer->getOffset();
    const float x = std::floor(point.x - offset.x);
    const float y = std::floor(getContentSize().height + offset.y - point.y);
    // Far outside (or not a number): no cell is there, and the cast must stay defined.
    if (!(std::fabs(x) < 1e9f && std::fabs(y) < 1e9f))
    {
        return false;
    }
    return m_pDocument->getLinkAt(static_cast<int>(x), static_cast<int>(y), href, value, id);
}

void CCHtmlCtrl::setOpacity(GLubyte opacity)
{
    CCNodeRGBA::setOpacity(opacity);
    m_bColorDirty = true;
}

void CCHtmlCtrl::updateDisplayedOpacity(GLubyte parentOpacity)
{
    CCNodeRGBA::updateDisplayedOpacity(parentOpacity);
    m_bColorDirty = true;
}

void CCHtmlCtrl::setColor(const ccColor3B& color)
{
    CCNodeRGBA::setColor(color);
    m_bColorDirty = true;
}

void CCHtmlCtrl::updateDisplayedColor(const ccColor3B& parentColor)
{
    CCNodeRGBA::updateDisplayedColor(parentColor);
    m_bColorDirty = true;
}

ccColor4B CCHtmlCtrl::displayedTint()
{
    return ccc4(_displayedColor.r, _displayedColor.g, _displayedColor.b, _displayedOpacity);
}

void CCHtmlCtrl::draw(NodeVisitor* visitor)
{
    if (!m_pDocument || !m_pRenderer)
    {
        return;
    }
    if (m_bDirty)
    {
        m_bDirty = false;
        m_bColorDirty = false;
        m_pRenderer->setColor(displayedTint());
        releaseAtlases();
        m_pDocument->draw(0, INT_MAX);
        ++m_rebuilds;
    }
    else if (m_bColorDirty)
    {
        m_bColorDirty = false;
        htmlRetintAtlases(m_atlases, displayedTint());
    }
    if (m_atlases.empty() || !getShaderProgram())
    {
        return;
    }
    CC_NODE_DRAW_SETUP();
    for (HtmlAtlas& run : m_atlases)
    {
        ccGLBlendFunc(run.premultiplied ? GL_ONE : GL_SRC_ALPHA, GL_ONE_MINUS_SRC_ALPHA);
        run.atlas->drawQuads();
    }
}

NS_CC_END
