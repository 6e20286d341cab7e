/*
 * Maps font names written for iOS to free font families installed on Linux, with the bold and
 * italic style to ask for, using one fixed table. ccFontAliasForName scans that table in order and
 * returns the first entry whose name matches, ignoring ASCII case and spaces. So "arial bold" and
 * "ArialBold" both find the "Arial Bold" row. Returned pointers point into static storage and stay
 * valid for the whole run. ccDefaultFontFamily names the family to draw with when a name resolves
 * to nothing.
 */
#include "CCFontAliases.h"
#include <cctype>
#include <cstddef>

NS_CC_BEGIN

namespace
{
// Each row is {name as given, family to look up, bold, italic}. Rows are tried top to bottom and
// the first match wins. Since comparison drops case and spaces, a new row that differs from an
// earlier one only in those would never be reached.
const CCFontAlias kFontAliases[] = {
    // Metric-compatible replacements.
    {"Arial", "Liberation Sans", false, false},
    {"ArialMT", "Liberation Sans", false, false},
    {"Arial-BoldMT", "Liberation Sans", true, false},
    {"Arial-ItalicMT", "Liberation Sans", false, true},
    {"Arial-BoldItalicMT", "Liberation Sans", true, true},
    {"Arial Bold", "Liberation Sans", true, false},
    {"Helvetica", "Liberation Sans", false, false},
    {"Helvetica-Bold", "Liberation Sans", true, false},
    {"Helvetica-Oblique", "Liberation Sans", false, true},
    {"Helvetica-BoldOblique", "Liberation Sans", true, true},
    {"Helvetica-Light", "Liberation Sans", false, false},
    {"Helvetica Neue", "Liberation Sans", false, false},
    {"HelveticaNeue-Bold", "Liberation Sans", true, false},
    {"HelveticaNeue-Italic", "Liberation Sans", false, true},
    {"HelveticaNeue-BoldItalic", "Liberation Sans", true, true},
    {"HelveticaNeue-Medium", "Liberation Sans", true, false},
    {"HelveticaNeue-Light", "Liberation Sans", false, false},
    {"HelveticaNeue-CondensedBold", "Liberation Sans Narrow", true, false},
    {"Arial Rounded MT Bold", "Liberation Sans", true, false},
    {"ArialRoundedMTBold", "Liberation Sans", true, false},
    {"Gill Sans", "Liberation Sans", false, false},
    {"GillSans-Bold", "Liberation Sans", true, false},
    {"Times New Roman", "Liberation Serif", false, false},
    {"TimesNewRomanPSMT", "Liberation Serif", false, false},
    {"TimesNewRomanPS-BoldMT", "Liberation Serif", true, false},
    {"TimesNewRomanPS-ItalicMT", "Liberation Serif", false, true},
    {"TimesNewRomanPS-BoldItalicMT", "Liberation Serif", true, true},
    {"Times", "Liberation Serif", false, false},
    {"Times-Roman", "Liberation Serif", false, false},
    {"Times-Bold", "Liberation Serif", true, false},
    {"Times-Italic", "Liberation Serif", false, true},
    {"Times-BoldItalic", "Liberation Serif", true, true},
    {"Courier New", "Liberation Mono", false, false},
    {"CourierNewPSMT", "Liberation Mono", false, false},
    {"CourierNewPS-BoldMT", "Liberation Mono", true, false},
    {"CourierNewPS-ItalicMT", "Liberation Mono", false, true},
    {"CourierNewPS-BoldItalicMT", "Liberation Mono", true, true},
    {"Courier", "Liberation Mono", false, false},
    {"Courier-Bold", "Liberation Mono", true, false},
    {"Courier-Oblique", "Liberation Mono", false, true},
    {"Courier-BoldOblique", "Liberation Mono", true, true},
    // Close free faces for the other iOS fonts.
    {"Georgia", "Liberation Serif", false, false},
    {"Georgia-Bold", "Liberation Serif", true, false},
    {"Palatino", "Liberation Serif", false, false},
    {"Palatino-Roman", "Liberation Serif", false, false},
    {"Palatino-Bold", "Liberation Serif", true, false},
    {"Baskerville", "Liberation Serif", false, false},
    {"Baskerville-Bold", "Liberation Serif", true, false},
    {"Didot", "Liberation Serif", false, false},
    {"American Typewriter", "Liberation Serif", false, false},
    {"AmericanTypewriter", "Liberation Serif", false, false},
    {"AmericanTypewriter-Bold", "Liberation Serif", true, false},
    {"Menlo", "DejaVu Sans Mono", false, false},
    {"Menlo-Regular", "DejaVu Sans Mono", false, false},
    {"Menlo-Bold", "DejaVu Sans Mono", true, false},
    {"Verdana", "DejaVu Sans", false, false},
    {"Verdana-Bold", "DejaVu Sans", true, false},
    {"Trebuchet MS", "DejaVu Sans", false, false},
    {"TrebuchetMS", "DejaVu Sans", false, false},
    {"TrebuchetMS-Bold", "DejaVu Sans", true, false},
    {"Futura", "DejaVu Sans", false, false},
    {"Futura-Medium", "DejaVu Sans", false, false},
    {"Futura-CondensedExtraBold", "DejaVu Sans", true, false},
    {"Optima", "DejaVu Sans", false, false},
    {"Optima-Bold", "DejaVu Sans", true, false},
    {"Marker Felt", "DejaVu Sans", false, false},
    {"MarkerFelt-Thin", "DejaVu Sans", false, false},
    {"MarkerFelt-Wide", "DejaVu Sans", true, false},
    {"Chalkduster", "DejaVu Sans", false, false},
    {"Chalkboard SE", "DejaVu Sans", false, false},
    {"ChalkboardSE-Regular", "DejaVu Sans", false, false},
    {"ChalkboardSE-Bold", "DejaVu Sans", true, false},
    {"Noteworthy", "DejaVu Sans", false, false},
    {"Noteworthy-Light", "DejaVu Sans", false, false},
    {"Noteworthy-Bold", "DejaVu Sans", true, false},
    {"Thonburi", "DejaVu Sans", false, false},
    {"Thonburi-Bold", "DejaVu Sans", true, false},
    {"Zapfino", "DejaVu Serif", false, true},
    {"Papyrus", "DejaVu Serif", false, false},
    {"Copperplate", "DejaVu Serif", false, false},
    {"Cochin", "DejaVu Serif", false, false},
    {"Hoefler Text", "DejaVu Serif", false, false},
    // Chinese and Japanese system fonts: the Latin part in DejaVu Sans; other characters come
    // from whatever installed font has them.
    {"STHeitiSC-Medium", "DejaVu Sans", false, false},
    {"STHeitiSC-Light", "DejaVu Sans", false, false},
    {"STHeitiTC-Medium", "DejaVu Sans", false, false},
    {"STHeitiTC-Light", "DejaVu Sans", false, false},
    {"Heiti SC", "DejaVu Sans", false, false},
    {"Heiti TC", "DejaVu Sans", false, false},
    {"PingFang SC", "DejaVu Sans", false, false},
    {"Hiragino Kaku Gothic ProN", "DejaVu Sans", false, false},
    {"HiraKakuProN-W3", "DejaVu Sans", false, false},
    {"HiraKakuProN-W6", "DejaVu Sans", true, false},
};

// Compares two names ignoring case and spaces.
bool sameName(const char* a, const char* b)
{
    // Each pass first skips any run of spaces on both sides, then compares one character from
    // each. Spaces anywhere therefore never count: "Times New Roman" matches " timesnewroman".
    while (true)
    {
        while (*a == ' ')
        {
            a++;
        }
        while (*b == ' ')
        {
            b++;
        }
        // The loop stops once either side runs out after its spaces are skipped, and it is a match
        // only if both ran out together. Comparing "Arial" with "ArialMT" fails here, because the
        // second still holds "MT".
        if (!*a || !*b)
        {
            return !*a && !*b;
        }
        // The unsigned char cast keeps bytes above 0x7f from reaching tolower as negative values.
        // Non-ASCII bytes are compared one by one under the current C locale.
        if (tolower((unsigned char)*a) != tolower((unsigned char)*b))
        {
            return false;
        }
        a++;
        b++;
    }
}
} // namespace

// A NULL name returns NULL before any comparison. Otherwise the scan costs one sameName call per
// row until the first hit, or runs through every row when nothing matches.
const CCFontAlias* ccFontAliasForName(const char* name)
{
    if (!name)
    {
        return NULL;
    }
    // The element count comes from the array's own size, so rows can be added or removed without
    // changing this loop.
    for (size_t i = 0; i < sizeof(kFontAliases) / sizeof(kFontAliases[0]); i++)
    {
        if (sameName(kFontAliases[i].name, name))
        {
            // This points into the static table, so the caller must neither free it nor write
            // through it.
            return &kFontAliases[i];
        }
    }
    return NULL;
}

const char* ccDefaultFontFamily()
{
    // A string literal, so the pointer stays valid for the whole run. It is also the family that
    // many table rows map to.
    return "DejaVu Sans";
}

NS_CC_END
