#include "label_nodes/CCLabelTTF.h"
#include "CCDirector.h"
#include "ccMacros.h"
#include "textures/CCTexture2D.h"
#include <cstdio>

NS_CC_BEGIN

CCLabelTTF::CCLabelTTF()
    : m_hAlignment(kCCTextAlignmentCenter), m_vAlignment(kCCVerticalTextAlignmentTop), m_pFontName(NULL),
      m_fFontSize(0.0f), m_string(""), m_shadowEnabled(false), m_shadowOpacity(0.0f), m_shadowBlur(0.0f),
      m_strokeEnabled(false), m_strokeColor(ccWHITE), m_strokeSize(0.0f), m_textFillColor(ccWHITE),
      m_pSpareTexture(NULL), m_bRendered(false), m_uRenderedFrame(0)
{
}

CCLabelTTF::~CCLabelTTF()
{
    CC_SAFE_DELETE(m_pFontName);
    CC_SAFE_RELEASE(m_pSpareTexture);
}

CCLabelTTF* CCLabelTTF::create()
{
    CCLabelTTF* pRet = new CCLabelTTF();
    // In the pool before init, so that an init stopped by a script error does not leak it.
    pRet->autorelease();
    if (pRet->init())
    {
        return pRet;
    }
    return NULL;
}

CCLabelTTF* CCLabelTTF::create(const char* string, const char* fontName, float fontSize)
{
    return CCLabelTTF::create(string, fontName, fontSize, CCSizeZero, kCCTextAlignmentCenter,
                              kCCVerticalTextAlignmentTop);
}

CCLabelTTF* CCLabelTTF::create(const char* string, const char* fontName, float fontSize,
                               const CCSize& dimensions, CCTextAlignment hAlignment)
{
    return CCLabelTTF::create(string, fontName, fontSize, dimensions, hAlignment,
                              kCCVerticalTextAlignmentTop);
}

CCLabelTTF* CCLabelTTF::create(const char* string, const char* fontName, float fontSize,
                               const CCSize& dimensions, CCTextAlignment hAlignment,
                               CCVerticalTextAlignment vAlignment)
{
    CCLabelTTF* pRet = new CCLabelTTF();
    // In the pool before init, so that an init stopped by a script error does not leak it.
    pRet->autorelease();
    if (pRet->initWithString(string, fontName, fontSize, dimensions, hAlignment, vAlignment))
    {
        return pRet;
    }
    return NULL;
}

CCLabelTTF* CCLabelTTF::createWithFontDefinition(const char* string, ccFontDefinition& textDefinition)
{
    CCLabelTTF* pRet = new CCLabelTTF();
    // In the pool before init, so that an init stopped by a script error does not leak it.
    pRet->autorelease();
    if (pRet->initWithStringAndTextDefinition(string, textDefinition))
    {
        return pRet;
    }
    return NULL;
}

bool CCLabelTTF::init()
{
    return this->initWithString("", "Helvetica", 12);
}

bool CCLabelTTF::initWithString(const char* string, const char* fontName, float fontSize,
                                const CCSize& dimensions, CCTextAlignment hAlignment)
{
    return this->initWithString(string, fontName, fontSize, dimensions, hAlignment,
                                kCCVerticalTextAlignmentTop);
}

bool CCLabelTTF::initWithString(const char* string, const char* fontName, float fontSize)
{
    return this->initWithString(string, fontName, fontSize, CCSizeZero, kCCTextAlignmentLeft,
                                kCCVerticalTextAlignmentTop);
}

bool CCLabelTTF::initWithString(const char* string, const char* fontName, float fontSize,
                                const CCSize& dimensions, CCTextAlignment hAlignment,
                                CCVerticalTextAlignment vAlignment)
{
    if (!CCSprite::init())
    {
        return false;
    }
    m_tDimensions = CCSizeMake(dimensions.width, dimensions.height);
    m_hAlignment = hAlignment;
    m_vAlignment = vAlignment;
    CC_SAFE_DELETE(m_pFontName);
    m_pFontName = new std::string(fontName ? fontName : "");
    m_fFontSize = fontSize;

    // Renders the texture even when the text is the same as the (empty) initial one.
    m_string = string ? string : "";
    updateTexture();
    return true;
}

bool CCLabelTTF::initWithStringAndTextDefinition(const char* string, ccFontDefinition& textDefinition)
{
    if (!CCSprite::init())
    {
        return false;
    }
    _updateWithTextDefinition(textDefinition, false);
    m_string = string ? string : "";
    updateTexture();
    return true;
}

void CCLabelTTF::setString(const char* string)
{
    CCAssert(string != NULL, "Invalid string");
    if (!string)
    {
        string = "";
    }
    if (m_string.compare(string))
    {
        m_string = string;
        this->updateTexture();
    }
}

const char* CCLabelTTF::getString(void)
{
    return m_string.c_str();
}

const char* CCLabelTTF::description()
{
    char buffer[256];
    snprintf(buffer, sizeof(buffer), "<CCLabelTTF | FontName = %s, FontSize = %.1f>",
             m_pFontName ? m_pFontName->c_str() : "", m_fFontSize);
    m_strDescription = buffer;
    return m_strDescription.c_str();
}

CCTextAlignment CCLabelTTF::getHorizontalAlignment()
{
    return m_hAlignment;
}

void CCLabelTTF::setHorizontalAlignment(CCTextAlignment alignment)
{
    if (alignment != m_hAlignment)
    {
        m_hAlignment = alignment;
        if (m_string.size() > 0)
        {
            this->updateTexture();
        }
    }
}

CCVerticalTextAlignment CCLabelTTF::getVerticalAlignment()
{
    return m_vAlignment;
}

void CCLabelTTF::setVerticalAlignment(CCVerticalTextAlignment verticalAlignment)
{
    if (verticalAlignment != m_vAlignment)
    {
        m_vAlignment = verticalAlignment;
        if (m_string.size() > 0)
        {
            this->updateTexture();
        }
    }
}

CCSize CCLabelTTF::getDimensions()
{
    return m_tDimensions;
}

void CCLabelTTF::setDimensions(const CCSize& dim)
{
    if (dim.width != m_tDimensions.width || dim.height != m_tDimensions.height)
    {
        m_tDimensions = dim;
        if (m_string.size() > 0)
        {
            this->updateTexture();
        }
    }
}

float CCLabelTTF::getFontSize()
{
    return m_fFontSize;
}

void CCLabelTTF::setFontSize(float fontSize)
{
    if (m_fFontSize != fontSize)
    {
        m_fFontSize = fontSize;
        if (m_string.size() > 0)
        {
            this->updateTexture();
        }
    }
}

const char* CCLabelTTF::getFontName()
{
    return m_pFontName ? m_pFontName->c_str() : "";
}

void CCLabelTTF::setFontName(const char* fontName)
{
    if (!fontName)
    {
        fontName = "";
    }
    if (!m_pFontName || m_pFontName->compare(fontName))
    {
        CC_SAFE_DELETE(m_pFontName);
        m_pFontName = new std::string(fontName);
        if (m_string.size() > 0)
        {
            this->updateTexture();
        }
    }
}

bool CCLabelTTF::updateTexture()
{
    if (m_string.empty())
    {
        // Nothing to draw: no texture, no size.
        CC_SAFE_RELEASE_NULL(m_pSpareTexture);
        this->setTexture(NULL);
        this->setTextureRect(CCRectZero);
        return true;
    }

    ccFontDefinition definition = _prepareTextDefinition(true);
    const unsigned int frame = CCDirector::sharedDirector()->getTotalFrames();
    const bool sameFrame = m_bRendered && m_uRenderedFrame == frame;
    // Changed in one of the two frames before: the previous frame may still be drawing from the
    // current texture.
    const bool frequent = m_bRendered && !sameFrame && frame - m_uRenderedFrame <= 2;
    m_bRendered = true;
    m_uRenderedFrame = frame;

    // A texture anything else retained (a script, another sprite) keeps its pixels: the label
    // gets another one. One only this label holds is drawn into again (its storage is kept when
    // the new text has the same size) unless a frame may still draw from it.
    CCTexture2D* own = m_pobTexture && m_pobTexture->retainCount() == 1 ? m_pobTexture : NULL;
    CCTexture2D* target;
    if (own && (sameFrame || (!frequent && !m_pSpareTexture)))
    {
        target = own;
    }
    else if (m_pSpareTexture)
    {
        target = m_pSpareTexture;
        m_pSpareTexture = NULL;
    }
    else
    {
        target = new CCTexture2D();
    }

    if (!target->initWithString(m_string.c_str(), &definition))
    {
        CCLOG("cocos2d: CCLabelTTF: cannot render the text \"%s\"", m_string.c_str());
        if (target != own)
        {
            target->release();
        }
        this->setTexture(NULL);
        this->setTextureRect(CCRectZero);
        return false;
    }

    if (target != own)
    {
        // The texture drawn so far becomes the spare while the text keeps changing; a label
        // that changes now and then holds one texture.
        if (own && frequent)
        {
            own->retain();
            m_pSpareTexture = own;
        }
        this->setTexture(target);
        target->release();
    }

    CCRect rect = CCRectZero;
    rect.size = m_pobTexture->getContentSize();
    this->setTextureRect(rect);
    return true;
}

void CCLabelTTF::enableShadow(const CCSize& shadowOffset, float shadowOpacity, float shadowBlur,
                              bool updateTexture)
{
    bool valueChanged = false;
    if (!m_shadowEnabled)
    {
        m_shadowEnabled = true;
        valueChanged = true;
    }
    if (m_shadowOffset.width != shadowOffset.width || m_shadowOffset.height != shadowOffset.height)
    {
        m_shadowOffset = shadowOffset;
        valueChanged = true;
    }
    if (m_shadowOpacity != shadowOpacity)
    {
        m_shadowOpacity = shadowOpacity;
        valueChanged = true;
    }
    if (m_shadowBlur != shadowBlur)
    {
        m_shadowBlur = shadowBlur;
        valueChanged = true;
    }
    if (valueChanged && updateTexture)
    {
        this->updateTexture();
    }
}

void CCLabelTTF::disableShadow(bool updateTexture)
{
    if (m_shadowEnabled)
    {
        m_shadowEnabled = false;
        if (updateTexture)
        {
            this->updateTexture();
        }
    }
}

void CCLabelTTF::enableStroke(const ccColor3B& strokeColor, float strokeSize, bool updateTexture)
{
    bool valueChanged = false;
    if (!m_strokeEnabled)
    {
        m_strokeEnabled = true;
        valueChanged = true;
    }
    if (m_strokeColor.r != strokeColor.r || m_strokeColor.g != strokeColor.g ||
        m_strokeColor.b != strokeColor.b)
    {
        m_strokeColor = strokeColor;
        valueChanged = true;
    }
    if (m_strokeSize != strokeSize)
    {
        m_strokeSize = strokeSize;
        valueChanged = true;
    }
    if (valueChanged && updateTexture)
    {
        this->updateTexture();
    }
}

void CCLabelTTF::disableStroke(bool updateTexture)
{
    if (m_strokeEnabled)
    {
        m_strokeEnabled = false;
        if (updateTexture)
        {
            this->updateTexture();
        }
    }
}

void CCLabelTTF::setFontFillColor(const ccColor3B& tintColor, bool updateTexture)
{
    if (m_textFillColor.r != tintColor.r || m_textFillColor.g != tintColor.g ||
        m_textFillColor.b != tintColor.b)
    {
        m_textFillColor = tintColor;
        if (updateTexture)
        {
            this->updateTexture();
        }
    }
}

void CCLabelTTF::setTextDefinition(ccFontDefinition* theDefinition)
{
    if (theDefinition)
    {
        _updateWithTextDefinition(*theDefinition, true);
    }
}

ccFontDefinition* CCLabelTTF::getTextDefinition()
{
    return new ccFontDefinition(_prepareTextDefinition(false));
}

void CCLabelTTF::_updateWithTextDefinition(ccFontDefinition& textDefinition, bool mustUpdateTexture)
{
    m_tDimensions = CCSizeMake(textDefinition.m_dimensions.width, textDefinition.m_dimensions.height);
    m_hAlignment = textDefinition.m_alignment;
    m_vAlignment = textDefinition.m_vertAlignment;
    CC_SAFE_DELETE(m_pFontName);
    m_pFontName = new std::string(textDefinition.m_fontName);
    m_fFontSize = (float)textDefinition.m_fontSize;

    if (textDefinition.m_shadow.m_shadowEnabled)
    {
        enableShadow(textDefinition.m_shadow.m_shadowOffset, textDefinition.m_shadow.m_shadowOpacity,
                     textDefinition.m_shadow.m_shadowBlur, false);
    }
    else
    {
        m_shadowEnabled = false;
    }
    if (textDefinition.m_stroke.m_strokeEnabled)
    {
        enableStroke(textDefinition.m_stroke.m_strokeColor, textDefinition.m_stroke.m_strokeSize, false);
    }
    else
    {
        m_strokeEnabled = false;
    }
    setFontFillColor(textDefinition.m_fontFillColor, false);

    if (mustUpdateTexture)
    {
        updateTexture();
    }
}

ccFontDefinition CCLabelTTF::_prepareTextDefinition(bool adjustForResolution)
{
    ccFontDefinition texDef;
    float scale = adjustForResolution ? CC_CONTENT_SCALE_FACTOR() : 1.0f;

    texDef.m_fontSize = (int)(m_fFontSize * scale);
    texDef.m_dimensions = CCSizeMake(m_tDimensions.width * scale, m_tDimensions.height * scale);
    texDef.m_fontName = m_pFontName ? *m_pFontName : std::string();
    texDef.m_alignment = m_hAlignment;
    texDef.m_vertAlignment = m_vAlignment;

    texDef.m_stroke.m_strokeEnabled = m_strokeEnabled;
    if (m_strokeEnabled)
    {
        texDef.m_stroke.m_strokeColor = m_strokeColor;
        texDef.m_stroke.m_strokeSize = m_strokeSize * scale;
    }

    texDef.m_shadow.m_shadowEnabled = m_shadowEnabled;
    if (m_shadowEnabled)
    {
        texDef.m_shadow.m_shadowBlur = m_shadowBlur;
        texDef.m_shadow.m_shadowOpacity = m_shadowOpacity;
        texDef.m_shadow.m_shadowOffset =
            CCSizeMake(m_shadowOffset.width * scale, m_shadowOffset.height * scale);
    }

    texDef.m_fontFillColor = m_textFillColor;
    return texDef;
}

NS_CC_END
