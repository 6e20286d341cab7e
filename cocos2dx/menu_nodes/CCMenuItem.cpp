/*
 * Implements the menu items that a menu selects, unselects and activates, and passes those events
 * on to a C++ target-selector pair and to the script engine. The base item holds that pair plus
 * script handler references; each reference is released on re-registration and again in the
 * destructor. Label items wrap one label child, zoom it while selected and tint it while disabled;
 * the font and atlas items build that label. Sprite items hold up to three tagged image children
 * and switch their visibility to match the selected and enabled state; image items build those
 * children from files or sprite frames. Toggle items keep an array of sub-items, show one of them
 * at a time as a tagged child, and move on to the next one on each activation.
 */
#include "CCMenuItem.h"
#include "actions/CCActionInterval.h"
#include "label_nodes/CCLabelAtlas.h"
#include "label_nodes/CCLabelTTF.h"
#include "script_support/CCScriptSupport.h"
#include "sprite_nodes/CCSprite.h"
#include "sprite_nodes/CCSpriteFrame.h"
#include "support/CCPointExtension.h"

#include <climits>

NS_CC_BEGIN

namespace
{
// Tag of the scale action a label item runs while selected, so that a later select or unselect can
// find and stop it.
const int kZoomActionTag = (int)0xc0c05002;
// Tag of the sub-item a toggle currently shows as its child, so that setSelectedIndex can find and
// detach it.
const int kCurrentItem = (int)0xc0c05001;

// Child tags of a sprite item's normal, selected and disabled images.
const int kNormalTag = 0x1;
const int kSelectedTag = 0x2;
const int kDisableTag = 0x3;

// Defaults shared by font items. Each item copies them when it is initialised, so changing them
// only affects items created afterwards.
unsigned int s_defaultFontSize = kCCItemSize;
std::string s_defaultFontName = "Marker Felt";

// May return NULL, so every caller in this file checks the result before using it.
CCScriptEngineProtocol* scriptEngine()
{
    return CCScriptEngineManager::sharedManager()->getScriptEngine();
}

// Gives a handler reference back to the script engine and forgets it.
void releaseHandler(int& nHandler)
{
    // Zero means no handler is held, so an empty slot never reaches the engine.
    if (nHandler)
    {
        if (CCScriptEngineProtocol* pEngine = scriptEngine())
        {
            pEngine->removeScriptHandler(nHandler);
        }
        // Zeroed even when no engine is present, so a second release, or the one in the
        // destructor, does nothing.
        nHandler = 0;
    }
}
} // namespace

// -- CCMenuItem ------------------------------------------------------------------------------

CCMenuItem::CCMenuItem()
    : m_bSelected(false), m_bEnabled(false), m_pListener(NULL), m_pfnSelector(NULL), m_nScriptTapHandler(0),
      m_nDisabledTapHandler(0), m_nEnabledEventHandler(0), m_nOnKeyDownHanler(0), m_nOnKeyUpHanler(0)
{
}

CCMenuItem::~CCMenuItem()
{
    // Every script handler still held goes back to the engine when the item dies.
    unregisterScriptTapHandler();
    unregisterDisabledTapHandler();
    unregisterEnabledEventHandler();
    unregisterOnKeyDownHanler();
    unregisterOnKeyUpHanler();
}

CCMenuItem* CCMenuItem::create()
{
    // Without a target, activating this item only reaches the script engine, if the item has a
    // script type.
    return CCMenuItem::create(NULL, NULL);
}

CCMenuItem* CCMenuItem::create(CCObject* rec, SEL_MenuHandler selector)
{
    CCMenuItem* pRet = new CCMenuItem();
    // In the pool before init, so that an init stopped by a script error does not leak it.
    pRet->autorelease();
    // The result is ignored because initWithTarget always returns true.
    pRet->initWithTarget(rec, selector);
    return pRet;
}

bool CCMenuItem::initWithTarget(CCObject* rec, SEL_MenuHandler selector)
{
    // With a centred anchor the item's position is its centre, and rect() allows for that.
    setAnchorPoint(ccp(0.5f, 0.5f));
    m_pListener = rec;
    m_pfnSelector = selector;
    m_bEnabled = true;
    m_bSelected = false;
    return true;
}

void CCMenuItem::setTarget(CCObject* rec, SEL_MenuHandler selector)
{
    // Only the C++ callback changes. A NULL receiver or selector turns the callback off in
    // activate, while enabled and selected state stay as they are.
    m_pListener = rec;
    m_pfnSelector = selector;
}

CCRect CCMenuItem::rect()
{
    // The item's box in its parent's space, built from position, size and anchor. Example:
    // position (100,50), size 40x20 and anchor (0.5,0.5) give an origin at (80,40) and a size of
    // 40x20.
    return CCRectMake(m_obPosition.x - m_obContentSize.width * m_obAnchorPoint.x,
                      m_obPosition.y - m_obContentSize.height * m_obAnchorPoint.y, m_obContentSize.width,
                      m_obContentSize.height);
}

void CCMenuItem::raiseKeyEvent(bool bDown)
{
    // Disabled items send no key events, even though selected() and unselected() still change
    // their flag.
    if (!m_bEnabled)
    {
        return;
    }
    // true is sent for a press (from selected) and false for a release (from unselected).
    if (CCScriptEngineProtocol* pEngine = scriptEngine())
    {
        pEngine->executeMenuItemKeyEvent(this, bDown);
    }
}

void CCMenuItem::selected()
{
    m_bSelected = true;
    raiseKeyEvent(true);
}

void CCMenuItem::unselected()
{
    m_bSelected = false;
    raiseKeyEvent(false);
}

void CCMenuItem::activate()
{
    // The C++ callback needs an enabled item plus both parts of the target pair.
    if (m_bEnabled && m_pListener && m_pfnSelector)
    {
        (m_pListener->*m_pfnSelector)(this);
    }
    // Disabled items report their taps too: the script engine picks the disabled-tap handler.
    if (m_eScriptType != kScriptTypeNone)
    {
        if (CCScriptEngineProtocol* pEngine = scriptEngine())
        {
            pEngine->executeMenuItemEvent(this);
        }
    }
}

void CCMenuItem::setEnabled(bool enabled)
{
    // The flag is stored first so that the engine's enabled event reads the new value.
    m_bEnabled = enabled;
    if (m_eScriptType != kScriptTypeNone)
    {
        if (CCScriptEngineProtocol* pEngine = scriptEngine())
        {
            pEngine->executeMenuItemEnabledEvent(this);
        }
    }
}

bool CCMenuItem::isEnabled()
{
    return m_bEnabled;
}

bool CCMenuItem::isSelected()
{
    return m_bSelected;
}

void CCMenuItem::registerScriptTapHandler(int nHandler)
{
    // Any handler already held is released first, so registering again never leaves the old
    // reference behind. Every other register method below follows the same pattern.
    unregisterScriptTapHandler();
    m_nScriptTapHandler = nHandler;
}

void CCMenuItem::unregisterScriptTapHandler(void)
{
    releaseHandler(m_nScriptTapHandler);
}

void CCMenuItem::registerDisabledTapHandler(int nHandler)
{
    unregisterDisabledTapHandler();
    m_nDisabledTapHandler = nHandler;
}

void CCMenuItem::unregisterDisabledTapHandler(void)
{
    releaseHandler(m_nDisabledTapHandler);
}

void CCMenuItem::registerEnabledEventHandler(int nHandler)
{
    unregisterEnabledEventHandler();
    m_nEnabledEventHandler = nHandler;
}

void CCMenuItem::unregisterEnabledEventHandler(void)
{
    releaseHandler(m_nEnabledEventHandler);
}

void CCMenuItem::registerOnKeyDownHanler(int nHandler)
{
    unregisterOnKeyDownHanler();
    m_nOnKeyDownHanler = nHandler;
}

void CCMenuItem::unregisterOnKeyDownHanler(void)
{
    releaseHandler(m_nOnKeyDownHanler);
}

void CCMenuItem::registerOnKeyUpHanler(int nHandler)
{
    unregisterOnKeyUpHanler();
    m_nOnKeyUpHanler = nHandler;
}

void CCMenuItem::unregisterOnKeyUpHanler(void)
{
    releaseHandler(m_nOnKeyUpHanler);
}

// -- CCMenuItemLabel -------------------------------------------------------------------------

CCMenuItemLabel::~CCMenuItemLabel() {}

const ccColor3B& CCMenuItemLabel::getDisabledColor()
{
    return m_tDisabledColor;
}

void CCMenuItemLabel::setDisabledColor(const ccColor3B& var)
{
    m_tDisabledColor = var;
}

CCNode* CCMenuItemLabel::getLabel()
{
    return m_pLabel;
}

void CCMenuItemLabel::setLabel(CCNode* var)
{
    // Setting the current label again returns here. Otherwise addChild would add a node that is
    // already a child, and removeChild below would then take it away again.
    if (var == m_pLabel)
    {
        return;
    }
    if (var)
    {
        // The new label goes in before the old one leaves. A bottom-left anchor makes a label at
        // position zero fill the item's box, and the item takes on the label's size. With NULL,
        // the old label is removed but the item keeps its old size.
        addChild(var);
        var->setAnchorPoint(ccp(0, 0));
        setContentSize(var->getContentSize());
    }
    if (m_pLabel)
    {
        // Cleanup also stops the old label's actions and scheduled callbacks.
        removeChild(m_pLabel, true);
    }
    m_pLabel = var;
}

CCMenuItemLabel* CCMenuItemLabel::create(CCNode* label, CCObject* target, SEL_MenuHandler selector)
{
    CCMenuItemLabel* pRet = new CCMenuItemLabel();
    // In the pool before init, so that an init stopped by a script error does not leak it.
    pRet->autorelease();
    // The result is ignored because initWithLabel always returns true.
    pRet->initWithLabel(label, target, selector);
    return pRet;
}

CCMenuItemLabel* CCMenuItemLabel::create(CCNode* label)
{
    return create(label, NULL, NULL);
}

bool CCMenuItemLabel::initWithLabel(CCNode* label, CCObject* target, SEL_MenuHandler selector)
{
    CCMenuItem::initWithTarget(target, selector);
    // Scale 1 holds until the first selection records the item's real scale.
    m_fOriginalScale = 1.0f;
    // White holds until the first disable records the label's real colour.
    m_tColorBackup = ccWHITE;
    setDisabledColor(ccc3(126, 126, 126));
    setLabel(label);
    // Colour and opacity set on the item pass down to the label.
    setCascadeColorEnabled(true);
    setCascadeOpacityEnabled(true);
    return true;
}

void CCMenuItemLabel::setString(const char* label)
{
    // Only labels that offer the string interface can change their text; for any other node this
    // does nothing. The size is read again because new text changes the label's size.
    if (CCLabelProtocol* pLabel = dynamic_cast<CCLabelProtocol*>(m_pLabel))
    {
        pLabel->setString(label);
        setContentSize(m_pLabel->getContentSize());
    }
}

void CCMenuItemLabel::activate()
{
    if (m_bEnabled)
    {
        // An enabled item drops its selection zoom and snaps back to its recorded scale before the
        // callbacks run. stopAllActions also ends any other action running on the item.
        stopAllActions();
        setScale(m_fOriginalScale);
    }
    CCMenuItem::activate();
}

void CCMenuItemLabel::selected()
{
    CCMenuItem::selected();
    // Disabled items neither zoom nor record a scale.
    if (!m_bEnabled)
    {
        return;
    }
    // A zoom still running started from the scale to come back to.
    if (CCAction* pAction = getActionByTag(kZoomActionTag))
    {
        stopAction(pAction);
    }
    else
    {
        // With no zoom pending, the current scale is the resting one. Example: at scale 2 the zoom
        // aims at 2.4; selecting again halfway through stops that zoom and still aims at 2.4,
        // rather than growing from the partly zoomed scale.
        m_fOriginalScale = getScale();
    }
    CCAction* pZoom = CCScaleTo::create(0.1f, m_fOriginalScale * 1.2f);
    pZoom->setTag(kZoomActionTag);
    runAction(pZoom);
}

void CCMenuItemLabel::unselected()
{
    CCMenuItem::unselected();
    if (!m_bEnabled)
    {
        return;
    }
    // Stops any grow still running, so the shrink back starts from the current scale.
    stopActionByTag(kZoomActionTag);
    CCAction* pZoom = CCScaleTo::create(0.1f, m_fOriginalScale);
    pZoom->setTag(kZoomActionTag);
    runAction(pZoom);
}

void CCMenuItemLabel::setEnabled(bool enabled)
{
    // Colours change only when the state really changes. Otherwise a second disable would store
    // the grey as the backup colour, and enabling would then bring back grey.
    if (m_bEnabled != enabled)
    {
        if (CCRGBAProtocol* pLabel = dynamic_cast<CCRGBAProtocol*>(m_pLabel))
        {
            if (!enabled)
            {
                m_tColorBackup = pLabel->getColor();
                pLabel->setColor(m_tDisabledColor);
            }
            else
            {
                pLabel->setColor(m_tColorBackup);
            }
        }
    }
    // The base call is always made, so the engine's enabled event fires even when the state did
    // not change.
    CCMenuItem::setEnabled(enabled);
}

// -- CCMenuItemAtlasFont ---------------------------------------------------------------------

CCMenuItemAtlasFont* CCMenuItemAtlasFont::create(const char* value, const char* charMapFile, int itemWidth,
                                                 int itemHeight, char startCharMap)
{
    return create(value, charMapFile, itemWidth, itemHeight, startCharMap, NULL, NULL);
}

CCMenuItemAtlasFont* CCMenuItemAtlasFont::create(const char* value, const char* charMapFile, int itemWidth,
                                                 int itemHeight, char startCharMap, CCObject* target,
                                                 SEL_MenuHandler selector)
{
    CCMenuItemAtlasFont* pRet = new CCMenuItemAtlasFont();
    // In the pool before init, so that an init stopped by a script error does not leak it.
    pRet->autorelease();
    // If init fails, the autorelease pool frees the object and the caller gets NULL.
    if (pRet->initWithString(value, charMapFile, itemWidth, itemHeight, startCharMap, target, selector))
    {
        return pRet;
    }
    return NULL;
}

bool CCMenuItemAtlasFont::initWithString(const char* value, const char* charMapFile, int itemWidth,
                                         int itemHeight, char startCharMap, CCObject* target,
                                         SEL_MenuHandler selector)
{
    // If the assert is compiled out, a NULL value becomes an empty label.
    CCAssert(value != NULL && *value != 0, "value length must be greater than 0");
    CCLabelAtlas* pLabel = CCLabelAtlas::create(value ? value : "", charMapFile, (unsigned int)itemWidth,
                                                (unsigned int)itemHeight, (unsigned char)startCharMap);
    if (!pLabel)
    {
        return false;
    }
    // initWithLabel makes the atlas label a child and takes on its size.
    return initWithLabel(pLabel, target, selector);
}

// -- CCMenuItemFont --------------------------------------------------------------------------

void CCMenuItemFont::setFontSize(unsigned int s)
{
    s_defaultFontSize = s;
}

unsigned int CCMenuItemFont::fontSize()
{
    return s_defaultFontSize;
}

void CCMenuItemFont::setFontName(const char* name)
{
    // NULL becomes an empty name because a std::string cannot be built from a null pointer.
    s_defaultFontName = name ? name : "";
}

const char* CCMenuItemFont::fontName()
{
    // The pointer stays valid until the default name is set again.
    return s_defaultFontName.c_str();
}

CCMenuItemFont* CCMenuItemFont::create(const char* value)
{
    return create(value, NULL, NULL);
}

CCMenuItemFont* CCMenuItemFont::create(const char* value, CCObject* target, SEL_MenuHandler selector)
{
    CCMenuItemFont* pRet = new CCMenuItemFont();
    // In the pool before init, so that an init stopped by a script error does not leak it.
    pRet->autorelease();
    if (pRet->initWithString(value, target, selector))
    {
        return pRet;
    }
    return NULL;
}

bool CCMenuItemFont::initWithString(const char* value, CCObject* target, SEL_MenuHandler selector)
{
    CCAssert(value != NULL && *value != 0, "Value length must be greater than 0");
    // Copies the defaults, so later changes to them leave this item alone.
    m_strFontName = s_defaultFontName;
    m_uFontSize = s_defaultFontSize;
    CCLabelTTF* pLabel = CCLabelTTF::create(value ? value : "", m_strFontName.c_str(), (float)m_uFontSize);
    if (!pLabel)
    {
        return false;
    }
    return initWithLabel(pLabel, target, selector);
}

void CCMenuItemFont::recreateLabel()
{
    // Keeps the current text and builds a new TTF label with this item's own font. setLabel then
    // swaps it in and takes its size. A label without the string interface gives empty text.
    CCLabelProtocol* pOld = dynamic_cast<CCLabelProtocol*>(m_pLabel);
    CCLabelTTF* pLabel =
        CCLabelTTF::create(pOld ? pOld->getString() : "", m_strFontName.c_str(), (float)m_uFontSize);
    setLabel(pLabel);
}

void CCMenuItemFont::setFontSizeObj(unsigned int s)
{
    // The size is stored before the rebuild because recreateLabel reads it.
    m_uFontSize = s;
    recreateLabel();
}

unsigned int CCMenuItemFont::fontSizeObj()
{
    return m_uFontSize;
}

void CCMenuItemFont::setFontNameObj(const char* name)
{
    m_strFontName = name ? name : "";
    recreateLabel();
}

const char* CCMenuItemFont::fontNameObj()
{
    return m_strFontName.c_str();
}

// -- CCMenuItemSprite ------------------------------------------------------------------------

CCNode* CCMenuItemSprite::getNormalImage()
{
    return m_pNormalImage;
}

void CCMenuItemSprite::setNormalImage(CCNode* pImage)
{
    // Same swap order as setLabel: return early on the same node, add the new image under its tag,
    // then remove the old one with cleanup.
    if (pImage == m_pNormalImage)
    {
        return;
    }
    if (pImage)
    {
        addChild(pImage, 0, kNormalTag);
        pImage->setAnchorPoint(ccp(0, 0));
    }
    if (m_pNormalImage)
    {
        removeChild(m_pNormalImage, true);
    }
    m_pNormalImage = pImage;
    // Only the normal image sets the item's size; the selected and disabled images are drawn from
    // the same bottom-left corner.
    if (m_pNormalImage)
    {
        setContentSize(m_pNormalImage->getContentSize());
    }
    // Visibility is applied again so that a newly added image shows only if the current state
    // calls for it.
    updateImagesVisibility();
}

CCNode* CCMenuItemSprite::getSelectedImage()
{
    return m_pSelectedImage;
}

void CCMenuItemSprite::setSelectedImage(CCNode* pImage)
{
    if (pImage == m_pSelectedImage)
    {
        return;
    }
    if (pImage)
    {
        addChild(pImage, 0, kSelectedTag);
        pImage->setAnchorPoint(ccp(0, 0));
    }
    if (m_pSelectedImage)
    {
        removeChild(m_pSelectedImage, true);
    }
    m_pSelectedImage = pImage;
    updateImagesVisibility();
}

CCNode* CCMenuItemSprite::getDisabledImage()
{
    return m_pDisabledImage;
}

void CCMenuItemSprite::setDisabledImage(CCNode* pImage)
{
    if (pImage == m_pDisabledImage)
    {
        return;
    }
    if (pImage)
    {
        addChild(pImage, 0, kDisableTag);
        pImage->setAnchorPoint(ccp(0, 0));
    }
    if (m_pDisabledImage)
    {
        removeChild(m_pDisabledImage, true);
    }
    m_pDisabledImage = pImage;
    updateImagesVisibility();
}

CCMenuItemSprite* CCMenuItemSprite::create(CCNode* normalSprite, CCNode* selectedSprite,
                                           CCNode* disabledSprite)
{
    return create(normalSprite, selectedSprite, disabledSprite, NULL, NULL);
}

CCMenuItemSprite* CCMenuItemSprite::create(CCNode* normalSprite, CCNode* selectedSprite, CCObject* target,
                                           SEL_MenuHandler selector)
{
    return create(normalSprite, selectedSprite, NULL, target, selector);
}

CCMenuItemSprite* CCMenuItemSprite::create(CCNode* normalSprite, CCNode* selectedSprite,
                                           CCNode* disabledSprite, CCObject* target, SEL_MenuHandler selector)
{
    CCMenuItemSprite* pRet = new CCMenuItemSprite();
    // In the pool before init, so that an init stopped by a script error does not leak it.
    pRet->autorelease();
    // The result is ignored because initWithNormalSprite always returns true.
    pRet->initWithNormalSprite(normalSprite, selectedSprite, disabledSprite, target, selector);
    return pRet;
}

bool CCMenuItemSprite::initWithNormalSprite(CCNode* normalSprite, CCNode* selectedSprite,
                                            CCNode* disabledSprite, CCObject* target,
                                            SEL_MenuHandler selector)
{
    CCMenuItem::initWithTarget(target, selector);
    setNormalImage(normalSprite);
    setSelectedImage(selectedSprite);
    setDisabledImage(disabledSprite);
    // Without a normal image, the item keeps whatever size it already had.
    if (m_pNormalImage)
    {
        setContentSize(m_pNormalImage->getContentSize());
    }
    setCascadeColorEnabled(true);
    setCascadeOpacityEnabled(true);
    return true;
}

void CCMenuItemSprite::selected()
{
    CCMenuItem::selected();
    // A disabled item under the finger keeps showing its disabled image.
    if (!m_bEnabled || !m_pNormalImage)
    {
        return;
    }
    // Reached only when the item is enabled, so the disabled image is hidden here.
    if (m_pDisabledImage)
    {
        m_pDisabledImage->setVisible(false);
    }
    if (m_pSelectedImage)
    {
        m_pNormalImage->setVisible(false);
        m_pSelectedImage->setVisible(true);
    }
    else
    {
        // Without a selected image, the normal image stays visible while the item is pressed.
        m_pNormalImage->setVisible(true);
    }
}

void CCMenuItemSprite::unselected()
{
    CCMenuItem::unselected();
    // Returns to the enabled or disabled look, which also hides the selected image.
    updateImagesVisibility();
}

void CCMenuItemSprite::setEnabled(bool bEnabled)
{
    // Compared before the base call overwrites m_bEnabled.
    bool changed = m_bEnabled != bEnabled;
    CCMenuItem::setEnabled(bEnabled);
    if (changed)
    {
        updateImagesVisibility();
    }
}

void CCMenuItemSprite::updateImagesVisibility()
{
    if (m_pNormalImage)
    {
        // Enabled shows the normal image. Disabled shows the disabled image if there is one,
        // otherwise the normal image. Example: a disabled item with no disabled image keeps its
        // normal image visible.
        m_pNormalImage->setVisible(m_bEnabled || !m_pDisabledImage);
    }
    if (m_pSelectedImage)
    {
        // The selected image shows only between selected() and the next visibility update.
        m_pSelectedImage->setVisible(false);
    }
    if (m_pDisabledImage)
    {
        m_pDisabledImage->setVisible(!m_bEnabled);
    }
}

// -- CCMenuItemImage -------------------------------------------------------------------------

CCMenuItemImage* CCMenuItemImage::create()
{
    CCMenuItemImage* pRet = new CCMenuItemImage();
    // In the pool before init, so that an init stopped by a script error does not leak it.
    pRet->autorelease();
    // init returns initWithNormalImage's result, which comes from initWithNormalSprite and is
    // always true.
    if (pRet->init())
    {
        return pRet;
    }
    return NULL;
}

bool CCMenuItemImage::init()
{
    return initWithNormalImage(NULL, NULL, NULL, NULL, NULL);
}

CCMenuItemImage* CCMenuItemImage::create(const char* normalImage, const char* selectedImage)
{
    return create(normalImage, selectedImage, NULL, NULL, NULL);
}

CCMenuItemImage* CCMenuItemImage::create(const char* normalImage, const char* selectedImage,
                                         const char* disabledImage)
{
    return create(normalImage, selectedImage, disabledImage, NULL, NULL);
}

CCMenuItemImage* CCMenuItemImage::create(const char* normalImage, const char* selectedImage, CCObject* target,
                                         SEL_MenuHandler selector)
{
    return create(normalImage, selectedImage, NULL, target, selector);
}

CCMenuItemImage* CCMenuItemImage::create(const char* normalImage, const char* selectedImage,
                                         const char* disabledImage, CCObject* target,
                                         SEL_MenuHandler selector)
{
    CCMenuItemImage* pRet = new CCMenuItemImage();
    // In the pool before init, so that an init stopped by a script error does not leak it.
    pRet->autorelease();
    if (pRet->initWithNormalImage(normalImage, selectedImage, disabledImage, target, selector))
    {
        return pRet;
    }
    return NULL;
}

bool CCMenuItemImage::initWithNormalImage(const char* normalImage, const char* selectedImage,
                                          const char* disabledImage, CCObject* target,
                                          SEL_MenuHandler selector)
{
    // A NULL path gives no image for that state, and the item then behaves as if that image had
    // never been set.
    CCNode* normalSprite = normalImage ? CCSprite::create(normalImage) : NULL;
    CCNode* selectedSprite = selectedImage ? CCSprite::create(selectedImage) : NULL;
    CCNode* disabledSprite = disabledImage ? CCSprite::create(disabledImage) : NULL;
    return initWithNormalSprite(normalSprite, selectedSprite, disabledSprite, target, selector);
}

void CCMenuItemImage::setNormalSpriteFrame(CCSpriteFrame* frame)
{
    // A NULL frame removes the image for that state.
    setNormalImage(frame ? CCSprite::createWithSpriteFrame(frame) : NULL);
}

void CCMenuItemImage::setSelectedSpriteFrame(CCSpriteFrame* frame)
{
    setSelectedImage(frame ? CCSprite::createWithSpriteFrame(frame) : NULL);
}

void CCMenuItemImage::setDisabledSpriteFrame(CCSpriteFrame* frame)
{
    setDisabledImage(frame ? CCSprite::createWithSpriteFrame(frame) : NULL);
}

// -- CCMenuItemToggle ------------------------------------------------------------------------

CCMenuItemToggle::~CCMenuItemToggle()
{
    // Releases the reference taken by setSubItems or by createWithTarget.
    CC_SAFE_RELEASE(m_pSubItems);
}

CCArray* CCMenuItemToggle::getSubItems()
{
    return m_pSubItems;
}

void CCMenuItemToggle::setSubItems(CCArray* var)
{
    // Retain comes before release, so passing the array already held does not free it.
    CC_SAFE_RETAIN(var);
    CC_SAFE_RELEASE(m_pSubItems);
    m_pSubItems = var;
}

CCMenuItemToggle* CCMenuItemToggle::createWithTarget(CCObject* target, SEL_MenuHandler selector,
                                                     CCArray* menuItems)
{
    CCMenuItemToggle* pRet = new CCMenuItemToggle();
    pRet->CCMenuItem::initWithTarget(target, selector);
    // Retained directly here rather than through setSubItems, so the destructor's release balances
    // it.
    pRet->m_pSubItems = CCArray::create();
    pRet->m_pSubItems->retain();
    if (menuItems)
    {
        for (unsigned int i = 0; i < menuItems->count(); i++)
        {
            // Entries that are not menu items are skipped, so indexes may differ from the input
            // array.
            if (CCMenuItem* item = dynamic_cast<CCMenuItem*>(menuItems->objectAtIndex(i)))
            {
                pRet->m_pSubItems->addObject(item);
            }
        }
    }
    // UINT_MAX ensures setSelectedIndex(0) never counts as "no change" and always shows the first
    // sub-item. With no sub-items the index stays at UINT_MAX.
    pRet->m_uSelectedIndex = UINT_MAX;
    pRet->setSelectedIndex(0);
    pRet->setCascadeColorEnabled(true);
    pRet->setCascadeOpacityEnabled(true);
    pRet->autorelease();
    return pRet;
}

CCMenuItemToggle* CCMenuItemToggle::createWithTarget(CCObject* target, SEL_MenuHandler selector,
                                                     CCMenuItem* item, ...)
{
    va_list args;
    va_start(args, item);
    CCMenuItemToggle* pRet = new CCMenuItemToggle();
    // Reads items until the first NULL. A NULL first item gives an empty toggle.
    pRet->initWithTarget(target, selector, item, args);
    pRet->autorelease();
    va_end(args);
    return pRet;
}

CCMenuItemToggle* CCMenuItemToggle::create()
{
    CCMenuItemToggle* pRet = new CCMenuItemToggle();
    // In the pool before init, so that an init stopped by a script error does not leak it.
    pRet->autorelease();
    pRet->initWithItem(NULL);
    return pRet;
}

CCMenuItemToggle* CCMenuItemToggle::create(CCMenuItem* item)
{
    CCMenuItemToggle* pRet = new CCMenuItemToggle();
    // In the pool before init, so that an init stopped by a script error does not leak it.
    pRet->autorelease();
    pRet->initWithItem(item);
    return pRet;
}

bool CCMenuItemToggle::initWithTarget(CCObject* target, SEL_MenuHandler selector, CCMenuItem* item,
                                      va_list args)
{
    CCMenuItem::initWithTarget(target, selector);
    setSubItems(CCArray::create());
    // Stops at the first NULL argument, so the list passed in must end with NULL.
    for (CCMenuItem* i = item; i != NULL; i = va_arg(args, CCMenuItem*))
    {
        m_pSubItems->addObject(i);
    }
    m_uSelectedIndex = UINT_MAX;
    setSelectedIndex(0);
    setCascadeColorEnabled(true);
    setCascadeOpacityEnabled(true);
    return true;
}

bool CCMenuItemToggle::initWithItem(CCMenuItem* item)
{
    CCMenuItem::initWithTarget(NULL, NULL);
    setSubItems(CCArray::create());
    if (item)
    {
        m_pSubItems->addObject(item);
    }
    m_uSelectedIndex = UINT_MAX;
    setSelectedIndex(0);
    setCascadeColorEnabled(true);
    setCascadeOpacityEnabled(true);
    return true;
}

// Adding an item does not show it. A toggle that was empty keeps showing nothing until
// setSelectedIndex or activate is called.
void CCMenuItemToggle::addSubItem(CCMenuItem* item)
{
    if (item)
    {
        m_pSubItems->addObject(item);
    }
}

unsigned int CCMenuItemToggle::getSelectedIndex()
{
    return m_uSelectedIndex;
}

void CCMenuItemToggle::setSelectedIndex(unsigned int index)
{
    // An index past the sub-items would show nothing and read past the array.
    if (index == m_uSelectedIndex || !m_pSubItems || index >= m_pSubItems->count())
    {
        return;
    }
    m_uSelectedIndex = index;
    if (CCNode* pCurrent = getChildByTag(kCurrentItem))
    {
        // Detached without cleanup, so the sub-item keeps its actions and can be shown again; the
        // array still holds it.
        pCurrent->removeFromParentAndCleanup(false);
    }
    CCMenuItem* item = (CCMenuItem*)m_pSubItems->objectAtIndex(m_uSelectedIndex);
    // The toggle takes the shown item's size and places it at the centre; with the item's centred
    // anchor it fills the toggle exactly.
    addChild(item, 0, kCurrentItem);
    const CCSize& s = item->getContentSize();
    setContentSize(s);
    item->setPosition(ccp(s.width / 2, s.height / 2));
}

CCMenuItem* CCMenuItemToggle::selectedItem()
{
    // NULL when no sub-item is shown, as in an empty toggle whose index is still UINT_MAX.
    if (!m_pSubItems || m_uSelectedIndex >= m_pSubItems->count())
    {
        return NULL;
    }
    return (CCMenuItem*)m_pSubItems->objectAtIndex(m_uSelectedIndex);
}

void CCMenuItemToggle::selected()
{
    CCMenuItem::selected();
    // Passes selection on to the shown sub-item, so its own zoom or image change plays.
    if (CCMenuItem* item = selectedItem())
    {
        item->selected();
    }
}

void CCMenuItemToggle::unselected()
{
    CCMenuItem::unselected();
    if (CCMenuItem* item = selectedItem())
    {
        item->unselected();
    }
}

void CCMenuItemToggle::activate()
{
    // Moves on before the target is told, so the target reads the new index.
    if (m_bEnabled && m_pSubItems && m_pSubItems->count() > 0)
    {
        // Wraps to the first sub-item: with 3 sub-items, index 2 goes to 0. From UINT_MAX the sum
        // wraps to 0 in unsigned arithmetic, so the first activation of a filled toggle shows
        // sub-item 0.
        setSelectedIndex((m_uSelectedIndex + 1) % m_pSubItems->count());
    }
    CCMenuItem::activate();
}

void CCMenuItemToggle::setEnabled(bool enabled)
{
    // Every sub-item follows the toggle, shown or not, so switching to another sub-item shows a
    // matching enabled or disabled look.
    bool changed = m_bEnabled != enabled;
    CCMenuItem::setEnabled(enabled);
    if (changed && m_pSubItems)
    {
        for (unsigned int i = 0; i < m_pSubItems->count(); i++)
        {
            ((CCMenuItem*)m_pSubItems->objectAtIndex(i))->setEnabled(enabled);
        }
    }
}

NS_CC_END
