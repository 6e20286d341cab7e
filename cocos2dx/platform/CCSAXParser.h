#ifndef __CCSAXPARSER_H__
#define __CCSAXPARSER_H__

#include "CCPlatformMacros.h"
#include <string>

NS_CC_BEGIN

typedef unsigned char CC_XML_CHAR;

// Receives the events of one CCSAXParser run. Text may arrive in several pieces for one element.
class CC_DLL CCSAXDelegator
{
public:
    virtual ~CCSAXDelegator() {}
    virtual void startElement(void* ctx, const char* name, const char** atts) = 0;
    virtual void endElement(void* ctx, const char* name) = 0;
    virtual void textHandler(void* ctx, const char* s, int len) = 0;
};

// The engine's SAX front end over expat.
class CC_DLL CCSAXParser
{
    CCSAXDelegator* m_pDelegator;

public:
    CCSAXParser();
    ~CCSAXParser(void);

    bool init(const char* pszEncoding);
    // False when the document is not well-formed (a log line says where).
    bool parse(const char* pXMLData, unsigned int uDataLength);
    // Reads the file through the shared file utilities, so a package file system serves it.
    bool parse(const char* pszFile);
    void setDelegator(CCSAXDelegator* pDelegator);

    static void startElement(void* ctx, const CC_XML_CHAR* name, const CC_XML_CHAR** atts);
    static void endElement(void* ctx, const CC_XML_CHAR* name);
    static void textHandler(void* ctx, const CC_XML_CHAR* name, int len);
};

// True when the text is valid UTF-8 made only of characters that XML 1.0 documents may hold;
// anything else could not be read back.
bool CC_DLL ccXMLIsValidText(const std::string& text);
// True when the text can be used as an element name.
bool CC_DLL ccXMLIsValidName(const std::string& name);
// Appends the text with &, <, > and CR escaped, so that a parser gives back the same bytes.
void CC_DLL ccXMLAppendEscaped(std::string& out, const std::string& text);

NS_CC_END

#endif
