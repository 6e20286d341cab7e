/*
 * Lays out an HTML table as a grid of child container cells. A TagTable supplies spacing, padding,
 * width and colours at construction; beginRow and addCell then put each cell into the first free
 * slot of the current row, growing the grid and marking the slots its spans cover. On layout,
 * every origin cell is measured once into per-column minimum and maximum widths. The table width
 * is then resolved and shared out to pixel, percent and automatic columns in that order, text
 * columns are trimmed if the table is too narrow, and two row passes size and place the cells. A
 * slot's state is 2 when free, 1 at the origin of a cell and 0 when covered by another cell's
 * span.
 */
#include "HtmlCells.h"

#include <algorithm>

NS_CC_BEGIN

namespace
{

const long long kMaxExtent = 1 << 30;
// Natural widths above this stand for "no limit" in the original measure; ours never reach it.
const int kUnbounded = 16777215;

// Clamps to plus or minus kMaxExtent before narrowing to int, so long long sums of widths and
// heights never wrap when stored.
int clampExtent(long long value)
{
    return static_cast<int>(std::max(-kMaxExtent, std::min(kMaxExtent, value)));
}

// A percent unit with width 0 does not count here; such a column is automatic instead.
bool isPercentColumn(const HtmlTableCell::Column& column)
{
    return column.unit == kHtmlUnitPercent && column.width != 0;
}

// Only the width is checked, so a pixel column of width 0 is automatic as well.
bool isAutomaticColumn(const HtmlTableCell::Column& column)
{
    return column.width == 0;
}

} // namespace

// The tag may be null, which leaves every setting at its default. The tag's height becomes a
// top-aligned minimum height.
HtmlTableCell::HtmlTableCell(TagTable* tag)
    : m_pTable(tag), m_hasBorder(false), m_columns(0), m_rows(0), m_spacing(0), m_padding(0),
      m_currentColumn(-1), m_currentRow(-1), m_rowColor(ccc4(0, 0, 0, 0)), m_rowVAlign(kVAlignMiddle),
      m_naturalWidth(0)
{
    m_pTag = tag;
    if (tag)
    {
        m_spacing = tag->getCellSpacing();
        m_padding = tag->getCellPadding();
        setWidthFloat(tag->getWidth(), tag->getWidthUnit());
        setMinHeight(tag->getHeight(), kVAlignTop);
        setBackgroundColor(tag->getBgColor());
        setBackgroundImage(tag->getBackground());
        m_hasBorder = tag->getBorder() != 0;
        m_borderColor = tag->getBorderColor();
    }
}

HtmlTableCell::~HtmlTableCell() {}

// Resetting the column to -1 is the signal addCell uses to start a new row. The row index is not
// advanced here, so a row that gets no cells takes no grid row.
void HtmlTableCell::beginRow(TagTr* tr)
{
    m_currentColumn = -1;
    if (tr)
    {
        m_rowColor = tr->getBgColor();
        m_rowVAlign = tr->getVAlign();
    }
}

// Existing rows are padded with free slots. New columns start unmeasured, and prepareWidths reads
// a minWidth of -1 in column 0 as that.
void HtmlTableCell::growColumns(int n)
{
    Slot free = {NULL, 1, 1, 0, kVAlignTop, 2, false};
    for (int r = 0; r < m_rows; ++r)
    {
        m_grid[r].resize(n, free);
    }
    Column column = {0, kHtmlUnitPixel, -1, -1, 0, 0, false};
    m_columnInfo.resize(n, column);
    m_columns = n;
}

// New rows get one free slot per current column, so every row keeps m_columns entries.
void HtmlTableCell::growRows(int n)
{
    Slot free = {NULL, 1, 1, 0, kVAlignTop, 2, false};
    m_grid.resize(n, std::vector<Slot>(m_columns, free));
    m_rows = n;
}

// Returns false when the row or column would pass kMaxRows or kMaxColumns. On success the
// container gets its tag, its background, its border (only when the table has one), its padding
// and its alignment.
bool HtmlTableCell::addCell(TagTd* td, HtmlContainerCell* container)
{
    // Where the cell goes, found before anything changes, so that a refused cell leaves no trace.
    const bool newRow = m_currentColumn == -1;
    const int r = newRow ? m_currentRow + 1 : m_currentRow;
    if (r >= kMaxRows)
    {
        return false;
    }
    int c = newRow ? 0 : m_currentColumn + 1;
    // Skips slots already taken by earlier cells or covered by spans from rows above. A row past
    // the grid's end has no slots yet, so nothing is skipped there.
    while (r < m_rows && c < m_columns && m_grid[r][c].state != 2)
    {
        ++c;
    }
    if (c >= kMaxColumns)
    {
        return false;
    }

    container->setTag(td);
    if (newRow)
    {
        if (m_rows - 1 < r)
        {
            growRows(r + 1);
        }
        m_currentRow = r;
    }
    m_currentColumn = c;
    if (c >= m_columns)
    {
        growColumns(c + 1);
    }

    Slot& slot = m_grid[r][c];
    slot.cell = container;
    slot.colspan = 1;
    slot.rowspan = 1;
    slot.state = 1;
    slot.height = td->getHeight();
    slot.valign = kVAlignTop;
    Column& column = m_columnInfo[c];
    // Each cell overwrites its column's width and unit, so the last cell placed in a column sets
    // them. Percentages are clamped to 0..100.
    column.width = td->getWidth();
    column.unit = td->getWidthUnit();
    if (column.unit == kHtmlUnitPercent)
    {
        column.width = std::max(0, std::min(100, column.width));
    }

    // Spans reach no further than the grid may grow.
    const int colspan = std::max(1, std::min(td->getColSpan(), kMaxColumns - c));
    // For example, a colspan of 5 at c = kMaxColumns - 2 is cut to 2.
    const int rowspan = std::max(1, std::min(td->getRowSpan(), kMaxRows - r));
    if (colspan > 1 || rowspan > 1)
    {
        if (m_rows < r + rowspan)
        {
            growRows(r + rowspan);
        }
        if (m_columns < c + colspan)
        {
            growColumns(c + colspan);
        }
        // Every slot in the span rectangle, the origin included, is marked covered; the origin is
        // set back to 1 just after.
        for (int rr = r; rr < r + rowspan; ++rr)
        {
            for (int cc = c; cc < c + colspan; ++cc)
            {
                m_grid[rr][cc].state = 0;
            }
        }
    }
    Slot& origin = m_grid[r][c];
    origin.state = 1;
    origin.colspan = colspan;
    origin.rowspan = rowspan;

    container->setBackgroundColor(td->getBgColor());
    container->setBackgroundImage(td->getBackground());
    if (m_hasBorder)
    {
        container->setBorder(td->getBorderColor());
    }
    origin.valign = td->getVAlign();
    origin.nowrap = td->getNoWrap();
    container->setIndent(m_padding, false);
    container->setVAlign(td->getVAlign());
    container->setHAlign(td->getAlign());
    return true;
}

// Measures only when column 0 is still unmeasured. Once widths are known, later layouts reuse
// them.
void HtmlTableCell::prepareWidths()
{
    if (m_columns != 0 && m_columnInfo[0].minWidth == -1)
    {
        computeMinMaxWidths();
        computeNaturalWidth();
    }
}

void HtmlTableCell::computeMinMaxWidths()
{
    const long long S = m_spacing;
    for (int c = 0; c < m_columns; ++c)
    {
        for (int r = 0; r < m_rows; ++r)
        {
            const Slot& slot = m_grid[r][c];
            if (slot.state != 1 || !slot.cell)
            {
                continue;
            }
            HtmlContainerCell* cell = slot.cell;
            // A layout at just twice the padding plus one forces every possible break, so getWidth
            // gives the narrowest width the cell can take.
            cell->layout(2 * m_padding + 1, false, -1);
            long long M = cell->getMaxTotalWidth();
            // A cell that must not wrap needs its unbroken width even at its narrowest.
            long long m = slot.nowrap ? M : cell->getWidth();
            const int s = slot.colspan;
            // A spanning cell's width, less the spacing between its columns, is split evenly. For
            // example, m = 110, S = 10, s = 2 gives 50 per column. Each column keeps the largest
            // demand it sees.
            int perMin = clampExtent((m - S * (s - 1)) / s);
            int perMax = clampExtent((M - S * (s - 1)) / s);
            for (int cc = c; cc < c + s && cc < m_columns; ++cc)
            {
                m_columnInfo[cc].minWidth = std::max(m_columnInfo[cc].minWidth, perMin);
                m_columnInfo[cc].maxWidth = std::max(m_columnInfo[cc].maxWidth, perMax);
            }
            // Overwritten for each row, so the last origin cell in the column decides whether the
            // column holds text.
            m_columnInfo[c].text = cell->containsText();
        }
    }
}

// Sums what non-percent columns need: pixel columns take the larger of their width and minimum,
// automatic columns take their maximum. Percent columns add only their percentages into p.
int HtmlTableCell::computeNaturalWidth()
{
    long long N = 0;
    long long p = 0;
    for (int c = 0; c < m_columns; ++c)
    {
        const Column& column = m_columnInfo[c];
        if (column.unit == kHtmlUnitPixel)
        {
            N += std::max(column.width, column.minWidth);
        }
        else if (column.width != 0)
        {
            p += column.width;
        }
        else
        {
            N += column.maxWidth;
        }
    }
    if (p < 100)
    {
        // Scales the sum so it fills the share the percentages leave. For example, N = 300 and p =
        // 25 give 400.
        N = N * 100 / (100 - p);
    }
    else
    {
        // Percentages that take the whole table: it must be wide enough for each percent column to
        // hold its content at its share of the whole.
        for (int c = 0; c < m_columns; ++c)
        {
            const Column& column = m_columnInfo[c];
            if (isPercentColumn(column))
            {
                // Rounded up. For example, maxWidth 120 at width 40 with p = 100 needs 300.
                N = std::max(N,
                             (static_cast<long long>(std::max(0, column.maxWidth)) * p + column.width - 1) /
                                 column.width);
            }
        }
    }
    N += static_cast<long long>(m_spacing) * (m_columns + 1);
    // The result is also published as the table's unbroken width, which a parent's own measurement
    // reads.
    m_naturalWidth = static_cast<int>(std::min<long long>(kUnbounded - 1, std::max<long long>(0, N)));
    m_maxTotalWidth = m_naturalWidth;
    return m_naturalWidth;
}

// A negative width is an offset from the offered width. For example, -20 percent of W0 = 500 gives
// 400, and -50 pixels gives 450.
void HtmlTableCell::layout(int W0, bool autoBreak, int filterMask)
{
    prepareWidths();
    HtmlCell::layout(W0, autoBreak, filterMask);
    long long W;
    if (m_widthUnit == kHtmlUnitPercent)
    {
        m_widthValue = std::max(-100, std::min(100, m_widthValue));
        W = m_widthValue >= 0 ? static_cast<long long>(m_widthValue) * W0 / 100
                              : (m_widthValue + 100LL) * W0 / 100;
    }
    else
    {
        W = m_widthValue >= 0 ? m_widthValue : static_cast<long long>(W0) + m_widthValue;
    }
    m_width = clampExtent(W);
    layoutGrid(W0, autoBreak);
}

void HtmlTableCell::layoutGrid(int W0, bool autoBreak)
{
    const long long S = m_spacing;
    const int C = m_columns;
    long long W = m_width;
    // rem is the width left for columns once spacing and, below, the pixel columns are taken out.
    long long rem = W - S * (C + 1);

    for (int c = 0; c < C; ++c)
    {
        Column& column = m_columnInfo[c];
        if (column.unit == kHtmlUnitPixel)
        {
            column.finalWidth = std::max(column.width, column.minWidth);
            rem -= column.finalWidth;
        }
    }

    long long A = 0;
    long long q = 0;
    for (int c = 0; c < C; ++c)
    {
        if (isAutomaticColumn(m_columnInfo[c]))
        {
            A += m_columnInfo[c].maxWidth;
        }
        if (isPercentColumn(m_columnInfo[c]))
        {
            q += m_columnInfo[c].width;
        }
    }

    // With no width given, the table shrinks to its content. For example, W = 600, S = 0, one
    // pixel column of 100 and A = 200 give N = 300, rem = 200 and W = 300. The result is capped by
    // the offered width less spacing.
    if (m_widthValue == 0)
    {
        long long N = (W - rem) + A;
        // Percentages taking the whole: as wide as their content needs at their shares, not the
        // whole offered width.
        N = q < 100 ? N * 100 / (100 - q) : m_naturalWidth;
        N = std::min<long long>(N, W0 - (C + 1) * S);
        rem -= W - N;
        W = N;
    }

    // Percentages adding up to more than the whole share it in proportion.
    const long long divisor = std::max<long long>(100, q);
    long long rest = rem;
    for (int c = 0; c < C; ++c)
    {
        Column& column = m_columnInfo[c];
        if (!isPercentColumn(column))
        {
            continue;
        }
        // Each percent column gets its share of rem, but no more than leaves room for the minimum
        // widths of later percent columns and of all automatic columns, and never less than its
        // own minimum. For example, rem = 400 and two columns of 60 give divisor 120 and 200 each.
        long long a = rem * std::min(column.width, 100) / divisor;
        long long others = 0;
        for (int o = 0; o < C; ++o)
        {
            if ((o > c && isPercentColumn(m_columnInfo[o])) || isAutomaticColumn(m_columnInfo[o]))
            {
                others += m_columnInfo[o].minWidth;
            }
        }
        a = std::max<long long>(column.minWidth, std::min(a, rest - others));
        column.finalWidth = clampExtent(a);
        rest -= a;
    }

    rem = std::max(0LL, rest);
    int n = 0;
    for (int c = 0; c < C; ++c)
    {
        if (isAutomaticColumn(m_columnInfo[c]))
        {
            ++n;
        }
    }
    for (int c = 0; c < C; ++c)
    {
        Column& column = m_columnInfo[c];
        if (!isAutomaticColumn(column))
        {
            continue;
        }
        const long long M = column.maxWidth;
        long long a;
        double share = 0;
        // Divides the remainder evenly when no automatic column has content. n is at least 1 here,
        // because this body runs only for automatic columns.
        if (A == 0)
        {
            a = rem / n;
        }
        else
        {
            // Each column's share is in proportion to its maximum width, rounded to the nearest
            // value. For example, rem = 300, M = 100 and A = 300 give 100.
            share = static_cast<double>(static_cast<float>(rem) *
                                        (static_cast<float>(M) / static_cast<float>(A))) +
                    0.5;
            a = static_cast<long long>(std::max(-1e12, std::min(1e12, share)));
        }
        long long later = 0;
        for (int o = c + 1; o < C; ++o)
        {
            if (isAutomaticColumn(m_columnInfo[o]))
            {
                later += m_columnInfo[o].minWidth;
            }
        }
        // Leaves room for the minimum widths of the automatic columns still to come, and never
        // goes below this column's own minimum.
        a = std::max<long long>(column.minWidth, std::min(a, rem - later));
        if (A != 0)
        {
            // When the minimum floor lifted the column past its share, A drops this column's
            // maximum but adds back the excess over the exact share. The later columns'
            // proportions are then taken against that adjusted total.
            if (static_cast<double>(a) > share)
            {
                double exact = static_cast<double>(static_cast<float>(rem * M) / static_cast<float>(A)) + 0.5;
                long long d = static_cast<long long>(std::max(-1e12, std::min(1e12, a - exact)));
                A = A + d - M;
            }
            else
            {
                A = A - M;
            }
        }
        column.finalWidth = clampExtent(a);
        rem -= a;
    }

    // Trims text columns when the table is narrower than its natural width. Natural width is
    // recomputed from the measured column data.
    shrinkColumns(clampExtent(W));
    computeNaturalWidth();

    long long x = S;
    for (int c = 0; c < C; ++c)
    {
        m_columnInfo[c].x = clampExtent(x);
        x += m_columnInfo[c].finalWidth + S;
    }
    // Any gap between the last column's right edge and the table width goes to the last column.
    // For example, W = 300, S = 10 and two columns of 100 leave 70 more for the second.
    if (C > 0 && x < W)
    {
        m_columnInfo[C - 1].finalWidth = clampExtent(m_columnInfo[C - 1].finalWidth + (W - x));
    }

    // Y[r] is the top of row r and Y[m_rows] the table's bottom. A value of -1 means no cell has
    // reached that edge yet.
    std::vector<long long> Y(m_rows + 1, -1);
    Y[0] = S;
    for (int pass = 0; pass < 2; ++pass)
    {
        for (int r = 0; r < m_rows; ++r)
        {
            if (Y[r] == -1)
            {
                // Y[0] is always set, so this only copies from a row above. No cell that starts at
                // row r or below can move Y[r], so it is final when read.
                Y[r] = Y[r - 1];
            }
            for (int c = 0; c < C; ++c)
            {
                const Slot& slot = m_grid[r][c];
                if (slot.state != 1 || !slot.cell)
                {
                    continue;
                }
                const int s = slot.colspan;
                const int t = slot.rowspan;
                long long cellWidth = S * (s - 1);
                for (int cc = c; cc < c + s && cc < C; ++cc)
                {
                    cellWidth += m_columnInfo[cc].finalWidth;
                }
                HtmlContainerCell* cell = slot.cell;
                if (pass == 0)
                {
                    cell->setMinHeight(slot.height, slot.valign);
                    cell->layout(clampExtent(cellWidth), autoBreak, -1);
                    // Pass 0 pushes the edge below the span down until the cell fits, counting one
                    // spacing per row spanned.
                    Y[r + t] = std::min(kMaxExtent, std::max(Y[r + t], Y[r] + cell->getHeight() + S * t));
                }
                else
                {
                    // Pass 1 stretches each cell to the full height of its rows, so its vertical
                    // alignment acts within them, then places it.
                    cell->setMinHeight(clampExtent(Y[r + t] - Y[r] - S), slot.valign);
                    cell->layout(clampExtent(cellWidth), autoBreak, -1);
                    cell->setPos(m_columnInfo[c].x, clampExtent(Y[r]));
                }
            }
        }
        if (m_rows > 0 && Y[m_rows] == -1)
        {
            Y[m_rows] = Y[m_rows - 1];
        }
    }
    m_height = clampExtent(Y[m_rows]);

    if (C > 0)
    {
        long long right = static_cast<long long>(m_columnInfo[C - 1].x) + m_columnInfo[C - 1].finalWidth + S;
        // Minimum widths can push the columns past W. The table then widens to its last column's
        // right edge plus spacing.
        W = std::max(W, right);
    }
    m_width = clampExtent(W);
}

// Takes width back from text columns, last column first, until the excess over natural width is
// gone. No cell is cut below the widest one's minimum, or its unbroken width when it must not
// wrap. For example, natural 500 and W = 400 give an excess of 100: a last column of 150 with a
// floor of 120 gives 30, and the next gives up to 70.
void HtmlTableCell::shrinkColumns(int W)
{
    if (!(W < m_naturalWidth && m_naturalWidth < kUnbounded))
    {
        return;
    }
    long long excess = static_cast<long long>(m_naturalWidth) - W;
    for (int c = m_columns - 1; c >= 0 && excess > 0; --c)
    {
        Column& column = m_columnInfo[c];
        if (!column.text)
        {
            continue;
        }
        int floor = 0;
        for (int r = 0; r < m_rows; ++r)
        {
            const Slot& slot = m_grid[r][c];
            if (slot.state == 1 && slot.cell)
            {
                floor =
                    std::max(floor, slot.nowrap ? slot.cell->getMaxTotalWidth() : slot.cell->getMinWidth());
            }
        }
        if (column.finalWidth > floor)
        {
            long long cut = std::min<long long>(column.finalWidth - floor, excess);
            column.finalWidth = clampExtent(column.finalWidth - cut);
            excess -= cut;
        }
    }
}

NS_CC_END
