#ifndef __CCCONTROL_BUTTON_H__
#define __CCCONTROL_BUTTON_H__

#include "CCControl.h"
#include "CCInvocation.h"
#include "CCScale9Sprite.h"
#include <string>

#include "cocoa/CCString.h"
#include "sprite_nodes/CCSpriteFrame.h"

NS_CC_EXT_BEGIN

// Room around the title inside an adjusting background, in points.
#define CCControlButtonMarginLR 8
#define CCControlButtonMarginTB 2

/**
 * A push button: a title (any label node) over a scale-9 background, each with a value per
 * control state (normal, highlighted, disabled, selected; a state without its own value uses the
 * normal one). A touch inside highlights the button and sends touch down; moves send drag
 * enter, inside, exit and outside; lifting the finger sends touch up inside or outside.
 *
 * By default the background adjusts to the title plus the margins; a preferred size fixes it.
 */
class CC_DLL CCControlButton : public CCControl
{
public:
    CCControlButton();
    virtual ~CCControlButton();

    virtual void needsLayout(void);

    virtual void setEnabled(bool enabled);
    virtual void setSelected(bool enabled);
    virtual void setHighlighted(bool enabled);

    // Whether a finger is down on the button.
    bool isPushed() { return m_isPushed; }

    // The title's anchor point.
    virtual cocos2d::CCPoint getLabelAnchorPoint();
    virtual void setLabelAnchorPoint(cocos2d::CCPoint var);

    // Whether the background follows the title's size (cleared by a preferred size).
    virtual void setAdjustBackgroundImage(bool adjustBackgroundImage);
    virtual bool doesAdjustBackgroundImage();

    // A size of (0, 0) lets the background adjust to the title again.
    virtual cocos2d::CCSize getPreferredSize();
    virtual void setPreferredSize(cocos2d::CCSize var);

    // Whether the button grows a little while highlighted.
    virtual bool getZoomOnTouchDown();
    virtual void setZoomOnTouchDown(bool var);

    // The title and background shown now.
    CC_SYNTHESIZE_RETAIN(cocos2d::CCNode*, m_titleLabel, TitleLabel)
    CC_SYNTHESIZE_RETAIN(CCScale9Sprite*, m_backgroundSprite, BackgroundSprite)

    // Per-state tables, keyed by control state.
    CC_SYNTHESIZE_RETAIN(cocos2d::CCDictionary*, m_titleDispatchTable, TitleDispatchTable)
    CC_SYNTHESIZE_RETAIN(cocos2d::CCDictionary*, m_titleColorDispatchTable, TitleColorDispatchTable)
    CC_SYNTHESIZE_RETAIN(cocos2d::CCDictionary*, m_titleLabelDispatchTable, TitleLabelDispatchTable)
    CC_SYNTHESIZE_RETAIN(cocos2d::CCDictionary*, m_backgroundSpriteDispatchTable,
                         BackgroundSpriteDispatchTable)

    // Margins around the title when the background adjusts.
    int getVerticalMargin() { return m_marginV; }
    int getHorizontalOrigin() { return m_marginH; }
    void setMargins(int marginH, int marginV);

    virtual bool init();
    virtual bool initWithLabelAndBackgroundSprite(cocos2d::CCNode* label, CCScale9Sprite* backgroundSprite);
    static CCControlButton* create(cocos2d::CCNode* label, CCScale9Sprite* backgroundSprite);
    virtual bool initWithTitleAndFontNameAndFontSize(std::string title, const char* fontName, float fontSize);
    static CCControlButton* create(std::string title, const char* fontName, float fontSize);
    virtual bool initWithBackgroundSprite(CCScale9Sprite* sprite);
    static CCControlButton* create(CCScale9Sprite* sprite);
    static CCControlButton* create();

    virtual bool ccTouchBegan(cocos2d::CCTouch* pTouch, cocos2d::CCEvent* pEvent);
    virtual void ccTouchMoved(cocos2d::CCTouch* pTouch, cocos2d::CCEvent* pEvent);
    virtual void ccTouchEnded(cocos2d::CCTouch* pTouch, cocos2d::CCEvent* pEvent);
    virtual void ccTouchCancelled(cocos2d::CCTouch* pTouch, cocos2d::CCEvent* pEvent);

    virtual GLubyte getOpacity(void);
    virtual void setOpacity(GLubyte var);
    virtual const cocos2d::ccColor3B& getColor(void);
    virtual void setColor(const cocos2d::ccColor3B&);

    // -- Per-state values --------------------------------------------------------------------

    // The title and its colour for the state the button is in now.
    cocos2d::CCString* getCurrentTitle() { return getTitleForState(m_eState); }
    cocos2d::ccColor3B getCurrentTitleColor() { return getTitleColorForState(m_eState); }
    virtual cocos2d::CCString* getTitleForState(CCControlState state);
    virtual void setTitleForState(cocos2d::CCString* title, CCControlState state);
    virtual const cocos2d::ccColor3B getTitleColorForState(CCControlState state);
    virtual void setTitleColorForState(cocos2d::ccColor3B color, CCControlState state);
    virtual cocos2d::CCNode* getTitleLabelForState(CCControlState state);
    virtual void setTitleLabelForState(cocos2d::CCNode* label, CCControlState state);
    // A TrueType title (12 points) in a font, for a state.
    virtual void setTitleTTFForState(const char* fntFile, CCControlState state);
    virtual const char* getTitleTTFForState(CCControlState state);
    virtual void setTitleTTFSizeForState(float size, CCControlState state);
    virtual float getTitleTTFSizeForState(CCControlState state);
    // A bitmap-font title, for a state.
    virtual void setTitleBMFontForState(const char* fntFile, CCControlState state);
    virtual const char* getTitleBMFontForState(CCControlState state);
    virtual CCScale9Sprite* getBackgroundSpriteForState(CCControlState state);
    virtual void setBackgroundSpriteForState(CCScale9Sprite* sprite, CCControlState state);
    virtual void setBackgroundSpriteFrameForState(cocos2d::CCSpriteFrame* spriteFrame, CCControlState state);

protected:
    bool m_isPushed;
    bool m_bParentInited;
    cocos2d::CCString* m_currentTitle;
    cocos2d::ccColor3B m_currentTitleColor;
    bool m_doesAdjustBackgroundImage;
    cocos2d::CCSize m_preferredSize;
    bool m_zoomOnTouchDown;
    cocos2d::CCPoint m_labelAnchorPoint;
    int m_marginV;
    int m_marginH;
};

NS_CC_EXT_END

#endif
