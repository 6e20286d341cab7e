/*
 * Turns each parsed markup tag into layout cells while the parser walks the document. The handlers
 * share a HtmlParseContext: currentContainer is the cell that new cells go into, and the context's
 * link and font stacks style whatever is inserted next. Block tags (div, filter, an aligned font,
 * table, td) enter a new container in beginTag and step back to its parent in endTag, so begin and
 * end calls must pair in document order. Text, image and input cells are measured through the
 * render interface when there is one; without it, text and images get a zero size.
 */
#include "HtmlRenderInterface.h"
#include "HtmlSystem.h"
#include "StringUtil.h"

NS_CC_BEGIN

namespace
{

const ccFontDefinition& definitionOf(TagFont* font)
{
    // A null font falls back to this default-constructed definition; because it is static, the
    // returned reference stays valid after the call.
    static const ccFontDefinition s_default;
    return font ? font->getFontDefinition() : s_default;
}

// A one-line text in the error-info font, for what the markup asks and nobody can show.
void addMessageCell(HtmlParseContext& context, const std::string& message)
{
    HtmlCellText* cell = new HtmlCellText(NULL);
    // The cell is inserted before it is measured; without a render interface the message keeps a
    // 0x0 size.
    context.currentContainer->insertCell(cell);
    TagFont* font = context.getErrorInfoFont();
    cell->setFont(HtmlFontInfo(font));
    HtmlRenderInterface* render = context.getRenderInterface();
    cell->setRenderInterface(render);
    HtmlString text = utf8ToUtf16(message);
    int width = 0;
    int height = 0;
    if (render)
    {
        render->getTextExtent(definitionOf(font), text, width, height);
    }
    cell->setText(text, width, height, 0);
}

void enterContainer(HtmlParseContext& context, HtmlContainerCell* cell)
{
    context.currentContainer->insertCell(cell);
    // Later inserts go inside this cell until leaveContainer moves back to its parent.
    context.currentContainer = cell;
}

void leaveContainer(HtmlParseContext& context)
{
    // The root has no parent, so an unmatched end tag leaves the container at the root instead of
    // setting it to null.
    if (context.currentContainer->getParent())
    {
        context.currentContainer = context.currentContainer->getParent();
    }
}

} // namespace

void TagDefaultHandler::beginTag(HtmlParseContext& context)
{
    addMessageCell(context, std::string("Can't find tag handler for tag :") +
                                context.currentTag->getClassInfo()->getClassName());
}

void HtmlTagHandlerA::beginTag(HtmlParseContext& context)
{
    // Every text and image cell inserted before the matching end tag carries this link.
    context.setLink(HtmlLinkInfo(static_cast<TagA*>(context.currentTag)));
}

void HtmlTagHandlerA::endTag(HtmlParseContext& context)
{
    // This clears the link rather than restoring an outer one, so after a nested link closes, the
    // rest of the outer link has no link.
    context.setLink(HtmlLinkInfo());
}

void HtmlTagHandlerBr::beginTag(HtmlParseContext& context)
{
    HtmlBrCell* cell = new HtmlBrCell(static_cast<TagBr*>(context.currentTag));
    context.currentContainer->insertCell(cell);
    // The break height is fixed and does not depend on the current font.
    cell->setHeight(10);
}

void HtmlTagHandlerDiv::beginTag(HtmlParseContext& context)
{
    enterContainer(context, new HtmlDivCell(static_cast<TagDiv*>(context.currentTag)));
}

void HtmlTagHandlerDiv::endTag(HtmlParseContext& context)
{
    leaveContainer(context);
}

void HtmlTagHandlerFilter::beginTag(HtmlParseContext& context)
{
    enterContainer(context, new HtmlFilterCell(static_cast<TagFilter*>(context.currentTag)));
}

void HtmlTagHandlerFilter::endTag(HtmlParseContext& context)
{
    leaveContainer(context);
}

void HtmlTagHandlerFont::beginTag(HtmlParseContext& context)
{
    TagFont* font = static_cast<TagFont*>(context.currentTag);
    context.pushFont(HtmlFontInfo(font));
    // Alignment needs a block, so a non-left font wraps its content in a div 100 percent wide that
    // carries the alignment. endTag reads the same tag's alignment, so it closes exactly the block
    // opened here.
    if (font->getAlign() != kHAlignLeft)
    {
        HtmlDivCell* block = new HtmlDivCell(NULL);
        block->setWidthFloat(100, kHtmlUnitPercent);
        block->setHAlign(font->getAlign());
        enterContainer(context, block);
    }
}

void HtmlTagHandlerFont::endTag(HtmlParseContext& context)
{
    TagFont* font = static_cast<TagFont*>(context.currentTag);
    // Pops before leaving the block, the reverse of the push-then-enter order in beginTag.
    context.popFont();
    if (font->getAlign() != kHAlignLeft)
    {
        leaveContainer(context);
    }
}

void HtmlTagHandlerText::beginTag(HtmlParseContext& context)
{
    TagText* tag = static_cast<TagText*>(context.currentTag);
    HtmlCellText* cell = new HtmlCellText(tag);
    context.currentContainer->insertCell(cell);
    cell->setLink(context.getLink());
    HtmlFontInfo font = context.getFont();
    cell->setFont(font);
    HtmlRenderInterface* render = context.getRenderInterface();
    cell->setRenderInterface(render);
    int width = 0;
    int height = 0;
    if (render)
    {
        // A context font with no TagFont (m_pFont null) is measured with the default definition.
        render->getTextExtent(definitionOf(font.m_pFont), tag->getText(), width, height);
    }
    cell->setText(tag->getText(), width, height, 0);
}

void HtmlTagHandlerImg::beginTag(HtmlParseContext& context)
{
    TagImg* tag = static_cast<TagImg*>(context.currentTag);
    HtmlImgCell* cell = new HtmlImgCell(tag);
    int width = 0;
    int height = 0;
    HtmlRenderInterface* render = context.getRenderInterface();
    // No name, no look-up: an empty name is no image.
    if (render && !tag->getSrc().empty())
    {
        render->getImageSize(tag->getSrc(), width, height);
    }
    // An explicit size replaces the measured one on that axis only, and 0 keeps the measurement;
    // for example, a 64x32 image with width="100" becomes 100x32.
    if (tag->getWidth() != 0)
    {
        width = static_cast<int>(tag->getWidth());
    }
    if (tag->getHeight() != 0)
    {
        height = static_cast<int>(tag->getHeight());
    }
    cell->setSize(width, height, kVAlignBottom);
    cell->setLink(context.getLink());
    context.currentContainer->insertCell(cell);
}

void HtmlTagHandlerInput::beginTag(HtmlParseContext& context)
{
    TagInput* tag = static_cast<TagInput*>(context.currentTag);
    HtmlRenderInterface* render = context.getRenderInterface();
    // The render interface decides which input cells it can build; a null result falls through to
    // the message cell.
    HtmlInputCell* cell = render ? render->createInputCell(tag) : NULL;
    if (cell)
    {
        context.currentContainer->insertCell(cell);
        return;
    }
    addMessageCell(context, "Not Implement input tag type:" + tag->m_type);
}

void HtmlTagHandlerTable::beginTag(HtmlParseContext& context)
{
    TagBase* tag = context.currentTag;
    ClassInfo* info = tag->getClassInfo();
    // Compares exact class identity, not a subclass test. A table always becomes a new container.
    if (info == &TagTable::getStaticClassInfo())
    {
        enterContainer(context, new HtmlTableCell(static_cast<TagTable*>(tag)));
        return;
    }
    // Rows and cells count only directly inside a table; elsewhere their content simply flows.
    HtmlTableCell* table = dynamic_cast<HtmlTableCell*>(context.currentContainer);
    if (!table)
    {
        return;
    }
    if (info == &TagTr::getStaticClassInfo())
    {
        // A row only tells the table to start a new row; the current container stays the table.
        table->beginRow(static_cast<TagTr*>(tag));
    }
    else if (info == &TagTd::getStaticClassInfo())
    {
        HtmlContainerCell* cell = new HtmlContainerCell();
        // If the table rejects the cell, it is deleted here and nothing is entered, so endTag
        // finds the table as current container and leaves it alone.
        if (!table->addCell(static_cast<TagTd*>(tag), cell))
        {
            delete cell;
            return;
        }
        enterContainer(context, cell);
    }
}

void HtmlTagHandlerTable::endTag(HtmlParseContext& context)
{
    TagBase* tag = context.currentTag;
    ClassInfo* info = tag->getClassInfo();
    // Only a container this tag opened is closed.
    if ((info == &TagTable::getStaticClassInfo() || info == &TagTd::getStaticClassInfo()) &&
        context.currentContainer->getTag() == tag)
    {
        leaveContainer(context);
    }
}

NS_CC_END
