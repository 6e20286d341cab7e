/*
 * Splits one image into a three-by-three grid by its cap insets and stretches it to any size.
 * updateWithBatchNode rebuilds the nine slice sprites as children of a batch node on the image's
 * texture whenever the image, frame or insets change. setContentSize only marks the layout dirty;
 * the next visit runs updatePositions. That step keeps the corners at their size, stretches the
 * edges along one axis and stretches the centre along both. Colour and opacity set on this node
 * are pushed down to each slice.
 */
#include "CCScale9Sprite.h"
#include "sprite_nodes/CCSprite.h"
#include "sprite_nodes/CCSpriteBatchNode.h"
#include "sprite_nodes/CCSpriteFrame.h"
#include "sprite_nodes/CCSpriteFrameCache.h"
#include "support/CCPointExtension.h"
#include "textures/CCTexture2D.h"
#include "textures/CCTextureAtlas.h"

#include <algorithm>

NS_CC_EXT_BEGIN

namespace
{
// Tags of the nine slices in row order from the top left, matching the order in which the build
// loop adds them.
enum
{
    kTagTopLeft = 1,
    kTagTop,
    kTagTopRight,
    kTagLeft,
    kTagCentre,
    kTagRight,
    kTagBottomLeft,
    kTagBottom,
    kTagBottomRight,
};

// Keeps v within lo and hi; when lo is above hi the result is lo.
float clampf(float v, float lo, float hi)
{
    return std::max(lo, std::min(v, hi));
}
} // namespace

CCScale9Sprite::CCScale9Sprite()
    : m_insetLeft(0), m_insetTop(0), m_insetRight(0), m_insetBottom(0), m_bSpritesGenerated(false),
      m_bSpriteFrameRotated(false), m_positionsAreDirty(false), _scale9Image(NULL), _topLeft(NULL),
      _top(NULL), _topRight(NULL), _left(NULL), _centre(NULL), _right(NULL), _bottomLeft(NULL), _bottom(NULL),
      _bottomRight(NULL), _opacityModifyRGB(false)
{
}

CCScale9Sprite::~CCScale9Sprite()
{
    releaseSlices();
    CC_SAFE_RELEASE(_scale9Image);
}

// Drops this node's references and nulls the slots, so a rebuild can fill them again.
void CCScale9Sprite::releaseSlices()
{
    CC_SAFE_RELEASE_NULL(_topLeft);
    CC_SAFE_RELEASE_NULL(_top);
    CC_SAFE_RELEASE_NULL(_topRight);
    CC_SAFE_RELEASE_NULL(_left);
    CC_SAFE_RELEASE_NULL(_centre);
    CC_SAFE_RELEASE_NULL(_right);
    CC_SAFE_RELEASE_NULL(_bottomLeft);
    CC_SAFE_RELEASE_NULL(_bottom);
    CC_SAFE_RELEASE_NULL(_bottomRight);
}

bool CCScale9Sprite::init()
{
    // Without a batch node there are no slices, and updatePositions does nothing until an image is
    // set.
    return initWithBatchNode(NULL, CCRectZero, CCRectZero);
}

bool CCScale9Sprite::initWithBatchNode(CCSpriteBatchNode* batchnode, CCRect rect, CCRect capInsets)
{
    return initWithBatchNode(batchnode, rect, false, capInsets);
}

bool CCScale9Sprite::initWithBatchNode(CCSpriteBatchNode* batchnode, CCRect rect, bool rotated,
                                       CCRect capInsets)
{
    if (!CCNodeRGBA::init())
    {
        return false;
    }
    // A NULL batch node leaves an empty sprite; a given one that fails to build fails the init.
    if (batchnode && !updateWithBatchNode(batchnode, rect, rotated, capInsets))
    {
        return false;
    }
    setAnchorPoint(ccp(0.5f, 0.5f));
    m_positionsAreDirty = true;
    return true;
}

bool CCScale9Sprite::updateWithBatchNode(CCSpriteBatchNode* batchnode, CCRect rect, bool rotated,
                                         CCRect capInsets)
{
    if (!batchnode || !batchnode->getTexture())
    {
        return false;
    }
    GLubyte opacity = getOpacity();
    ccColor3B color = getColor();

    // Out with the old parts (and the batch node, which is added again below).
    removeAllChildrenWithCleanup(true);
    releaseSlices();
    // The new batch node is retained before the old one is released; passing the current one keeps
    // it as it is.
    if (_scale9Image != batchnode)
    {
        batchnode->retain();
        CC_SAFE_RELEASE(_scale9Image);
        _scale9Image = batchnode;
    }
    // Old slices are removed from the batch node too, including when the same batch node is used
    // again.
    _scale9Image->removeAllChildrenWithCleanup(true);

    m_capInsets = capInsets;
    m_bSpriteFrameRotated = rotated;

    CCTexture2D* texture = _scale9Image->getTexture();
    // A zero rectangle means the whole texture.
    if (rect.equals(CCRectZero))
    {
        CCSize textureSize = texture->getContentSize();
        rect = CCRectMake(0, 0, textureSize.width, textureSize.height);
    }
    m_spriteRect = rect;
    m_originalSize = rect.size;
    // The preferred size goes back to the image's size on every rebuild.
    m_preferredSize = m_originalSize;

    const float w = rect.size.width;
    const float h = rect.size.height;
    // Zero insets mean thirds: an image 90 by 60 gets a centre at (30, 20) sized 30 by 20.
    m_capInsetsInternal = capInsets.equals(CCRectZero) ? CCRectMake(w / 3, h / 3, w / 3, h / 3) : capInsets;

    // Insets reaching past the image are cut back to it.
    float left = clampf(m_capInsetsInternal.origin.x, 0, w);
    float top = clampf(m_capInsetsInternal.origin.y, 0, h);
    // Example of the cut: w 90 with left 60 and a centre 50 wide gives a centre of 30 and a right
    // column of 0.
    float centreW = clampf(m_capInsetsInternal.size.width, 0, w - left);
    float centreH = clampf(m_capInsetsInternal.size.height, 0, h - top);
    // Right and bottom take what is left, so the three widths and the three heights each add up to
    // the image.
    float right = w - left - centreW;
    float bottom = h - top - centreH;

    // Each part as a rectangle of the image (y down from its top), then of the texture.
    const float xs[3] = {0, left, left + centreW};
    const float ws[3] = {left, centreW, right};
    const float ys[3] = {0, top, top + centreH};
    const float hs[3] = {top, centreH, bottom};
    CCSprite** slots[3][3] = {
        {&_topLeft, &_top, &_topRight}, {&_left, &_centre, &_right}, {&_bottomLeft, &_bottom, &_bottomRight}};
    int tag = kTagTopLeft;
    for (int row = 0; row < 3; row++)
    {
        for (int col = 0; col < 3; col++, tag++)
        {
            CCRect part;
            // In the rotated case, with h 60 and thirds, the top row starts 40 across the stored
            // rectangle and the bottom row at 0.
            if (rotated)
            {
                // The image is stored turned a quarter clockwise: its x runs down the texture and
                // its bottom edge lies along the stored rectangle's left side.
                part = CCRectMake(rect.origin.x + (h - ys[row] - hs[row]), rect.origin.y + xs[col], ws[col],
                                  hs[row]);
            }
            else
            {
                part = CCRectMake(rect.origin.x + xs[col], rect.origin.y + ys[row], ws[col], hs[row]);
            }
            // Each slot keeps the reference from new, which releaseSlices drops; the batch node
            // holds its own.
            CCSprite* sprite = new CCSprite();
            sprite->initWithTexture(texture, part, rotated);
            // Anchored at the lower left, so updatePositions sets each slice's corner.
            sprite->setAnchorPoint(CCPointZero);
            _scale9Image->addChild(sprite, 0, tag);
            *slots[row][col] = sprite;
        }
    }

    // Content size returns to the image's size, which also marks the layout dirty.
    setContentSize(rect.size);
    addChild(_scale9Image);

    if (m_bSpritesGenerated)
    {
        // Keep the colour and opacity set before the image changed.
        setOpacity(opacity);
        setColor(color);
    }
    else
    {
        // The first build gives the slices this node's current displayed colour and opacity.
        updateSliceColors();
    }
    m_bSpritesGenerated = true;
    return true;
}

// Example: an image 90 by 60 with thirds, at content size 150 by 100, has corners 30 by 20. The
// middle gets 150 − 60 = 90 across, a scale of 3, and 100 − 40 = 60 up, also 3. The right column
// then starts at x 120 and the top row at y 80.
void CCScale9Sprite::updatePositions()
{
    // Does nothing before slices exist.
    if (!(_topLeft && _topRight && _bottomRight && _bottomLeft && _centre))
    {
        return;
    }
    CCSize size = m_obContentSize;

    // Left and bottom sizes come from the bottom-left corner; the other corners only count in the
    // sizable space.
    float leftWidth = _bottomLeft->getContentSize().width;
    float bottomHeight = _bottomLeft->getContentSize().height;
    float centreW = _centre->getContentSize().width;
    float centreH = _centre->getContentSize().height;

    // A content size smaller than the corners leaves no room for the middle: it is not mirrored.
    float sizableWidth =
        std::max(0.0f, size.width - _topLeft->getContentSize().width - _topRight->getContentSize().width);
    float sizableHeight = std::max(0.0f, size.height - _topLeft->getContentSize().height -
                                             _bottomRight->getContentSize().height);
    // A centre of zero width or height gets a scale of 0 instead of a division by zero.
    float horizontalScale = centreW > 0 ? sizableWidth / centreW : 0;
    float verticalScale = centreH > 0 ? sizableHeight / centreH : 0;
    float rescaledWidth = centreW * horizontalScale;
    float rescaledHeight = centreH * verticalScale;

    _centre->setScaleX(horizontalScale);
    _centre->setScaleY(verticalScale);

    _bottomLeft->setPosition(ccp(0, 0));
    _bottomRight->setPosition(ccp(leftWidth + rescaledWidth, 0));
    _topLeft->setPosition(ccp(0, bottomHeight + rescaledHeight));
    _topRight->setPosition(ccp(leftWidth + rescaledWidth, bottomHeight + rescaledHeight));

    _left->setPosition(ccp(0, bottomHeight));
    _left->setScaleY(verticalScale);
    _right->setPosition(ccp(leftWidth + rescaledWidth, bottomHeight));
    _right->setScaleY(verticalScale);
    _bottom->setPosition(ccp(leftWidth, 0));
    _bottom->setScaleX(horizontalScale);
    _top->setPosition(ccp(leftWidth, bottomHeight + rescaledHeight));
    _top->setScaleX(horizontalScale);

    _centre->setPosition(ccp(leftWidth, bottomHeight));
}

void CCScale9Sprite::setContentSize(const CCSize& size)
{
    // Layout waits for the next visit, so several size changes before a draw lay out only once.
    CCNode::setContentSize(size);
    m_positionsAreDirty = true;
}

void CCScale9Sprite::visit(NodeVisitor* visitor)
{
    if (m_positionsAreDirty)
    {
        // Runs before the children are visited, so they draw at the new layout.
        updatePositions();
        m_positionsAreDirty = false;
    }
    CCNode::visit(visitor);
}

CCSprite* CCScale9Sprite::getSliceSprite(int row, int column)
{
    // Row 0 is the top and column 0 the left; NULL outside 0 to 2 or before any slices exist.
    if (row < 0 || row > 2 || column < 0 || column > 2)
    {
        return NULL;
    }
    CCSprite* slices[3][3] = {
        {_topLeft, _top, _topRight}, {_left, _centre, _right}, {_bottomLeft, _bottom, _bottomRight}};
    return slices[row][column];
}

// -- Creation --------------------------------------------------------------------------------

bool CCScale9Sprite::initWithFile(const char* file, CCRect rect, CCRect capInsets)
{
    CCAssert(file != NULL, "Invalid file for sprite");
    // Nine is the batch node's starting capacity, one per slice.
    CCSpriteBatchNode* batchnode = file ? CCSpriteBatchNode::create(file, 9) : NULL;
    if (!batchnode)
    {
        return false;
    }
    return initWithBatchNode(batchnode, rect, capInsets);
}

CCScale9Sprite* CCScale9Sprite::create(const char* file, CCRect rect, CCRect capInsets)
{
    CCScale9Sprite* pRet = new CCScale9Sprite();
    // In the pool before init, so that an init stopped by a script error does not leak it.
    pRet->autorelease();
    if (pRet->initWithFile(file, rect, capInsets))
    {
        return pRet;
    }
    return NULL;
}

bool CCScale9Sprite::initWithFile(const char* file, CCRect rect)
{
    return initWithFile(file, rect, CCRectZero);
}

CCScale9Sprite* CCScale9Sprite::create(const char* file, CCRect rect)
{
    return create(file, rect, CCRectZero);
}

// The argument order tells this overload (insets, file) apart from the one taking (file,
// rectangle).
bool CCScale9Sprite::initWithFile(CCRect capInsets, const char* file)
{
    return initWithFile(file, CCRectZero, capInsets);
}

CCScale9Sprite* CCScale9Sprite::create(CCRect capInsets, const char* file)
{
    return create(file, CCRectZero, capInsets);
}

bool CCScale9Sprite::initWithFile(const char* file)
{
    return initWithFile(file, CCRectZero);
}

CCScale9Sprite* CCScale9Sprite::create(const char* file)
{
    return create(file, CCRectZero);
}

bool CCScale9Sprite::initWithSpriteFrame(CCSpriteFrame* spriteFrame, CCRect capInsets)
{
    CCAssert(spriteFrame != NULL, "Sprite frame must be not nil");
    CCTexture2D* texture = spriteFrame ? spriteFrame->getTexture() : NULL;
    if (!texture)
    {
        return false;
    }
    CCSpriteBatchNode* batchnode = CCSpriteBatchNode::createWithTexture(texture, 9);
    // The frame's rectangle and rotation pick the image out of its texture.
    return initWithBatchNode(batchnode, spriteFrame->getRect(), spriteFrame->isRotated(), capInsets);
}

CCScale9Sprite* CCScale9Sprite::createWithSpriteFrame(CCSpriteFrame* spriteFrame, CCRect capInsets)
{
    CCScale9Sprite* pRet = new CCScale9Sprite();
    // In the pool before init, so that an init stopped by a script error does not leak it.
    pRet->autorelease();
    if (pRet->initWithSpriteFrame(spriteFrame, capInsets))
    {
        return pRet;
    }
    return NULL;
}

bool CCScale9Sprite::initWithSpriteFrame(CCSpriteFrame* spriteFrame)
{
    return initWithSpriteFrame(spriteFrame, CCRectZero);
}

CCScale9Sprite* CCScale9Sprite::createWithSpriteFrame(CCSpriteFrame* spriteFrame)
{
    return createWithSpriteFrame(spriteFrame, CCRectZero);
}

bool CCScale9Sprite::initWithSpriteFrameName(const char* spriteFrameName, CCRect capInsets)
{
    CCAssert(spriteFrameName != NULL, "Invalid spriteFrameName for sprite");
    CCSpriteFrame* frame =
        spriteFrameName ? CCSpriteFrameCache::sharedSpriteFrameCache()->spriteFrameByName(spriteFrameName)
                        : NULL;
    if (!frame)
    {
        return false;
    }
    return initWithSpriteFrame(frame, capInsets);
}

CCScale9Sprite* CCScale9Sprite::createWithSpriteFrameName(const char* spriteFrameName, CCRect capInsets)
{
    CCScale9Sprite* pRet = new CCScale9Sprite();
    // In the pool before init, so that an init stopped by a script error does not leak it.
    pRet->autorelease();
    if (pRet->initWithSpriteFrameName(spriteFrameName, capInsets))
    {
        return pRet;
    }
    return NULL;
}

bool CCScale9Sprite::initWithSpriteFrameName(const char* spriteFrameName)
{
    return initWithSpriteFrameName(spriteFrameName, CCRectZero);
}

CCScale9Sprite* CCScale9Sprite::createWithSpriteFrameName(const char* spriteFrameName)
{
    return createWithSpriteFrameName(spriteFrameName, CCRectZero);
}

CCScale9Sprite* CCScale9Sprite::create()
{
    CCScale9Sprite* pRet = new CCScale9Sprite();
    // In the pool before init, so that an init stopped by a script error does not leak it.
    pRet->autorelease();
    if (pRet->init())
    {
        return pRet;
    }
    return NULL;
}

// A new sprite of the same image and rotation with other insets. Its size starts at the image's
// size, not at this one's content size.
CCScale9Sprite* CCScale9Sprite::resizableSpriteWithCapInsets(CCRect capInsets)
{
    if (!_scale9Image)
    {
        return NULL;
    }
    // A batch node of its own: one node cannot have two parents.
    CCSpriteBatchNode* batchnode = CCSpriteBatchNode::createWithTexture(_scale9Image->getTexture(), 9);
    CCScale9Sprite* pRet = new CCScale9Sprite();
    // In the pool before init, so that an init stopped by a script error does not leak it.
    pRet->autorelease();
    if (pRet->initWithBatchNode(batchnode, m_spriteRect, m_bSpriteFrameRotated, capInsets))
    {
        return pRet;
    }
    return NULL;
}

void CCScale9Sprite::setSpriteFrame(CCSpriteFrame* spriteFrame)
{
    if (!spriteFrame || !spriteFrame->getTexture())
    {
        return;
    }
    CCSpriteBatchNode* batchnode = CCSpriteBatchNode::createWithTexture(spriteFrame->getTexture(), 9);
    // Rebuilds with default thirds and the frame's size as content size. The four single insets
    // are zeroed, so a later single-inset setter starts from none.
    updateWithBatchNode(batchnode, spriteFrame->getRect(), spriteFrame->isRotated(), CCRectZero);
    m_insetLeft = 0;
    m_insetTop = 0;
    m_insetRight = 0;
    m_insetBottom = 0;
}

// -- Properties ------------------------------------------------------------------------------

CCSize CCScale9Sprite::getPreferredSize()
{
    return m_preferredSize;
}

void CCScale9Sprite::setPreferredSize(CCSize preferredSize)
{
    // Unlike a plain setContentSize, this also updates what getPreferredSize returns.
    setContentSize(preferredSize);
    m_preferredSize = preferredSize;
}

CCRect CCScale9Sprite::getCapInsets()
{
    // The insets as given, where zero still means thirds; the insets in use are in
    // m_capInsetsInternal.
    return m_capInsets;
}

void CCScale9Sprite::setCapInsets(CCRect capInsets)
{
    // Ignored before any image is set.
    if (!_scale9Image)
    {
        return;
    }
    // The rebuild resets the content size to the image's, so the current size is saved and put
    // back, and it becomes the preferred size.
    CCSize contentSize = m_obContentSize;
    updateWithBatchNode(_scale9Image, m_spriteRect, m_bSpriteFrameRotated, capInsets);
    setContentSize(contentSize);
    m_preferredSize = contentSize;
}

void CCScale9Sprite::updateCapInset()
{
    CCRect insets;
    // All four at zero falls back to the default thirds.
    if (m_insetLeft == 0 && m_insetTop == 0 && m_insetRight == 0 && m_insetBottom == 0)
    {
        insets = CCRectZero;
    }
    else
    {
        // Example: an image 90 by 60 with left 10, top 5, right 20 and bottom 15 gives a centre at
        // (10, 5) sized 60 by 40. Insets adding up past the image give a negative size, which the
        // rebuild cuts to 0.
        insets = CCRectMake(m_insetLeft, m_insetTop, m_spriteRect.size.width - m_insetLeft - m_insetRight,
                            m_spriteRect.size.height - m_insetTop - m_insetBottom);
    }
    setCapInsets(insets);
}

float CCScale9Sprite::getInsetLeft()
{
    return m_insetLeft;
}

void CCScale9Sprite::setInsetLeft(float value)
{
    // Each single-inset setter rebuilds all nine slices at once.
    m_insetLeft = value;
    updateCapInset();
}

float CCScale9Sprite::getInsetTop()
{
    return m_insetTop;
}

void CCScale9Sprite::setInsetTop(float value)
{
    m_insetTop = value;
    updateCapInset();
}

float CCScale9Sprite::getInsetRight()
{
    return m_insetRight;
}

void CCScale9Sprite::setInsetRight(float value)
{
    m_insetRight = value;
    updateCapInset();
}

float CCScale9Sprite::getInsetBottom()
{
    return m_insetBottom;
}

void CCScale9Sprite::setInsetBottom(float value)
{
    m_insetBottom = value;
    updateCapInset();
}

// -- Colour ----------------------------------------------------------------------------------

void CCScale9Sprite::updateSliceColors()
{
    // The slices are the batch node's children, so this node's displayed colour and opacity are
    // pushed to each sprite among them, with the batch node standing between.
    if (!_scale9Image || !_scale9Image->getChildren())
    {
        return;
    }
    CCArray* children = _scale9Image->getChildren();
    for (unsigned int i = 0; i < children->count(); i++)
    {
        if (CCSprite* sprite = dynamic_cast<CCSprite*>(children->objectAtIndex(i)))
        {
            sprite->updateDisplayedColor(_displayedColor);
            sprite->updateDisplayedOpacity(_displayedOpacity);
        }
    }
}

void CCScale9Sprite::setOpacityModifyRGB(bool bValue)
{
    // Stored, and passed to each child of the batch node that takes colour.
    _opacityModifyRGB = bValue;
    if (!_scale9Image || !_scale9Image->getChildren())
    {
        return;
    }
    CCArray* children = _scale9Image->getChildren();
    for (unsigned int i = 0; i < children->count(); i++)
    {
        if (CCRGBAProtocol* node = dynamic_cast<CCRGBAProtocol*>(children->objectAtIndex(i)))
        {
            node->setOpacityModifyRGB(bValue);
        }
    }
}

bool CCScale9Sprite::isOpacityModifyRGB()
{
    return _opacityModifyRGB;
}

void CCScale9Sprite::setOpacity(GLubyte opacity)
{
    // Each colour and opacity change goes to the base first, then to every slice.
    CCNodeRGBA::setOpacity(opacity);
    updateSliceColors();
}

void CCScale9Sprite::updateDisplayedOpacity(GLubyte parentOpacity)
{
    CCNodeRGBA::updateDisplayedOpacity(parentOpacity);
    updateSliceColors();
}

void CCScale9Sprite::setColor(const ccColor3B& color)
{
    CCNodeRGBA::setColor(color);
    updateSliceColors();
}

void CCScale9Sprite::updateDisplayedColor(const ccColor3B& parentColor)
{
    CCNodeRGBA::updateDisplayedColor(parentColor);
    updateSliceColors();
}

NS_CC_EXT_END
