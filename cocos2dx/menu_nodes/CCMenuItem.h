#ifndef __CCMENU_ITEM_H__
#define __CCMENU_ITEM_H__

#include "base_nodes/CCNode.h"
#include "CCProtocols.h"
#include "cocoa/CCArray.h"
#include <cstdarg>
#include <string>

NS_CC_BEGIN

class CCLabelTTF;
class CCLabelAtlas;
class CCSprite;
class CCSpriteFrame;

#define kCCItemSize 32

/**
 * The base of everything a CCMenu holds: a node with a target and selector called when the item
 * is tapped, and Lua handlers for the tap, for a tap while the item is disabled, for changes of
 * the enabled state and for the moment a finger goes down on the item and comes up again (key
 * down and key up).
 *
 * Events reach Lua through the installed script engine: key down and key up when the item is
 * selected or unselected while enabled; the tap (or disabled tap) on every activation of an item
 * made while a script engine was installed; the enabled event on every setEnabled of such an item.
 */
class CC_DLL CCMenuItem : public CCNodeRGBA
{
public:
    CCMenuItem();
    virtual ~CCMenuItem();

    static CCMenuItem* create();
    static CCMenuItem* create(CCObject* rec, SEL_MenuHandler selector);
    bool initWithTarget(CCObject* rec, SEL_MenuHandler selector);

    // The item's rectangle in its parent's space.
    CCRect rect();

    // Called by the menu when the item is released under the finger.
    virtual void activate();
    // The finger went down on the item (or moved onto it).
    virtual void selected();
    // The finger left the item or came up.
    virtual void unselected();

    virtual bool isEnabled();
    virtual void setEnabled(bool value);
    virtual bool isSelected();

    virtual void setOpacityModifyRGB(bool bValue) { CC_UNUSED_PARAM(bValue); }
    virtual bool isOpacityModifyRGB(void) { return false; }

    void setTarget(CCObject* rec, SEL_MenuHandler selector);

    // -- Lua handlers (handler ids; 0 for none). Registering first releases the one held. ----

    virtual void registerScriptTapHandler(int nHandler);
    virtual void unregisterScriptTapHandler(void);
    int getScriptTapHandler() { return m_nScriptTapHandler; }

    void registerDisabledTapHandler(int nHandler);
    void unregisterDisabledTapHandler(void);
    int getDisabledTapHandler() { return m_nDisabledTapHandler; }

    void registerEnabledEventHandler(int nHandler);
    void unregisterEnabledEventHandler(void);
    int getEnabledEventHandler() { return m_nEnabledEventHandler; }

    void registerOnKeyDownHanler(int nHandler);
    void unregisterOnKeyDownHanler(void);
    int getOnKeyDownHanler() { return m_nOnKeyDownHanler; }

    void registerOnKeyUpHanler(int nHandler);
    void unregisterOnKeyUpHanler(void);
    int getOnKeyUpHanler() { return m_nOnKeyUpHanler; }

protected:
    bool m_bSelected;
    bool m_bEnabled;

    CCObject* m_pListener;
    SEL_MenuHandler m_pfnSelector;

    int m_nScriptTapHandler;
    int m_nDisabledTapHandler;
    int m_nEnabledEventHandler;
    int m_nOnKeyDownHanler;
    int m_nOnKeyUpHanler;

private:
    // Raises key down or key up for an enabled item when a script engine is installed.
    void raiseKeyEvent(bool bDown);
};

/**
 * An item showing a label (any node that implements CCLabelProtocol and CCRGBAProtocol). It
 * zooms while the finger is on it and shows the disabled colour while disabled.
 */
class CC_DLL CCMenuItemLabel : public CCMenuItem
{
    // The label's colour while the item is disabled.
    CC_PROPERTY_PASS_BY_REF(ccColor3B, m_tDisabledColor, DisabledColor)
    // The label; replacing it removes the old one.
    CC_PROPERTY(CCNode*, m_pLabel, Label)

public:
    CCMenuItemLabel() : m_pLabel(NULL), m_fOriginalScale(0.0f) {}
    virtual ~CCMenuItemLabel();

    static CCMenuItemLabel* create(CCNode* label, CCObject* target, SEL_MenuHandler selector);
    static CCMenuItemLabel* create(CCNode* label);
    bool initWithLabel(CCNode* label, CCObject* target, SEL_MenuHandler selector);

    // Sets the label's text and takes its new size.
    void setString(const char* label);

    virtual void activate();
    virtual void selected();
    virtual void unselected();
    virtual void setEnabled(bool enabled);

protected:
    ccColor3B m_tColorBackup;
    float m_fOriginalScale;
};

/**
 * A label item drawn from a character map (see CCLabelAtlas).
 */
class CC_DLL CCMenuItemAtlasFont : public CCMenuItemLabel
{
public:
    CCMenuItemAtlasFont() {}
    virtual ~CCMenuItemAtlasFont() {}

    static CCMenuItemAtlasFont* create(const char* value, const char* charMapFile, int itemWidth,
                                       int itemHeight, char startCharMap);
    static CCMenuItemAtlasFont* create(const char* value, const char* charMapFile, int itemWidth,
                                       int itemHeight, char startCharMap, CCObject* target,
                                       SEL_MenuHandler selector);
    bool initWithString(const char* value, const char* charMapFile, int itemWidth, int itemHeight,
                        char startCharMap, CCObject* target, SEL_MenuHandler selector);
};

/**
 * A label item rendered in a TrueType font. The class keeps a default font name and size for the
 * items made after they are set; each item can have its own.
 */
class CC_DLL CCMenuItemFont : public CCMenuItemLabel
{
public:
    CCMenuItemFont() : m_uFontSize(0) {}
    virtual ~CCMenuItemFont() {}

    static void setFontSize(unsigned int s);
    static unsigned int fontSize();
    static void setFontName(const char* name);
    static const char* fontName();

    static CCMenuItemFont* create(const char* value);
    static CCMenuItemFont* create(const char* value, CCObject* target, SEL_MenuHandler selector);
    bool initWithString(const char* value, CCObject* target, SEL_MenuHandler selector);

    // This item's font size and name; setting one renders the label again.
    void setFontSizeObj(unsigned int s);
    unsigned int fontSizeObj();
    void setFontNameObj(const char* name);
    const char* fontNameObj();

protected:
    void recreateLabel();

    unsigned int m_uFontSize;
    std::string m_strFontName;
};

/**
 * An item made of up to three nodes: the normal image, the image shown while selected and the
 * image shown while disabled. The item's size is that of the normal image.
 */
class CC_DLL CCMenuItemSprite : public CCMenuItem
{
    CC_PROPERTY(CCNode*, m_pNormalImage, NormalImage)
    CC_PROPERTY(CCNode*, m_pSelectedImage, SelectedImage)
    CC_PROPERTY(CCNode*, m_pDisabledImage, DisabledImage)

public:
    CCMenuItemSprite() : m_pNormalImage(NULL), m_pSelectedImage(NULL), m_pDisabledImage(NULL) {}

    static CCMenuItemSprite* create(CCNode* normalSprite, CCNode* selectedSprite,
                                    CCNode* disabledSprite = NULL);
    static CCMenuItemSprite* create(CCNode* normalSprite, CCNode* selectedSprite, CCObject* target,
                                    SEL_MenuHandler selector);
    static CCMenuItemSprite* create(CCNode* normalSprite, CCNode* selectedSprite, CCNode* disabledSprite,
                                    CCObject* target, SEL_MenuHandler selector);
    bool initWithNormalSprite(CCNode* normalSprite, CCNode* selectedSprite, CCNode* disabledSprite,
                              CCObject* target, SEL_MenuHandler selector);

    virtual void selected();
    virtual void unselected();
    virtual void setEnabled(bool bEnabled);

    virtual void setOpacityModifyRGB(bool bValue) { CC_UNUSED_PARAM(bValue); }
    virtual bool isOpacityModifyRGB(void) { return false; }

protected:
    // Shows the image that fits the enabled state.
    virtual void updateImagesVisibility();
};

/**
 * A sprite item made from image files (or sprite frames).
 */
class CC_DLL CCMenuItemImage : public CCMenuItemSprite
{
public:
    CCMenuItemImage() {}
    virtual ~CCMenuItemImage() {}

    static CCMenuItemImage* create();
    static CCMenuItemImage* create(const char* normalImage, const char* selectedImage);
    static CCMenuItemImage* create(const char* normalImage, const char* selectedImage,
                                   const char* disabledImage);
    static CCMenuItemImage* create(const char* normalImage, const char* selectedImage, CCObject* target,
                                   SEL_MenuHandler selector);
    static CCMenuItemImage* create(const char* normalImage, const char* selectedImage,
                                   const char* disabledImage, CCObject* target, SEL_MenuHandler selector);

    bool init();
    bool initWithNormalImage(const char* normalImage, const char* selectedImage, const char* disabledImage,
                             CCObject* target, SEL_MenuHandler selector);

    void setNormalSpriteFrame(CCSpriteFrame* frame);
    void setSelectedSpriteFrame(CCSpriteFrame* frame);
    void setDisabledSpriteFrame(CCSpriteFrame* frame);
};

/**
 * An item that shows one of its sub-items at a time and moves to the next one on every tap.
 */
class CC_DLL CCMenuItemToggle : public CCMenuItem
{
    // The index of the sub-item shown.
    CC_PROPERTY(unsigned int, m_uSelectedIndex, SelectedIndex)
    // The sub-items (retained).
    CC_PROPERTY(CCArray*, m_pSubItems, SubItems)

public:
    CCMenuItemToggle() : m_uSelectedIndex(0), m_pSubItems(NULL) {}
    virtual ~CCMenuItemToggle();

    static CCMenuItemToggle* createWithTarget(CCObject* target, SEL_MenuHandler selector, CCArray* menuItems);
    // Sub-items ended by NULL.
    static CCMenuItemToggle* createWithTarget(CCObject* target, SEL_MenuHandler selector, CCMenuItem* item,
                                              ...);
    static CCMenuItemToggle* create();
    static CCMenuItemToggle* create(CCMenuItem* item);

    bool initWithTarget(CCObject* target, SEL_MenuHandler selector, CCMenuItem* item, va_list args);
    bool initWithItem(CCMenuItem* item);

    void addSubItem(CCMenuItem* item);
    // The sub-item shown, NULL when there are none.
    CCMenuItem* selectedItem();

    virtual void activate();
    virtual void selected();
    virtual void unselected();
    virtual void setEnabled(bool var);

    virtual void setOpacityModifyRGB(bool bValue) { CC_UNUSED_PARAM(bValue); }
    virtual bool isOpacityModifyRGB(void) { return false; }
};

NS_CC_END

#endif
