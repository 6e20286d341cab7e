/*
 * Lays out, hit-tests and draws a tree of rich-text cells. A container owns a singly linked list
 * of child cells. Its layout first lays each child out at the inner width, then flows the children
 * left to right into lines, splitting text cells to fit, and shifts each finished line for
 * alignment and for the tallest part above its baseline. Each layout is cached by the offered
 * width, and structural or size setters reset that cache. Hit tests, anchor lookup and drawing
 * walk the same tree, and each container adds its own position before handing on to its children.
 */
#include "HtmlCells.h"

#include "HtmlRenderInterface.h"

#include <algorithm>
#include <climits>

NS_CC_BEGIN

namespace
{

// Positions and sizes stay far inside int, whatever the markup adds up to.
const long long kMaxExtent = 1 << 30;

// Clamps to plus or minus 1 << 30, so adding two clamped values still fits in an int; for example,
// 3,000,000,000 becomes 1073741824.
int clampExtent(long long value)
{
    return static_cast<int>(std::max(-kMaxExtent, std::min(kMaxExtent, value)));
}

// A function-local static, built once on first use; text cells without a font tag measure and draw
// with it.
const ccFontDefinition& defaultFontDefinition()
{
    static const ccFontDefinition s_font;
    return s_font;
}

} // namespace

// ---------------------------------------------------------------------------------------------
// HtmlCell

HtmlCell::HtmlCell()
    : m_pNext(NULL), m_pParent(NULL), m_width(0), m_height(0), m_descent(0), m_x(0), m_y(0), m_enabled(true)
{
}

void HtmlCell::setPos(int x, int y)
{
    m_x = x;
    m_y = y;
}

// A disabled cell never answers. A point inside the box is a hit whatever the flags are. Under
// flag 4 the cell counts as lying after the point when the point is above it, or within its rows
// and left of its right edge. Under flag 2 it counts as lying before when the point is below it,
// or at or past its top-left corner.
HtmlCell* HtmlCell::findCellByPos(int x, int y, int flags)
{
    if (!isEnabled())
    {
        return NULL;
    }
    if (x >= 0 && x < m_width && y >= 0 && y < m_height)
    {
        return this;
    }
    if ((flags & 4) && (y < 0 || (y < m_height && x < m_width)))
    {
        return this;
    }
    if ((flags & 2) && (y >= m_height || (y >= 0 && x >= 0)))
    {
        return this;
    }
    return NULL;
}

// Matches only when the cell's link target equals the name exactly; a cell outside any link never
// matches.
HtmlCell* HtmlCell::findAnchor(const std::string& name)
{
    if (m_link.m_pTag && m_link.m_pTag->getHref() == name)
    {
        return this;
    }
    return NULL;
}

// ---------------------------------------------------------------------------------------------
// HtmlContainerCell

HtmlContainerCell::HtmlContainerCell()
    : m_pFirstChild(NULL), m_pLastChild(NULL), m_indentLeft(0), m_indentRight(0), m_indentTop(0),
      m_indentBottom(0), m_minHeight(0), m_maxTotalWidth(0), m_hAlign(kHAlignLeft),
      m_minHeightAlign(kVAlignBottom), m_vAlign(kVAlignBottom), m_lastLayoutWidth(-1), m_widthValue(100),
      m_widthUnit(kHtmlUnitPercent), m_backgroundKind(0), m_backgroundColor(ccc4(0, 0, 0, 0)),
      m_border(false), m_borderColor(ccc4(0, 0, 0, 0)), m_pTag(NULL), m_maxLineWidth(0), m_widestLine(0)
{
}

HtmlContainerCell::~HtmlContainerCell()
{
    deleteChildren();
}

// Appends the cell together with any chain hanging from its next pointer, and the container takes
// ownership of every cell in that chain. The walk is needed both to set each parent and to find
// the new last child.
void HtmlContainerCell::insertCell(HtmlCell* cell)
{
    if (m_pLastChild)
    {
        m_pLastChild->setNext(cell);
    }
    else
    {
        m_pFirstChild = cell;
    }
    HtmlCell* last = cell;
    for (HtmlCell* c = cell; c; c = c->getNext())
    {
        c->setParent(this);
        last = c;
    }
    m_pLastChild = last;
    // The structure changed, so the next layout has to run even at the same width.
    m_lastLayoutWidth = -1;
}

void HtmlContainerCell::insertCellAfter(HtmlCell* cell, HtmlCell* after)
{
    // The cell may head a chain of its own; the list goes on after the chain's end. Only the
    // chain is walked, so splitting a long text stays linear.
    HtmlCell* tail = cell;
    cell->setParent(this);
    while (tail->getNext())
    {
        tail = tail->getNext();
        tail->setParent(this);
    }
    HtmlCell* rest = after->getNext();
    tail->setNext(rest);
    after->setNext(cell);
    // The chain's tail becomes the last child only when it was inserted after the old last child.
    if (!rest)
    {
        m_pLastChild = tail;
    }
    m_lastLayoutWidth = -1;
}

// Frees every child still linked here; cells detached earlier are not touched.
void HtmlContainerCell::deleteChildren()
{
    HtmlCell* child = m_pFirstChild;
    while (child)
    {
        HtmlCell* next = child->getNext();
        delete child;
        child = next;
    }
    m_pFirstChild = NULL;
    m_pLastChild = NULL;
    // Emptied content needs a new layout even at the same width.
    m_lastLayoutWidth = -1;
}

// Hands back the first child with no next pointer and no parent, and the caller then owns it. The
// cached layout width is left unchanged.
HtmlCell* HtmlContainerCell::detachFirstChild()
{
    HtmlCell* child = m_pFirstChild;
    if (!child)
    {
        return NULL;
    }
    m_pFirstChild = child->getNext();
    if (m_pLastChild == child)
    {
        m_pLastChild = NULL;
    }
    child->setNext(NULL);
    child->setParent(NULL);
    return child;
}

void HtmlContainerCell::setWidthFloat(int value, HtmlUnit unit)
{
    m_widthValue = value;
    m_widthUnit = unit;
    m_lastLayoutWidth = -1;
}

void HtmlContainerCell::setMinHeight(int height, VAlign align)
{
    m_minHeight = height;
    m_minHeightAlign = align;
    m_lastLayoutWidth = -1;
}

// A percent indent is stored negated and resolved against the width at layout time, and the same
// value goes to all four sides; for example, setIndent(5, true) stores -5.
void HtmlContainerCell::setIndent(int value, bool percent)
{
    int indent = percent ? -value : value;
    m_indentLeft = m_indentRight = m_indentTop = m_indentBottom = indent;
    m_lastLayoutWidth = -1;
}

// A colour whose four channels are all zero is ignored, which leaves any earlier background in
// place. Any other colour selects kind 1, which draw fills as a rectangle.
void HtmlContainerCell::setBackgroundColor(const ccColor4B& color)
{
    if (color.r == 0 && color.g == 0 && color.b == 0 && color.a == 0)
    {
        return;
    }
    m_backgroundKind = 1;
    m_backgroundColor = color;
}

// An empty name is ignored; otherwise the cell takes kind 2, an image stretched over the cell when
// it is drawn.
void HtmlContainerCell::setBackgroundImage(const std::string& name)
{
    if (name.empty())
    {
        return;
    }
    m_backgroundKind = 2;
    m_backgroundImage = name;
}

void HtmlContainerCell::setBorder(const ccColor4B& color)
{
    m_border = true;
    m_borderColor = color;
}

// For example, an indent of -10 on a width of 300 gives 30 pixels; a non-negative indent is
// returned as it is.
int HtmlContainerCell::resolveIndent(int indent, int width)
{
    return indent < 0 ? clampExtent(static_cast<long long>(width) * -static_cast<long long>(indent) / 100)
                      : indent;
}

void HtmlContainerCell::layout(int W, bool autoBreak, int filterMask)
{
    // The base call resets this cell's position to (0, 0) before the cache check; the parent's
    // flow then places it again.
    HtmlCell::layout(W, autoBreak, filterMask);
    // The width is the same as at the last completed layout and nothing reset the cache, so the
    // sizes and child positions from then still hold.
    if (W == m_lastLayoutWidth)
    {
        return;
    }
    m_lastLayoutWidth = W;
    // The width collapses to 0 and the children are laid out at 0 without breaking. Height and
    // child positions keep their earlier values.
    if (W < 1)
    {
        m_width = 0;
        for (HtmlCell* child = m_pFirstChild; child; child = child->getNext())
        {
            child->layout(0, false, filterMask);
        }
        return;
    }

    long long width;
    // In percent, a value of 80 on W = 500 gives 400, and -20 means 80 percent, which also gives
    // 400. In pixels, 300 gives 300, and -20 on W = 500 gives 480. The default of 100 percent
    // takes all of W.
    if (m_widthUnit == kHtmlUnitPercent)
    {
        width = m_widthValue < 0 ? (m_widthValue + 100LL) * W / 100
                                 : static_cast<long long>(m_widthValue) * W / 100;
    }
    else
    {
        width = m_widthValue < 0 ? static_cast<long long>(W) + m_widthValue : m_widthValue;
    }
    m_width = clampExtent(width);

    const int L = resolveIndent(m_indentLeft, m_width);
    const int R = resolveIndent(m_indentRight, m_width);
    // Every child is laid out before the flow starts, so the sizes read below are current; each
    // child gets the width left after both indents.
    if (m_pFirstChild)
    {
        for (HtmlCell* child = m_pFirstChild; child; child = child->getNext())
        {
            child->layout(clampExtent(static_cast<long long>(m_width) - (L + R)), autoBreak, filterMask);
        }
    }

    // S is the line width the flow breaks against. x is the pen position on the current line, and
    // y is the top of the current line, starting below the top indent.
    const long long S = static_cast<long long>(m_width) - L - R;
    long long x = 0;
    long long y = m_indentTop;
    long long ysizeup = 0;
    long long ysizedown = 0;
    long long curLineWidth = 0;
    long long maxTotalWidth = 0;
    long long maxLineWidth = 0;
    long long lineContent = 0;
    long long widestLine = 0;
    long long base = 0;
    HtmlCell* lineFirst = m_pFirstChild;

    for (HtmlCell* C = m_pFirstChild; C;)
    {
        if (C->isEnabled())
        {
            // Each cell is placed against a line baseline at 0, with y growing downward. Bottom
            // alignment hangs the cell above the baseline by its full height, middle by half of
            // it, and top places it below. For example, a bottom-aligned cell of height 20 and
            // descent 0 gets y = -20 and ysizeup = 20; when the line closes, y gains 20 and the
            // cell lands on the line's top.
            switch (m_vAlign)
            {
            case kVAlignTop:
                base = 0;
                break;
            case kVAlignBottom:
                base = -C->getHeight();
                break;
            case kVAlignMiddle:
                base = -C->getHeight() / 2;
                break;
            }
            long long d = C->getHeight() + base;
            ysizedown = std::max(ysizedown, C->getDescent() + d);
            if (C->getDescent() + base < -ysizeup)
            {
                ysizeup = -(C->getDescent() + base);
            }
            C->setPos(clampExtent(x), clampExtent(base + C->getDescent()));
            // A cell wider than the space left is asked to shrink. A text cell does this by
            // splitting, and the rest goes into a new cell after it, which this loop then reaches
            // as N.
            if (autoBreak && x + C->getWidth() > S)
            {
                C->fitWidth(clampExtent(S - x));
            }
            x += C->getWidth();
            // curLineWidth is never reset, so it ends as the sum of the unbroken widths of all
            // enabled children; lineContent is reset on each line.
            curLineWidth += C->getMaxTotalWidth();
            lineContent += C->getContentWidth();
        }

        HtmlCell* N = C->getNext();
        // nextWord is the width of N plus the cells after it up to the next break point, which is
        // what has to fit on this line if no break comes before N.
        long long nextWord = 0;
        for (HtmlCell* n = N; n; n = n->getNext())
        {
            if (n != N && n->isLinebreakAllowed())
            {
                break;
            }
            nextWord += n->getWidth();
        }

        // If that word would overflow while space is still left, N is split so that its head fills
        // the rest of the line. Setting nextWord to S - x then keeps the head on this line,
        // because x + nextWord equals S and is not larger.
        if (autoBreak && N && x + nextWord > S && x < S && !C->forcesLineBreak() &&
            N->fitWidth(clampExtent(S - x)))
        {
            nextWord = S - x;
        }

        // A line closes after the last child, after a cell that forces a break, or when the next
        // word overflows and N is a place where a line may break. By default a zero-size cell is
        // not such a place, so it stays on the current line.
        if (!N || C->forcesLineBreak() || (x + nextWord > S && N->isLinebreakAllowed()))
        {
            maxLineWidth = std::max(maxLineWidth, x);
            widestLine = std::max(widestLine, lineContent);
            ysizeup = std::max(0LL, ysizeup);
            ysizedown = std::max(0LL, ysizedown);
            // Right and center offsets come from the spare width S - x and are clamped at 0, so an
            // overlong line stays at the left indent. For example, S = 200 and x = 150 centered
            // gives 25, and L is then added.
            long long offset = 0;
            if (m_hAlign == kHAlignRight)
            {
                offset = S - x;
            }
            else if (m_hAlign == kHAlignCenter)
            {
                offset = (S - x) / 2;
            }
            offset = std::max(0LL, offset) + L;
            y += ysizeup;
            const int dy = clampExtent(y);
            // Every line except a justified line with more lines after it gets a single shift: the
            // alignment offset across, and the line's top plus its upward extent down.
            if (!(m_hAlign == kHAlignJustify && N))
            {
                for (HtmlCell* c = lineFirst; c != N; c = c->getNext())
                {
                    c->setPos(clampExtent(c->getPosX() + offset),
                              clampExtent(static_cast<long long>(c->getPosY()) + dy));
                }
            }
            else
            {
                // step is the spare width and total is the number of gaps, one less than the
                // enabled break points on the line. For example, a spare width of 30 with four
                // break points gives three gaps; the second, third and fourth break points, with
                // the cells after each, move 10, 20 and 30 to the right, so the line ends at S.
                long long step = S - x;
                long long total = 0;
                if (step > 0)
                {
                    for (HtmlCell* c = lineFirst; c != N; c = c->getNext())
                    {
                        if (c->isEnabled() && c->isLinebreakAllowed())
                        {
                            ++total;
                        }
                    }
                    --total;
                    if (total <= 0)
                    {
                        step = 0;
                    }
                }
                if (step > 0)
                {
                    HtmlCell* c = lineFirst;
                    // Up to and including the first cell a line may break before: no extra space.
                    for (; c != N; c = c->getNext())
                    {
                        if (!c->isEnabled())
                        {
                            continue;
                        }
                        c->setPos(clampExtent(c->getPosX() + L),
                                  clampExtent(static_cast<long long>(c->getPosY()) + dy));
                        if (c->isLinebreakAllowed())
                        {
                            c = c->getNext();
                            break;
                        }
                    }
                    // n counts the break points passed so far, so the cells between two break
                    // points share the shift of the break point before them.
                    long long n = 0;
                    for (; c != N; c = c->getNext())
                    {
                        if (c->isEnabled() && c->isLinebreakAllowed())
                        {
                            ++n;
                        }
                        if (c->isEnabled())
                        {
                            c->setPos(clampExtent(c->getPosX() + L + n * step / total),
                                      clampExtent(static_cast<long long>(c->getPosY()) + dy));
                        }
                    }
                }
                else
                {
                    // With no spare width or fewer than two break points, the line is left
                    // aligned.
                    for (HtmlCell* c = lineFirst; c != N; c = c->getNext())
                    {
                        if (c->isEnabled())
                        {
                            c->setPos(clampExtent(c->getPosX() + L),
                                      clampExtent(static_cast<long long>(c->getPosY()) + dy));
                        }
                    }
                }
            }
            y += ysizedown;
            x = 0;
            ysizeup = ysizedown = 0;
            lineContent = 0;
            lineFirst = N;
        }
        C = N;
    }

    // After the last line closes, ysizeup and ysizedown are zero again, so the height is the
    // bottom of the last line plus the bottom indent; with no children it is just the two indents.
    long long height = y + ysizedown + ysizeup + m_indentBottom;
    // Content shorter than the minimum height is padded. Bottom alignment moves every child down
    // by the whole gap, middle by half of it, and top not at all. For example, content of 40 with
    // a minimum of 100 and middle alignment moves the children down by 30.
    if (height < m_minHeight)
    {
        if (m_minHeightAlign != kVAlignTop)
        {
            long long delta = m_minHeight - height;
            if (m_minHeightAlign == kVAlignMiddle)
            {
                delta /= 2;
            }
            for (HtmlCell* c = m_pFirstChild; c; c = c->getNext())
            {
                c->setPos(c->getPosX(), clampExtent(c->getPosY() + delta));
            }
        }
        height = m_minHeight;
    }
    m_height = clampExtent(height);

    // m_maxTotalWidth is the width with no breaking at all, m_maxLineWidth the widest laid-out
    // line, and m_widestLine the widest line's content; each includes both indents.
    m_maxTotalWidth = clampExtent(std::max(maxTotalWidth, curLineWidth) + L + R);
    m_maxLineWidth = clampExtent(maxLineWidth + L + R);
    m_widestLine = clampExtent(widestLine + L + R);
    // A line can end up wider than S when nothing on it could be split, such as one long
    // unbreakable word; the cell then grows to hold it.
    if (m_width < m_maxLineWidth)
    {
        m_width = m_maxLineWidth;
    }
}

// The modes are checked in the order 1, 4, 2, so flag 1 wins when flags are combined. The
// coordinates passed down are made relative to the child.
HtmlCell* HtmlContainerCell::findCellByPos(int x, int y, int flags)
{
    if (!isEnabled())
    {
        return NULL;
    }
    // Exact mode: the first enabled child whose box holds the point answers recursively, so the
    // hit is the deepest cell at that point. The result is NULL when the point falls between
    // children.
    if (flags & 1)
    {
        for (HtmlCell* c = m_pFirstChild; c; c = c->getNext())
        {
            if (c->isEnabled() && x >= c->getPosX() && x < c->getPosX() + c->getWidth() &&
                y >= c->getPosY() && y < c->getPosY() + c->getHeight())
            {
                return c->findCellByPos(x - c->getPosX(), y - c->getPosY(), flags);
            }
        }
        return NULL;
    }
    // Nearest-after mode: among the children in order, skipping zero-size ones, the first child
    // that contains the point or lies after it and yields a cell wins.
    if (flags & 4)
    {
        for (HtmlCell* c = m_pFirstChild; c; c = c->getNext())
        {
            if (!c->isEnabled() || c->IsFormattingCell())
            {
                continue;
            }
            if (y < c->getPosY() || (y < c->getPosY() + c->getHeight() && x < c->getPosX() + c->getWidth()))
            {
                if (HtmlCell* found = c->findCellByPos(x - c->getPosX(), y - c->getPosY(), flags))
                {
                    return found;
                }
            }
        }
        return NULL;
    }
    // Nearest-before mode: the walk goes forward and stops at the first child lying after the
    // point; the last match found before that point wins.
    if (flags & 2)
    {
        HtmlCell* last = NULL;
        for (HtmlCell* c = m_pFirstChild; c; c = c->getNext())
        {
            if (!c->isEnabled() || c->IsFormattingCell())
            {
                continue;
            }
            if (y < c->getPosY() + c->getHeight() && (y < c->getPosY() || x < c->getPosX()))
            {
                break;
            }
            if (HtmlCell* found = c->findCellByPos(x - c->getPosX(), y - c->getPosY(), flags))
            {
                last = found;
            }
        }
        return last;
    }
    return NULL;
}

// The hit cell's getLink receives this container's coordinates; a leaf ignores them and returns
// its own link, whose tag may be null.
const HtmlLinkInfo* HtmlContainerCell::getLink(int x, int y)
{
    HtmlCell* cell = findCellByPos(x, y, 1);
    return cell ? cell->getLink(x, y) : NULL;
}

int HtmlContainerCell::getMinWidth()
{
    int least = 0;
    for (HtmlCell* c = m_pFirstChild; c; c = c->getNext())
    {
        least = std::min(least, c->getMinWidth());
    }
    return least;
}

// x and y arrive as the parent's absolute origin, and top and bottom bound the visible rows.
void HtmlContainerCell::draw(HtmlRenderInterface* render, int x, int y, int top, int bottom)
{
    if (!isEnabled())
    {
        return;
    }
    x += m_x;
    y += m_y;
    if (m_backgroundKind == 1)
    {
        render->fillRect(x, y, m_width, m_height, m_backgroundColor);
    }
    else if (m_backgroundKind == 2)
    {
        render->drawImage(m_backgroundImage, x, y, m_width, m_height, 0, 0, 1.0f, 1.0f);
    }
    // The horizontal edges end at x + m_width, one pixel past the right edge, which is drawn at x
    // + m_width - 1.
    if (m_border)
    {
        render->drawLine(x, y, x, y + m_height - 1, m_borderColor);
        render->drawLine(x, y, x + m_width, y, m_borderColor);
        render->drawLine(x + m_width - 1, y, x + m_width - 1, y + m_height - 1, m_borderColor);
        render->drawLine(x, y + m_height - 1, x + m_width, y + m_height - 1, m_borderColor);
    }
    // A child lying wholly above top or below bottom gets onHidden instead of draw. The test runs
    // in long long so that a child near the extent limit cannot overflow. Each child receives this
    // container's absolute origin and adds its own offset.
    for (HtmlCell* c = m_pFirstChild; c; c = c->getNext())
    {
        long long childTop = static_cast<long long>(y) + c->getPosY();
        if (bottom < childTop || top >= childTop + c->getHeight())
        {
            c->onHidden();
        }
        else
        {
            c->draw(render, x, y, top, bottom);
        }
    }
}

bool HtmlContainerCell::containsText()
{
    for (HtmlCell* c = m_pFirstChild; c; c = c->getNext())
    {
        if (c->containsText())
        {
            return true;
        }
    }
    return false;
}

// The state spreads to the whole subtree, so disabled content drops out of hit tests, anchor
// search and line flow.
void HtmlContainerCell::setEnable(bool enable)
{
    HtmlCell::setEnable(enable);
    for (HtmlCell* c = m_pFirstChild; c; c = c->getNext())
    {
        c->setEnable(enable);
    }
}

// Searches depth first in child order, skipping disabled subtrees; the container's own link is not
// checked.
HtmlCell* HtmlContainerCell::findAnchor(const std::string& name)
{
    for (HtmlCell* c = m_pFirstChild; c; c = c->getNext())
    {
        if (c->isEnabled())
        {
            if (HtmlCell* found = c->findAnchor(name))
            {
                return found;
            }
        }
    }
    return NULL;
}

void HtmlContainerCell::onHidden()
{
    for (HtmlCell* c = m_pFirstChild; c; c = c->getNext())
    {
        c->onHidden();
    }
}

// ---------------------------------------------------------------------------------------------
// Small cells

HtmlDivCell::HtmlDivCell(TagDiv* tag) : m_pDiv(tag)
{
    // A sized div keeps the tag's width as its width rule and the tag's height as a minimum
    // height, aligned like its content. The m_width and m_height set here only hold until the
    // first layout.
    m_pTag = tag;
    if (tag)
    {
        m_hAlign = tag->getAlign();
        m_vAlign = tag->getVAlign();
        setBackgroundImage(tag->getBackground());
        if (tag->hasSize())
        {
            m_width = tag->getWidth();
            m_height = tag->getHeight();
            setWidthFloat(tag->getWidth(), tag->getWidthUnit());
            setMinHeight(tag->getHeight(), tag->getVAlign());
        }
    }
}

// The cell is laid out only when filterMask shares a bit with the filter's mask, and without a
// filter tag any nonzero mask matches. For example, a mask of 5 against a filter mask of 2 shares
// no bit, so the subtree is disabled and takes up no room on the line.
void HtmlFilterCell::layout(int width, bool autoBreak, int filterMask)
{
    if (static_cast<unsigned int>(filterMask) & (m_pFilter ? m_pFilter->getMask() : 0xFFFFFFFFu))
    {
        setEnable(true);
        HtmlContainerCell::layout(width, autoBreak, filterMask);
    }
    else
    {
        setEnable(false);
    }
}

bool HtmlBrCell::fitWidth(int maxWidth)
{
    // A break takes whatever width is left and always reports success, so the flow never splits it
    // or moves it to a new line. Because a break forces a line break, the line ends right after
    // it.
    m_width = maxWidth;
    return true;
}

// ---------------------------------------------------------------------------------------------
// Text

const ccFontDefinition& HtmlCellText::fontDefinition() const
{
    // Without a font tag, the shared default definition is used.
    return m_font.m_pFont ? m_font.m_pFont->getFontDefinition() : defaultFontDefinition();
}

// The sizes are stored as given by the caller; nothing is measured here.
void HtmlCellText::setText(const HtmlString& text, int width, int height, int descent)
{
    m_text = text;
    m_width = width;
    m_height = height;
    m_descent = descent;
}

HtmlCell* HtmlCellText::splitAt(int count)
{
    // For example, "hello world" split at 6 keeps "hello " here and moves "world" into the new
    // cell. Nothing is split for a count of 0, for a count at or past the end, or when the cell
    // has no parent to insert into.
    if (count <= 0 || static_cast<size_t>(count) >= m_text.size() || !m_pParent)
    {
        return this;
    }
    HtmlCellText* tail = new HtmlCellText(m_pTag);
    tail->m_text = m_text.substr(count);
    m_text.resize(count);
    int width = 0;
    int height = 0;
    if (m_pRender)
    {
        m_pRender->getTextExtent(fontDefinition(), m_text, width, height);
    }
    // Only the width is measured again; height and descent stay as they were, and without a render
    // interface the width becomes 0. The tail's size is left for the caller to set.
    m_width = width;
    m_pParent->insertCellAfter(tail, this);
    // The tail inherits the link and font, so it draws and hit-tests as part of the same text.
    tail->setLink(m_link);
    tail->setFont(m_font);
    return tail;
}

bool HtmlCellText::fitWidth(int maxWidth)
{
    // False means the cell is unchanged: there is no render interface, nothing fits, or everything
    // fits. True means this cell now keeps only the count getFitCount reported, and the rest
    // follows as a measured cell on the same descent.
    if (!m_pRender)
    {
        return false;
    }
    int count = 0;
    m_pRender->getFitCount(fontDefinition(), m_text, maxWidth, count);
    HtmlCell* cell = splitAt(count);
    if (cell == this)
    {
        return false;
    }
    HtmlCellText* tail = static_cast<HtmlCellText*>(cell);
    int width = 0;
    int height = 0;
    m_pRender->getTextExtent(fontDefinition(), tail->m_text, width, height);
    tail->setText(tail->m_text, width, height, m_descent);
    tail->setRenderInterface(m_pRender);
    return true;
}

void HtmlCellText::draw(HtmlRenderInterface* render, int x, int y, int top, int bottom)
{
    // Without a font the text is opaque white. A link in its link state takes the renderer's link
    // colour, which wins over the active-link colour.
    ccColor4B color = m_font.m_pFont ? m_font.m_pFont->getTextColor() : ccc4(255, 255, 255, 255);
    TagA* link = m_link.m_pTag;
    if (link)
    {
        if (link->getLinkState())
        {
            color = render->getLinkColor();
        }
        else if (link->getActiveLinkState())
        {
            color = render->getActiveLinkColor();
        }
    }
    const ccFontDefinition& font = fontDefinition();
    render->drawText(m_text, x + m_x, y + m_y, m_width, m_height, color, font);
    // Only links with a non-empty target are underlined, and only when the renderer asks for it.
    // The line is as long as the measured text and sits one pixel below the cell's bottom.
    if (link && !link->getHref().empty() && render->isLinkUnderlined())
    {
        int width = 0;
        int height = 0;
        render->getTextExtent(font, m_text, width, height);
        // In the text's own colour: an underline nobody can see is no underline.
        int lineY = y + m_y + m_height + 1;
        render->drawLine(x + m_x, lineY, x + m_x + width, lineY, color);
    }
}

// ---------------------------------------------------------------------------------------------
// Images

void HtmlImgCell::setSize(int width, int height, VAlign align)
{
    m_width = width;
    m_height = height;
    // The descent decides how the image sits on the line: top alignment gives the full height,
    // middle gives half, and anything else gives 0. For example, a middle-aligned image of height
    // 40 gets a descent of 20.
    m_descent = align == kVAlignTop ? height : (align == kVAlignMiddle ? height / 2 : 0);
}

void HtmlImgCell::draw(HtmlRenderInterface* render, int x, int y, int top, int bottom)
{
    // With no tag or an empty source nothing is drawn; otherwise the image is stretched to the
    // cell's size.
    if (!m_pImg || m_pImg->getSrc().empty())
    {
        return;
    }
    render->drawImage(m_pImg->getSrc(), x + m_x, y + m_y, m_width, m_height, 0, 0, 1.0f, 1.0f);
}

NS_CC_END
