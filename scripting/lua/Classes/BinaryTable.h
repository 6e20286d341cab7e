#ifndef __CC_BINARY_TABLE_H__
#define __CC_BINARY_TABLE_H__

#include "CCPlatformMacros.h"
#include "lua.h"

#include <cstddef>

namespace Poco
{

// Type codes of XMLBin columns and typed values.
enum XMLDataType
{
    XDT_String = 1,
    XDT_Bool = 2,
    XDT_Number = 3,
    XDT_Map = 4,
    XDT_Point = 5,
    XDT_Color = 6,
    XDT_Value = 7,
    XDT_Text = 8,
    XDT_Name = 9
};

} // namespace Poco

NS_CC_BEGIN

// XMLBin table files: a name, a reserved word, the columns (name and type), then blocks of rows,
// all in network byte order. Rows become Lua tables keyed by column name, appended in file order
// to one result table.

// Reads the file through the shared file utilities (through the manifest and unscrambled) and
// pushes the result table. Raises "cannot open XMLBin file[NAME]" when there is no file, and a
// Lua error for a file that is shorter than its counts demand or holds an unknown type code.
int loadXMLBin(lua_State* L, const char* fileName);

// The same over bytes already in memory; `name` only appears in error texts. Pushes the result
// table, or raises a Lua error (nothing is read past the bytes).
void pushXMLBinTable(lua_State* L, const unsigned char* data, size_t size, const char* name);

NS_CC_END

#endif
