/*
 * Draws and drives an on/off switch. CCControlSwitchSprite lays the on and off images and any
 * labels side by side at the slider's x. It renders them into a texture the size of the mask and
 * draws that through a shader that multiplies by the mask's alpha, with the thumb as a child on
 * top. CCControlSwitch turns a press, a drag and a release into slider moves and settles the
 * slider through setOn. setOn either jumps the slider or runs a SwitchSlide that moves it each
 * frame, then sends value changed.
 */
#include "CCControlSwitch.h"
#include "actions/CCActionInterval.h"
#include "label_nodes/CCLabelTTF.h"
#include "misc_nodes/CCRenderTexture.h"
#include "shaders/CCGLProgram.h"
#include "shaders/ccGLStateCache.h"
#include "shaders/ccQuadBatch.h"
#include "shaders/ccShaders.h"
#include "sprite_nodes/CCSprite.h"
#include "support/CCPointExtension.h"
#include "textures/CCTexture2D.h"
#include "touch_dispatcher/CCTouch.h"

#include <cstddef>

NS_CC_EXT_BEGIN

namespace
{
// The switch's images times the mask's alpha; the mask is read at its own coordinates.
const GLchar* kSwitchMaskFrag = R"(
varying lowp vec4 v_fragmentColor;
varying mediump vec2 v_texCoord;
uniform sampler2D u_texture;
uniform sampler2D u_mask;
uniform mediump vec4 u_maskMap;

void main()
{
    lowp vec4 texColor = texture2D(u_texture, v_texCoord);
    lowp vec4 maskColor = texture2D(u_mask, v_texCoord * u_maskMap.xy + u_maskMap.zw);
    gl_FragColor = v_fragmentColor * texColor * maskColor.a;
}
)";
} // namespace

/**
 * What the switch draws: the on and off images and their labels rendered into a texture the size
 * of the mask at the slider's position, drawn through the mask, with the thumb on top.
 */
class CCControlSwitchSprite : public CCSprite
{
public:
    CCControlSwitchSprite()
        : m_fSliderXPosition(0), m_fOnPosition(0), m_fOffPosition(0), m_pMaskTexture(NULL),
          m_uTextureLocation(0), m_uMaskLocation(0), m_uMaskMapLocation(0), m_pOnSprite(NULL),
          m_pOffSprite(NULL), m_ThumbSprite(NULL), m_pOnLabel(NULL), m_pOffLabel(NULL)
    {
    }

    virtual ~CCControlSwitchSprite()
    {
        CC_SAFE_RELEASE(m_pMaskTexture);
        CC_SAFE_RELEASE(m_pOnSprite);
        CC_SAFE_RELEASE(m_pOffSprite);
        CC_SAFE_RELEASE(m_ThumbSprite);
        CC_SAFE_RELEASE(m_pOnLabel);
        CC_SAFE_RELEASE(m_pOffLabel);
    }

    bool initWithMaskSprite(CCSprite* maskSprite, CCSprite* onSprite, CCSprite* offSprite,
                            CCSprite* thumbSprite, CCLabelTTF* onLabel, CCLabelTTF* offLabel)
    {
        // The mask's texture only sets CCSprite up here; needsLayout replaces this sprite's
        // texture with the rendered images, and the mask keeps its own retained reference below.
        if (!CCSprite::initWithTexture(maskSprite->getTexture()))
        {
            return false;
        }
        m_fOnPosition = 0;
        // Off is the slider x that leaves half the thumb showing at the left edge. With an on
        // image 100 wide and a thumb 40 wide it is -100 + 20 = -80, so the slider runs from -80 to
        // 0.
        m_fOffPosition = -onSprite->getContentSize().width + thumbSprite->getContentSize().width / 2;
        // Starts fully on, which CCControlSwitch matches by setting m_bOn to true.
        m_fSliderXPosition = m_fOnPosition;

        setRetained(m_pOnSprite, onSprite);
        setRetained(m_pOffSprite, offSprite);
        setRetained(m_ThumbSprite, thumbSprite);
        setRetained(m_pOnLabel, onLabel);
        setRetained(m_pOffLabel, offLabel);
        // The thumb is a child, not part of the rendered texture, so it is drawn after the masked
        // quad and is not cut by the mask.
        addChild(m_ThumbSprite);

        m_pMaskTexture = maskSprite->getTexture();
        m_pMaskTexture->retain();

        // setShaderProgram retains the program when it links; the release below drops the creation
        // reference either way.
        CCGLProgram* pProgram = new CCGLProgram();
        if (pProgram->initWithVertexShaderByteArray(ccPositionTextureColor_vert, kSwitchMaskFrag))
        {
            pProgram->addAttribute(kCCAttributeNamePosition, kCCVertexAttrib_Position);
            pProgram->addAttribute(kCCAttributeNameColor, kCCVertexAttrib_Color);
            pProgram->addAttribute(kCCAttributeNameTexCoord, kCCVertexAttrib_TexCoords);
            if (pProgram->link())
            {
                pProgram->updateUniforms();
                setShaderProgram(pProgram);
                m_uTextureLocation = glGetUniformLocation(pProgram->getProgram(), "u_texture");
                m_uMaskLocation = glGetUniformLocation(pProgram->getProgram(), "u_mask");
                m_uMaskMapLocation = glGetUniformLocation(pProgram->getProgram(), "u_maskMap");
            }
        }
        pProgram->release();

        setContentSize(m_pMaskTexture->getContentSize());
        needsLayout();
        return true;
    }

    virtual void draw(NodeVisitor* visitor = NULL)
    {
        CC_UNUSED_PARAM(visitor);
        if (!m_pShaderProgram || !m_pobTexture || !m_pMaskTexture)
        {
            return;
        }
        CC_NODE_DRAW_SETUP();
        ccGLEnableVertexAttribs(kCCVertexAttribFlag_PosColorTex);
        // The rendered images are premultiplied.
        ccGLBlendFunc(GL_ONE, GL_ONE_MINUS_SRC_ALPHA);

        ccGLBindTexture2DN(0, m_pobTexture->getName());
        glUniform1i(m_uTextureLocation, 0);
        ccGLBindTexture2DN(1, m_pMaskTexture->getName());
        glUniform1i(m_uMaskLocation, 1);

        // The rendered texture is shown flipped (its rows go up); the mask's rows go down. Map
        // the quad's coordinates onto the mask's own.
        float texS = m_pobTexture->getMaxS() > 0 ? m_pobTexture->getMaxS() : 1;
        float texT = m_pobTexture->getMaxT() > 0 ? m_pobTexture->getMaxT() : 1;
        float maskS = m_pMaskTexture->getMaxS();
        float maskT = m_pMaskTexture->getMaxT();
        // Mask coordinate = quad coordinate times (maskS/texS, -maskT/texT) plus (0, maskT). With
        // texT 1 and maskT 0.5 (a mask padded in its texture), quad t 0 reads mask t 0.5 and quad
        // t 1 reads mask t 0.
        glUniform4f(m_uMaskMapLocation, maskS / texS, -maskT / texT, 0, maskT);

        ccGLVertexAttribsPosColorTex(&m_sQuad.tl);
        glDrawArrays(GL_TRIANGLE_STRIP, 0, 4);
        // The texture-unit cache knows nothing of unit 1; leave unit 0 active for the others.
        ccGLBindTexture2DN(1, 0);
        glActiveTexture(GL_TEXTURE0);
        CC_INCREMENT_GL_DRAWS(1);
    }

    // Places every part for the current slider x, then renders the texture again. With an on image
    // 100 wide at slider -30, the on image's centre is at 20, the off image starts at 70, and the
    // thumb's centre sits at 70 on the seam between them.
    void needsLayout()
    {
        const CCSize& onSize = m_pOnSprite->getContentSize();
        const CCSize& offSize = m_pOffSprite->getContentSize();
        const CCSize maskSize = m_pMaskTexture->getContentSize();
        m_pOnSprite->setPosition(ccp(onSize.width / 2 + m_fSliderXPosition, onSize.height / 2));
        m_pOffSprite->setPosition(
            ccp(onSize.width + offSize.width / 2 + m_fSliderXPosition, offSize.height / 2));
        m_ThumbSprite->setPosition(ccp(onSize.width + m_fSliderXPosition, maskSize.height / 2));
        if (m_pOnLabel)
        {
            // Each label sits at its image's centre, moved a sixth of the thumb's width away from
            // the thumb.
            m_pOnLabel->setPosition(ccp(
                m_pOnSprite->getPosition().x - m_ThumbSprite->getContentSize().width / 6, onSize.height / 2));
        }
        if (m_pOffLabel)
        {
            m_pOffLabel->setPosition(
                ccp(m_pOffSprite->getPosition().x + m_ThumbSprite->getContentSize().width / 6,
                    offSize.height / 2));
        }

        // A new render texture the mask's size (truncated to whole numbers) on every layout; if it
        // cannot be made, the old texture stays.
        CCRenderTexture* rt = CCRenderTexture::create((int)maskSize.width, (int)maskSize.height);
        if (!rt)
        {
            return;
        }
        rt->begin();
        m_pOnSprite->visit();
        m_pOffSprite->visit();
        if (m_pOnLabel)
        {
            m_pOnLabel->visit();
        }
        if (m_pOffLabel)
        {
            m_pOffLabel->visit();
        }
        rt->end();

        setTexture(rt->getSprite()->getTexture());
        setTextureRect(CCRectMake(0, 0, maskSize.width, maskSize.height));
        setFlipY(true);
        setOpacityModifyRGB(true);
    }

    // Clamps to the range from off to on before laying out: with off at -80, a drag to -120 gives
    // -80 and a drag to 15 gives 0.
    void setSliderXPosition(float sliderXPosition)
    {
        if (sliderXPosition <= m_fOffPosition)
        {
            sliderXPosition = m_fOffPosition;
        }
        else if (sliderXPosition >= m_fOnPosition)
        {
            sliderXPosition = m_fOnPosition;
        }
        m_fSliderXPosition = sliderXPosition;
        needsLayout();
    }

    float getSliderXPosition() { return m_fSliderXPosition; }
    float getOnPosition() { return m_fOnPosition; }
    float getOffPosition() { return m_fOffPosition; }
    CCSprite* getThumbSprite() { return m_ThumbSprite; }

    // The thumb is a separate child, so it is given the same opacity here.
    virtual void setOpacity(GLubyte opacity)
    {
        CCSprite::setOpacity(opacity);
        m_ThumbSprite->setOpacity(opacity);
    }

private:
    // Retains the new object before releasing the old, so passing the object already held never
    // lets its count reach zero in between.
    template <class T> static void setRetained(T*& slot, T* value)
    {
        CC_SAFE_RETAIN(value);
        CC_SAFE_RELEASE(slot);
        slot = value;
    }

    float m_fSliderXPosition;
    float m_fOnPosition;
    float m_fOffPosition;
    CCTexture2D* m_pMaskTexture;
    GLint m_uTextureLocation;
    GLint m_uMaskLocation;
    GLint m_uMaskMapLocation;
    CCSprite* m_pOnSprite;
    CCSprite* m_pOffSprite;
    CCSprite* m_ThumbSprite;
    CCLabelTTF* m_pOnLabel;
    CCLabelTTF* m_pOffLabel;
};

namespace
{
// Glides a switch's slider from one x to another.
class SwitchSlide : public CCActionInterval
{
public:
    static SwitchSlide* create(float duration, float from, float to)
    {
        SwitchSlide* action = new SwitchSlide();
        action->initWithDuration(duration);
        action->m_from = from;
        action->m_to = to;
        action->autorelease();
        return action;
    }

    virtual void update(float t)
    {
        // Only a CCControlSwitchSprite target is moved; on any other target the action does
        // nothing. At t 0.5 going from 0 to -80, the slider goes to -40.
        if (CCControlSwitchSprite* sprite = dynamic_cast<CCControlSwitchSprite*>(m_pTarget))
        {
            sprite->setSliderXPosition(m_from + (m_to - m_from) * t);
        }
    }

    virtual CCObject* copyWithZone(CCZone* pZone)
    {
        CC_UNUSED_PARAM(pZone);
        SwitchSlide* copy = new SwitchSlide();
        copy->initWithDuration(m_fDuration);
        copy->m_from = m_from;
        copy->m_to = m_to;
        return copy;
    }

private:
    float m_from = 0;
    float m_to = 0;
};
} // namespace

CCControlSwitch::CCControlSwitch()
    : m_pSwitchSprite(NULL), m_fInitialTouchXPosition(0.0f), m_bMoved(false), m_bOn(false)
{
}

CCControlSwitch::~CCControlSwitch()
{
    CC_SAFE_RELEASE(m_pSwitchSprite);
}

bool CCControlSwitch::initWithMaskSprite(CCSprite* maskSprite, CCSprite* onSprite, CCSprite* offSprite,
                                         CCSprite* thumbSprite)
{
    return initWithMaskSprite(maskSprite, onSprite, offSprite, thumbSprite, NULL, NULL);
}

CCControlSwitch* CCControlSwitch::create(CCSprite* maskSprite, CCSprite* onSprite, CCSprite* offSprite,
                                         CCSprite* thumbSprite)
{
    return create(maskSprite, onSprite, offSprite, thumbSprite, NULL, NULL);
}

bool CCControlSwitch::initWithMaskSprite(CCSprite* maskSprite, CCSprite* onSprite, CCSprite* offSprite,
                                         CCSprite* thumbSprite, CCLabelTTF* onLabel, CCLabelTTF* offLabel)
{
    CCAssert(maskSprite && onSprite && offSprite && thumbSprite, "Switch sprites must not be nil");
    // The assert only stops debug builds; these checks make a release build fail the init instead.
    if (!maskSprite || !onSprite || !offSprite || !thumbSprite || !CCControl::init())
    {
        return false;
    }
    setTouchEnabled(true);
    m_bOn = true;

    m_pSwitchSprite = new CCControlSwitchSprite();
    if (!m_pSwitchSprite->initWithMaskSprite(maskSprite, onSprite, offSprite, thumbSprite, onLabel, offLabel))
    {
        CC_SAFE_RELEASE_NULL(m_pSwitchSprite);
        return false;
    }
    m_pSwitchSprite->setPosition(
        ccp(m_pSwitchSprite->getContentSize().width / 2, m_pSwitchSprite->getContentSize().height / 2));
    addChild(m_pSwitchSprite);

    ignoreAnchorPointForPosition(false);
    setAnchorPoint(ccp(0.5f, 0.5f));
    setContentSize(m_pSwitchSprite->getContentSize());
    return true;
}

CCControlSwitch* CCControlSwitch::create(CCSprite* maskSprite, CCSprite* onSprite, CCSprite* offSprite,
                                         CCSprite* thumbSprite, CCLabelTTF* onLabel, CCLabelTTF* offLabel)
{
    CCControlSwitch* pRet = new CCControlSwitch();
    // In the pool before init, so that an init stopped by a script error does not leak it.
    pRet->autorelease();
    if (pRet->initWithMaskSprite(maskSprite, onSprite, offSprite, thumbSprite, onLabel, offLabel))
    {
        return pRet;
    }
    return NULL;
}

void CCControlSwitch::setOn(bool isOn)
{
    setOn(isOn, false);
}

void CCControlSwitch::setOn(bool isOn, bool animated)
{
    m_bOn = isOn;
    if (m_pSwitchSprite)
    {
        float target = m_bOn ? m_pSwitchSprite->getOnPosition() : m_pSwitchSprite->getOffPosition();
        // Any slide already running is stopped, so two slides, or a slide and a drag, never fight
        // over the slider.
        m_pSwitchSprite->stopAllActions();
        if (animated)
        {
            // The slide starts wherever the slider is now, so a release mid-drag glides on from
            // the finger's last place.
            m_pSwitchSprite->runAction(
                SwitchSlide::create(0.2f, m_pSwitchSprite->getSliderXPosition(), target));
        }
        else
        {
            m_pSwitchSprite->setSliderXPosition(target);
        }
    }
    // Sent on every call, even when the state did not change and when no touch was involved.
    sendActionsForControlEvents(CCControlEventValueChanged);
}

void CCControlSwitch::setEnabled(bool enabled)
{
    CCControl::setEnabled(enabled);
    if (m_pSwitchSprite)
    {
        m_pSwitchSprite->setOpacity(enabled ? 255 : 128);
    }
}

float CCControlSwitch::getSliderXPosition()
{
    return m_pSwitchSprite ? m_pSwitchSprite->getSliderXPosition() : 0;
}

CCPoint CCControlSwitch::locationFromTouch(CCTouch* pTouch)
{
    return convertToNodeSpace(pTouch->getLocation());
}

bool CCControlSwitch::ccTouchBegan(CCTouch* pTouch, CCEvent* pEvent)
{
    CC_UNUSED_PARAM(pEvent);
    // Touches outside the control, or on a disabled or hidden one, are refused, so the other
    // handlers only see accepted touches.
    if (!isTouchInside(pTouch) || !isEnabled() || !isVisible())
    {
        return false;
    }
    m_bMoved = false;
    CCPoint location = locationFromTouch(pTouch);
    // Keeps the finger's distance from the slider so a drag does not jump. A finger at 60 with the
    // slider at 0 stores 60, and moving the finger to 30 puts the slider at -30.
    m_fInitialTouchXPosition = location.x - m_pSwitchSprite->getSliderXPosition();
    m_pSwitchSprite->getThumbSprite()->setColor(ccGRAY);
    m_pSwitchSprite->needsLayout();
    return true;
}

void CCControlSwitch::ccTouchMoved(CCTouch* pTouch, CCEvent* pEvent)
{
    CC_UNUSED_PARAM(pEvent);
    CCPoint location = locationFromTouch(pTouch);
    m_bMoved = true;
    m_pSwitchSprite->stopAllActions();
    m_pSwitchSprite->setSliderXPosition(location.x - m_fInitialTouchXPosition);
}

void CCControlSwitch::ccTouchEnded(CCTouch* pTouch, CCEvent* pEvent)
{
    CC_UNUSED_PARAM(pEvent);
    CCPoint location = locationFromTouch(pTouch);
    m_pSwitchSprite->getThumbSprite()->setColor(ccWHITE);
    if (hasMoved())
    {
        // After a drag the switch goes to the side the finger ended on. On a switch 100 wide, a
        // release at x 40 is left of 50 and turns it off.
        setOn(!(location.x < m_pSwitchSprite->getContentSize().width / 2), true);
    }
    else
    {
        // A tap without movement flips the state.
        setOn(!m_bOn, true);
    }
}

void CCControlSwitch::ccTouchCancelled(CCTouch* pTouch, CCEvent* pEvent)
{
    // A cancelled touch settles the switch the same way a release does, so the thumb gets its
    // colour back and the slider does not stay mid-way.
    ccTouchEnded(pTouch, pEvent);
}

NS_CC_EXT_END
