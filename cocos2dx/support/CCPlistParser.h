#ifndef __SUPPORT_CCPLISTPARSER_H__
#define __SUPPORT_CCPLISTPARSER_H__

#include "platform/CCSAXParser.h"
#include <string>
#include <vector>

NS_CC_BEGIN

class CCObject;
class CCArray;
class CCDictionary;

// Builds engine containers from an XML property list. Every leaf value becomes a CCString: numbers
// and dates keep their text, <true/> and <false/> become "1" and "0", and <data> keeps its base64 text.
class CC_DLL CCDictMaker : public CCSAXDelegator
{
public:
    CCDictMaker();
    ~CCDictMaker();

    // The caller owns the results (not autoreleased); NULL when the file cannot be read, is not
    // well-formed, or its root is of the other kind.
    CCDictionary* dictionaryWithContentsOfFile(const char* pFileName);
    CCArray* arrayWithContentsOfFile(const char* pFileName);
    CCDictionary* dictionaryWithData(const char* pData, unsigned int uLength);
    CCArray* arrayWithData(const char* pData, unsigned int uLength);

    void startElement(void* ctx, const char* name, const char** atts);
    void endElement(void* ctx, const char* name);
    void textHandler(void* ctx, const char* ch, int len);

private:
    struct Frame
    {
        CCObject* pContainer;
        bool bIsDict;
        bool bHasKey;
        std::string strKey;
    };

    void reset();
    bool parseFile(const char* pFileName);
    bool parseData(const char* pData, unsigned int uLength);
    void attach(CCObject* pObject);
    CCObject* takeRoot();

    CCObject* m_pRoot;
    std::vector<Frame> m_frames;
    std::string m_sCurValue;
    bool m_bCollecting;
    bool m_bFailed;
};

// Writes a dictionary as an XML property list; false (and nothing written) when the file cannot be
// written or a value cannot be represented.
bool CC_DLL ccWritePlistToFile(CCDictionary* pDict, const std::string& fullPath);
// The same document as text; false when a value cannot be represented.
bool CC_DLL ccPlistFromDictionary(CCDictionary* pDict, std::string& out);

NS_CC_END

#endif
