// The "xml" Lua module, with the LuaXml interface that the game's scripts use. A document is a
// table: the tag name at index 0, attributes under string keys, and the content (text strings and
// element tables) at 1..n. Element tables share one metatable whose __index is the module, so
// methods work on them (doc:find("item"), doc:str()), and whose __tostring is xml.str.
//
// Parsing is lenient, like the scripts expect: comments, processing instructions and declarations
// are skipped, closing tags are not matched by name, text is trimmed and entity-decoded with the
// registered codes, and the first top-level element is the result.
#include "LuaModules.h"

#include "platform/CCFileUtils.h"

#include "lauxlib.h"

#include <algorithm>
#include <cstdio>
#include <cstring>
#include <memory>
#include <string>
#include <utility>
#include <vector>

namespace
{

// Upvalues shared by the module's functions.
const int kCodesUpvalue = 1;     // array of {decoded, encoded}
const int kMetatableUpvalue = 2; // the metatable of element tables

// Tables are walked recursively by str and find; a table that contains itself must end in a Lua
// error, not in a native stack overflow.
const int kMaxDepth = 1000;

typedef std::vector<std::pair<std::string, std::string>> CodeList;

CodeList readCodes(lua_State* L)
{
    CodeList codes;
    int table = lua_upvalueindex(kCodesUpvalue);
    size_t n = lua_rawlen(L, table);
    for (size_t i = 1; i <= n; ++i)
    {
        lua_rawgeti(L, table, static_cast<int>(i));
        lua_rawgeti(L, -1, 1);
        lua_rawgeti(L, -2, 2);
        size_t dl = 0;
        size_t el = 0;
        const char* decoded = lua_tolstring(L, -2, &dl);
        const char* encoded = lua_tolstring(L, -1, &el);
        if (decoded && encoded && dl > 0 && el > 0)
        {
            codes.emplace_back(std::string(decoded, dl), std::string(encoded, el));
        }
        lua_pop(L, 3);
    }
    return codes;
}

void appendUtf8(std::string& out, unsigned long cp)
{
    if (cp < 0x80)
    {
        out.push_back(static_cast<char>(cp));
    }
    else if (cp < 0x800)
    {
        out.push_back(static_cast<char>(0xC0 | (cp >> 6)));
        out.push_back(static_cast<char>(0x80 | (cp & 0x3F)));
    }
    else if (cp < 0x10000)
    {
        out.push_back(static_cast<char>(0xE0 | (cp >> 12)));
        out.push_back(static_cast<char>(0x80 | ((cp >> 6) & 0x3F)));
        out.push_back(static_cast<char>(0x80 | (cp & 0x3F)));
    }
    else
    {
        out.push_back(static_cast<char>(0xF0 | (cp >> 18)));
        out.push_back(static_cast<char>(0x80 | ((cp >> 12) & 0x3F)));
        out.push_back(static_cast<char>(0x80 | ((cp >> 6) & 0x3F)));
        out.push_back(static_cast<char>(0x80 | (cp & 0x3F)));
    }
}

// "&#N;" or "&#xH;" at s (of n bytes): the length consumed, 0 when it is not a valid reference.
size_t numericReference(const char* s, size_t n, std::string& out)
{
    if (n < 4 || s[0] != '&' || s[1] != '#')
    {
        return 0;
    }
    size_t i = 2;
    int base = 10;
    if (s[i] == 'x' || s[i] == 'X')
    {
        base = 16;
        ++i;
    }
    unsigned long cp = 0;
    size_t digits = 0;
    for (; i < n && s[i] != ';'; ++i, ++digits)
    {
        int d = -1;
        char c = s[i];
        if (c >= '0' && c <= '9')
        {
            d = c - '0';
        }
        else if (base == 16 && c >= 'a' && c <= 'f')
        {
            d = c - 'a' + 10;
        }
        else if (base == 16 && c >= 'A' && c <= 'F')
        {
            d = c - 'A' + 10;
        }
        if (d < 0 || digits >= 8)
        {
            return 0;
        }
        cp = cp * base + d;
    }
    if (i >= n || digits == 0 || cp == 0 || cp > 0x10FFFF || (cp >= 0xD800 && cp <= 0xDFFF))
    {
        return 0;
    }
    appendUtf8(out, cp);
    return i + 1;
}

// One pass, so a decoded "&" never starts another code.
std::string decode(const CodeList& codes, const char* s, size_t n)
{
    std::string out;
    out.reserve(n);
    size_t i = 0;
    while (i < n)
    {
        size_t used = s[i] == '&' ? numericReference(s + i, n - i, out) : 0;
        if (used == 0)
        {
            for (const auto& code : codes)
            {
                const std::string& encoded = code.second;
                if (encoded.size() <= n - i && memcmp(s + i, encoded.data(), encoded.size()) == 0)
                {
                    out += code.first;
                    used = encoded.size();
                    break;
                }
            }
        }
        if (used == 0)
        {
            out.push_back(s[i]);
            used = 1;
        }
        i += used;
    }
    return out;
}

std::string encode(const CodeList& codes, const char* s, size_t n)
{
    std::string out;
    out.reserve(n);
    size_t i = 0;
    while (i < n)
    {
        size_t used = 0;
        for (const auto& code : codes)
        {
            const std::string& decoded = code.first;
            if (decoded.size() <= n - i && memcmp(s + i, decoded.data(), decoded.size()) == 0)
            {
                out += code.second;
                used = decoded.size();
                break;
            }
        }
        if (used == 0)
        {
            out.push_back(s[i]);
            used = 1;
        }
        i += used;
    }
    return out;
}

bool isSpace(char c)
{
    return c == ' ' || c == '\t' || c == '\r' || c == '\n';
}

void setElementMetatable(lua_State* L, int index)
{
    index = lua_absindex(L, index);
    lua_pushvalue(L, lua_upvalueindex(kMetatableUpvalue));
    lua_setmetatable(L, index);
}

// Pushes a new element table with the metatable; tag may be null.
void pushElement(lua_State* L, const std::string* tag)
{
    lua_newtable(L);
    setElementMetatable(L, -1);
    if (tag)
    {
        lua_pushlstring(L, tag->data(), tag->size());
        lua_rawseti(L, -2, 0);
    }
}

void appendChild(lua_State* L, int parent)
{
    lua_rawseti(L, parent, static_cast<int>(lua_rawlen(L, parent)) + 1);
}

class Parser
{
public:
    Parser(lua_State* L, const char* s, size_t n) : m_L(L), m_s(s), m_n(n), m_codes(readCodes(L)) {}

    // Pushes the first top-level element, or nil.
    void run()
    {
        int base = lua_gettop(m_L);
        bool haveRoot = false;
        size_t pos = 0;
        while (pos < m_n)
        {
            size_t lt = find(pos, "<");
            if (lua_gettop(m_L) > base)
            {
                addText(pos, lt);
            }
            if (lt >= m_n)
            {
                break;
            }
            pos = lt;
            if (startsWith(pos, "<!--"))
            {
                pos = after(pos + 4, "-->");
            }
            else if (startsWith(pos, "<![CDATA["))
            {
                size_t end = find(pos + 9, "]]>");
                if (lua_gettop(m_L) > base)
                {
                    // Character data is kept as it is: not trimmed, not decoded.
                    lua_pushlstring(m_L, m_s + pos + 9, end - (pos + 9));
                    appendChild(m_L, lua_gettop(m_L) - 1);
                }
                pos = end + 3 < m_n ? end + 3 : m_n;
            }
            else if (startsWith(pos, "<?"))
            {
                pos = after(pos + 2, "?>");
            }
            else if (startsWith(pos, "<!"))
            {
                pos = after(pos + 2, ">");
            }
            else if (startsWith(pos, "</"))
            {
                pos = after(pos + 2, ">");
                if (lua_gettop(m_L) > base + 1)
                {
                    lua_pop(m_L, 1);
                }
                else if (lua_gettop(m_L) == base + 1)
                {
                    return; // the root is complete
                }
            }
            else
            {
                if (haveRoot && lua_gettop(m_L) == base)
                {
                    break; // only the first top-level element counts
                }
                bool isRoot = lua_gettop(m_L) == base;
                bool open = openElement(pos, base);
                haveRoot = true;
                if (!open && isRoot)
                {
                    return; // an empty root element
                }
            }
        }
        // Input ended: the root (bottom of the open elements) is the result.
        if (lua_gettop(m_L) > base)
        {
            lua_settop(m_L, base + 1);
        }
        else
        {
            lua_pushnil(m_L);
        }
    }

private:
    size_t find(size_t from, const char* what) const
    {
        size_t len = strlen(what);
        for (size_t i = from; i + len <= m_n; ++i)
        {
            if (memcmp(m_s + i, what, len) == 0)
            {
                return i;
            }
        }
        return m_n;
    }

    size_t after(size_t from, const char* what) const
    {
        size_t at = find(from, what);
        return at >= m_n ? m_n : at + strlen(what);
    }

    bool startsWith(size_t pos, const char* what) const
    {
        size_t len = strlen(what);
        return pos + len <= m_n && memcmp(m_s + pos, what, len) == 0;
    }

    void addText(size_t from, size_t to)
    {
        while (from < to && isSpace(m_s[from]))
        {
            ++from;
        }
        while (to > from && isSpace(m_s[to - 1]))
        {
            --to;
        }
        if (from < to)
        {
            std::string text = decode(m_codes, m_s + from, to - from);
            lua_pushlstring(m_L, text.data(), text.size());
            appendChild(m_L, lua_gettop(m_L) - 1);
        }
    }

    // Reads "<name attr="value" ...>" or ".../>" at pos; returns true when the element stays open
    // (it is then on top of the stack). An element below the root is added to its parent.
    bool openElement(size_t& pos, int base)
    {
        luaL_checkstack(m_L, 4, "xml elements nested too deeply");
        size_t i = pos + 1;
        size_t nameStart = i;
        while (i < m_n && !isSpace(m_s[i]) && m_s[i] != '/' && m_s[i] != '>')
        {
            ++i;
        }
        // Names take no references: kept as written, so that xml.str writes them back unchanged.
        std::string tag(m_s + nameStart, i - nameStart);
        pushElement(m_L, &tag);
        if (lua_gettop(m_L) > base + 1)
        {
            lua_pushvalue(m_L, -1);
            appendChild(m_L, lua_gettop(m_L) - 2);
        }
        bool open = true;
        while (i < m_n)
        {
            while (i < m_n && isSpace(m_s[i]))
            {
                ++i;
            }
            if (i >= m_n)
            {
                break;
            }
            if (m_s[i] == '>')
            {
                ++i;
                break;
            }
            if (m_s[i] == '/')
            {
                ++i;
                if (i < m_n && m_s[i] == '>')
                {
                    ++i;
                    open = false;
                    break;
                }
                continue;
            }
            size_t keyStart = i;
            while (i < m_n && !isSpace(m_s[i]) && m_s[i] != '=' && m_s[i] != '>' && m_s[i] != '/')
            {
                ++i;
            }
            size_t keyEnd = i;
            while (i < m_n && isSpace(m_s[i]))
            {
                ++i;
            }
            if (i >= m_n || m_s[i] != '=')
            {
                continue; // an attribute without a value is dropped
            }
            ++i;
            while (i < m_n && isSpace(m_s[i]))
            {
                ++i;
            }
            size_t valueStart = i;
            size_t valueEnd = i;
            if (i < m_n && (m_s[i] == '"' || m_s[i] == '\''))
            {
                char quote = m_s[i];
                valueStart = ++i;
                while (i < m_n && m_s[i] != quote)
                {
                    ++i;
                }
                valueEnd = i;
                if (i < m_n)
                {
                    ++i;
                }
            }
            else
            {
                while (i < m_n && !isSpace(m_s[i]) && m_s[i] != '>')
                {
                    ++i;
                }
                valueEnd = i;
            }
            if (keyEnd > keyStart)
            {
                lua_pushlstring(m_L, m_s + keyStart, keyEnd - keyStart);
                std::string value = decode(m_codes, m_s + valueStart, valueEnd - valueStart);
                lua_pushlstring(m_L, value.data(), value.size());
                lua_rawset(m_L, -3);
            }
        }
        pos = i;
        if (!open && lua_gettop(m_L) > base + 1)
        {
            lua_pop(m_L, 1);
        }
        return open;
    }

    lua_State* m_L;
    const char* m_s;
    size_t m_n;
    CodeList m_codes;
};

int xml_eval(lua_State* L)
{
    size_t length = 0;
    const char* text = luaL_checklstring(L, 1, &length);
    Parser(L, text, length).run();
    return 1;
}

int xml_load(lua_State* L)
{
    const char* fileName = luaL_checkstring(L, 1);
    unsigned long size = 0;
    std::unique_ptr<unsigned char[]> data(
        cocos2d::CCFileUtils::sharedFileUtils()->getFileData(fileName, "rb", &size));
    if (!data)
    {
        lua_pushnil(L);
        lua_pushfstring(L, "xml.load: cannot read file[%s]", fileName);
        return 2;
    }
    Parser(L, reinterpret_cast<const char*>(data.get()), size).run();
    return 1;
}

std::string toText(lua_State* L, int index)
{
    size_t len = 0;
    const char* s = luaL_tolstring(L, index, &len);
    std::string text(s, len);
    lua_pop(L, 1);
    return text;
}

void appendIndent(std::string& out, int indent)
{
    for (int i = 0; i < indent; ++i)
    {
        out += "  ";
    }
}

void checkDepth(lua_State* L, int depth, const char* function)
{
    if (depth > kMaxDepth)
    {
        luaL_error(L, "%s: tables nested deeper than %d levels", function, kMaxDepth);
    }
}

// The text of any value: a table as an element (tag: its [0], else tagValue, else "table"),
// anything else as <type> value </type>.
std::string toXml(lua_State* L, const CodeList& codes, int index, int indent, const std::string* tagValue,
                  int depth)
{
    checkDepth(L, depth, "xml.str");
    luaL_checkstack(L, 6, "xml.str");
    index = lua_absindex(L, index);
    std::string out;
    if (lua_type(L, index) != LUA_TTABLE)
    {
        std::string type = luaL_typename(L, index);
        std::string value = toText(L, index);
        appendIndent(out, indent);
        out += "<" + type + "> " + encode(codes, value.data(), value.size()) + " </" + type + ">\n";
        return out;
    }

    std::string tag;
    lua_rawgeti(L, index, 0);
    if (!lua_isnil(L, -1))
    {
        tag = toText(L, -1);
    }
    else
    {
        tag = tagValue ? *tagValue : std::string("table");
    }
    lua_pop(L, 1);

    // String keys in a fixed order, so the same table always gives the same text.
    std::vector<std::string> keys;
    lua_pushnil(L);
    while (lua_next(L, index))
    {
        if (lua_type(L, -2) == LUA_TSTRING)
        {
            size_t len = 0;
            const char* key = lua_tolstring(L, -2, &len);
            keys.emplace_back(key, len);
        }
        lua_pop(L, 1);
    }
    std::sort(keys.begin(), keys.end());

    appendIndent(out, indent);
    out += "<" + tag;
    std::string tableStr;
    for (const std::string& key : keys)
    {
        lua_pushlstring(L, key.data(), key.size());
        lua_rawget(L, index);
        if (lua_type(L, -1) == LUA_TTABLE && key != "_M")
        {
            tableStr += toXml(L, codes, -1, indent + 1, &key, depth + 1);
        }
        else
        {
            std::string value = toText(L, -1);
            out += " " + key + "=\"" + encode(codes, value.data(), value.size()) + "\"";
        }
        lua_pop(L, 1);
    }

    size_t count = lua_rawlen(L, index);
    lua_rawgeti(L, index, 1);
    bool singleValue = count == 1 && lua_type(L, -1) != LUA_TTABLE;
    if (count == 0 && tableStr.empty())
    {
        out += " />\n";
    }
    else if (singleValue && tableStr.empty())
    {
        std::string value = toText(L, -1);
        out += ">" + encode(codes, value.data(), value.size()) + "</" + tag + ">\n";
    }
    else
    {
        out += ">\n";
        for (size_t i = 1; i <= count; ++i)
        {
            lua_rawgeti(L, index, static_cast<int>(i));
            if (lua_type(L, -1) == LUA_TSTRING)
            {
                size_t len = 0;
                const char* text = lua_tolstring(L, -1, &len);
                appendIndent(out, indent);
                out += "  " + encode(codes, text, len) + " \n";
            }
            else if (!lua_isnil(L, -1))
            {
                out += toXml(L, codes, -1, indent + 1, nullptr, depth + 1);
            }
            lua_pop(L, 1);
        }
        out += tableStr;
        appendIndent(out, indent);
        out += "</" + tag + ">\n";
    }
    lua_pop(L, 1);
    return out;
}

int xml_str(lua_State* L)
{
    if (lua_isnoneornil(L, 1))
    {
        return 0;
    }
    int indent = static_cast<int>(luaL_optinteger(L, 2, 0));
    indent = std::max(0, std::min(indent, kMaxDepth));
    std::string tagValue;
    bool hasTag = !lua_isnoneornil(L, 3);
    if (hasTag)
    {
        tagValue = toText(L, 3);
    }
    std::string text = toXml(L, readCodes(L), 1, indent, hasTag ? &tagValue : nullptr, 0);
    lua_pushlstring(L, text.data(), text.size());
    return 1;
}

bool findIn(lua_State* L, int var, int tag, int key, int value, int depth)
{
    checkDepth(L, depth, "xml.find");
    luaL_checkstack(L, 4, "xml.find");
    bool matches = true;
    if (!lua_isnil(L, tag))
    {
        lua_rawgeti(L, var, 0);
        matches = lua_rawequal(L, -1, tag) != 0;
        lua_pop(L, 1);
    }
    if (matches && !lua_isnil(L, value))
    {
        if (lua_isnil(L, key))
        {
            matches = false;
        }
        else
        {
            lua_pushvalue(L, key);
            lua_rawget(L, var);
            matches = lua_rawequal(L, -1, value) != 0;
            lua_pop(L, 1);
        }
    }
    if (matches)
    {
        setElementMetatable(L, var);
        lua_pushvalue(L, var);
        return true;
    }
    for (int i = 1;; ++i)
    {
        lua_rawgeti(L, var, i);
        if (lua_isnil(L, -1))
        {
            lua_pop(L, 1);
            return false;
        }
        if (lua_type(L, -1) == LUA_TTABLE && findIn(L, lua_gettop(L), tag, key, value, depth + 1))
        {
            lua_remove(L, -2);
            return true;
        }
        lua_pop(L, 1);
    }
}

bool isEmptyString(lua_State* L, int index)
{
    return lua_type(L, index) == LUA_TSTRING && lua_rawlen(L, index) == 0;
}

// xml.find(var, tag, attributeKey, attributeValue): the first table, var itself or below it
// (depth first through 1..n), whose tag and attribute match; empty strings match anything.
int xml_find(lua_State* L)
{
    lua_settop(L, 4);
    if (lua_type(L, 1) != LUA_TTABLE)
    {
        return 0;
    }
    if (isEmptyString(L, 2))
    {
        lua_pushnil(L);
        lua_replace(L, 2);
    }
    if (lua_type(L, 3) != LUA_TSTRING || isEmptyString(L, 3))
    {
        lua_pushnil(L);
        lua_replace(L, 3);
    }
    if (isEmptyString(L, 4))
    {
        lua_pushnil(L);
        lua_replace(L, 4);
    }
    return findIn(L, 1, 2, 3, 4, 0) ? 1 : 0;
}

// The element for xml.new's argument at `index`: a table given is made an element; otherwise a
// new element, tagged by a string.
void pushNewElement(lua_State* L, int index)
{
    if (lua_type(L, index) == LUA_TTABLE)
    {
        setElementMetatable(L, index);
        lua_pushvalue(L, index);
        return;
    }
    std::string tag;
    bool hasTag = lua_type(L, index) == LUA_TSTRING;
    if (hasTag)
    {
        size_t len = 0;
        const char* s = lua_tolstring(L, index, &len);
        tag.assign(s, len);
    }
    pushElement(L, hasTag ? &tag : nullptr);
}

int xml_new(lua_State* L)
{
    lua_settop(L, 1);
    pushNewElement(L, 1);
    return 1;
}

// xml.append(var, tag): a new element appended to var's content; returns it.
int xml_append(lua_State* L)
{
    luaL_checktype(L, 1, LUA_TTABLE);
    lua_settop(L, 2);
    pushNewElement(L, 2);
    lua_pushvalue(L, -1);
    appendChild(L, 1);
    return 1;
}

// xml.tag(var[, tag]): var's tag, or sets it when a tag is given.
int xml_tag(lua_State* L)
{
    if (lua_type(L, 1) != LUA_TTABLE)
    {
        return 0;
    }
    if (lua_isnoneornil(L, 2))
    {
        lua_rawgeti(L, 1, 0);
        return 1;
    }
    lua_pushvalue(L, 2);
    lua_rawseti(L, 1, 0);
    return 0;
}

// xml.save(var, filename): the text of var behind an XML declaration, as a plain file.
int xml_save(lua_State* L)
{
    if (lua_isnoneornil(L, 1) || lua_type(L, 2) != LUA_TSTRING || lua_rawlen(L, 2) == 0)
    {
        return 0;
    }
    const char* fileName = lua_tostring(L, 2);
    std::string text = "<?xml version=\"1.0\"?>\n<!-- file \"";
    text += fileName;
    text += "\", generated by LuaXML -->\n\n";
    lua_settop(L, 1);
    text += toXml(L, readCodes(L), 1, 0, nullptr, 0);
    FILE* file = fopen(fileName, "wb");
    bool ok = file && fwrite(text.data(), 1, text.size(), file) == text.size();
    if (file)
    {
        ok = fclose(file) == 0 && ok;
    }
    if (!ok)
    {
        lua_pushnil(L);
        lua_pushfstring(L, "xml.save: cannot write file[%s]", fileName);
        return 2;
    }
    lua_pushboolean(L, 1);
    return 1;
}

// xml.registerCode(decoded, encoded): one more text code for decoding and encoding; a code for
// the same decoded text is replaced.
int xml_registerCode(lua_State* L)
{
    size_t dl = 0;
    size_t el = 0;
    const char* decoded = luaL_checklstring(L, 1, &dl);
    const char* encoded = luaL_checklstring(L, 2, &el);
    luaL_argcheck(L, dl > 0, 1, "empty code");
    luaL_argcheck(L, el > 0, 2, "empty code");
    int table = lua_upvalueindex(kCodesUpvalue);
    size_t n = lua_rawlen(L, table);
    size_t slot = n + 1;
    for (size_t i = 1; i <= n; ++i)
    {
        lua_rawgeti(L, table, static_cast<int>(i));
        lua_rawgeti(L, -1, 1);
        bool same = lua_rawequal(L, -1, 1) != 0;
        lua_pop(L, 2);
        if (same)
        {
            slot = i;
            break;
        }
    }
    lua_createtable(L, 2, 0);
    lua_pushlstring(L, decoded, dl);
    lua_rawseti(L, -2, 1);
    lua_pushlstring(L, encoded, el);
    lua_rawseti(L, -2, 2);
    lua_rawseti(L, table, static_cast<int>(slot));
    return 0;
}

const luaL_Reg s_xmlFunctions[] = {
    {"load", xml_load}, {"eval", xml_eval}, {"str", xml_str},
    {"find", xml_find}, {"new", xml_new},   {"append", xml_append},
    {"tag", xml_tag},   {"save", xml_save}, {"registerCode", xml_registerCode},
    {nullptr, nullptr},
};

const char* const s_defaultCodes[][2] = {
    // "&" first: encoding must not touch the ampersands of the other codes.
    {"&", "&amp;"}, {"<", "&lt;"}, {">", "&gt;"}, {"\"", "&quot;"}, {"'", "&apos;"},
};

} // namespace

int luaopen_LuaXML_lib(lua_State* L)
{
    lua_newtable(L); // the element metatable
    int metatable = lua_gettop(L);

    lua_newtable(L); // upvalue 1: the codes
    int i = 0;
    for (const auto& code : s_defaultCodes)
    {
        lua_createtable(L, 2, 0);
        lua_pushstring(L, code[0]);
        lua_rawseti(L, -2, 1);
        lua_pushstring(L, code[1]);
        lua_rawseti(L, -2, 2);
        lua_rawseti(L, -2, ++i);
    }
    lua_pushvalue(L, metatable); // upvalue 2
    luaL_openlib(L, "xml", s_xmlFunctions, 2);

    lua_pushnumber(L, 0);
    lua_setfield(L, -2, "TAG");

    lua_pushvalue(L, -1);
    lua_setfield(L, metatable, "__index");
    lua_getfield(L, -1, "str");
    lua_setfield(L, metatable, "__tostring");
    lua_remove(L, metatable);
    return 1;
}
