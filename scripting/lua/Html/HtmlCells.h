/*
 * Declares the cell tree a rich-text layout is built from: a base cell with position, size,
 * descent, link and enabled state; containers that own their children and flow them into lines;
 * leaves for text, images, line breaks and inputs; and a table container holding a column and slot
 * grid. Cells are chained through their next pointer under a parent container, which deletes them.
 * Leaf sizes are set by their callers or their tags, and positions are set by the parent's layout.
 */
#ifndef __CC_HTML_CELLS_H__
#define __CC_HTML_CELLS_H__

#include "HtmlTags.h"

#include <vector>

NS_CC_BEGIN

class HtmlRenderInterface;
class HtmlContainerCell;

// The link a cell belongs to; a null tag means none.
struct HtmlLinkInfo
{
    explicit HtmlLinkInfo(TagA* tag = NULL) : m_pTag(tag) {}
    TagA* m_pTag;
};

// The font text is measured and drawn in.
struct HtmlFontInfo
{
    explicit HtmlFontInfo(TagFont* font = NULL) : m_pFont(font) {}
    TagFont* m_pFont;
};

// A cell of the layout tree. Positions are relative to the parent container, y downward.
class HtmlCell
{
public:
    HtmlCell();
    virtual ~HtmlCell() {}

    virtual HtmlCell* getFirstChild() { return NULL; }
    // The width the content would take without breaking.
    virtual int getMaxTotalWidth() { return m_width; }
    // Flags: 1 exact, 2 nearest before, 4 nearest after; x and y relative to the cell.
    virtual HtmlCell* findCellByPos(int x, int y, int flags);
    // Zero-size cells are not places where a line may break.
    virtual bool isLinebreakAllowed() { return !IsFormattingCell(); }
    virtual bool isTerminalCell() { return true; }
    virtual const HtmlLinkInfo* getLink(int x, int y) { return &m_link; }
    virtual int getMinWidth() { return m_width; }
    virtual void draw(HtmlRenderInterface* render, int x, int y, int top, int bottom) {}
    // Leaves keep their size here; layout only resets the position, which the parent's flow then
    // sets.
    virtual void layout(int width, bool autoBreak, int filterMask) { setPos(0, 0); }
    virtual bool containsText() { return false; }
    virtual void invalidateLayout() {}
    // By default a cell cannot shrink, so the flow leaves it overlong.
    virtual bool fitWidth(int maxWidth) { return false; }
    virtual void setEnable(bool enable) { m_enabled = enable; }
    virtual bool isEnabled() { return m_enabled; }
    virtual void onTreeWalk(int, int) {}
    virtual TagBase* getTag() = 0;
    virtual HtmlCell* findAnchor(const std::string& name);
    virtual HtmlCell* detachFirstChild() { return NULL; }
    virtual bool forcesLineBreak() { return false; }
    virtual void onHidden() {}
    // The widest line the content takes once laid out (for a leaf, its width); what a document
    // reports as its width.
    virtual int getContentWidth() { return getMaxTotalWidth(); }

    void setPos(int x, int y);
    int getPosX() const { return m_x; }
    int getPosY() const { return m_y; }
    int getWidth() const { return m_width; }
    int getHeight() const { return m_height; }
    int getDescent() const { return m_descent; }
    void setWidth(int width) { m_width = width; }
    void setHeight(int height) { m_height = height; }
    HtmlCell* getNext() const { return m_pNext; }
    void setNext(HtmlCell* next) { m_pNext = next; }
    HtmlContainerCell* getParent() const { return m_pParent; }
    void setParent(HtmlContainerCell* parent) { m_pParent = parent; }
    void setLink(const HtmlLinkInfo& link) { m_link = link; }
    const HtmlLinkInfo& getOwnLink() const { return m_link; }
    // Zero width and zero height mark a formatting cell: it is not a break point, and the
    // nearest-cell searches skip it.
    bool IsFormattingCell() const { return m_width == 0 && m_height == 0; }

protected:
    // The next sibling in the parent's child list; the parent owns the whole chain.
    HtmlCell* m_pNext;
    // Set when the cell is inserted and cleared when it is detached; used by a text cell to insert
    // the tail after a split.
    HtmlContainerCell* m_pParent;
    int m_width;
    int m_height;
    // Added to the cell's y when a container places it on a line, which also counts toward the
    // line's extent below the baseline.
    int m_descent;
    int m_x;
    int m_y;
    HtmlLinkInfo m_link;
    // Disabled cells are skipped by hit tests, anchor search and line flow, and a disabled
    // container draws nothing.
    bool m_enabled;

private:
    // Declared private and not defined, so a cell cannot be copied; the tree is linked by raw
    // pointers.
    HtmlCell(const HtmlCell&);
    HtmlCell& operator=(const HtmlCell&);
};

class HtmlContainerCell : public HtmlCell
{
public:
    HtmlContainerCell();
    ~HtmlContainerCell() override;

    HtmlCell* getFirstChild() override { return m_pFirstChild; }
    int getMaxTotalWidth() override { return m_maxTotalWidth; }
    HtmlCell* findCellByPos(int x, int y, int flags) override;
    const HtmlLinkInfo* getLink(int x, int y) override;
    int getMinWidth() override;
    void draw(HtmlRenderInterface* render, int x, int y, int top, int bottom) override;
    void layout(int width, bool autoBreak, int filterMask) override;
    bool containsText() override;
    // Forces the next layout to run even at an unchanged width.
    void invalidateLayout() override { m_lastLayoutWidth = -1; }
    void setEnable(bool enable) override;
    TagBase* getTag() override { return m_pTag; }
    HtmlCell* findAnchor(const std::string& name) override;
    HtmlCell* detachFirstChild() override;
    void onHidden() override;
    int getContentWidth() override { return m_widestLine; }
    virtual void setTag(TagBase* tag) { m_pTag = tag; }

    // Both insert calls take ownership of the inserted chain and reset the cached layout width.
    void insertCell(HtmlCell* cell);
    void insertCellAfter(HtmlCell* cell, HtmlCell* after);
    void deleteChildren();
    HtmlCell* getLastChild() const { return m_pLastChild; }

    void setWidthFloat(int value, HtmlUnit unit);
    void setMinHeight(int height, VAlign align);
    void setHAlign(HAlign align) { m_hAlign = align; }
    HAlign getHAlign() const { return m_hAlign; }
    void setVAlign(VAlign align) { m_vAlign = align; }
    VAlign getVAlign() const { return m_vAlign; }
    void setIndent(int value, bool percent);
    void setBackgroundColor(const ccColor4B& color);
    void setBackgroundImage(const std::string& name);
    void setBorder(const ccColor4B& color);
    void setBorderColor(const ccColor4B& color) { m_borderColor = color; }

    int getWidthValue() const { return m_widthValue; }
    HtmlUnit getWidthUnit() const { return m_widthUnit; }
    int getMinHeight() const { return m_minHeight; }
    int getBackgroundKind() const { return m_backgroundKind; }
    const ccColor4B& getBackgroundColor() const { return m_backgroundColor; }
    const std::string& getBackgroundImage() const { return m_backgroundImage; }
    bool hasBorder() const { return m_border; }
    const ccColor4B& getBorderColor() const { return m_borderColor; }

protected:
    // An indent of -p is p percent of the given width.
    static int resolveIndent(int indent, int width);

    // The owned child list; both pointers are null when the container is empty.
    HtmlCell* m_pFirstChild;
    HtmlCell* m_pLastChild;
    // Each indent is in pixels, or is minus a percent of the width when negative.
    int m_indentLeft;
    int m_indentRight;
    int m_indentTop;
    int m_indentBottom;
    int m_minHeight;
    int m_maxTotalWidth;
    HAlign m_hAlign;
    VAlign m_minHeightAlign;
    VAlign m_vAlign;
    // The width of the last completed layout, or -1 when the cached layout is out of date.
    int m_lastLayoutWidth;
    // With kHtmlUnitPercent this is a percent of the offered width, otherwise pixels; a negative
    // value is taken away from the whole (100 percent, or the offered width).
    int m_widthValue;
    HtmlUnit m_widthUnit;
    // 0 for no background, 1 for a fill colour, 2 for an image.
    int m_backgroundKind;
    ccColor4B m_backgroundColor;
    std::string m_backgroundImage;
    bool m_border;
    ccColor4B m_borderColor;
    // Returned by getTag here; subclasses answer getTag with their own typed pointer instead.
    TagBase* m_pTag;
    int m_maxLineWidth;
    int m_widestLine;
};

class HtmlDivCell : public HtmlContainerCell
{
public:
    explicit HtmlDivCell(TagDiv* tag);
    TagBase* getTag() override { return m_pDiv; }

private:
    TagDiv* m_pDiv;
};

class HtmlFilterCell : public HtmlContainerCell
{
public:
    explicit HtmlFilterCell(TagFilter* tag) : m_pFilter(tag) { m_pTag = tag; }
    void layout(int width, bool autoBreak, int filterMask) override;
    TagBase* getTag() override { return m_pFilter; }

private:
    TagFilter* m_pFilter;
};

class HtmlBrCell : public HtmlCell
{
public:
    explicit HtmlBrCell(TagBr* tag) : m_pBr(tag) {}
    bool fitWidth(int maxWidth) override;
    TagBase* getTag() override { return m_pBr; }
    bool forcesLineBreak() override { return true; }

private:
    TagBr* m_pBr;
};

class HtmlCellText : public HtmlCell
{
public:
    // The render interface starts null, and until one is set fitWidth refuses to split.
    explicit HtmlCellText(TagText* tag) : m_pTag(tag), m_pRender(NULL) {}

    int getMinWidth() override { return 0; }
    void draw(HtmlRenderInterface* render, int x, int y, int top, int bottom) override;
    bool containsText() override { return true; }
    bool fitWidth(int maxWidth) override;
    TagBase* getTag() override { return m_pTag; }

    void setFont(const HtmlFontInfo& font) { m_font = font; }
    const HtmlFontInfo& getFont() const { return m_font; }
    void setRenderInterface(HtmlRenderInterface* render) { m_pRender = render; }
    void setText(const HtmlString& text, int width, int height, int descent);
    const HtmlString& getText() const { return m_text; }
    // Keeps the first count units and moves the rest into a new cell right after this one;
    // this cell for a count of 0.
    HtmlCell* splitAt(int count);

private:
    const ccFontDefinition& fontDefinition() const;

    TagText* m_pTag;
    HtmlString m_text;
    HtmlFontInfo m_font;
    HtmlRenderInterface* m_pRender;
};

class HtmlImgCell : public HtmlCell
{
public:
    explicit HtmlImgCell(TagImg* tag) : m_pImg(tag) {}
    void draw(HtmlRenderInterface* render, int x, int y, int top, int bottom) override;
    TagBase* getTag() override { return m_pImg; }
    void setSize(int width, int height, VAlign align);

private:
    TagImg* m_pImg;
};

// A cell that a render interface makes for an input element and draws itself.
class HtmlInputCell : public HtmlCell
{
public:
    explicit HtmlInputCell(TagInput* tag) : m_pInput(tag) {}
    // Pure virtual, so every input cell type supplies its own drawing.
    void draw(HtmlRenderInterface* render, int x, int y, int top, int bottom) override = 0;
    TagBase* getTag() override { return m_pInput; }

private:
    TagInput* m_pInput;
};

class HtmlTableCell : public HtmlContainerCell
{
public:
    // Grids are kept within these; a td that would reach past them is not laid out as a cell.
    static constexpr int kMaxColumns = 128;
    static constexpr int kMaxRows = 2048;

    explicit HtmlTableCell(TagTable* tag);
    ~HtmlTableCell() override;

    void layout(int width, bool autoBreak, int filterMask) override;
    TagBase* getTag() override { return m_pTable; }
    // A table always ends the line it is on.
    bool forcesLineBreak() override { return true; }
    // Reports its whole laid-out width rather than a widest line.
    int getContentWidth() override { return m_width; }

    void beginRow(TagTr* tr);
    // False when the grid cannot take the cell; the container is then not the table's.
    bool addCell(TagTd* td, HtmlContainerCell* container);
    void growColumns(int n);
    void growRows(int n);

    int getColumnCount() const { return m_columns; }
    int getRowCount() const { return m_rows; }

    struct Column
    {
        int width;
        HtmlUnit unit;
        int minWidth;
        int maxWidth;
        int x;
        int finalWidth;
        bool text;
    };
    struct Slot
    {
        HtmlContainerCell* cell;
        int colspan;
        int rowspan;
        int height;
        VAlign valign;
        int state; // 2 free, 1 origin, 0 covered
        bool nowrap;
    };
    // The indexing is not checked, so r and c must lie within the stored vectors.
    const Column& getColumn(int c) const { return m_columnInfo[c]; }
    const Slot& getSlot(int r, int c) const { return m_grid[r][c]; }

private:
    void prepareWidths();
    void computeMinMaxWidths();
    int computeNaturalWidth();
    void layoutGrid(int offered, bool autoBreak);
    void shrinkColumns(int width);

    TagTable* m_pTable;
    bool m_hasBorder;
    int m_columns;
    int m_rows;
    std::vector<Column> m_columnInfo;
    std::vector<std::vector<Slot>> m_grid;
    int m_spacing;
    int m_padding;
    int m_currentColumn;
    int m_currentRow;
    ccColor4B m_rowColor;
    VAlign m_rowVAlign;
    int m_naturalWidth;
};

NS_CC_END

#endif
