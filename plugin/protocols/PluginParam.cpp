/*
 * Holds one typed value per object. Each setter switches the kind tag and fills only its own
 * payload. The typed constructors first delegate to the default one, so every other payload starts
 * zeroed or empty.
 */
#include "PluginParam.h"

namespace cocos2d
{
namespace plugin
{

PluginParam::PluginParam() : m_type(kParamTypeNull), m_nValue(0), m_fValue(0.0f), m_dValue(0.0), m_bValue(0)
{
}

PluginParam::PluginParam(int nValue) : PluginParam()
{
    setInt(nValue);
}

PluginParam::PluginParam(float fValue) : PluginParam()
{
    setFloat(fValue);
}

PluginParam::PluginParam(bool bValue) : PluginParam()
{
    setBool(bValue);
}

PluginParam::PluginParam(const char* strValue) : PluginParam()
{
    setString(strValue);
}

PluginParam::PluginParam(std::map<std::string, PluginParam*> mapValue) : PluginParam()
{
    setMap(mapValue);
}

PluginParam::PluginParam(std::map<std::string, std::string> strMapValue) : PluginParam()
{
    setStringMap(strMapValue);
}

void PluginParam::setInt(int nValue)
{
    m_type = kParamTypeInt;
    m_nValue = nValue;
}

void PluginParam::setFloat(float fValue)
{
    m_type = kParamTypeFloat;
    m_fValue = fValue;
}

void PluginParam::setDouble(double dValue)
{
    m_type = kParamTypeDouble;
    m_dValue = dValue;
}

void PluginParam::setBool(bool bValue)
{
    m_type = kParamTypeBool;
    // The bool is stored as 1 or 0, and getBoolValue reads the low bit.
    m_bValue = bValue ? 1 : 0;
}

void PluginParam::setString(const char* strValue)
{
    m_type = kParamTypeString;
    // Example: setString(nullptr) stores "", so getStringValue never returns null.
    m_strValue = strValue ? strValue : "";
}

void PluginParam::setStringMap(const std::map<std::string, std::string>& strMapValue)
{
    m_type = kParamTypeStringMap;
    m_strMapValue = strMapValue;
}

void PluginParam::setMap(const std::map<std::string, PluginParam*>& mapValue)
{
    m_type = kParamTypeMap;
    // Only the pointers are copied, so the parameters they point to must outlive every use of this
    // map.
    m_mapValue = mapValue;
}

} // namespace plugin
} // namespace cocos2d
