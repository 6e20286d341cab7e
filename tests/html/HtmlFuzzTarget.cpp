/*
 * Fuzz entry point that parses raw bytes into a fixed-metrics document. It lays the document out
 * at two widths, each with auto-break on and off, then draws it and queries a link.
 */
#include "HtmlFuzzTarget.h"

#include "FixedMetricsRenderer.h"

#include <cstdlib>
#include <string>

int fuzzHtml(const uint8_t* data, size_t size)
{
    htmltest::TestDocument doc;
    doc.renderer.images["icon.png"] = std::make_pair(32, 32);
    std::string markup(reinterpret_cast<const char*>(data), size);
    doc.document.setText(markup);
    // The first byte picks the narrow width: 0xFA gives 250 % 200 = 50, and empty input uses 0.
    const int widths[] = {size > 0 ? data[0] % 200 : 0, 300};
    for (int width : widths)
    {
        for (bool autoBreak : {true, false})
        {
            doc.document.setWidth(width);
            doc.document.layout(autoBreak);
            if (doc.document.getWidth() < 0 || doc.document.getHeight() < 0)
            {
                abort();
            }
        }
    }
    doc.document.draw(0, 2147483647);
    std::string href, value;
    int id = 0;
    doc.document.getLinkAt(5, 5, href, value, id);
    return 0;
}
