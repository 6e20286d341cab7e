#ifndef __CCX_PLUGIN_PARAM_H__
#define __CCX_PLUGIN_PARAM_H__

#include <map>
#include <string>

namespace cocos2d
{
namespace plugin
{

// One typed argument of a platform method called by name. Only the payload of the current kind
// counts; the others keep what they last held.
class PluginParam
{
public:
    typedef enum
    {
        kParamTypeNull = 0,
        kParamTypeInt,
        kParamTypeFloat,
        kParamTypeDouble,
        kParamTypeBool,
        kParamTypeString,
        kParamTypeStringMap,
        kParamTypeMap,
    } ParamType;

    PluginParam();
    explicit PluginParam(int nValue);
    explicit PluginParam(float fValue);
    explicit PluginParam(bool bValue);
    // A null text is taken as "".
    explicit PluginParam(const char* strValue);
    // The map's parameters are shared, not owned.
    explicit PluginParam(std::map<std::string, PluginParam*> mapValue);
    explicit PluginParam(std::map<std::string, std::string> strMapValue);

    ParamType getCurrentType() const { return m_type; }
    int getIntValue() const { return m_nValue; }
    float getFloatValue() const { return m_fValue; }
    double getDoubleValue() const { return m_dValue; }
    bool getBoolValue() const { return (m_bValue & 1) != 0; }
    const char* getStringValue() const { return m_strValue.c_str(); }
    std::map<std::string, std::string> getStrMapValue() const { return m_strMapValue; }
    // The parameter map (read by the conversion to platform values).
    const std::map<std::string, PluginParam*>& getMapValue() const { return m_mapValue; }

    void setNull() { m_type = kParamTypeNull; }
    void setInt(int nValue);
    void setFloat(float fValue);
    void setDouble(double dValue);
    void setBool(bool bValue);
    // A null text is taken as "".
    void setString(const char* strValue);
    void setStringMap(const std::map<std::string, std::string>& strMapValue);
    void setMap(const std::map<std::string, PluginParam*>& mapValue);

private:
    ParamType m_type;
    int m_nValue;
    float m_fValue;
    double m_dValue;
    unsigned char m_bValue;
    std::string m_strValue;
    std::map<std::string, PluginParam*> m_mapValue;
    std::map<std::string, std::string> m_strMapValue;
};

} // namespace plugin
} // namespace cocos2d

#endif
