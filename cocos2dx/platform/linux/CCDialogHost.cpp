/*
 * Draws modal message and input boxes over the game frame with engine nodes, takes touches and
 * typed text from the GL view while one is open, and reports each answer to a script handler.
 * CCMessageBox and CCInputBox go through the lazily made shared host, whose open() pushes a Dialog
 * onto m_dialogs; the last entry that is not closing is the top box and the only one that takes
 * input. Each frame drawDialogs() calls draw(), which deletes boxes whose close delay has passed,
 * advances the dim and pop animations from CCClock time, and visits every box's node tree under a
 * projection where one point is one frame pixel. A touch is recorded with the control it began on
 * in m_touches, and a confirm or cancel that ends on the same control calls answer(). answer()
 * closes the box, resets the keyboard, calls the script handler and releases it.
 */
#include "CCDialogHost.h"
#include "shaders/ccGLStateCache.h"

#include "CCClock.h"
#include "CCCommon.h"
#include "CCDirector.h"
#include "CCEGLView.h"
#include "CCFileUtils.h"
#include "draw_nodes/CCDrawNode.h"
#include "kazmath/GL/matrix.h"
#include "kazmath/kazmath.h"
#include "label_nodes/CCLabelTTF.h"
#include "layers_scenes_transitions_nodes/CCLayer.h"
#include "script_support/CCScriptSupport.h"
#include "sprite_nodes/CCSprite.h"
#include "support/CCPointExtension.h"
#include "textures/CCTextureCache.h"
#include "touch_dispatcher/CCTouchDispatcher.h"

#include <algorithm>
#include <cmath>
#include <set>

NS_CC_BEGIN

// -- Text measuring --------------------------------------------------------------------------------

namespace
{
// Length in bytes of the UTF-8 sequence at `i`, or 1 for a byte that starts no valid sequence.
size_t sequenceLength(const std::string& text, size_t i)
{
    // Lead byte classes: below 0x80 is one byte, 110xxxxx two, 1110xxxx three, 11110xxx four;
    // 0xC3, for instance, starts a two-byte sequence.
    unsigned char lead = (unsigned char)text[i];
    size_t n = lead < 0x80           ? 1
               : (lead >> 5) == 0x6  ? 2
               : (lead >> 4) == 0xE  ? 3
               : (lead >> 3) == 0x1E ? 4
                                     : 0;
    // An invalid lead byte or a sequence cut off by the end of the string counts as one byte, so
    // callers always advance.
    if (n == 0 || i + n > text.size())
    {
        return 1;
    }
    // Only the 10xxxxxx form of the following bytes is checked.
    for (size_t k = 1; k < n; ++k)
    {
        if (((unsigned char)text[i + k] & 0xC0) != 0x80)
        {
            return 1;
        }
    }
    return n;
}

// UTF-16 units of the sequence at `i` whose byte length is `n`.
int unitsOf(size_t n)
{
    // Four-byte sequences encode characters above U+FFFF, which take a surrogate pair in UTF-16;
    // all other sequences, and stray bytes, count as one unit.
    return n == 4 ? 2 : 1;
}
} // namespace

// Example: "a€😀" has sequences of 1, 3 and 4 bytes, giving 1 + 1 + 2 = 4 units.
int ccDialogTextLength(const std::string& text)
{
    int units = 0;
    for (size_t i = 0; i < text.size();)
    {
        size_t n = sequenceLength(text, i);
        units += unitsOf(n);
        i += n;
    }
    return units;
}

std::string ccDialogTextPrefix(const std::string& text, int maxChars)
{
    int units = 0;
    size_t i = 0;
    while (i < text.size())
    {
        size_t n = sequenceLength(text, i);
        // The prefix never splits a sequence: for "ab😀" and maxChars 3 the emoji would bring the
        // count to 4, so "ab" is returned; a maxChars of 0 or less gives an empty string.
        if (units + unitsOf(n) > maxChars)
        {
            break;
        }
        units += unitsOf(n);
        i += n;
    }
    return text.substr(0, i);
}

// -- Drawing helpers ---------------------------------------------------------------------------------

namespace
{
// The font used by every label in the boxes, looked up by name by CCLabelTTF.
const char* const kDialogFont = "WenQuanYi Micro Hei";
const char* const kPanelImage = "xitongk.png";
const char* const kButtonImage = "xitongk1.png";
// Captions of the confirm and cancel buttons.
const char* const kConfirmTitle = "确定";
const char* const kCancelTitle = "取消";

// Timings of the opening and closing animations, in seconds.
const double kDimDuration = 0.35;
// Opacity the dimming layer reaches once opened, on a 0..1 scale.
const double kDimAlpha = 0.6;
const double kPopDuration = 0.3;
// A closed box is deleted this long after its close, by removeFinished().
const double kRemoveDelay = 0.3;

// Sizes of the drawn stand-ins for missing images, in points.
const CCSize kStandInPanel(300.0f, 160.0f);
const CCSize kStandInButton(100.0f, 40.0f);

// A rounded rectangle (x, y from the bottom left) as one convex polygon.
void drawRoundedRect(CCDrawNode* node, const CCRect& r, float radius, const ccColor4F& fill, float border,
                     const ccColor4F& borderColor)
{
    // Each corner is an arc of kSteps segments (7 points), so the polygon has 28 vertices, going
    // counterclockwise from the top right corner. The radius is clamped to half the shorter side
    // so the corner centres never cross.
    const int kSteps = 6;
    radius = std::min(radius, std::min(r.size.width, r.size.height) / 2);
    const CCPoint centres[4] = {
        ccp(r.getMaxX() - radius, r.getMaxY() - radius), ccp(r.getMinX() + radius, r.getMaxY() - radius),
        ccp(r.getMinX() + radius, r.getMinY() + radius), ccp(r.getMaxX() - radius, r.getMinY() + radius)};
    CCPoint verts[4 * (kSteps + 1)];
    int count = 0;
    for (int corner = 0; corner < 4; ++corner)
    {
        for (int step = 0; step <= kSteps; ++step)
        {
            float angle = (float)(M_PI / 2 * (corner + (double)step / kSteps));
            verts[count++] =
                ccp(centres[corner].x + radius * cosf(angle), centres[corner].y + radius * sinf(angle));
        }
    }
    node->drawPolygon(verts, count, fill, border, borderColor);
}

// The bundle's image, or NULL when the bundle lacks it (the first miss of each image is logged).
CCTexture2D* bundleImage(const char* name)
{
    std::string path = CCFileUtils::sharedFileUtils()->fullPathForFilename(name);
    // A texture is requested from the cache only when the file exists.
    CCTexture2D* texture = CCFileUtils::sharedFileUtils()->isFileExist(path)
                               ? CCTextureCache::sharedTextureCache()->addImage(name)
                               : NULL;
    // Function-static, so each missing image name is logged once per process however many boxes
    // are built.
    static std::set<std::string> s_logged;
    if (!texture && s_logged.insert(name).second)
    {
        CCLog("cocos2d: dialog image %s not found in the bundle; a plain drawn panel stands in", name);
    }
    return texture;
}

// The size an image is drawn at (its pixels, one point each), or `standIn` without the image.
CCSize imageSize(CCTexture2D* texture, const CCSize& standIn)
{
    // Pixels are taken as points, one to one.
    return texture ? CCSize((float)texture->getPixelsWide(), (float)texture->getPixelsHigh()) : standIn;
}

// The image as a sprite stretched over `size` from the bottom left.
CCSprite* imageSprite(CCTexture2D* texture, const CCSize& size)
{
    CCSprite* sprite = CCSprite::createWithTexture(texture);
    sprite->setAnchorPoint(CCPointZero);
    CCSize own = sprite->getContentSize();
    // A zero-sized sprite is left unscaled instead of dividing by zero.
    if (own.width > 0 && own.height > 0)
    {
        sprite->setScaleX(size.width / own.width);
        sprite->setScaleY(size.height / own.height);
    }
    return sprite;
}

CCLabelTTF* label(const char* text, float size, const ccColor3B& color)
{
    CCLabelTTF* pLabel = CCLabelTTF::create(text, kDialogFont, size);
    pLabel->setColor(color);
    return pLabel;
}

// A node that clips what its children draw to its own rectangle (frame pixels are world points
// while the dialogs draw, so the scissor box is the node's world rectangle).
class ClipNode : public CCNode
{
public:
    static ClipNode* create()
    {
        ClipNode* node = new ClipNode();
        node->autorelease();
        return node;
    }

    virtual void visit(NodeVisitor* visitor = NULL)
    {
        if (!isVisible())
        {
            return;
        }
        // The scissor box is in frame pixels, which equal world points inside draw(); floor and
        // ceil round the box outward.
        CCPoint a = convertToWorldSpace(CCPointZero);
        CCPoint b = convertToWorldSpace(ccp(getContentSize().width, getContentSize().height));
        // Geometry batched before this point is flushed under the old scissor state, and the
        // children's batch is flushed before the state is restored, so each part is cut by the
        // right box.
        ccGLFlushPendingDraws();
        GLint previous[4];
        // The previous box and enabled state are saved and restored, so a clip node nested inside
        // another one, or the game's own scissor, is left as it was.
        glGetIntegerv(GL_SCISSOR_BOX, previous);
        GLboolean wasOn = glIsEnabled(GL_SCISSOR_TEST);
        glEnable(GL_SCISSOR_TEST);
        glScissor((GLint)floorf(std::min(a.x, b.x)), (GLint)floorf(std::min(a.y, b.y)),
                  (GLsizei)ceilf(fabsf(b.x - a.x)), (GLsizei)ceilf(fabsf(b.y - a.y)));
        CCNode::visit(visitor);
        ccGLFlushPendingDraws();
        glScissor(previous[0], previous[1], previous[2], previous[3]);
        if (!wasOn)
        {
            glDisable(GL_SCISSOR_TEST);
        }
    }
};

CCScriptEngineProtocol* scriptEngine()
{
    return CCScriptEngineManager::sharedManager()->getScriptEngine();
}

void releaseHandler(int nHandler)
{
    // Handler 0 means none; with no script engine there is nothing to release.
    CCScriptEngineProtocol* engine = nHandler ? scriptEngine() : NULL;
    if (engine)
    {
        engine->removeScriptHandler(nHandler);
    }
}

CCEGLView* directorView()
{
    // NULL without a view, which every caller treats as "no box can be shown".
    return CCEGLView::hasSharedOpenGLView() ? CCDirector::sharedDirector()->getOpenGLView() : NULL;
}

double now()
{
    // All animation times come from the same clock the application paces its frames with.
    return CCClock::current()->now();
}
} // namespace

// -- Dialogs ------------------------------------------------------------------------------------------

/**
 * One box: the dimming layer over the frame and the panel with its controls. Layout rectangles are
 * in points with the origin at the panel's top left (y down), as the layout is specified; nodes get
 * them turned to y up.
 */
class CCDialogHost::Dialog
{
public:
    // m_dOpenedAt starts the dim and pop animations at construction; a negative m_dClosedAt marks
    // the box as still open.
    Dialog(int nHandler) : m_nHandler(nHandler), m_dOpenedAt(now()), m_dClosedAt(-1.0), m_fAlphaAtClose(0.0f)
    {
        m_pRoot = CCNode::create();
        // The root is never added to a scene; the extra retain keeps it, and with it every child
        // node, alive until the destructor releases it.
        m_pRoot->retain();
        // The dimming layer starts fully transparent; update() sizes it to the frame and fades it
        // in.
        m_pDim = CCLayerColor::create(ccc4(0, 0, 0, 0));
        m_pRoot->addChild(m_pDim);
        m_pPanel = CCNode::create();
        m_pPanel->setAnchorPoint(ccp(0.5f, 0.5f));
        m_pRoot->addChild(m_pPanel);

        CCTexture2D* panelImage = bundleImage(kPanelImage);
        m_pButtonImage = bundleImage(kButtonImage);
        m_panelSize = imageSize(panelImage, kStandInPanel);
        m_buttonSize = imageSize(m_pButtonImage, kStandInButton);
        m_pPanel->setContentSize(m_panelSize);
        if (panelImage)
        {
            m_pPanel->addChild(imageSprite(panelImage, m_panelSize));
        }
        else
        {
            CCDrawNode* plain = CCDrawNode::create();
            drawRoundedRect(plain, CCRect(0, 0, m_panelSize.width, m_panelSize.height), 10.0f,
                            ccc4f(0.12f, 0.16f, 0.24f, 0.96f), 1.0f, ccc4f(0.75f, 0.78f, 0.85f, 1.0f));
            m_pPanel->addChild(plain);
        }

        // The title: a 280-point line centred at the top of the panel.
        m_pTitle = label("", 22.0f, ccWHITE);
        m_pPanel->addChild(m_pTitle);

        float w = m_panelSize.width;
        m_confirmRect =
            CCRect(floorf(w - 20 - m_buttonSize.width), 100, m_buttonSize.width, m_buttonSize.height);
        m_cancelRect = CCRect(20, 100, m_buttonSize.width, m_buttonSize.height);
        addButton(m_confirmRect, kConfirmTitle);
        addButton(m_cancelRect, kCancelTitle);
    }

    virtual ~Dialog() { m_pRoot->release(); }

    virtual bool isInputBox() const { return false; }

    void setTitle(const char* pszTitle)
    {
        m_pTitle->setString(pszTitle ? pszTitle : "");
        // For a 300×160 panel the title rectangle is (10, 10, 280, 20), and its centre turns into
        // the node position (150, 140).
        m_pTitle->setPosition(
            place(CCRect(floorf(m_panelSize.width / 2 - 140), 10, 280, 20), ccp(0.5f, 0.5f)));
    }

    bool isClosing() const { return m_dClosedAt >= 0; }

    // Marks the box answered: the panel goes, the dimming fades; the handler is handed over.
    int close()
    {
        // The current alpha is captured before m_dClosedAt is set, because dimAlpha() reads the
        // fade-in curve only while the box is still open; the fade-out then starts from wherever
        // the fade-in had got to.
        m_fAlphaAtClose = dimAlpha(now());
        m_dClosedAt = now();
        m_pPanel->setVisible(false);
        int nHandler = m_nHandler;
        // Zeroing the handler means it is handed out at most once, whether through close() or
        // takeHandler().
        m_nHandler = 0;
        return nHandler;
    }

    // The handler, taken away (a silent close).
    int takeHandler()
    {
        int nHandler = m_nHandler;
        m_nHandler = 0;
        return nHandler;
    }

    bool isFinished(double t) const { return isClosing() && t - m_dClosedAt >= kRemoveDelay; }

    // The panel's rectangle in frame points (origin at the top left): centred, or in the upper half
    // of a screen not taller than 480 points (above the keyboard).
    virtual CCRect panelRect(const CCSize& frame) const
    {
        float x = (frame.width - m_panelSize.width) / 2;
        // Example: a 320-point-high frame with a 160-point panel gives y = (160 − 160) / 2 = 0; an
        // 800-point frame gives (800 − 160) / 2 = 320.
        float y = frame.height > 480 ? (frame.height - m_panelSize.height) / 2
                                     : (frame.height / 2 - m_panelSize.height) / 2;
        return CCRect(x, y, m_panelSize.width, m_panelSize.height);
    }

    // A control's rectangle inside the panel (origin at its top left).
    virtual CCRect controlRect(Control control) const
    {
        switch (control)
        {
        case kControlConfirm:
            return m_confirmRect;
        case kControlCancel:
            return m_cancelRect;
        default:
            return CCRectZero;
        }
    }

    // The control at a point inside the panel (origin at its top left).
    virtual Control controlAt(const CCPoint& p) const
    {
        // Clear comes before field because the clear rectangle lies inside the field's right end;
        // controls with zero width, such as clear while the field is empty or the field in a
        // message box, are skipped.
        const Control controls[] = {kControlClear, kControlConfirm, kControlCancel, kControlField};
        for (Control c : controls)
        {
            CCRect r = controlRect(c);
            if (r.size.width > 0 && r.containsPoint(p))
            {
                return c;
            }
        }
        return kControlNone;
    }

    // Text input; only the input box takes it.
    virtual void insertText(const std::string&) {}
    virtual void deleteBackward() {}
    virtual void clearText() {}
    virtual std::string text() const { return std::string(); }

    // Brings the nodes up to date for a frame at time t.
    void update(double t, const CCSize& frame)
    {
        // Resizing every frame keeps the dimming over the whole frame if its size changes.
        m_pDim->changeWidthAndHeight(frame.width, frame.height);
        m_pDim->setOpacity((GLubyte)lround(dimAlpha(t) * 255));
        CCRect r = panelRect(frame);
        // panelRect() is y down from the frame's top, so the middle is flipped into node space.
        m_pPanel->setPosition(ccp(r.getMidX(), frame.height - r.getMidY()));
        m_pPanel->setScale(panelScale(t));
        updateContent(t);
    }

    CCNode* root() const { return m_pRoot; }

protected:
    // The node position of the point at `anchor` of a rectangle given y down in the panel.
    CCPoint place(const CCRect& r, const CCPoint& anchor) const
    {
        // Example: in a 160-point-high panel, the rectangle (20, 100, 100, 40) at anchor (0, 0)
        // becomes (20, 20).
        return ccp(r.origin.x + r.size.width * anchor.x,
                   m_panelSize.height - r.origin.y - r.size.height * (1 - anchor.y));
    }

    virtual void updateContent(double) {}

    void addButton(const CCRect& r, const char* title)
    {
        CCNode* button = CCNode::create();
        button->setPosition(place(r, CCPointZero));
        if (m_pButtonImage)
        {
            button->addChild(imageSprite(m_pButtonImage, r.size));
        }
        else
        {
            CCDrawNode* plain = CCDrawNode::create();
            drawRoundedRect(plain, CCRect(0, 0, r.size.width, r.size.height), 8.0f,
                            ccc4f(0.32f, 0.38f, 0.5f, 1.0f), 1.0f, ccc4f(0.75f, 0.78f, 0.85f, 1.0f));
            button->addChild(plain);
        }
        CCLabelTTF* caption = label(title, 18.0f, ccWHITE);
        caption->setPosition(ccp(r.size.width / 2, r.size.height / 2));
        button->addChild(caption);
        m_pPanel->addChild(button);
    }

    float dimAlpha(double t) const
    {
        if (isClosing())
        {
            // While closing, the alpha falls linearly from the captured value to 0 over
            // kDimDuration.
            double k = std::min(1.0, (t - m_dClosedAt) / kDimDuration);
            return (float)(m_fAlphaAtClose * (1 - k));
        }
        // While open it rises linearly from 0 to kDimAlpha: 0.175 s after opening it is 0.3. The
        // max with 0 keeps a clock reading earlier than the opening from giving a negative value.
        return (float)(kDimAlpha * std::min(1.0, std::max(0.0, t - m_dOpenedAt) / kDimDuration));
    }

    // 0.9 -> 1.1 -> 1.0, evenly spaced over the pop duration.
    float panelScale(double t) const
    {
        double k = std::max(0.0, t - m_dOpenedAt) / kPopDuration;
        if (k >= 1)
        {
            return 1.0f;
        }
        // Example: k = 0.25 gives 1.0, k = 0.5 gives 1.1, and k = 0.75 gives 1.05.
        return (float)(k < 0.5 ? 0.9 + 0.2 * (k / 0.5) : 1.1 - 0.1 * ((k - 0.5) / 0.5));
    }

    int m_nHandler;
    double m_dOpenedAt;
    double m_dClosedAt;
    float m_fAlphaAtClose;
    CCNode* m_pRoot;
    CCLayerColor* m_pDim;
    CCNode* m_pPanel;
    CCLabelTTF* m_pTitle;
    CCTexture2D* m_pButtonImage;
    CCSize m_panelSize;
    CCSize m_buttonSize;
    CCRect m_confirmRect;
    CCRect m_cancelRect;
};

namespace
{
class MessageBoxDialog : public CCDialogHost::Dialog
{
public:
    MessageBoxDialog(const char* pszMsg, const char* pszTitle, int nHandler) : Dialog(nHandler)
    {
        setTitle(pszTitle);
        // The message fills the panel between the title and the buttons.
        CCRect area(20, 36, m_panelSize.width - 40, std::max(20.0f, 100 - 36 - 6.0f));
        CCLabelTTF* message = CCLabelTTF::create(pszMsg ? pszMsg : "", kDialogFont, 16.0f, area.size,
                                                 kCCTextAlignmentCenter, kCCVerticalTextAlignmentCenter);
        message->setColor(ccWHITE);
        message->setPosition(place(area, ccp(0.5f, 0.5f)));
        m_pPanel->addChild(message);
    }

    // A message box has no keyboard to leave room for: always centred.
    virtual CCRect panelRect(const CCSize& frame) const
    {
        return CCRect((frame.width - m_panelSize.width) / 2, (frame.height - m_panelSize.height) / 2,
                      m_panelSize.width, m_panelSize.height);
    }
};

class InputBoxDialog : public CCDialogHost::Dialog
{
public:
    InputBoxDialog(const char* pszTitle, int nHandler, const char* pszDefaultText, const char* pszPlaceholder,
                   bool bPasswordMode, int nMaxChars)
        : Dialog(nHandler), m_strText(pszDefaultText ? pszDefaultText : ""), m_bPassword(bPasswordMode),
          m_nMaxChars(nMaxChars)
    {
        setTitle(pszTitle);
        float w = floorf(m_panelSize.width - 40);
        // For a 300-point panel the field is (20, 50, 260, 30), and the clear button takes its
        // last 28 points: (252, 50, 28, 30).
        m_fieldRect = CCRect(floorf(m_panelSize.width / 2 - floorf(w / 2)), 50, w, 30);
        m_clearRect = CCRect(m_fieldRect.getMaxX() - 28, m_fieldRect.origin.y, 28, m_fieldRect.size.height);

        CCDrawNode* frame = CCDrawNode::create();
        drawRoundedRect(frame, CCRect(0, 0, m_fieldRect.size.width, m_fieldRect.size.height), 6.0f,
                        ccc4f(1, 1, 1, 1), 1.0f, ccc4f(0.55f, 0.55f, 0.58f, 1.0f));
        frame->setPosition(place(m_fieldRect, CCPointZero));
        m_pPanel->addChild(frame);

        // Text scrolls inside the field (the tail stays visible), clipped to the field.
        m_pClip = ClipNode::create();
        // The text area leaves 7 points of padding on the left and the clear button's 28 on the
        // right: 225 points wide for a 260-point field.
        CCRect inner(m_fieldRect.origin.x + 7, m_fieldRect.origin.y, m_fieldRect.size.width - 7 - 28,
                     m_fieldRect.size.height);
        m_pClip->setContentSize(inner.size);
        m_pClip->setPosition(place(inner, CCPointZero));
        m_pPanel->addChild(m_pClip);

        m_pPlaceholder = label(pszPlaceholder ? pszPlaceholder : "", 17.0f, ccc3(179, 179, 179));
        m_pPlaceholder->setAnchorPoint(ccp(0, 0.5f));
        m_pPlaceholder->setPosition(ccp(0, inner.size.height / 2));
        m_pClip->addChild(m_pPlaceholder);
        m_pText = label("", 17.0f, ccBLACK);
        m_pText->setAnchorPoint(ccp(0, 0.5f));
        m_pClip->addChild(m_pText);
        m_pCaret = CCLayerColor::create(ccc4(20, 110, 230, 255), 2, 20);
        m_pClip->addChild(m_pCaret);

        // The clear button: a grey disc with a white cross, shown while there is text.
        m_pClear = CCDrawNode::create();
        // The disc sits 14 points into the clear rectangle at half its height, so it is centred in
        // it.
        CCPoint c = ccp(14, m_clearRect.size.height / 2);
        m_pClear->drawDot(c, 8.0f, ccc4f(0.62f, 0.62f, 0.65f, 1.0f));
        m_pClear->drawSegment(ccp(c.x - 3, c.y - 3), ccp(c.x + 3, c.y + 3), 1.0f, ccc4f(1, 1, 1, 1));
        m_pClear->drawSegment(ccp(c.x - 3, c.y + 3), ccp(c.x + 3, c.y - 3), 1.0f, ccc4f(1, 1, 1, 1));
        m_pClear->setPosition(place(m_clearRect, CCPointZero));
        m_pPanel->addChild(m_pClear);
        // Lays out the default text, placeholder, caret and clear button before the first frame.
        refresh();
    }

    virtual bool isInputBox() const { return true; }

    virtual CCRect controlRect(CCDialogHost::Control control) const
    {
        switch (control)
        {
        case CCDialogHost::kControlField:
            return m_fieldRect;
        case CCDialogHost::kControlClear:
            // While the field is empty there is no clear button to hit, so a touch there falls to
            // the field.
            return m_strText.empty() ? CCRectZero : m_clearRect;
        default:
            return Dialog::controlRect(control);
        }
    }

    // A change that would pass the limit keeps the first characters up to the limit.
    virtual void insertText(const std::string& inserted)
    {
        std::string wouldBe = m_strText + inserted;
        // The limit counts UTF-16 units, and 0 or less means none. With a limit of 5, text "abcd"
        // and inserted "😀x" make 7 units; the prefix keeps "abcd", because the emoji would bring
        // the count to 6.
        if (m_nMaxChars > 0 && ccDialogTextLength(wouldBe) > m_nMaxChars)
        {
            wouldBe = ccDialogTextPrefix(wouldBe, m_nMaxChars);
        }
        m_strText = wouldBe;
        refresh();
    }

    virtual void deleteBackward()
    {
        if (m_strText.empty())
        {
            return;
        }
        size_t end = m_strText.size() - 1;
        // Steps back over continuation bytes to the lead of the last sequence. For "é" (0xC3 0xA9)
        // end lands on 0xC3, whose sequence runs to the end, so both bytes go.
        while (end > 0 && ((unsigned char)m_strText[end] & 0xC0) == 0x80)
        {
            --end;
        }
        // A lone continuation byte goes alone.
        if (sequenceLength(m_strText, end) != m_strText.size() - end)
        {
            end = m_strText.size() - 1;
        }
        m_strText.erase(end);
        refresh();
    }

    virtual void clearText()
    {
        m_strText.clear();
        refresh();
    }

    virtual std::string text() const { return m_strText; }

protected:
    virtual void updateContent(double t)
    {
        // The caret blinks twice a second.
        m_pCaret->setVisible(fmod(t - m_dOpenedAt, 1.0) < 0.5);
    }

private:
    void refresh()
    {
        std::string shown = m_strText;
        if (m_bPassword)
        {
            shown.clear();
            // One bullet per UTF-16 unit, so a four-byte character shows as two bullets.
            for (int i = 0, n = ccDialogTextLength(m_strText); i < n; ++i)
            {
                shown += "●";
            }
        }
        float height = m_pClip->getContentSize().height;
        float width = m_pClip->getContentSize().width;
        m_pText->setString(shown.c_str());
        m_pText->setVisible(!shown.empty());
        m_pPlaceholder->setVisible(shown.empty());
        float textWidth = shown.empty() ? 0 : m_pText->getContentSize().width;
        // Text wider than the field is shifted left so its end stays 3 points inside the right
        // edge: with a 225-point field and 300 points of text, x is −78 and the text ends at 222.
        float x = std::min(0.0f, width - 3 - textWidth);
        m_pText->setPosition(ccp(x, height / 2));
        // The caret, 20 points high, sits one point after the text's end, centred vertically.
        m_pCaret->setPosition(ccp(x + textWidth + 1, (height - 20) / 2));
        m_pClear->setVisible(!m_strText.empty());
    }

    std::string m_strText;
    bool m_bPassword;
    int m_nMaxChars;
    CCRect m_fieldRect;
    CCRect m_clearRect;
    ClipNode* m_pClip;
    CCLabelTTF* m_pPlaceholder;
    CCLabelTTF* m_pText;
    CCLayerColor* m_pCaret;
    CCDrawNode* m_pClear;
};

// Made by the first sharedHost() call; until then drawDialogs() and closeAllDialogsSilently() do
// nothing.
CCDialogHost* s_pSharedHost = NULL;
} // namespace

// -- Host ---------------------------------------------------------------------------------------------

CCDialogHost* CCDialogHost::sharedHost()
{
    if (!s_pSharedHost)
    {
        s_pSharedHost = new CCDialogHost();
    }
    return s_pSharedHost;
}

bool CCDialogHost::hasSharedHost()
{
    return s_pSharedHost != NULL;
}

CCDialogHost::CCDialogHost() : m_bGameKeyboard(false)
{
    // Registering as the view's input interceptor routes touches and text through
    // interceptTouch(), interceptText() and interceptDeleteBackward(); the destructor clears the
    // registration only if it is still this host.
    CCEGLViewProtocol::setInputInterceptor(this);
}

CCDialogHost::~CCDialogHost()
{
    // Handlers of boxes still on screen are released without being called.
    closeAllSilently();
    if (CCEGLViewProtocol::getInputInterceptor() == this)
    {
        CCEGLViewProtocol::setInputInterceptor(NULL);
    }
}

void CCDialogHost::drawDialogs()
{
    if (s_pSharedHost)
    {
        s_pSharedHost->draw();
    }
}

void CCDialogHost::closeAllDialogsSilently()
{
    if (s_pSharedHost)
    {
        s_pSharedHost->closeAllSilently();
    }
}

bool CCDialogHost::canShow() const
{
    return directorView() != NULL;
}

void CCDialogHost::showMessageBox(const char* pszMsg, const char* pszTitle, int nHandler)
{
    if (!canShow())
    {
        // With no view the handler is released uncalled, so the script side does not keep it.
        releaseHandler(nHandler);
        return;
    }
    open(new MessageBoxDialog(pszMsg, pszTitle, nHandler));
}

bool CCDialogHost::showInputBox(const char* pszTitle, int nHandler, const char* pszDefaultText,
                                const char* pszPlaceholder, bool bPasswordMode, int nMaxChars)
{
    // Only one input box may be open at a time; a refused one releases its handler and returns
    // false.
    if (!canShow() || hasOpenInputBox())
    {
        releaseHandler(nHandler);
        return false;
    }
    open(new InputBoxDialog(pszTitle, nHandler, pszDefaultText, pszPlaceholder, bPasswordMode, nMaxChars));
    return true;
}

void CCDialogHost::open(Dialog* pDialog)
{
    // Boxes whose close delay has passed are deleted first, so they are not left behind under the
    // new one.
    removeFinished(now());
    CCEGLView* view = directorView();
    if (getOpenDialogCount() == 0 && view)
    {
        // The game loses the fingers it follows, as when a system alert comes up.
        m_bGameKeyboard = view->isIMEKeyboardShown();
        view->cancelActiveTouches();
    }
    // The newest box goes at the back, which makes it the top box.
    m_dialogs.push_back(pDialog);
    updateKeyboard();
}

void CCDialogHost::closeAllSilently()
{
    std::vector<Dialog*> dialogs;
    // The list is emptied before any handler is released, so the host shows no dialogs while
    // handlers are released.
    dialogs.swap(m_dialogs);
    m_touches.clear();
    bool hadOpen = false;
    for (Dialog* pDialog : dialogs)
    {
        // The keyboard is reset only when a box that was still open went, because boxes already
        // closing reset it in answer().
        hadOpen = hadOpen || !pDialog->isClosing();
        releaseHandler(pDialog->takeHandler());
        delete pDialog;
    }
    if (hadOpen)
    {
        updateKeyboard();
    }
}

int CCDialogHost::getOpenDialogCount() const
{
    int count = 0;
    for (Dialog* pDialog : m_dialogs)
    {
        count += pDialog->isClosing() ? 0 : 1;
    }
    return count;
}

bool CCDialogHost::hasOpenInputBox() const
{
    for (Dialog* pDialog : m_dialogs)
    {
        if (pDialog->isInputBox() && !pDialog->isClosing())
        {
            return true;
        }
    }
    return false;
}

CCDialogHost::Dialog* CCDialogHost::topOpenDialog() const
{
    // Searches from the newest box back, skipping boxes that are fading out.
    for (std::vector<Dialog*>::const_reverse_iterator it = m_dialogs.rbegin(); it != m_dialogs.rend(); ++it)
    {
        if (!(*it)->isClosing())
        {
            return *it;
        }
    }
    return NULL;
}

CCRect CCDialogHost::getPanelRect() const
{
    Dialog* pDialog = topOpenDialog();
    CCEGLView* view = directorView();
    return pDialog && view ? pDialog->panelRect(view->getFrameSize()) : CCRectZero;
}

CCRect CCDialogHost::getControlRect(Control control) const
{
    Dialog* pDialog = topOpenDialog();
    CCRect panel = getPanelRect();
    if (!pDialog)
    {
        return CCRectZero;
    }
    CCRect r = pDialog->controlRect(control);
    if (r.size.width <= 0)
    {
        return CCRectZero;
    }
    // Control rectangles are kept relative to the panel; adding the panel's origin gives frame
    // points, y down, as getPanelRect() reports them.
    r.origin = ccpAdd(r.origin, panel.origin);
    return r;
}

std::string CCDialogHost::getInputText() const
{
    Dialog* pDialog = topOpenDialog();
    return pDialog ? pDialog->text() : std::string();
}

void CCDialogHost::updateKeyboard()
{
    CCEGLView* view = directorView();
    if (!view)
    {
        return;
    }
    Dialog* pTop = topOpenDialog();
    if (pTop)
    {
        // The input box's field has the keyboard; a message box takes none.
        view->setIMEKeyboardState(pTop->isInputBox());
    }
    else
    {
        // With no box left, the keyboard returns to the state the game had when the first box
        // opened.
        view->setIMEKeyboardState(m_bGameKeyboard);
    }
}

void CCDialogHost::answer(Dialog* pDialog, bool bConfirmed)
{
    // The text is taken before close(); a cancel reports an empty string.
    std::string text = bConfirmed ? pDialog->text() : std::string();
    bool bInputBox = pDialog->isInputBox();
    int nHandler = pDialog->close();
    // Touches that belong to the answered box are forgotten, so their later phases are no longer
    // claimed: interceptTouch() answers false for them.
    for (std::map<int, TouchRecord>::iterator it = m_touches.begin(); it != m_touches.end();)
    {
        if (it->second.dialog == pDialog)
        {
            m_touches.erase(it++);
        }
        else
        {
            ++it;
        }
    }
    // The keyboard already matches the remaining boxes when the script handler runs.
    updateKeyboard();

    CCScriptEngineProtocol* engine = nHandler ? scriptEngine() : NULL;
    if (!engine)
    {
        return;
    }
    if (bInputBox)
    {
        engine->executeInputBoxEvent(nHandler, text.c_str(), bConfirmed);
    }
    else
    {
        engine->executeMessageBoxEvent(nHandler, bConfirmed ? MBID_OK : MBID_CANCEL);
    }
    // The handler may have replaced the script engine.
    releaseHandler(nHandler);
}

bool CCDialogHost::isTakingInput()
{
    return topOpenDialog() != NULL;
}

bool CCDialogHost::interceptTouch(int phase, int id, float x, float y)
{
    if (phase == CCTOUCHBEGAN)
    {
        // While a box is open, every new touch is claimed, even outside the panel, and recorded
        // with the control under it (kControlNone off any control).
        Dialog* pTop = topOpenDialog();
        if (!pTop)
        {
            return false;
        }
        CCRect panel = getPanelRect();
        TouchRecord record = {pTop, pTop->controlAt(ccp(x - panel.origin.x, y - panel.origin.y))};
        m_touches[id] = record;
        return true;
    }
    std::map<int, TouchRecord>::iterator it = m_touches.find(id);
    if (it == m_touches.end())
    {
        return false;
    }
    if (phase == CCTOUCHMOVED)
    {
        // Moves of claimed touches are swallowed without effect.
        return true;
    }
    TouchRecord record = it->second;
    m_touches.erase(it);
    // A cancelled touch, or one whose box is no longer on top, is consumed without acting.
    if (phase != CCTOUCHENDED || record.dialog != topOpenDialog())
    {
        return true;
    }
    // Buttons act on a touch that ends inside the control it began in.
    CCRect panel = getPanelRect();
    Control at = record.dialog->controlAt(ccp(x - panel.origin.x, y - panel.origin.y));
    // Pressing confirm and sliding onto cancel does nothing; so does a touch that starts and ends
    // off the controls, or on the field, which falls to the default case.
    if (at != record.control)
    {
        return true;
    }
    switch (at)
    {
    case kControlConfirm:
        answer(record.dialog, true);
        break;
    case kControlCancel:
        answer(record.dialog, false);
        break;
    case kControlClear:
        record.dialog->clearText();
        break;
    default:
        break;
    }
    return true;
}

void CCDialogHost::interceptText(const char* text, int len)
{
    Dialog* pTop = topOpenDialog();
    // Typing goes to the top box only, and only when it is an input box.
    if (!pTop || !pTop->isInputBox() || !text || len <= 0)
    {
        return;
    }
    std::string typed(text, (size_t)len);
    // The return key ("done") confirms, as the confirm button does.
    if (typed == "\n")
    {
        answer(pTop, true);
        return;
    }
    // One line only: pasted line breaks go.
    typed.erase(std::remove_if(typed.begin(), typed.end(), [](char c) { return c == '\n' || c == '\r'; }),
                typed.end());
    if (!typed.empty())
    {
        pTop->insertText(typed);
    }
}

void CCDialogHost::interceptDeleteBackward()
{
    if (Dialog* pTop = topOpenDialog())
    {
        // A message box ignores it through the base class's empty deleteBackward().
        pTop->deleteBackward();
    }
}

void CCDialogHost::removeFinished(double t)
{
    for (std::vector<Dialog*>::iterator it = m_dialogs.begin(); it != m_dialogs.end();)
    {
        // Only closed boxes can be finished, so open ones always stay.
        if ((*it)->isFinished(t))
        {
            delete *it;
            it = m_dialogs.erase(it);
        }
        else
        {
            ++it;
        }
    }
}

void CCDialogHost::draw()
{
    double t = now();
    // Expired boxes are removed at the start of every frame, and nothing is drawn or changed in GL
    // state once the list is empty.
    removeFinished(t);
    CCEGLView* view = directorView();
    if (m_dialogs.empty() || !view)
    {
        return;
    }
    CCSize frame = view->getFrameSize();

    // Frame pixels as points, over the whole frame whatever the game's viewport.
    ccGLFlushPendingDraws();
    // The viewport covers the whole frame and the orthographic projection spans it in pixels, so
    // one point is one frame pixel whatever the game's design resolution.
    glViewport(0, 0, (GLsizei)frame.width, (GLsizei)frame.height);
    GLboolean scissorOn = glIsEnabled(GL_SCISSOR_TEST);
    glDisable(GL_SCISSOR_TEST);
    kmMat4 ortho;
    kmGLMatrixMode(KM_GL_PROJECTION);
    kmGLPushMatrix();
    kmMat4OrthographicProjection(&ortho, 0, frame.width, 0, frame.height, -1024, 1024);
    kmGLLoadMatrix(&ortho);
    kmGLMatrixMode(KM_GL_MODELVIEW);
    kmGLPushMatrix();
    kmGLLoadIdentity();

    // Boxes are drawn oldest first, so the newest lies on top; closing boxes are still drawn while
    // their dimming fades.
    for (Dialog* pDialog : m_dialogs)
    {
        pDialog->update(t, frame);
        pDialog->root()->visit();
    }

    // The pending batch is flushed before the matrices, scissor state and director viewport are
    // put back, so the game's next draws see the state they had before.
    ccGLFlushPendingDraws();
    kmGLMatrixMode(KM_GL_PROJECTION);
    kmGLPopMatrix();
    kmGLMatrixMode(KM_GL_MODELVIEW);
    kmGLPopMatrix();
    if (scissorOn)
    {
        glEnable(GL_SCISSOR_TEST);
    }
    CCDirector::sharedDirector()->setViewport();
}

// -- The platform functions -----------------------------------------------------------------------------

void CCMessageBox(const char* pszMsg, const char* pszTitle, int nType, int nHandler)
{
    (void)nType; // both buttons always show
    // Every message is logged, whether or not a box can be shown.
    CCLog("%s: %s", pszTitle ? pszTitle : "", pszMsg ? pszMsg : "");
    // The view is checked before sharedHost(), so no host is made while there is no view.
    if (!directorView())
    {
        releaseHandler(nHandler);
        return;
    }
    CCDialogHost::sharedHost()->showMessageBox(pszMsg, pszTitle, nHandler);
}

bool CCInputBox(const char* pszTitle, int nHandler, const char* pszDefaultText, const char* pszPlaceholder,
                bool bPasswordMode, int nMaxChars)
{
    // The host is only made once a view exists; without one the handler is released and false
    // returned.
    if (!directorView())
    {
        releaseHandler(nHandler);
        return false;
    }
    return CCDialogHost::sharedHost()->showInputBox(pszTitle, nHandler, pszDefaultText, pszPlaceholder,
                                                    bPasswordMode, nMaxChars);
}

NS_CC_END
