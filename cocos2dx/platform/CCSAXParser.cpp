/*
 * Wraps expat so the engine's XML readers get start, end and text events through a CCSAXDelegator,
 * and checks that text and names survive a write-and-read round trip. parse() builds a fresh expat
 * parser for each document and hands it this object as user data. Three file-local callbacks
 * forward into the static handlers, which pass each event on to the delegator if one is set. The
 * validity checks run a separate expat pass over a one-element document built from the input and
 * compare what comes back with the input.
 */
#include "CCSAXParser.h"
#include "CCCommon.h"
#include "CCFileUtils.h"
#include <expat.h>

NS_CC_BEGIN

CCSAXParser::CCSAXParser() : m_pDelegator(NULL) {}

CCSAXParser::~CCSAXParser(void) {}

bool CCSAXParser::init(const char* pszEncoding)
{
    CC_UNUSED_PARAM(pszEncoding);
    // The document's own declaration decides the encoding; expat defaults to UTF-8.
    return true;
}

void CCSAXParser::setDelegator(CCSAXDelegator* pDelegator)
{
    m_pDelegator = pDelegator;
}

namespace
{
void XMLCALL expatStart(void* userData, const XML_Char* name, const XML_Char** atts)
{
    CCSAXParser::startElement(userData, (const CC_XML_CHAR*)name, (const CC_XML_CHAR**)atts);
}

void XMLCALL expatEnd(void* userData, const XML_Char* name)
{
    CCSAXParser::endElement(userData, (const CC_XML_CHAR*)name);
}

void XMLCALL expatText(void* userData, const XML_Char* s, int len)
{
    CCSAXParser::textHandler(userData, (const CC_XML_CHAR*)s, len);
}
} // namespace

bool CCSAXParser::parse(const char* pXMLData, unsigned int uDataLength)
{
    if (!pXMLData)
    {
        return false;
    }
    // Each call builds and frees its own parser, so no state carries over between documents and
    // the same object can parse again.
    XML_Parser parser = XML_ParserCreate(NULL);
    if (!parser)
    {
        CCLog("CCSAXParser: out of memory");
        return false;
    }
    // The callbacks receive this object as userData; the static handlers cast it back to reach
    // m_pDelegator.
    XML_SetUserData(parser, this);
    XML_SetElementHandler(parser, expatStart, expatEnd);
    XML_SetCharacterDataHandler(parser, expatText);
    // The whole buffer goes in at once with the final flag set, so an unclosed element fails here
    // instead of waiting for more data.
    bool bOk = XML_Parse(parser, pXMLData, (int)uDataLength, 1) == XML_STATUS_OK;
    if (!bOk)
    {
        CCLog("CCSAXParser: %s at line %lu, column %lu", XML_ErrorString(XML_GetErrorCode(parser)),
              (unsigned long)XML_GetCurrentLineNumber(parser),
              (unsigned long)XML_GetCurrentColumnNumber(parser));
    }
    XML_ParserFree(parser);
    return bOk;
}

bool CCSAXParser::parse(const char* pszFile)
{
    unsigned long size = 0;
    // The returned buffer belongs to the caller and is freed with delete[] once parsed; a missing
    // file gives false without a log line from this method.
    unsigned char* pBuffer = CCFileUtils::sharedFileUtils()->getFileData(pszFile, "rt", &size);
    if (!pBuffer)
    {
        return false;
    }
    bool bRet = parse((const char*)pBuffer, (unsigned int)size);
    delete[] pBuffer;
    return bRet;
}

void CCSAXParser::startElement(void* ctx, const CC_XML_CHAR* name, const CC_XML_CHAR** atts)
{
    // ctx is the parser set as expat user data and is passed on unchanged to the delegator;
    // without a delegator the event is dropped.
    CCSAXParser* pParser = (CCSAXParser*)ctx;
    if (pParser->m_pDelegator)
    {
        pParser->m_pDelegator->startElement(ctx, (const char*)name, (const char**)atts);
    }
}

void CCSAXParser::endElement(void* ctx, const CC_XML_CHAR* name)
{
    CCSAXParser* pParser = (CCSAXParser*)ctx;
    if (pParser->m_pDelegator)
    {
        pParser->m_pDelegator->endElement(ctx, (const char*)name);
    }
}

void CCSAXParser::textHandler(void* ctx, const CC_XML_CHAR* name, int len)
{
    CCSAXParser* pParser = (CCSAXParser*)ctx;
    if (pParser->m_pDelegator)
    {
        pParser->m_pDelegator->textHandler(ctx, (const char*)name, len);
    }
}

namespace
{
// Collects the first element's name and its text, to check what a reader would get back.
struct SingleElement
{
    std::string name;
    std::string text;
    // depth counts open elements: only the element opened at depth 0 supplies the name, and any
    // element opened inside it sets nested, which makes the check fail.
    int depth = 0;
    bool nested = false;
};

void XMLCALL singleStart(void* userData, const XML_Char* name, const XML_Char**)
{
    SingleElement* p = (SingleElement*)userData;
    if (p->depth++ == 0)
        p->name = name;
    else
        p->nested = true;
}

void XMLCALL singleEnd(void* userData, const XML_Char*)
{
    ((SingleElement*)userData)->depth--;
}

// Text from every element is appended, and expat may deliver one element's text in several pieces.
void XMLCALL singleText(void* userData, const XML_Char* s, int len)
{
    ((SingleElement*)userData)->text.append(s, len);
}

bool parseSingleElement(const std::string& doc, SingleElement& out)
{
    // A fixed UTF-8 encoding keeps the check independent of any declaration in the input.
    XML_Parser parser = XML_ParserCreate("UTF-8");
    if (!parser)
        return false;
    XML_SetUserData(parser, &out);
    XML_SetElementHandler(parser, singleStart, singleEnd);
    XML_SetCharacterDataHandler(parser, singleText);
    bool bOk = XML_Parse(parser, doc.data(), (int)doc.size(), 1) == XML_STATUS_OK;
    XML_ParserFree(parser);
    // Succeeds only for a well-formed document with a single element and nothing nested in it.
    return bOk && !out.nested;
}
} // namespace

void ccXMLAppendEscaped(std::string& out, const std::string& text)
{
    for (size_t i = 0; i < text.size(); ++i)
    {
        char c = text[i];
        switch (c)
        {
        case '&':
            out += "&amp;";
            break;
        case '<':
            out += "&lt;";
            break;
        case '>':
            out += "&gt;";
            break;
        case '"':
            out += "&quot;";
            break;
        case '\r':
            // A raw CR would come back as LF after line-end normalisation.
            out += "&#13;";
            break;
        default:
            out += c;
        }
    }
}

bool ccXMLIsValidText(const std::string& text)
{
    // Ask the same parser that reads the files back: it decides what survives a round trip.
    std::string doc = "<a>";
    // For "a<b" the document is "<a>a&lt;b</a>", which reads back as "a<b" and passes. A control
    // byte such as 0x01 or a broken UTF-8 sequence makes expat reject the document, so the answer
    // is false.
    ccXMLAppendEscaped(doc, text);
    doc += "</a>";
    SingleElement element;
    return parseSingleElement(doc, element) && element.text == text;
}

bool ccXMLIsValidName(const std::string& name)
{
    if (name.empty())
    {
        return false;
    }
    SingleElement element;
    // A name that parses as something else fails the comparison: "a x='1'" gives the well-formed
    // "<a x='1'/>" but the name "a", so the answer is false, and "a b" is not well-formed at all.
    return parseSingleElement("<" + name + "/>", element) && element.name == name;
}

NS_CC_END
