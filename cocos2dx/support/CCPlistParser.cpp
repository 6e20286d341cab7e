/*
 * Reads and writes XML property lists. CCDictMaker is the SAX delegate: each entry point resets
 * it, runs the parser over a file or buffer, then takes the first top-level value. startElement
 * and endElement keep a stack of open containers, and each finished value is attached to the
 * innermost one: an array appends it, and a dictionary stores it under the key that came before
 * it. Text is gathered only inside leaf elements, and once the depth limit is hit a failure flag
 * turns every later callback into a no-op and the root is thrown away. The writer recurses over a
 * dictionary into a text buffer, then writes that buffer through a temporary file.
 */
#include "CCPlistParser.h"
#include "cocoa/CCArray.h"
#include "cocoa/CCBool.h"
#include "cocoa/CCData.h"
#include "cocoa/CCDictionary.h"
#include "cocoa/CCDouble.h"
#include "cocoa/CCFloat.h"
#include "cocoa/CCInteger.h"
#include "cocoa/CCString.h"
#include "CCCommon.h"
#include <cstdio>
#include <cstring>

NS_CC_BEGIN

namespace
{
// Deeper documents are refused: releasing them would recurse past the stack.
const size_t kMaxPlistDepth = 512;
} // namespace

CCDictMaker::CCDictMaker() : m_pRoot(NULL), m_bCollecting(false), m_bFailed(false) {}

CCDictMaker::~CCDictMaker()
{
    // Drops the root and every frame's reference, so a maker destroyed in the middle of a document
    // leaks nothing.
    reset();
}

// Returns the maker to its empty state; every entry point calls this first, so one instance can be
// reused for many documents.
void CCDictMaker::reset()
{
    CC_SAFE_RELEASE_NULL(m_pRoot);
    for (size_t i = 0; i < m_frames.size(); ++i)
    {
        // Each frame owns the reference from new until its closing tag, so a parse that stopped
        // early still holds it here.
        m_frames[i].pContainer->release();
    }
    m_frames.clear();
    m_sCurValue.clear();
    m_bCollecting = false;
    // Clearing the failure flag here lets a maker that hit the depth limit parse the next
    // document.
    m_bFailed = false;
}

bool CCDictMaker::parseFile(const char* pFileName)
{
    reset();
    if (!pFileName)
    {
        return false;
    }
    CCSAXParser parser;
    if (!parser.init("UTF-8"))
    {
        return false;
    }
    parser.setDelegator(this);
    // True means only that the parser reported success; a depth failure shows up later, through
    // m_bFailed in takeRoot.
    return parser.parse(pFileName);
}

bool CCDictMaker::parseData(const char* pData, unsigned int uLength)
{
    reset();
    CCSAXParser parser;
    if (!parser.init("UTF-8"))
    {
        return false;
    }
    parser.setDelegator(this);
    return parser.parse(pData, uLength);
}

CCObject* CCDictMaker::takeRoot()
{
    // Hands the root's one retained reference over to the caller. After a depth failure the root
    // is not handed over, and reset releases it instead.
    CCObject* pRoot = m_bFailed ? NULL : m_pRoot;
    if (pRoot)
    {
        m_pRoot = NULL;
    }
    reset();
    return pRoot;
}

CCDictionary* CCDictMaker::dictionaryWithContentsOfFile(const char* pFileName)
{
    bool bOk = parseFile(pFileName);
    // takeRoot already resets; the reset below still matters when parsing failed and a half-built
    // tree must be released.
    CCObject* pRoot = bOk ? takeRoot() : NULL;
    reset();
    CCDictionary* pDict = dynamic_cast<CCDictionary*>(pRoot);
    // A root of the wrong kind is released here, so the caller gets NULL and nothing leaks; an
    // <array> document asked for as a dictionary ends up this way.
    if (pRoot && !pDict)
    {
        CCLog("CCDictMaker: the root of %s is not a dictionary", pFileName);
        pRoot->release();
    }
    return pDict;
}

CCArray* CCDictMaker::arrayWithContentsOfFile(const char* pFileName)
{
    bool bOk = parseFile(pFileName);
    CCObject* pRoot = bOk ? takeRoot() : NULL;
    reset();
    CCArray* pArray = dynamic_cast<CCArray*>(pRoot);
    if (pRoot && !pArray)
    {
        CCLog("CCDictMaker: the root of %s is not an array", pFileName);
        pRoot->release();
    }
    return pArray;
}

CCDictionary* CCDictMaker::dictionaryWithData(const char* pData, unsigned int uLength)
{
    bool bOk = parseData(pData, uLength);
    CCObject* pRoot = bOk ? takeRoot() : NULL;
    reset();
    CCDictionary* pDict = dynamic_cast<CCDictionary*>(pRoot);
    // The data variants log nothing here, since there is no file name to report.
    if (pRoot && !pDict)
    {
        pRoot->release();
    }
    return pDict;
}

CCArray* CCDictMaker::arrayWithData(const char* pData, unsigned int uLength)
{
    bool bOk = parseData(pData, uLength);
    CCObject* pRoot = bOk ? takeRoot() : NULL;
    reset();
    CCArray* pArray = dynamic_cast<CCArray*>(pRoot);
    if (pRoot && !pArray)
    {
        pRoot->release();
    }
    return pArray;
}

// Values that fit nowhere (a second top-level value, or a dictionary value without a usable key)
// are not retained, so an autoreleased leaf is simply dropped.
void CCDictMaker::attach(CCObject* pObject)
{
    if (m_frames.empty())
    {
        // Only the first top-level value is the document's root.
        if (!m_pRoot)
        {
            m_pRoot = pObject;
            m_pRoot->retain();
        }
        return;
    }
    Frame& top = m_frames.back();
    if (!top.bIsDict)
    {
        ((CCArray*)top.pContainer)->addObject(pObject);
        return;
    }
    if (!top.bHasKey)
    {
        CCLog("CCDictMaker: value without a key ignored");
        return;
    }
    // The key is used up even when the value is then ignored, so the next value needs its own
    // <key>; with <key></key><string>x</string> the string is dropped.
    top.bHasKey = false;
    if (top.strKey.empty())
    {
        CCLog("CCDictMaker: value with an empty key ignored");
        return;
    }
    ((CCDictionary*)top.pContainer)->setObject(pObject, top.strKey);
}

void CCDictMaker::startElement(void* ctx, const char* name, const char** atts)
{
    CC_UNUSED_PARAM(ctx);
    CC_UNUSED_PARAM(atts);
    if (m_bFailed)
    {
        return;
    }
    const bool bDict = strcmp(name, "dict") == 0;
    if (bDict || strcmp(name, "array") == 0)
    {
        // With 512 frames open, a 513th dict or array sets the failure flag, and every callback
        // returns at once from then on.
        if (m_frames.size() >= kMaxPlistDepth)
        {
            CCLog("CCDictMaker: property list nested deeper than %u levels", (unsigned)kMaxPlistDepth);
            m_bFailed = true;
            return;
        }
        // The frame keeps the reference from new until the element ends, so content of a container
        // that could not be attached anywhere is still collected safely (and then dropped).
        CCObject* pContainer = bDict ? (CCObject*)new CCDictionary() : (CCObject*)new CCArray();
        // Attached before its frame is pushed, so it lands in the enclosing container and not in
        // itself. Attaching retains it (through addObject, setObject or the root's retain) while
        // the frame still holds the reference from new.
        attach(pContainer);
        Frame frame;
        frame.pContainer = pContainer;
        frame.bIsDict = bDict;
        frame.bHasKey = false;
        m_frames.push_back(frame);
        // Whitespace between child elements is not collected.
        m_bCollecting = false;
    }
    else if (strcmp(name, "key") == 0 || strcmp(name, "string") == 0 || strcmp(name, "integer") == 0 ||
             strcmp(name, "real") == 0 || strcmp(name, "date") == 0 || strcmp(name, "data") == 0)
    {
        // Text can arrive in several textHandler chunks, so it is gathered until the closing tag.
        m_sCurValue.clear();
        m_bCollecting = true;
    }
    else if (strcmp(name, "true") == 0)
    {
        // <true/> and <false/> carry no text and are attached at their opening tag; their closing
        // tags only reset the collection state.
        attach(CCString::create("1"));
    }
    else if (strcmp(name, "false") == 0)
    {
        attach(CCString::create("0"));
    }
}

void CCDictMaker::endElement(void* ctx, const char* name)
{
    CC_UNUSED_PARAM(ctx);
    if (m_bFailed)
    {
        return;
    }
    if (strcmp(name, "dict") == 0 || strcmp(name, "array") == 0)
    {
        // Releasing the frame's reference leaves the container alive only if attach retained it
        // somewhere.
        if (!m_frames.empty())
        {
            m_frames.back().pContainer->release();
            m_frames.pop_back();
        }
    }
    else if (strcmp(name, "key") == 0)
    {
        // A key outside a dictionary is ignored; inside one it replaces any key still waiting for
        // its value.
        if (!m_frames.empty() && m_frames.back().bIsDict)
        {
            m_frames.back().strKey = m_sCurValue;
            m_frames.back().bHasKey = true;
        }
    }
    else if (strcmp(name, "string") == 0 || strcmp(name, "integer") == 0 || strcmp(name, "real") == 0 ||
             strcmp(name, "date") == 0 || strcmp(name, "data") == 0)
    {
        attach(CCString::create(m_sCurValue));
    }
    // Every closing tag stops collection, including tags this parser does not otherwise handle,
    // such as <plist>.
    m_bCollecting = false;
    m_sCurValue.clear();
}

void CCDictMaker::textHandler(void* ctx, const char* ch, int len)
{
    CC_UNUSED_PARAM(ctx);
    if (m_bCollecting && !m_bFailed)
    {
        m_sCurValue.append(ch, len);
    }
}

namespace
{
const char* const kBase64Chars = "ABCDEFGHIJKLMNOPQRSTUVWXYZabcdefghijklmnopqrstuvwxyz0123456789+/";

// Encodes three bytes at a time into four characters and pads a short last group with '='. A
// single byte gives two characters and then "=="; four bytes give eight characters, the last two
// of them "=".
void appendBase64(std::string& out, const unsigned char* p, unsigned long n)
{
    for (unsigned long i = 0; i < n; i += 3)
    {
        unsigned long v = (unsigned long)p[i] << 16;
        if (i + 1 < n)
            v |= (unsigned long)p[i + 1] << 8;
        if (i + 2 < n)
            v |= p[i + 2];
        out += kBase64Chars[(v >> 18) & 63];
        out += kBase64Chars[(v >> 12) & 63];
        out += i + 1 < n ? kBase64Chars[(v >> 6) & 63] : '=';
        out += i + 2 < n ? kBase64Chars[v & 63] : '=';
    }
}

void appendIndent(std::string& out, int depth)
{
    out.append((size_t)depth, '\t');
}

// A rejected text aborts the whole write; otherwise exactly one escaped <tag>text</tag> line is
// appended.
bool appendText(std::string& out, const char* tag, const std::string& text)
{
    if (!ccXMLIsValidText(text))
    {
        CCLog("CCFileUtils: writeToFile: text that XML cannot hold: %s", text.c_str());
        return false;
    }
    out += '<';
    out += tag;
    out += '>';
    ccXMLAppendEscaped(out, text);
    out += "</";
    out += tag;
    out += ">\n";
    return true;
}

bool appendObject(std::string& out, CCObject* pObject, int depth);

// The caller indents the opening tag, so only nested lines are indented here. Integer keys are
// written as decimal text (key 7 becomes <key>7</key>), so CCDictMaker reads them back as string
// keys.
bool appendDictionary(std::string& out, CCDictionary* pDict, int depth)
{
    out += "<dict>\n";
    CCDictElement* pElement = NULL;
    CCDICT_FOREACH(pDict, pElement)
    {
        std::string key;
        if (pDict->m_eDictType == CCDictionary::kCCDictInt)
        {
            char szKey[32];
            snprintf(szKey, sizeof(szKey), "%ld", (long)pElement->getIntKey());
            key = szKey;
        }
        else
        {
            key = pElement->getStrKey();
        }
        appendIndent(out, depth + 1);
        if (!appendText(out, "key", key))
        {
            // Any failure returns at once; ccPlistFromDictionary then throws away the partial
            // text.
            return false;
        }
        appendIndent(out, depth + 1);
        if (!appendObject(out, pElement->getObject(), depth + 1))
        {
            return false;
        }
    }
    appendIndent(out, depth);
    out += "</dict>\n";
    return true;
}

bool appendObject(std::string& out, CCObject* pObject, int depth)
{
    char szNumber[64];
    if (CCDictionary* pDict = dynamic_cast<CCDictionary*>(pObject))
    {
        return appendDictionary(out, pDict, depth);
    }
    if (CCArray* pArray = dynamic_cast<CCArray*>(pObject))
    {
        out += "<array>\n";
        CCObject* pChild = NULL;
        CCARRAY_FOREACH(pArray, pChild)
        {
            appendIndent(out, depth + 1);
            if (!appendObject(out, pChild, depth + 1))
            {
                return false;
            }
        }
        appendIndent(out, depth);
        out += "</array>\n";
        return true;
    }
    if (CCString* pString = dynamic_cast<CCString*>(pObject))
    {
        return appendText(out, "string", pString->m_sString);
    }
    if (CCInteger* pInteger = dynamic_cast<CCInteger*>(pObject))
    {
        snprintf(szNumber, sizeof(szNumber), "%d", pInteger->getValue());
        return appendText(out, "integer", szNumber);
    }
    if (CCFloat* pFloat = dynamic_cast<CCFloat*>(pObject))
    {
        // %.9g and %.17g keep enough digits for a float or a double to read back as the same
        // value.
        snprintf(szNumber, sizeof(szNumber), "%.9g", pFloat->getValue());
        return appendText(out, "real", szNumber);
    }
    if (CCDouble* pDouble = dynamic_cast<CCDouble*>(pObject))
    {
        snprintf(szNumber, sizeof(szNumber), "%.17g", pDouble->getValue());
        return appendText(out, "real", szNumber);
    }
    if (CCBool* pBool = dynamic_cast<CCBool*>(pObject))
    {
        // CCDictMaker reads these back as the strings "1" and "0", not as CCBool.
        out += pBool->getValue() ? "<true/>\n" : "<false/>\n";
        return true;
    }
    if (CCData* pData = dynamic_cast<CCData*>(pObject))
    {
        out += "<data>";
        appendBase64(out, pData->getBytes(), pData->getSize());
        out += "</data>\n";
        return true;
    }
    // Any other type fails the whole write rather than being skipped.
    CCLog("CCFileUtils: writeToFile: a value of an unsupported type");
    return false;
}
} // namespace

bool ccPlistFromDictionary(CCDictionary* pDict, std::string& out)
{
    out = "<?xml version=\"1.0\" encoding=\"UTF-8\"?>\n"
          "<!DOCTYPE plist PUBLIC \"-//Apple//DTD PLIST 1.0//EN\" "
          "\"http://www.apple.com/DTDs/PropertyList-1.0.dtd\">\n"
          "<plist version=\"1.0\">\n";
    // The header is written first and cleared on failure, so out is empty whenever false is
    // returned, including for a NULL dictionary.
    if (!pDict || !appendDictionary(out, pDict, 0))
    {
        out.clear();
        return false;
    }
    out += "</plist>\n";
    return true;
}

bool ccWritePlistToFile(CCDictionary* pDict, const std::string& fullPath)
{
    std::string text;
    if (fullPath.empty() || !ccPlistFromDictionary(pDict, text))
    {
        return false;
    }
    // Written beside the target and renamed over it, so a failed write never leaves half a file.
    std::string tmpPath = fullPath + ".tmp";
    // Binary mode writes the text's newlines unchanged.
    FILE* fp = fopen(tmpPath.c_str(), "wb");
    if (!fp)
    {
        CCLog("CCFileUtils: writeToFile: cannot open %s", tmpPath.c_str());
        return false;
    }
    bool bOk = fwrite(text.data(), 1, text.size(), fp) == text.size();
    // fclose runs even after a short write, and its own failure (flushing buffered data) also
    // counts as a failed write.
    bOk = fclose(fp) == 0 && bOk;
    // When the write or the rename fails, the temporary file is removed and any existing file at
    // fullPath is left as it was.
    if (!bOk || rename(tmpPath.c_str(), fullPath.c_str()) != 0)
    {
        CCLog("CCFileUtils: writeToFile: cannot write %s", fullPath.c_str());
        remove(tmpPath.c_str());
        return false;
    }
    return true;
}

NS_CC_END
