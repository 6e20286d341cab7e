/*
 * Keeps string settings in memory and mirrors them to an XML file in the writable folder.
 * sharedUserDefault fixes the file path and writes an empty document when none can be opened. It
 * then builds the single instance, whose constructor loads the file through a SAX reader into an
 * ordered vector plus a key-to-position map. Each accepted set rewrites the whole file through a
 * temporary file. m_bDirty stays set while a change has not reached disk, so later setters, flush
 * or the destructor write again. The typed getters and setters all store values as text.
 */
#include "CCUserDefault.h"
#include "CCCommon.h"
#include "CCFileUtils.h"
#include "CCSAXParser.h"
#include <cstdio>
#include <cstdlib>
#include <cstring>

NS_CC_BEGIN

#define USERDEFAULT_ROOT_NAME "userDefaultRoot"
#define XML_FILE_NAME "UserDefault.xml"

CCUserDefault* CCUserDefault::m_spUserDefault = NULL;
std::string CCUserDefault::m_sFilePath = std::string("");
bool CCUserDefault::m_sbIsFilePathInitialized = false;

namespace
{
// Reads the children of the root element as key/value pairs.
class UserDefaultReader : public CCSAXDelegator
{
public:
    // Holds pairs in file order; duplicate keys stay here and are merged by load.
    std::vector<std::pair<std::string, std::string>> values;

    UserDefaultReader() : m_nDepth(0) {}

    // Depth 1 is the root element and depth 2 its children. Deeper elements produce no pair, and
    // their text is ignored.
    void startElement(void* ctx, const char* name, const char** atts)
    {
        ++m_nDepth;
        if (m_nDepth == 2)
        {
            m_strKey = name;
            m_strValue.clear();
        }
    }

    void endElement(void* ctx, const char* name)
    {
        if (m_nDepth == 2)
        {
            // A child element with no text still gives a pair, with an empty value.
            values.push_back(std::make_pair(m_strKey, m_strValue));
        }
        --m_nDepth;
    }

    void textHandler(void* ctx, const char* s, int len)
    {
        if (m_nDepth == 2)
        {
            // The parser may hand one element's text over in several pieces, so the pieces are
            // appended together.
            m_strValue.append(s, len);
        }
    }

private:
    int m_nDepth;
    std::string m_strKey;
    std::string m_strValue;
};

bool readWholeFile(const std::string& path, std::string& out)
{
    FILE* fp = fopen(path.c_str(), "rb");
    if (!fp)
    {
        return false;
    }
    char buf[4096];
    size_t n;
    // Reads 4 KB chunks until fread returns 0; ferror then tells a read error apart from end of
    // file.
    while ((n = fread(buf, 1, sizeof(buf), fp)) > 0)
    {
        out.append(buf, n);
    }
    bool bOk = !ferror(fp);
    fclose(fp);
    return bOk;
}

// Writes beside the target and renames over it: the old file stays whole until the new one is.
bool writeWholeFile(const std::string& path, const std::string& content)
{
    std::string tmpPath = path + ".tmp";
    FILE* fp = fopen(tmpPath.c_str(), "wb");
    if (!fp)
    {
        return false;
    }
    bool bOk = fwrite(content.data(), 1, content.size(), fp) == content.size();
    // Buffered data is written out at fclose, so its result counts too; fclose runs even when
    // fwrite already failed.
    bOk = fclose(fp) == 0 && bOk;
    if (!bOk || rename(tmpPath.c_str(), path.c_str()) != 0)
    {
        // The temporary file is removed on failure so the next attempt starts without it.
        remove(tmpPath.c_str());
        return false;
    }
    return true;
}

const char* const kEmptyDocument =
    "<?xml version=\"1.0\" encoding=\"utf-8\"?>\n<" USERDEFAULT_ROOT_NAME ">\n</" USERDEFAULT_ROOT_NAME ">\n";
} // namespace

CCUserDefault::CCUserDefault() : m_bDirty(false)
{
    load();
}

CCUserDefault::~CCUserDefault()
{
    flush();
}

void CCUserDefault::load()
{
    // If the file is missing or unreadable, the instance starts with no values.
    m_values.clear();
    m_index.clear();
    std::string content;
    if (!readWholeFile(m_sFilePath, content))
    {
        return;
    }
    UserDefaultReader reader;
    CCSAXParser parser;
    parser.init("UTF-8");
    parser.setDelegator(&reader);
    if (!parser.parse(content.data(), (unsigned int)content.size()))
    {
        // Keep what was there for a person to rescue; the file itself is only replaced by the next
        // successful write.
        std::string backup = m_sFilePath + ".bak";
        writeWholeFile(backup, content);
        CCLog("CCUserDefault: %s is damaged; starting with no values (a copy is in %s)", m_sFilePath.c_str(),
              backup.c_str());
        return;
    }
    // A key that appears twice keeps its first position and takes its last value.
    for (size_t i = 0; i < reader.values.size(); ++i)
    {
        const std::string& key = reader.values[i].first;
        std::unordered_map<std::string, size_t>::iterator it = m_index.find(key);
        if (it != m_index.end())
        {
            m_values[it->second].second = reader.values[i].second;
        }
        else
        {
            m_index[key] = m_values.size();
            m_values.push_back(reader.values[i]);
        }
    }
}

bool CCUserDefault::save()
{
    // Keys are written unescaped because setValueForKey admits only valid element names; values go
    // through escaping.
    std::string content = "<?xml version=\"1.0\" encoding=\"utf-8\"?>\n<" USERDEFAULT_ROOT_NAME ">\n";
    for (size_t i = 0; i < m_values.size(); ++i)
    {
        content += "    <";
        content += m_values[i].first;
        content += ">";
        ccXMLAppendEscaped(content, m_values[i].second);
        content += "</";
        content += m_values[i].first;
        content += ">\n";
    }
    content += "</" USERDEFAULT_ROOT_NAME ">\n";
    if (!writeWholeFile(m_sFilePath, content))
    {
        CCLog("CCUserDefault: cannot write %s", m_sFilePath.c_str());
        return false;
    }
    // Cleared only after a successful write, so flush and later setters try again after a failure.
    m_bDirty = false;
    return true;
}

const std::string* CCUserDefault::valueForKey(const char* pKey)
{
    if (!pKey)
    {
        return NULL;
    }
    std::unordered_map<std::string, size_t>::iterator it = m_index.find(pKey);
    // The pointer points into m_values, and a later insertion can move it, so every getter copies
    // the value at once.
    return it == m_index.end() ? NULL : &m_values[it->second].second;
}

void CCUserDefault::setValueForKey(const char* pKey, const std::string& value)
{
    if (!pKey || !ccXMLIsValidName(pKey))
    {
        CCLog("CCUserDefault: invalid key \"%s\", value not stored", pKey ? pKey : "(null)");
        return;
    }
    if (!ccXMLIsValidText(value))
    {
        CCLog("CCUserDefault: the value for key \"%s\" is not valid UTF-8 text, not stored", pKey);
        return;
    }
    std::unordered_map<std::string, size_t>::iterator it = m_index.find(pKey);
    if (it != m_index.end())
    {
        // When nothing is pending, an identical value is not written again. When an earlier save
        // failed, the same value still causes a write as a retry.
        if (m_values[it->second].second == value && !m_bDirty)
        {
            return;
        }
        m_values[it->second].second = value;
    }
    else
    {
        m_index[pKey] = m_values.size();
        m_values.push_back(std::make_pair(std::string(pKey), value));
    }
    m_bDirty = true;
    // A failed save is logged inside save and leaves m_bDirty set.
    save();
}

bool CCUserDefault::getBoolForKey(const char* pKey)
{
    return getBoolForKey(pKey, false);
}

bool CCUserDefault::getBoolForKey(const char* pKey, bool defaultValue)
{
    const std::string* pValue = valueForKey(pKey);
    // Only the exact text "true" reads as true; any other stored text gives false.
    return pValue ? *pValue == "true" : defaultValue;
}

int CCUserDefault::getIntegerForKey(const char* pKey)
{
    return getIntegerForKey(pKey, 0);
}

int CCUserDefault::getIntegerForKey(const char* pKey, int defaultValue)
{
    const std::string* pValue = valueForKey(pKey);
    // atoi gives 0 for text that does not start with a number.
    return pValue ? atoi(pValue->c_str()) : defaultValue;
}

float CCUserDefault::getFloatForKey(const char* pKey)
{
    return getFloatForKey(pKey, 0.0f);
}

float CCUserDefault::getFloatForKey(const char* pKey, float defaultValue)
{
    const std::string* pValue = valueForKey(pKey);
    return pValue ? (float)atof(pValue->c_str()) : defaultValue;
}

double CCUserDefault::getDoubleForKey(const char* pKey)
{
    return getDoubleForKey(pKey, 0.0);
}

double CCUserDefault::getDoubleForKey(const char* pKey, double defaultValue)
{
    const std::string* pValue = valueForKey(pKey);
    return pValue ? atof(pValue->c_str()) : defaultValue;
}

std::string CCUserDefault::getStringForKey(const char* pKey)
{
    return getStringForKey(pKey, "");
}

std::string CCUserDefault::getStringForKey(const char* pKey, const std::string& defaultValue)
{
    const std::string* pValue = valueForKey(pKey);
    return pValue ? *pValue : defaultValue;
}

void CCUserDefault::setBoolForKey(const char* pKey, bool value)
{
    setValueForKey(pKey, value ? "true" : "false");
}

void CCUserDefault::setIntegerForKey(const char* pKey, int value)
{
    // 32 bytes hold any int; "-2147483648" is 11 characters.
    char szTmp[32];
    snprintf(szTmp, sizeof(szTmp), "%d", value);
    setValueForKey(pKey, szTmp);
}

void CCUserDefault::setFloatForKey(const char* pKey, float value)
{
    // Enough digits to give back the same float.
    char szTmp[64];
    // Example: 0.1f is stored as "0.100000001".
    snprintf(szTmp, sizeof(szTmp), "%.9g", value);
    setValueForKey(pKey, szTmp);
}

void CCUserDefault::setDoubleForKey(const char* pKey, double value)
{
    char szTmp[64];
    // 17 significant digits let a double read back as the same value.
    snprintf(szTmp, sizeof(szTmp), "%.17g", value);
    setValueForKey(pKey, szTmp);
}

void CCUserDefault::setStringForKey(const char* pKey, const std::string& value)
{
    setValueForKey(pKey, value);
}

void CCUserDefault::flush()
{
    if (m_bDirty)
    {
        save();
    }
}

CCUserDefault* CCUserDefault::sharedUserDefault()
{
    // The path must be set before the constructor runs, because load reads m_sFilePath.
    initXMLFilePath();
    if (!m_spUserDefault)
    {
        // The file is created only when fopen cannot open it for reading.
        if (!isXMLFileExist() && !createXMLFile())
        {
            // Values still work for this run; every setter tries the file again.
            CCLog("CCUserDefault: cannot create %s", m_sFilePath.c_str());
        }
        m_spUserDefault = new CCUserDefault();
    }
    return m_spUserDefault;
}

void CCUserDefault::purgeSharedUserDefault()
{
    CC_SAFE_DELETE(m_spUserDefault);
    // Clearing the flag makes the next call compute the path again.
    m_sbIsFilePathInitialized = false;
}

const std::string& CCUserDefault::getXMLFilePath()
{
    initXMLFilePath();
    return m_sFilePath;
}

bool CCUserDefault::isXMLFileExist()
{
    initXMLFilePath();
    // "Exists" here means the file can be opened for reading.
    FILE* fp = fopen(m_sFilePath.c_str(), "r");
    if (fp)
    {
        fclose(fp);
        return true;
    }
    return false;
}

void CCUserDefault::initXMLFilePath()
{
    if (!m_sbIsFilePathInitialized)
    {
        // Computed once and reused until purgeSharedUserDefault clears the flag.
        m_sFilePath = CCFileUtils::sharedFileUtils()->getWritablePath() + XML_FILE_NAME;
        m_sbIsFilePathInitialized = true;
    }
}

bool CCUserDefault::createXMLFile()
{
    return writeWholeFile(m_sFilePath, kEmptyDocument);
}

NS_CC_END
