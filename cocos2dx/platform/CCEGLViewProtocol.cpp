/*
 * Fits the game's design resolution into the platform frame and routes platform touches to the
 * engine in design points. setDesignResolutionSize derives the two scale factors and the centred
 * viewport rectangle. Every later conversion uses them: touch positions, glViewport, glScissor and
 * the reverse. Each finger's platform id maps to one of CC_MAX_TOUCHES slots, tracked by a bit
 * mask, and the slot holds one retained CCTouch from begin until end or cancel. A single
 * process-wide interceptor is offered each touch first, in frame pixels, and whatever it takes
 * never reaches the touch delegate.
 */
#include "CCEGLViewProtocol.h"
#include "shaders/ccGLStateCache.h"
#include "CCDirector.h"
#include "CCEGLView.h"
#include "ccMacros.h"
#include "cocoa/CCSet.h"
#include "touch_dispatcher/CCTouch.h"
#include "touch_dispatcher/CCTouchDispatcher.h"
#include <algorithm>
#include <cmath>
#include <cstring>

NS_CC_BEGIN

namespace
{
// Shared by every view and reached only through the static accessors; the view never deletes it.
CCInputInterceptor* s_pInputInterceptor = NULL;

// Offers one touch to the interceptor; true when it took it.
bool intercepted(int phase, int id, float x, float y)
{
    // A new finger goes to the interceptor only while it is taking input, but moves, ends and
    // cancellations are offered whatever its state, so it can finish the fingers it began.
    if (!s_pInputInterceptor || (phase == CCTOUCHBEGAN && !s_pInputInterceptor->isTakingInput()))
    {
        return false;
    }
    return s_pInputInterceptor->interceptTouch(phase, id, x, y);
}
} // namespace

void CCEGLViewProtocol::setInputInterceptor(CCInputInterceptor* pInterceptor)
{
    s_pInputInterceptor = pInterceptor;
}

CCInputInterceptor* CCEGLViewProtocol::getInputInterceptor()
{
    return s_pInputInterceptor;
}

bool CCEGLViewProtocol::isInputIntercepted()
{
    return s_pInputInterceptor && s_pInputInterceptor->isTakingInput();
}

CCEGLViewProtocol::CCEGLViewProtocol()
    : m_pDelegate(NULL), m_uIndexBitsUsed(0), m_fScaleX(1.0f), m_fScaleY(1.0f),
      m_eResolutionPolicy(kResolutionUnKnown)
{
    // strncpy leaves a source that fills the buffer unterminated, so the last byte is set by hand.
    strncpy(m_szViewName, "Cocos2dxWin32", sizeof(m_szViewName));
    m_szViewName[sizeof(m_szViewName) - 1] = '\0';
    for (int i = 0; i < CC_MAX_TOUCHES; i++)
    {
        m_pTouches[i] = NULL;
    }
}

CCEGLViewProtocol::~CCEGLViewProtocol()
{
    // Fingers still down when the view goes.
    for (int i = 0; i < CC_MAX_TOUCHES; i++)
    {
        // Released without telling the delegate; no cancellation is sent for these fingers.
        CC_SAFE_RELEASE_NULL(m_pTouches[i]);
    }
}

void CCEGLViewProtocol::setDesignResolutionSize(float width, float height, ResolutionPolicy resolutionPolicy)
{
    CCAssert(resolutionPolicy != kResolutionUnKnown, "should set resolutionPolicy");
    // The assertion may be compiled out, so the same cases are rejected here too; a zero size
    // would make the scale divisions below infinite.
    if (width == 0.0f || height == 0.0f || resolutionPolicy == kResolutionUnKnown)
    {
        return;
    }
    if (m_obScreenSize.width <= 0.0f || m_obScreenSize.height <= 0.0f)
    {
        // Nothing to fit into yet; keep the request so a later frame size can apply it.
        m_obDesignResolutionSize.setSize(width, height);
        m_eResolutionPolicy = resolutionPolicy;
        return;
    }

    m_obDesignResolutionSize.setSize(width, height);

    // Worked with a 1280x720 frame and a 960x640 design: scaleX = 1.333 and scaleY = 1.125;
    // kResolutionExactFit keeps both and stretches the picture.
    m_fScaleX = m_obScreenSize.width / m_obDesignResolutionSize.width;
    m_fScaleY = m_obScreenSize.height / m_obDesignResolutionSize.height;

    if (resolutionPolicy == kResolutionNoBorder)
    {
        // The larger factor, 1.333 in the example, makes the design area overflow the frame:
        // 1280x853, with about 67 pixels cut off above and below.
        m_fScaleX = m_fScaleY = std::max(m_fScaleX, m_fScaleY);
    }
    if (resolutionPolicy == kResolutionShowAll)
    {
        // The smaller factor, 1.125, gives a 1080x720 viewport with 100-pixel bars on the left and
        // right.
        m_fScaleX = m_fScaleY = std::min(m_fScaleX, m_fScaleY);
    }
    if (resolutionPolicy == kResolutionFixedHeight)
    {
        // The height factor is used for both axes and the design width is resized to fill the
        // frame: ceil(1280 / 1.125) = 1138 points, so the viewport can be a fraction of a pixel
        // wider than the frame.
        m_fScaleX = m_fScaleY;
        m_obDesignResolutionSize.width = ceilf(m_obScreenSize.width / m_fScaleX);
    }
    if (resolutionPolicy == kResolutionFixedWidth)
    {
        // The mirror case: with 1.333 on both axes the design height becomes 720 / 1.333, about
        // 540 points.
        m_fScaleY = m_fScaleX;
        m_obDesignResolutionSize.height = ceilf(m_obScreenSize.height / m_fScaleY);
    }

    // The viewport is the scaled design area, centred in the frame.
    float viewPortW = m_obDesignResolutionSize.width * m_fScaleX;
    float viewPortH = m_obDesignResolutionSize.height * m_fScaleY;
    // The origin offsets are negative when the viewport overflows (NoBorder) and positive when
    // bars appear (ShowAll). Touch conversions subtract them, and the viewport and scissor calls
    // add them.
    m_obViewPortRect.setRect((m_obScreenSize.width - viewPortW) / 2, (m_obScreenSize.height - viewPortH) / 2,
                             viewPortW, viewPortH);

    m_eResolutionPolicy = resolutionPolicy;

    // The director's window size is the design size; a view the director does not use yet
    // leaves it alone (the director reads the size when it is given the view).
    CCDirector* director = CCDirector::sharedDirector();
    if (director->getOpenGLView() != NULL &&
        static_cast<CCEGLViewProtocol*>(director->getOpenGLView()) == this)
    {
        director->m_obWinSizeInPoints = getDesignResolutionSize();
        director->createStatsLabel();
        director->setGLDefaultValues();
    }
}

const CCSize& CCEGLViewProtocol::getDesignResolutionSize() const
{
    return m_obDesignResolutionSize;
}

const CCSize& CCEGLViewProtocol::getFrameSize() const
{
    return m_obScreenSize;
}

void CCEGLViewProtocol::setFrameSize(float width, float height)
{
    // Scale factors and viewport keep their old values; only a following setDesignResolutionSize
    // recomputes them from the new frame.
    m_obDesignResolutionSize = m_obScreenSize = CCSizeMake(width, height);
}

CCSize CCEGLViewProtocol::getVisibleSize() const
{
    if (m_eResolutionPolicy == kResolutionNoBorder)
    {
        // The frame measured in design points: in the NoBorder example, 1280 / 1.333 by 720 /
        // 1.333 gives 960x540, less than the 960x640 design.
        return CCSizeMake(m_obScreenSize.width / m_fScaleX, m_obScreenSize.height / m_fScaleY);
    }
    return m_obDesignResolutionSize;
}

CCPoint CCEGLViewProtocol::getVisibleOrigin() const
{
    if (m_eResolutionPolicy == kResolutionNoBorder)
    {
        // Half of the cut-off part on each axis: (640 - 540) / 2 = 50 points up from the design
        // origin in the example, and 0 across.
        return CCPointMake((m_obDesignResolutionSize.width - m_obScreenSize.width / m_fScaleX) / 2,
                           (m_obDesignResolutionSize.height - m_obScreenSize.height / m_fScaleY) / 2);
    }
    return CCPointZero;
}

void CCEGLViewProtocol::setTouchDelegate(EGLTouchDelegate* pDelegate)
{
    m_pDelegate = pDelegate;
}

void CCEGLViewProtocol::setViewPortInPoints(float x, float y, float w, float h)
{
    // Pending draws are flushed before the GL state changes.
    ccGLFlushPendingDraws();
    // Design points become frame pixels by scaling and then shifting by the viewport origin. In
    // the ShowAll example, (0, 0, 960, 640) becomes glViewport(100, 0, 1080, 720), and the casts
    // truncate toward zero.
    glViewport((GLint)(x * m_fScaleX + m_obViewPortRect.origin.x),
               (GLint)(y * m_fScaleY + m_obViewPortRect.origin.y), (GLsizei)(w * m_fScaleX),
               (GLsizei)(h * m_fScaleY));
}

void CCEGLViewProtocol::setScissorInPoints(float x, float y, float w, float h)
{
    ccGLFlushPendingDraws();
    // Same mapping as the viewport; because of the truncation, a box read back through
    // getScissorRect can differ by less than one pixel's worth of points.
    glScissor((GLint)(x * m_fScaleX + m_obViewPortRect.origin.x),
              (GLint)(y * m_fScaleY + m_obViewPortRect.origin.y), (GLsizei)(w * m_fScaleX),
              (GLsizei)(h * m_fScaleY));
}

bool CCEGLViewProtocol::isScissorEnabled()
{
    return glIsEnabled(GL_SCISSOR_TEST) != GL_FALSE;
}

CCRect CCEGLViewProtocol::getScissorRect()
{
    GLint params[4] = {0, 0, 0, 0};
    glGetIntegerv(GL_SCISSOR_BOX, params);
    // The inverse of setScissorInPoints: from the GL box in frame pixels back to design points.
    float x = (params[0] - m_obViewPortRect.origin.x) / m_fScaleX;
    float y = (params[1] - m_obViewPortRect.origin.y) / m_fScaleY;
    float w = params[2] / m_fScaleX;
    float h = params[3] / m_fScaleY;
    return CCRectMake(x, y, w, h);
}

void CCEGLViewProtocol::setViewName(const char* pszViewName)
{
    // NULL or an empty name keeps the current one; names longer than 49 characters are cut.
    if (pszViewName != NULL && strlen(pszViewName) > 0)
    {
        strncpy(m_szViewName, pszViewName, sizeof(m_szViewName));
        m_szViewName[sizeof(m_szViewName) - 1] = '\0';
    }
}

const char* CCEGLViewProtocol::getViewName()
{
    return m_szViewName;
}

// -- Touches ---------------------------------------------------------------------------------

int CCEGLViewProtocol::getUnUsedIndex()
{
    // Takes the lowest free slot. With bits 0b0101 (slots 0 and 2 in use) it returns 1 and leaves
    // 0b0111; it returns -1 when every slot is taken.
    for (int i = 0; i < CC_MAX_TOUCHES; i++)
    {
        if (!(m_uIndexBitsUsed & (1u << i)))
        {
            m_uIndexBitsUsed |= (1u << i);
            return i;
        }
    }
    return -1;
}

void CCEGLViewProtocol::removeUsedIndexBit(int index)
{
    // Indexes outside 0..CC_MAX_TOUCHES-1 are ignored rather than shifting by an out-of-range
    // amount.
    if (index >= 0 && index < CC_MAX_TOUCHES)
    {
        m_uIndexBitsUsed &= ~(1u << index);
    }
}

int CCEGLViewProtocol::getActiveTouchCount() const
{
    // Counts the ids in the table; begin adds them, and end, cancel and cancelActiveTouches remove
    // them.
    return (int)m_touchIndexById.size();
}

void CCEGLViewProtocol::handleTouchesBegin(int num, int ids[], float xs[], float ys[])
{
    CCSet set;
    for (int i = 0; i < num; ++i)
    {
        int id = ids[i];
        // A finger already down does not begin again.
        if (m_touchIndexById.count(id) || intercepted(CCTOUCHBEGAN, id, xs[i], ys[i]))
        {
            continue;
        }
        // The id is mapped only after a slot is found, so a finger refused for lack of slots stays
        // unknown; its later moves and ends are logged and skipped.
        int nUnusedIndex = getUnUsedIndex();
        if (nUnusedIndex == -1)
        {
            CCLOG("The touches is more than MAX_TOUCHES, nUnusedIndex = %d", nUnusedIndex);
            continue;
        }
        // The touch's single reference belongs to the view until the finger ends. With the ShowAll
        // example, pixel x 640 becomes (640 - 100) / 1.125 = 480 design points.
        CCTouch* pTouch = m_pTouches[nUnusedIndex] = new CCTouch();
        pTouch->setTouchInfo(nUnusedIndex, (xs[i] - m_obViewPortRect.origin.x) / m_fScaleX,
                             (ys[i] - m_obViewPortRect.origin.y) / m_fScaleY);
        m_touchIndexById[id] = nUnusedIndex;
        set.addObject(pTouch);
    }

    // A set left empty, because every finger was a repeat, was intercepted or went over the limit,
    // is not delivered.
    if (set.count() == 0)
    {
        CCLOG("touchesBegan: count = 0");
        return;
    }
    if (m_pDelegate)
    {
        m_pDelegate->touchesBegan(&set, NULL);
    }
}

void CCEGLViewProtocol::handleTouchesMove(int num, int ids[], float xs[], float ys[])
{
    CCSet set;
    for (int i = 0; i < num; ++i)
    {
        // Offered to the interceptor before the table lookup, so a finger the interceptor began,
        // which the view never mapped, is finished there.
        if (intercepted(CCTOUCHMOVED, ids[i], xs[i], ys[i]))
        {
            continue;
        }
        std::map<int, int>::iterator it = m_touchIndexById.find(ids[i]);
        if (it == m_touchIndexById.end())
        {
            CCLOG("if the index doesn't exist, it is an error");
            continue;
        }
        CCTouch* pTouch = m_pTouches[it->second];
        if (!pTouch)
        {
            CCLOG("Moving touches with id: %d error", ids[i]);
            continue;
        }
        pTouch->setTouchInfo(it->second, (xs[i] - m_obViewPortRect.origin.x) / m_fScaleX,
                             (ys[i] - m_obViewPortRect.origin.y) / m_fScaleY);
        set.addObject(pTouch);
    }

    if (set.count() == 0)
    {
        CCLOG("touchesMoved: count = 0");
        return;
    }
    if (m_pDelegate)
    {
        m_pDelegate->touchesMoved(&set, NULL);
    }
}

void CCEGLViewProtocol::getSetOfTouchesEndOrCancel(CCSet& set, int phase, int num, int ids[], float xs[],
                                                   float ys[])
{
    for (int i = 0; i < num; ++i)
    {
        if (intercepted(phase, ids[i], xs[i], ys[i]))
        {
            continue;
        }
        // An id never mapped, or already removed by cancelActiveTouches, is logged and skipped.
        std::map<int, int>::iterator it = m_touchIndexById.find(ids[i]);
        if (it == m_touchIndexById.end())
        {
            CCLOG("if the index doesn't exist, it is an error");
            continue;
        }
        int index = it->second;
        CCTouch* pTouch = m_pTouches[index];
        if (pTouch)
        {
            pTouch->setTouchInfo(index, (xs[i] - m_obViewPortRect.origin.x) / m_fScaleX,
                                 (ys[i] - m_obViewPortRect.origin.y) / m_fScaleY);
            // The set keeps the touch alive through the delivery; the view lets go of it now.
            set.addObject(pTouch);
            pTouch->release();
            m_pTouches[index] = NULL;
        }
        else
        {
            CCLOG("Ending touches with id: %d error", ids[i]);
        }
        // Slot and id are freed in either case, so a broken entry does not hold a slot for good.
        removeUsedIndexBit(index);
        m_touchIndexById.erase(it);
    }
}

void CCEGLViewProtocol::handleTouchesEnd(int num, int ids[], float xs[], float ys[])
{
    CCSet set;
    // Shares the collection step with cancellation; only the delegate callback differs.
    getSetOfTouchesEndOrCancel(set, CCTOUCHENDED, num, ids, xs, ys);
    if (set.count() == 0)
    {
        CCLOG("touchesEnded or touchesCancel: count = 0");
        return;
    }
    if (m_pDelegate)
    {
        m_pDelegate->touchesEnded(&set, NULL);
    }
}

void CCEGLViewProtocol::handleTouchesCancel(int num, int ids[], float xs[], float ys[])
{
    CCSet set;
    getSetOfTouchesEndOrCancel(set, CCTOUCHCANCELLED, num, ids, xs, ys);
    if (set.count() == 0)
    {
        CCLOG("touchesEnded or touchesCancel: count = 0");
        return;
    }
    if (m_pDelegate)
    {
        m_pDelegate->touchesCancelled(&set, NULL);
    }
}

void CCEGLViewProtocol::cancelActiveTouches()
{
    CCSet set;
    // Not offered to the interceptor: every finger the view follows has its touch moved into one
    // set and its slot freed.
    for (std::map<int, int>::iterator it = m_touchIndexById.begin(); it != m_touchIndexById.end(); ++it)
    {
        int index = it->second;
        if (CCTouch* pTouch = m_pTouches[index])
        {
            set.addObject(pTouch);
            pTouch->release();
            m_pTouches[index] = NULL;
        }
        removeUsedIndexBit(index);
    }
    // The table is cleared after the loop rather than entry by entry, so the iteration stays
    // valid; the delegate runs only after all slots are freed.
    m_touchIndexById.clear();
    if (set.count() > 0 && m_pDelegate)
    {
        m_pDelegate->touchesCancelled(&set, NULL);
    }
}

const CCRect& CCEGLViewProtocol::getViewPortRect() const
{
    // The frame-pixel rectangle computed by setDesignResolutionSize; its origin is the offset that
    // touch positions are corrected by.
    return m_obViewPortRect;
}

float CCEGLViewProtocol::getScaleX() const
{
    return m_fScaleX;
}

float CCEGLViewProtocol::getScaleY() const
{
    return m_fScaleY;
}

NS_CC_END
