#ifndef __CC_HTML_TAG_BASE_H__
#define __CC_HTML_TAG_BASE_H__

#include "cocoa/CCGeometry.h"
#include "CCPlatformMacros.h"
#include "Singleton.h"
#include "ccTypes.h"

#include <map>
#include <set>
#include <string>

NS_CC_BEGIN

class XMLAttributes;
class HtmlParseContext;

enum HAlign
{
    kHAlignLeft = 0,
    kHAlignRight = 1,
    kHAlignCenter = 2,
    kHAlignJustify = 3,
};

enum VAlign
{
    kVAlignTop = 0,
    kVAlignBottom = 1,
    kVAlignMiddle = 2,
};

enum HtmlUnit
{
    kHtmlUnitPixel = 0,
    kHtmlUnitPercent = 1,
};

typedef std::basic_string<unsigned short> HtmlString;

// Lengths read from markup are kept within this magnitude, so that layout arithmetic on them
// (percentages, sums of columns) stays far from integer overflow.
const int kHtmlMaxLength = 100000;
// Font sizes, cell padding and spacing from markup are kept within these.
const int kHtmlMaxFontSize = 256;
const int kHtmlMaxSpacing = 1000;

// The class record of one class of the rich-text object model. Subclasses of a record form a
// list headed by its first child; the record made last comes first.
class ClassInfo
{
public:
    ClassInfo(const char* name, ClassInfo* super);
    ~ClassInfo();

    const char* getClassName() const { return m_name.c_str(); }
    ClassInfo* getSuper() const { return m_pSuper; }
    ClassInfo* getFirstChild() const { return m_pFirstChild; }
    ClassInfo* getNextSibling() const { return m_pNextSibling; }
    unsigned short getSerial() const { return m_serial; }

    // Depth first from the root record, among the records made so far.
    static ClassInfo* findClassInfo(const char* name);
    void collectClassNames(std::set<std::string>& names) const;

private:
    ClassInfo(const ClassInfo&);
    ClassInfo& operator=(const ClassInfo&);

    std::string m_name;
    ClassInfo* m_pSuper;
    ClassInfo* m_pFirstChild;
    ClassInfo* m_pNextSibling;
    unsigned short m_serial;
};

// Records live in function statics: the first use of a class makes its super's record first, so
// no order of static initialisation can leave a record without its place in the tree. A static
// reference per class makes that first use happen during start-up, so every record exists before
// the first tag does.
#define HTML_DECLARE_CLASS()                                                                                 \
public:                                                                                                      \
    static ClassInfo& getStaticClassInfo();                                                                  \
    ClassInfo* getClassInfo() const override;                                                                \
                                                                                                             \
private:                                                                                                     \
    static ClassInfo& s_classRecord;                                                                         \
                                                                                                             \
public:

#define HTML_IMPLEMENT_CLASS(Name, Super)                                                                    \
    ClassInfo& Name::getStaticClassInfo()                                                                    \
    {                                                                                                        \
        static ClassInfo s_info(#Name, &Super::getStaticClassInfo());                                        \
        return s_info;                                                                                       \
    }                                                                                                        \
    ClassInfo* Name::getClassInfo() const                                                                    \
    {                                                                                                        \
        return &getStaticClassInfo();                                                                        \
    }                                                                                                        \
    ClassInfo& Name::s_classRecord = Name::getStaticClassInfo();

class OgreObject
{
public:
    static ClassInfo& getStaticClassInfo();
    virtual ClassInfo* getClassInfo() const;
    bool isClass(const ClassInfo* info) const;

protected:
    ~OgreObject() {}
};

class TagBase : public OgreObject
{
    HTML_DECLARE_CLASS()

public:
    TagBase();
    virtual ~TagBase();
    virtual void parseAttributes(const XMLAttributes& attributes, HtmlParseContext& context) {}

    TagBase* getChildren() const { return m_pFirstChild; }
    TagBase* getLastChild() const { return m_pLastChild; }
    TagBase* getNextSibling() const { return m_pNext; }
    TagBase* getPrevSibling() const { return m_pPrev; }
    TagBase* getParent() const { return m_pParent; }

    void setParent(TagBase* parent);
    void deleteChildren();

    TagBase* getFirstSibling() const;
    TagBase* getLastSibling() const;
    TagBase* getNextInTree() const;
    TagBase* takeFirstChild();
    int getChildCount() const;

private:
    TagBase(const TagBase&);
    TagBase& operator=(const TagBase&);

    TagBase* m_pNext;
    TagBase* m_pPrev;
    TagBase* m_pFirstChild;
    TagBase* m_pLastChild;
    TagBase* m_pParent;
};

class TagFactoryProxy
{
public:
    virtual ~TagFactoryProxy() {}
    virtual TagBase* create() = 0;
};

template <class T> class TTagFactory : public TagFactoryProxy
{
public:
    TagBase* create() override { return new T(); }
};

class HtmlTagFactory : public Poco::Singleton<HtmlTagFactory>
{
public:
    HtmlTagFactory() {}
    ~HtmlTagFactory();

    // The proxy the name had before, for the caller to delete; null for a new name.
    TagFactoryProxy* registerTag(const std::string& name, TagFactoryProxy* proxy);
    TagFactoryProxy* unregisterTag(const std::string& name);
    TagBase* createTag(const std::string& name) const;
    void destroyTag(TagBase* tag) const { delete tag; }

private:
    std::map<std::string, TagFactoryProxy*> m_factories;
};

// Attribute readers shared by the tag classes.
HAlign readHAlign(const XMLAttributes& attributes, const char* name, HAlign def);
VAlign readVAlign(const XMLAttributes& attributes, const char* name, VAlign def);
ccColor4B readColor4B(const XMLAttributes& attributes, const char* name, const ccColor4B& def);
ccColor3B readColor3B(const XMLAttributes& attributes, const char* name, const ccColor3B& def);
ccColor4B parseColor4B(const std::string& text);
ccColor3B parseColor3B(const std::string& text);
int hexDigitValue(char c);
unsigned int readUInt(const XMLAttributes& attributes, const char* name, unsigned int def);
CCPoint readPoint(const XMLAttributes& attributes, const char* name, const CCPoint& def);

NS_CC_END

#endif
