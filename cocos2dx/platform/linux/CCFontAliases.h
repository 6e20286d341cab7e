#ifndef __CC_FONT_ALIASES_H__
#define __CC_FONT_ALIASES_H__

#include "CCPlatformMacros.h"

NS_CC_BEGIN

/**
 * The one table that maps the font names a game written for iOS uses (family names such as
 * "Arial" and PostScript names such as "Arial-BoldMT") to free fonts installed with the
 * project: metric-compatible ones where they exist (Liberation Sans, Serif and Mono for Arial
 * and Helvetica, Times New Roman and Courier New), a close free face otherwise.
 */
struct CCFontAlias
{
    const char* name;   // the iOS name
    const char* family; // the free family fontconfig is asked for
    bool bold;
    bool italic;
};

// The alias of a font name (compared without case and spaces), or NULL.
const CCFontAlias* ccFontAliasForName(const char* name);

// The family drawn with when a font name is unknown, and for an empty name.
const char* ccDefaultFontFamily();

NS_CC_END

#endif
