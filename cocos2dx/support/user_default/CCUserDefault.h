#ifndef __SUPPORT_CCUSERDEFAULT_H__
#define __SUPPORT_CCUSERDEFAULT_H__

#include "CCPlatformMacros.h"
#include <string>
#include <unordered_map>
#include <vector>

NS_CC_BEGIN

// Small persistent settings, kept as "UserDefault.xml" in the writable folder:
// <userDefaultRoot><key>value</key>...</userDefaultRoot>. Every setter writes the file.
class CC_DLL CCUserDefault
{
public:
    ~CCUserDefault();

    // Getters answer the default (false, 0, 0.0, "") when the key is missing.
    bool getBoolForKey(const char* pKey);
    bool getBoolForKey(const char* pKey, bool defaultValue);
    int getIntegerForKey(const char* pKey);
    int getIntegerForKey(const char* pKey, int defaultValue);
    float getFloatForKey(const char* pKey);
    float getFloatForKey(const char* pKey, float defaultValue);
    double getDoubleForKey(const char* pKey);
    double getDoubleForKey(const char* pKey, double defaultValue);
    std::string getStringForKey(const char* pKey);
    std::string getStringForKey(const char* pKey, const std::string& defaultValue);

    // A key must be usable as an XML element name and a value must be text XML can hold; anything
    // else is refused with a log line, so the file always reads back.
    void setBoolForKey(const char* pKey, bool value);
    void setIntegerForKey(const char* pKey, int value);
    void setFloatForKey(const char* pKey, float value);
    void setDoubleForKey(const char* pKey, double value);
    void setStringForKey(const char* pKey, const std::string& value);

    // Writes the file when a change has not reached it yet.
    void flush();

    static CCUserDefault* sharedUserDefault();
    // Deletes the shared object; the next one reads the file again, from the then writable folder.
    static void purgeSharedUserDefault();
    static const std::string& getXMLFilePath();
    static bool isXMLFileExist();

private:
    CCUserDefault();
    static bool createXMLFile();
    static void initXMLFilePath();

    void load();
    bool save();
    const std::string* valueForKey(const char* pKey);
    void setValueForKey(const char* pKey, const std::string& value);

    // Keys in the order they were first stored, so the file keeps its order.
    std::vector<std::pair<std::string, std::string>> m_values;
    std::unordered_map<std::string, size_t> m_index;
    bool m_bDirty;

    static CCUserDefault* m_spUserDefault;
    static std::string m_sFilePath;
    static bool m_sbIsFilePathInitialized;
};

NS_CC_END

#endif
