/*
 * XMLAttributes gives a handler an element's attributes either as a view over expat's
 * NULL-terminated name/value pointer array or as an owned map, and it fills the map from the view
 * the first time a count, index, string reference or change is asked for. The parse functions feed
 * bytes to expat, whose callbacks pass element starts, ends and text to an XMLHandler through a
 * ParseContext. If the handler throws, the parser stops, the exception is kept, and it is rethrown
 * only after the parser is freed. parseXMLData parses one whole document. parseXMLString wraps the
 * text in a root element that the handler never sees, so a fragment with several top-level
 * elements parses.
 */
#include "ExpatParser.h"

#include "CCCommon.h"

#include <Poco/Exception.h>
#include <expat.h>

#include <climits>
#include <cstring>
#include <exception>
#include <locale>
#include <sstream>

NS_CC_BEGIN

namespace
{

const std::string s_emptyString;

// Uses the classic locale, so "1.5" reads the same under any global locale. A leading number is
// enough ("12px" gives 12), and on failure value keeps what it held.
template <typename T> bool readNumber(const std::string& text, T& value)
{
    std::istringstream in(text);
    in.imbue(std::locale::classic());
    T parsed;
    in >> parsed;
    if (in.fail())
    {
        return false;
    }
    value = parsed;
    return true;
}

} // namespace

XMLAttributes::XMLAttributes() : m_pPairs(NULL) {}

XMLAttributes::XMLAttributes(const char* const* pairs) : m_pPairs(pairs) {}

// Copies other's filled map rather than its pointer array, so the copy outlives the callback that
// made the view.
XMLAttributes::XMLAttributes(const XMLAttributes& other) : m_attrs(other.attrs()), m_pPairs(NULL) {}

XMLAttributes& XMLAttributes::operator=(const XMLAttributes& other)
{
    if (this != &other)
    {
        m_attrs = other.attrs();
        m_pPairs = NULL;
    }
    return *this;
}

XMLAttributes::~XMLAttributes() {}

// Copies the pairs into the map once and drops the pointer, so later calls read only the map. The
// loop stops at the first NULL name or value.
const XMLAttributes::AttributeMap& XMLAttributes::attrs() const
{
    if (m_pPairs)
    {
        for (int i = 0; m_pPairs[i] && m_pPairs[i + 1]; i += 2)
        {
            m_attrs[m_pPairs[i]] = m_pPairs[i + 1];
        }
        m_pPairs = NULL;
    }
    return m_attrs;
}

const char* XMLAttributes::find(const char* name) const
{
    if (m_pPairs)
    {
        // expat rejects an element that repeats an attribute, so the first match is the one.
        for (int i = 0; m_pPairs[i] && m_pPairs[i + 1]; i += 2)
        {
            if (strcmp(m_pPairs[i], name) == 0)
            {
                return m_pPairs[i + 1];
            }
        }
        return NULL;
    }
    AttributeMap::const_iterator it = m_attrs.find(name);
    return it == m_attrs.end() ? NULL : it->second.c_str();
}

// Fills the map first; otherwise the next attrs() call would overwrite this change with the pairs.
void XMLAttributes::add(const std::string& name, const std::string& value)
{
    attrs();
    m_attrs[name] = value;
}

void XMLAttributes::remove(const std::string& name)
{
    attrs();
    m_attrs.erase(name);
}

// std::string can hold a NUL, but find() compares C strings and would match only the part before
// it, so such a name goes to the map.
bool XMLAttributes::exists(const std::string& name) const
{
    // A name with a NUL in it matches no attribute; the view compares C strings.
    if (m_pPairs && name.find('\0') == std::string::npos)
    {
        return find(name.c_str()) != NULL;
    }
    const AttributeMap& all = attrs();
    return all.find(name) != all.end();
}

size_t XMLAttributes::getCount() const
{
    return attrs().size();
}

// The index follows the map's order by name, not document order: for b="1" a="2", index 0 is "a".
// Out of range gives a shared empty string.
const std::string& XMLAttributes::getName(size_t index) const
{
    if (index >= attrs().size())
    {
        CCLog("XMLAttributes::getName - The specified index is out of range for this XMLAttributes block.");
        return s_emptyString;
    }
    // attrs() above has filled m_attrs, so the iterator walks the full set.
    AttributeMap::const_iterator it = m_attrs.begin();
    std::advance(it, index);
    return it->first;
}

const std::string& XMLAttributes::getValue(size_t index) const
{
    if (index >= attrs().size())
    {
        CCLog("XMLAttributes::getValue - The specified index is out of range for this XMLAttributes block.");
        return s_emptyString;
    }
    AttributeMap::const_iterator it = m_attrs.begin();
    std::advance(it, index);
    return it->second;
}

const std::string& XMLAttributes::getValue(const std::string& name) const
{
    AttributeMap::const_iterator it = attrs().find(name);
    if (it == m_attrs.end())
    {
        CCLog("XMLAttributes::getValue - no value exists for an attribute named '");
        return s_emptyString;
    }
    return it->second;
}

const std::string& XMLAttributes::getValueAsString(const std::string& name, const std::string& def) const
{
    AttributeMap::const_iterator it = attrs().find(name);
    return it == m_attrs.end() ? def : it->second;
}

// Only the exact texts "true", "1", "false" and "0" count, so "TRUE" or "yes" gives def.
bool XMLAttributes::getValueAsBool(const std::string& name, bool def) const
{
    AttributeMap::const_iterator it = attrs().find(name);
    if (it == m_attrs.end())
    {
        return def;
    }
    const std::string& value = it->second;
    if (value == "false" || value == "0")
    {
        return false;
    }
    if (value == "true" || value == "1")
    {
        return true;
    }
    return def;
}

// def stays when the text does not start with a number, e.g. "abc".
int XMLAttributes::getValueAsInteger(const std::string& name, int def) const
{
    AttributeMap::const_iterator it = attrs().find(name);
    int value = def;
    if (it != m_attrs.end())
    {
        readNumber(it->second, value);
    }
    return value;
}

float XMLAttributes::getValueAsFloat(const std::string& name, float def) const
{
    AttributeMap::const_iterator it = attrs().find(name);
    float value = def;
    if (it != m_attrs.end())
    {
        readNumber(it->second, value);
    }
    return value;
}

NS_CC_END

namespace
{

// What the callbacks share with the parse call: the handler, and an exception the handler
// threw, kept until expat has been left and the parser freed.
struct ParseContext
{
    XML_Parser parser;
    cocos2d::XMLHandler* handler;
    std::exception_ptr error;
};

// Once an exception is kept, later callbacks do nothing, so the handler sees no events after the
// one that threw.
void XMLCALL onElementStart(void* userData, const XML_Char* name, const XML_Char** atts)
{
    ParseContext* context = static_cast<ParseContext*>(userData);
    if (context->error)
    {
        return;
    }
    try
    {
        // A view: the strings are made only if the handler asks for them as strings.
        static const XML_Char* const s_noPairs[] = {NULL};
        // A null atts becomes an empty terminated array, so XMLAttributes can always walk its
        // pairs.
        cocos2d::XMLAttributes attributes(atts ? atts : s_noPairs);
        context->handler->elementStart(name, attributes);
    }
    catch (...)
    {
        context->error = std::current_exception();
        // A non-resumable stop makes the running XML_Parse return an error status.
        XML_StopParser(context->parser, XML_FALSE);
    }
}

void XMLCALL onElementEnd(void* userData, const XML_Char* name)
{
    ParseContext* context = static_cast<ParseContext*>(userData);
    if (context->error)
    {
        return;
    }
    try
    {
        context->handler->elementEnd(name);
    }
    catch (...)
    {
        context->error = std::current_exception();
        XML_StopParser(context->parser, XML_FALSE);
    }
}

void XMLCALL onCharacterData(void* userData, const XML_Char* s, int len)
{
    ParseContext* context = static_cast<ParseContext*>(userData);
    if (context->error)
    {
        return;
    }
    try
    {
        // expat may split one run of text into several calls, so the handler can get it in pieces.
        context->handler->text(std::string(s, static_cast<size_t>(len)));
    }
    catch (...)
    {
        context->error = std::current_exception();
        XML_StopParser(context->parser, XML_FALSE);
    }
}

void installCallbacks(XML_Parser parser, ParseContext* context)
{
    XML_SetUserData(parser, context);
    XML_SetElementHandler(parser, onElementStart, onElementEnd);
    XML_SetCharacterDataHandler(parser, onCharacterData);
}

// Frees the parser and passes on an exception the handler threw.
void finishParse(XML_Parser parser, ParseContext& context)
{
    XML_ParserFree(parser);
    if (context.error)
    {
        std::rethrow_exception(context.error);
    }
}

} // namespace

bool ExpatParser::parseXMLData(cocos2d::XMLHandler& handler, const char* data, int length, std::string* error)
{
    // Null data with length 0 is allowed and parsed as empty input, which expat then rejects for
    // having no element.
    if (length < 0 || (!data && length > 0))
    {
        return false;
    }
    XML_Parser parser = XML_ParserCreate(nullptr);
    if (!parser)
    {
        return false;
    }
    ParseContext context{parser, &handler, nullptr};
    installCallbacks(parser, &context);
    // The whole document goes in one call, so it is marked final.
    bool ok = XML_Parse(parser, data ? data : "", length, XML_TRUE) == XML_STATUS_OK;
    if (!ok && error)
    {
        std::ostringstream where;
        where << "line " << XML_GetCurrentLineNumber(parser) << ", column " << XML_GetCurrentColumnNumber(parser)
              << ": " << XML_ErrorString(XML_GetErrorCode(parser));
        *error = where.str();
    }
    // A handler exception is rethrown here, even when error was already set.
    finishParse(parser, context);
    return ok;
}

bool ExpatParser::parseXMLString(cocos2d::XMLHandler& handler, const std::string& text)
{
    if (text.size() > static_cast<size_t>(INT_MAX))
    {
        return false;
    }
    XML_Parser parser = XML_ParserCreate(nullptr);
    if (!parser)
    {
        return false;
    }
    // The synthetic root is parsed before the callbacks are installed, so the handler never sees
    // it. "<a/><b/>" then parses as two children of that root.
    if (XML_Parse(parser, "<root>", 6, XML_FALSE) != XML_STATUS_OK)
    {
        XML_ParserFree(parser);
        return false;
    }
    ParseContext context{parser, &handler, nullptr};
    installCallbacks(parser, &context);

    bool ok = XML_Parse(parser, text.data(), static_cast<int>(text.size()), XML_FALSE) == XML_STATUS_OK;
    // Only a syntax error takes this path; when the handler threw, its own exception is passed on
    // below.
    if (!ok && !context.error)
    {
        std::ostringstream message;
        message << "ExpatParser::parseXMLString - XML Parsing error '"
                << XML_ErrorString(XML_GetErrorCode(parser)) << "' at line "
                << XML_GetCurrentLineNumber(parser) << " at column " << XML_GetCurrentColumnNumber(parser)
                << " at byte index " << XML_GetCurrentByteIndex(parser) << text;
        XML_ParserFree(parser);
        cocos2d::CCLog("%s", message.str().c_str());
        // The parser is already freed, so the throw leaks nothing.
        throw Poco::Exception(message.str(), 0);
    }
    if (!ok)
    {
        finishParse(parser, context);
        return false;
    }

    // The handlers are cleared so the synthetic closing tag never reaches the handler. Closing
    // fails when the text left an element open: "<a>" answers false.
    XML_SetElementHandler(parser, nullptr, nullptr);
    XML_SetCharacterDataHandler(parser, nullptr);
    ok = XML_Parse(parser, "</root>", 7, XML_TRUE) == XML_STATUS_OK;
    finishParse(parser, context);
    return ok;
}
