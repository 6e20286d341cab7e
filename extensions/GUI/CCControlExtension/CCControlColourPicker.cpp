/*
 * Draws the colour picker's images by code into one shared texture, cuts named sprite frames from
 * it, and builds a picker control from those frames: a panel, a hue ring picker and a saturation
 * and brightness picker, all drawn through one batch node. The picker keeps its colour as HSV.
 * setColor converts an RGB colour to HSV and pushes it to both child pickers. Each child's value
 * changed event updates that HSV, sets the control's RGB colour from it and sends value changed
 * again. The sheet is drawn only when the texture cache has nothing under its key, so later
 * pickers reuse it.
 */
#include "CCControlColourPicker.h"
#include "platform/CCImage.h"
#include "sprite_nodes/CCSprite.h"
#include "sprite_nodes/CCSpriteBatchNode.h"
#include "sprite_nodes/CCSpriteFrame.h"
#include "sprite_nodes/CCSpriteFrameCache.h"
#include "support/CCPointExtension.h"
#include "textures/CCTexture2D.h"
#include "textures/CCTextureCache.h"

#include <algorithm>
#include <cmath>
#include <vector>

NS_CC_EXT_BEGIN

namespace
{
// Key under which the drawn texture is stored in the texture cache; a texture already found under
// it is reused instead of being drawn again.
const char* kSheetKey = "extensions/CCControlColourPickerSpriteSheet.png";

// Where each image lies in the sheet (pixels, rows from the top).
struct SheetFrame
{
    const char* name;
    int x, y, w, h;
};

// Frame sizes in pixels. The 512 by 400 sheet holds them with four-pixel gaps; for example, the
// thumb at x 492 ends at 508, and the row at y 220 ends at 380.
const int kPanel = 216;
const int kHue = 200;
const int kDisc = 160;
const int kThumb = 16;
const int kSheetW = 512;
const int kSheetH = 400;

// drawSheet paints these entries by index, kFrames[0] to kFrames[5], so reordering them changes
// which image lands in which rect.
const SheetFrame kFrames[] = {
    {"menuColourPanelBackground.png", 0, 0, kPanel, kPanel},
    {"huePickerBackground.png", 220, 0, kHue, kHue},
    {"colourPickerBackground.png", 0, 220, kDisc, kDisc},
    {"colourPickerOverlay.png", 164, 220, kDisc, kDisc},
    {"colourPickerShadow.png", 328, 220, kDisc, kDisc},
    {"colourPicker.png", 492, 220, kThumb, kThumb},
};

struct Pixel
{
    unsigned char r, g, b, a;
};

unsigned char byte(double v)
{
    return (unsigned char)std::max(0.0, std::min(255.0, v * 255.0 + 0.5));
}

// Coverage of a disc edge at a distance, for smooth rims.
double coverage(double distance, double radius)
{
    // This is a one-pixel linear ramp. A distance at or below radius - 0.5 gives 1, at or above
    // radius + 0.5 gives 0, and exactly radius gives 0.5.
    return std::max(0.0, std::min(1.0, radius - distance + 0.5));
}

class Sheet
{
public:
    // Starts fully transparent, so the gaps between frames stay empty.
    Sheet() : pixels((size_t)kSheetW * kSheetH, Pixel{0, 0, 0, 0}) {}

    // Calls paint(dx, dy) for every pixel of a frame, with (dx, dy) from the frame's centre, y up.
    template <class Paint> void paint(const SheetFrame& f, Paint paintPixel)
    {
        for (int py = 0; py < f.h; py++)
        {
            for (int px = 0; px < f.w; px++)
            {
                // Samples pixel centres, so a 16-wide frame gives dx from -7.5 to 7.5, and no
                // pixel falls exactly on the centre.
                double dx = px + 0.5 - f.w / 2.0;
                double dy = (f.h - py - 0.5) - f.h / 2.0;
                // Memory rows run from the top, so the painter's last argument flips py to count
                // from the bottom, matching dy's y-up direction.
                pixels[(size_t)(f.y + py) * kSheetW + (f.x + px)] = paintPixel(dx, dy, px, f.h - 1 - py);
            }
        }
    }

    std::vector<Pixel> pixels;
};

// The sheet: a grey panel, a ring of hues (0 at the left, growing counter-clockwise), a white
// disc to tint with the hue, the overlay that shades it, a rim shadow and the slider ring.
void drawSheet(Sheet& sheet)
{
    sheet.paint(kFrames[0],
                [](double dx, double dy, int, int)
                {
                    // A rounded square.
                    double r = 12, half = kPanel / 2.0;
                    // ox and oy are how far the pixel lies beyond an inner square of half-size
                    // half - r (96 here). Their length measured against r rounds the corners,
                    // while the straight edges get plain coverage.
                    double ox = std::max(0.0, fabs(dx) - (half - r));
                    double oy = std::max(0.0, fabs(dy) - (half - r));
                    double a = coverage(sqrt(ox * ox + oy * oy), r);
                    return Pixel{70, 70, 70, byte(a)};
                });

    sheet.paint(kFrames[1],
                [](double dx, double dy, int, int)
                {
                    double d = sqrt(dx * dx + dy * dy);
                    // The ring runs from 80 to 100 pixels. Alpha is the smaller of being inside
                    // the outer edge and being outside the inner one.
                    double outer = kHue / 2.0, inner = outer * 0.8;
                    double a = std::min(coverage(d, outer), 1.0 - coverage(d, inner));
                    // atan2 is 180 degrees at the left, so adding 180 and wrapping puts hue 0 at
                    // the left, 90 at the bottom and 180 at the right.
                    double hue = fmod(atan2(dy, dx) * 180.0 / M_PI + 180.0 + 360.0, 360.0);
                    HSV hsv = {hue, 1, 1};
                    RGBA c = CCControlUtils::RGBfromHSV(hsv);
                    return Pixel{byte(c.r), byte(c.g), byte(c.b), byte(std::max(0.0, a))};
                });

    sheet.paint(kFrames[2],
                [](double dx, double dy, int, int)
                {
                    double a = coverage(sqrt(dx * dx + dy * dy), kDisc / 2.0);
                    return Pixel{255, 255, 255, byte(a)};
                });

    sheet.paint(kFrames[3],
                [](double dx, double dy, int px, int py)
                {
                    // Over the hue: white with alpha (1 - s), then black with alpha (1 - v), as one layer.
                    const double boxPos = kDisc / 4.0, boxSize = kDisc / 2.0;
                    // Saturation and value come from a square of side 80 centred in the disc,
                    // clamped at its sides. s falls from 1 at the left edge to 0 at the right, and
                    // v rises from 0 at the bottom to 1 at the top.
                    double x = std::max(boxPos, std::min(px + 0.5, boxPos + boxSize));
                    double y = std::max(boxPos, std::min(py + 0.5, boxPos + boxSize));
                    double s = 1.0 - (x - boxPos) / boxSize;
                    double v = (y - boxPos) / boxSize;
                    // Composing the two layers over hue H gives H*s*v + (1-s)*v. One layer of
                    // colour W and alpha A gives H*(1-A) + W*A, so A = 1 - s*v and W = (1-s)*v /
                    // A. At the top-right (s 0, v 1) that is opaque white; along the bottom (v 0)
                    // it is opaque black.
                    double alpha = 1.0 - v * s;
                    // At s 1 and v 1 the alpha is 0 and the colour does not matter, so the
                    // division is skipped.
                    double white = alpha > 0 ? (1.0 - s) * v / alpha : 0;
                    double rim = coverage(sqrt(dx * dx + dy * dy), kDisc / 2.0);
                    return Pixel{byte(white), byte(white), byte(white), byte(alpha * rim)};
                });

    sheet.paint(kFrames[4],
                [](double dx, double dy, int, int)
                {
                    double d = sqrt(dx * dx + dy * dy);
                    double r = kDisc / 2.0;
                    // A half-opaque black band, three pixels wide, on the disc's outer edge.
                    double a = std::min(coverage(d, r), 1.0 - coverage(d, r - 3)) * 0.5;
                    return Pixel{0, 0, 0, byte(std::max(0.0, a))};
                });

    sheet.paint(kFrames[5],
                [](double dx, double dy, int, int)
                {
                    double d = sqrt(dx * dx + dy * dy);
                    // An opaque band from radius 3 to 8. Inside it, pixels that touch the 4 to 7
                    // band are white and the rest are dark grey, giving a white ring with a dark
                    // outline. The grey choice is all or nothing, so only the alpha is smoothed.
                    double outerEdge = std::min(coverage(d, 8), 1.0 - coverage(d, 3));
                    double white = std::min(coverage(d, 7), 1.0 - coverage(d, 4));
                    double grey = white > 0 ? 1.0 : 0.2;
                    return Pixel{byte(grey), byte(grey), byte(grey), byte(std::max(0.0, outerEdge))};
                });
}

// The sheet's texture, made and cached on first use.
CCTexture2D* sheetTexture()
{
    CCTextureCache* cache = CCTextureCache::sharedTextureCache();
    // The sheet is drawn only when nothing is cached under the key.
    if (CCTexture2D* texture = cache->textureForKey(kSheetKey))
    {
        return texture;
    }
    Sheet sheet;
    drawSheet(sheet);
    CCImage* image = new CCImage();
    CCTexture2D* texture = NULL;
    // The image takes raw RGBA data at 8 bits per channel, with rows from the top as the Sheet
    // stores them.
    if (image->initWithImageData(sheet.pixels.data(), (int)(sheet.pixels.size() * sizeof(Pixel)),
                                 CCImage::kFmtRawData, kSheetW, kSheetH, 8))
    {
        // Stored under the key so the lookup above finds it next time. If the image fails, NULL is
        // returned.
        texture = cache->addUIImage(image, kSheetKey);
    }
    image->release();
    return texture;
}
} // namespace

bool CCControlColourPicker::loadSpriteSheet()
{
    CCTexture2D* texture = sheetTexture();
    if (!texture)
    {
        return false;
    }
    CCSpriteFrameCache* frames = CCSpriteFrameCache::sharedSpriteFrameCache();
    // Every frame is checked, so any that are missing are added even when others already exist.
    for (size_t i = 0; i < sizeof(kFrames) / sizeof(kFrames[0]); i++)
    {
        const SheetFrame& f = kFrames[i];
        CCSpriteFrame* frame = frames->spriteFrameByName(f.name);
        // A frame of this name already cut from this texture is kept. Otherwise a new frame from
        // this texture is added under the name.
        if (frame && frame->getTexture() == texture)
        {
            continue;
        }
        // The rect is in the texture's pixels, with y counted from the top as kFrames records it.
        frames->addSpriteFrame(CCSpriteFrame::createWithTexture(texture, CCRectMake(f.x, f.y, f.w, f.h)),
                               f.name);
    }
    return true;
}

CCControlColourPicker::CCControlColourPicker() : m_colourPicker(NULL), m_huePicker(NULL), m_background(NULL)
{
    m_hsv.h = 0;
    m_hsv.s = 0;
    m_hsv.v = 0;
}

CCControlColourPicker::~CCControlColourPicker()
{
    // The child pickers may outlive this picker, so it first removes itself as their target;
    // otherwise a later event could call back into a freed object.
    if (m_huePicker)
    {
        m_huePicker->removeTargetWithActionForControlEvents(this, NULL, CCControlEventAllEvents);
    }
    if (m_colourPicker)
    {
        m_colourPicker->removeTargetWithActionForControlEvents(this, NULL, CCControlEventAllEvents);
    }
    CC_SAFE_RELEASE(m_background);
    CC_SAFE_RELEASE(m_huePicker);
    CC_SAFE_RELEASE(m_colourPicker);
}

CCControlColourPicker* CCControlColourPicker::create()
{
    CCControlColourPicker* pRet = new CCControlColourPicker();
    // In the pool before init, so that an init stopped by a script error does not leak it.
    pRet->autorelease();
    // On failure NULL is returned, and the pool frees the object.
    if (pRet->init())
    {
        return pRet;
    }
    return NULL;
}

bool CCControlColourPicker::init()
{
    // Without the sheet the frames below could not be found, so init stops.
    if (!CCControl::init() || !loadSpriteSheet())
    {
        return false;
    }
    // The picker takes no touches itself: its hue ring and disc do. Registering it would put its
    // own handler before them in a scripted scene.
    CCSpriteBatchNode* spriteSheet = CCSpriteBatchNode::createWithTexture(sheetTexture());
    addChild(spriteSheet);

    m_hsv.h = 0;
    m_hsv.s = 0;
    m_hsv.v = 0;

    // The panel is centred on the control's origin within the batch node.
    setBackground(CCControlUtils::addSpriteToTargetWithPosAndAnchor(
        "menuColourPanelBackground.png", spriteSheet, CCPointZero, ccp(0.5f, 0.5f)));
    if (!m_background)
    {
        return false;
    }
    // The panel's bottom-left corner; with the 216-wide panel that is (-108, -108).
    CCPoint backgroundPointZero =
        ccpSub(m_background->getPosition(),
               ccp(m_background->getContentSize().width / 2, m_background->getContentSize().height / 2));

    const float hueShift = 8;
    const float colourShift = 28;
    // Offsets 8 and 28 centre the 200-wide ring and the 160-wide disc on the panel: the ring's
    // corner lands at (-100, -100) and the disc's at (-80, -80).
    setHuePicker(CCControlHuePicker::create(
        spriteSheet, ccp(backgroundPointZero.x + hueShift, backgroundPointZero.y + hueShift)));
    setcolourPicker(CCControlSaturationBrightnessPicker::create(
        spriteSheet, ccp(backgroundPointZero.x + colourShift, backgroundPointZero.y + colourShift)));
    if (!m_huePicker || !m_colourPicker)
    {
        return false;
    }

    // Both children report only through value changed; the two handlers below keep m_hsv and the
    // control's colour in step.
    m_huePicker->addTargetWithActionForControlEvents(
        this, cccontrol_selector(CCControlColourPicker::hueSliderValueChanged), CCControlEventValueChanged);
    m_colourPicker->addTargetWithActionForControlEvents(
        this, cccontrol_selector(CCControlColourPicker::colourSliderValueChanged),
        CCControlEventValueChanged);

    // Starts at HSV (0, 0, 0), and both children are placed from it, including the disc's dragger.
    updateHueAndControlPicker();
    addChild(m_huePicker);
    addChild(m_colourPicker);

    // The control takes the panel's size.
    setContentSize(m_background->getContentSize());
    return true;
}

void CCControlColourPicker::setColor(const ccColor3B& color)
{
    // The base class stores the RGB colour. The rest converts it to HSV, so a later drag starts
    // from this colour.
    CCControl::setColor(color);
    RGBA rgba;
    // Channels become 0 to 1 for the conversion: 255 gives 1.0 and 128 gives about 0.502.
    rgba.r = color.r / 255.0;
    rgba.g = color.g / 255.0;
    rgba.b = color.b / 255.0;
    rgba.a = 1.0;
    m_hsv = CCControlUtils::HSVfromRGB(rgba);
    updateHueAndControlPicker();
}

void CCControlColourPicker::setEnabled(bool enabled)
{
    CCControl::setEnabled(enabled);
    if (m_huePicker)
    {
        m_huePicker->setEnabled(enabled);
    }
    if (m_colourPicker)
    {
        m_colourPicker->setEnabled(enabled);
    }
}

void CCControlColourPicker::updateControlPicker()
{
    // Used after a hue change. The hue slider and the disc follow the new hue, but the disc's
    // dragger stays where the user put it; updateHueAndControlPicker also moves the dragger.
    m_huePicker->setHue((float)m_hsv.h);
    m_colourPicker->updateWithHSV(m_hsv);
}

void CCControlColourPicker::updateHueAndControlPicker()
{
    m_huePicker->setHue((float)m_hsv.h);
    m_colourPicker->updateWithHSV(m_hsv);
    m_colourPicker->updateDraggerWithHSV(m_hsv);
}

void CCControlColourPicker::hueSliderValueChanged(CCObject* sender, CCControlEvent controlEvent)
{
    CC_UNUSED_PARAM(controlEvent);
    // Only the hue changes; saturation and value stay as the disc last set them.
    m_hsv.h = ((CCControlHuePicker*)sender)->getHue();
    RGBA rgb = CCControlUtils::RGBfromHSV(m_hsv);
    // Calls the base class's setColor directly, because this class's override would rebuild m_hsv
    // from the truncated bytes and move both sliders under the finger. The casts truncate, so
    // 0.999 becomes 254.
    CCControl::setColor(
        ccc3((GLubyte)(rgb.r * 255.0f), (GLubyte)(rgb.g * 255.0f), (GLubyte)(rgb.b * 255.0f)));
    sendActionsForControlEvents(CCControlEventValueChanged);
    // After the event, the disc is retinted with the new hue.
    updateControlPicker();
}

void CCControlColourPicker::colourSliderValueChanged(CCObject* sender, CCControlEvent controlEvent)
{
    CC_UNUSED_PARAM(controlEvent);
    m_hsv.s = ((CCControlSaturationBrightnessPicker*)sender)->getSaturation();
    m_hsv.v = ((CCControlSaturationBrightnessPicker*)sender)->getBrightness();
    RGBA rgb = CCControlUtils::RGBfromHSV(m_hsv);
    // Same RGB update as for the hue; no child picker is updated here.
    CCControl::setColor(
        ccc3((GLubyte)(rgb.r * 255.0f), (GLubyte)(rgb.g * 255.0f), (GLubyte)(rgb.b * 255.0f)));
    sendActionsForControlEvents(CCControlEventValueChanged);
}

bool CCControlColourPicker::ccTouchBegan(CCTouch* touch, CCEvent* pEvent)
{
    CC_UNUSED_PARAM(touch);
    CC_UNUSED_PARAM(pEvent);
    // Returning false leaves every touch to the hue ring and the disc, which claim their own.
    return false;
}

NS_CC_EXT_END
