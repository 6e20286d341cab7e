#ifndef __CC_EXPAT_PARSER_H__
#define __CC_EXPAT_PARSER_H__

#include "CCPlatformMacros.h"

#include <map>
#include <string>

NS_CC_BEGIN

// The attributes of one element, by name. Values are kept as text; the typed getters convert
// on every call.
class XMLAttributes
{
public:
    XMLAttributes();
    // A view of expat's name/value pairs (null-terminated), which must outlive the view; the
    // strings are made only when a getter needs them. A copy always owns its strings.
    explicit XMLAttributes(const char* const* pairs);
    XMLAttributes(const XMLAttributes& other);
    XMLAttributes& operator=(const XMLAttributes& other);
    virtual ~XMLAttributes();

    void add(const std::string& name, const std::string& value);
    void remove(const std::string& name);
    bool exists(const std::string& name) const;
    size_t getCount() const;

    // By position in name order; an index past the end logs and gives the empty string.
    const std::string& getName(size_t index) const;
    const std::string& getValue(size_t index) const;

    // A missing name logs and gives the empty string.
    const std::string& getValue(const std::string& name) const;
    // Returns a reference to def when the attribute is missing: keep a copy when def is a
    // temporary.
    const std::string& getValueAsString(const std::string& name, const std::string& def = "") const;
    // "true"/"1" and "false"/"0" only; anything else is the default.
    bool getValueAsBool(const std::string& name, bool def = false) const;
    // Read like a formatted stream read: leading white space, an optional sign, the digits up to
    // the first character that cannot continue the number. Text that does not begin with a
    // number gives the default.
    int getValueAsInteger(const std::string& name, int def = 0) const;
    float getValueAsFloat(const std::string& name, float def = 0.0f) const;

    // The value as a C string (valid while the set lives and is not changed), or null when the
    // attribute is missing; no log line and no copy.
    const char* find(const char* name) const;

private:
    typedef std::map<std::string, std::string> AttributeMap;
    // Turns a view into strings.
    const AttributeMap& attrs() const;

    mutable AttributeMap m_attrs;
    // Set while the set is still a view of expat's array.
    mutable const char* const* m_pPairs;
};

// A SAX-style reader. The base implementations do nothing, so a reader overrides what it needs.
class XMLHandler
{
public:
    virtual ~XMLHandler() {}

    virtual void elementStart(const std::string& element, const XMLAttributes& attributes) {}
    virtual void elementEnd(const std::string& element) {}
    // One call per chunk of character data that expat delivers; references already replaced.
    virtual void text(const std::string& text) {}
};

NS_CC_END

// Feeds a handler from expat. Every parse makes its own expat parser and frees it before
// returning, so one object serves any number of parses. An exception thrown by the handler
// stops the parse, frees the parser and is passed on to the caller.
class ExpatParser
{
public:
    ExpatParser() {}
    ~ExpatParser() {}

    // The whole buffer in one final parse; true when expat reports success. No log line; `error`,
    // when given, receives where and why a parse failed ("line L, column C: text").
    bool parseXMLData(cocos2d::XMLHandler& handler, const char* data, int length, std::string* error = nullptr);

    // The whole file read through the shared file utilities (mode "rb": through the manifest and
    // unscrambled), then parsed as above; false when nothing could be read.
    bool parseXMLFile(cocos2d::XMLHandler& handler, const char* fileName);

    // The text wrapped in a root element that the handler never sees. A syntax error inside the
    // text is logged and thrown as Poco::Exception; an element left open gives false.
    bool parseXMLString(cocos2d::XMLHandler& handler, const std::string& text);
};

#endif
