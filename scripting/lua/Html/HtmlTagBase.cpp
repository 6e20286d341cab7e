/*
 * Keeps a tree of class records that tags use to test their kind at runtime, and the tree of
 * parsed tags itself. Each record links into its super's child list and takes the next serial
 * number. findClassInfo searches down from the OgreObject record, while isClass climbs super
 * links. Tags are linked through parent, first and last child, and sibling pointers; setParent
 * moves a tag to the end of a new parent's children, and deleting a tag deletes its whole subtree.
 * The tag factory owns the proxies registered under each name. Free functions read alignment,
 * colour, integer and point attributes, falling back to given defaults.
 */
#include "HtmlTagBase.h"

#include "ExpatParser.h"

#include <cstdio>
#include <cstring>
#include <vector>
#include <locale>
#include <sstream>

NS_CC_BEGIN

namespace
{

// Serial numbers follow the order records are made, starting at 0.
unsigned short s_classSerial = 0;

} // namespace

ClassInfo::ClassInfo(const char* name, ClassInfo* super)
    : m_name(name), m_pSuper(super), m_pFirstChild(NULL), m_pNextSibling(NULL), m_serial(s_classSerial++)
{
    if (super)
    {
        m_pNextSibling = super->m_pFirstChild;
        super->m_pFirstChild = this;
    }
}

ClassInfo::~ClassInfo() {}

// Names are compared by content. Children are pushed in reverse so that the first child in the
// list is popped first, which gives a pre-order walk in sibling-list order.
ClassInfo* ClassInfo::findClassInfo(const char* name)
{
    // An explicit stack: the tree is shallow, but a walk needs no recursion.
    std::vector<ClassInfo*> pending(1, &OgreObject::getStaticClassInfo());
    while (!pending.empty())
    {
        ClassInfo* info = pending.back();
        pending.pop_back();
        if (info->m_name == name)
        {
            return info;
        }
        std::vector<ClassInfo*> children;
        for (ClassInfo* child = info->m_pFirstChild; child; child = child->m_pNextSibling)
        {
            children.push_back(child);
        }
        pending.insert(pending.end(), children.rbegin(), children.rend());
    }
    return NULL;
}

// Recursive. The set drops duplicate names.
void ClassInfo::collectClassNames(std::set<std::string>& names) const
{
    names.insert(m_name);
    for (const ClassInfo* child = m_pFirstChild; child; child = child->m_pNextSibling)
    {
        child->collectClassNames(names);
    }
}

// The root record is the only one with no super.
ClassInfo& OgreObject::getStaticClassInfo()
{
    static ClassInfo s_info("OgreObject", NULL);
    return s_info;
}

ClassInfo* OgreObject::getClassInfo() const
{
    return &getStaticClassInfo();
}

// Climbs from this object's record through its supers, so a record for any ancestor class also
// matches. A null record gives false.
bool OgreObject::isClass(const ClassInfo* info) const
{
    for (const ClassInfo* current = getClassInfo(); current && info; current = current->getSuper())
    {
        if (current == info)
        {
            return true;
        }
    }
    return false;
}

HTML_IMPLEMENT_CLASS(TagBase, OgreObject)

TagBase::TagBase() : m_pNext(NULL), m_pPrev(NULL), m_pFirstChild(NULL), m_pLastChild(NULL), m_pParent(NULL) {}

// Deleting a child runs this same destructor, so the whole subtree below is freed.
TagBase::~TagBase()
{
    deleteChildren();
}

// First unlinks the tag from its current parent, mending its neighbours and the parent's first and
// last pointers. It then appends the tag as the last child. Passing the same parent moves the tag
// to the end; null leaves it detached.
void TagBase::setParent(TagBase* parent)
{
    if (m_pParent)
    {
        if (m_pPrev)
        {
            m_pPrev->m_pNext = m_pNext;
        }
        else
        {
            m_pParent->m_pFirstChild = m_pNext;
        }
        if (m_pNext)
        {
            m_pNext->m_pPrev = m_pPrev;
        }
        else
        {
            m_pParent->m_pLastChild = m_pPrev;
        }
    }
    m_pNext = NULL;
    m_pParent = parent;
    if (parent)
    {
        m_pPrev = parent->m_pLastChild;
        if (m_pPrev)
        {
            m_pPrev->m_pNext = this;
        }
        else
        {
            parent->m_pFirstChild = this;
        }
        parent->m_pLastChild = this;
    }
    else
    {
        m_pPrev = NULL;
    }
}

void TagBase::deleteChildren()
{
    TagBase* child = m_pFirstChild;
    while (child)
    {
        TagBase* next = child->m_pNext;
        // The next pointer is read before the delete, because the child's links go with it.
        delete child;
        child = next;
    }
    m_pFirstChild = NULL;
    m_pLastChild = NULL;
}

// With a parent, the answer takes one step. Without one, the walk follows prev links to the
// chain's head.
TagBase* TagBase::getFirstSibling() const
{
    if (m_pParent)
    {
        return m_pParent->m_pFirstChild;
    }
    const TagBase* tag = this;
    while (tag->m_pPrev)
    {
        tag = tag->m_pPrev;
    }
    return const_cast<TagBase*>(tag);
}

TagBase* TagBase::getLastSibling() const
{
    if (m_pParent)
    {
        return m_pParent->m_pLastChild;
    }
    const TagBase* tag = this;
    while (tag->m_pNext)
    {
        tag = tag->m_pNext;
    }
    return const_cast<TagBase*>(tag);
}

// Pre-order successor: first child, else next sibling, else the next sibling of the nearest
// ancestor that has one. Returns null after the last tag of the tree.
TagBase* TagBase::getNextInTree() const
{
    if (m_pFirstChild)
    {
        return m_pFirstChild;
    }
    if (m_pNext)
    {
        return m_pNext;
    }
    const TagBase* tag = this;
    while (tag->m_pParent && !tag->m_pNext)
    {
        tag = tag->m_pParent;
    }
    return tag->m_pNext;
}

// Detaches and returns the first child, fully unlinked; the caller then owns it. Null when there
// are no children.
TagBase* TagBase::takeFirstChild()
{
    TagBase* child = m_pFirstChild;
    if (!child)
    {
        return NULL;
    }
    m_pFirstChild = child->m_pNext;
    if (m_pLastChild == child)
    {
        m_pLastChild = NULL;
    }
    if (m_pFirstChild)
    {
        m_pFirstChild->m_pPrev = NULL;
    }
    child->m_pParent = NULL;
    child->m_pNext = NULL;
    child->m_pPrev = NULL;
    return child;
}

int TagBase::getChildCount() const
{
    int count = 0;
    for (TagBase* child = m_pFirstChild; child; child = child->m_pNext)
    {
        ++count;
    }
    return count;
}

// The factory owns every proxy still registered and deletes them here.
HtmlTagFactory::~HtmlTagFactory()
{
    for (std::map<std::string, TagFactoryProxy*>::iterator it = m_factories.begin(); it != m_factories.end();
         ++it)
    {
        delete it->second;
    }
    m_factories.clear();
}

// The factory takes ownership of the new proxy in both cases.
TagFactoryProxy* HtmlTagFactory::registerTag(const std::string& name, TagFactoryProxy* proxy)
{
    std::map<std::string, TagFactoryProxy*>::iterator it = m_factories.find(name);
    if (it != m_factories.end())
    {
        TagFactoryProxy* old = it->second;
        it->second = proxy;
        return old;
    }
    m_factories[name] = proxy;
    return NULL;
}

// The returned proxy is no longer deleted by the factory, so the caller owns it. Returns null for
// an unknown name.
TagFactoryProxy* HtmlTagFactory::unregisterTag(const std::string& name)
{
    std::map<std::string, TagFactoryProxy*>::iterator it = m_factories.find(name);
    if (it == m_factories.end())
    {
        return NULL;
    }
    TagFactoryProxy* proxy = it->second;
    m_factories.erase(it);
    return proxy;
}

// Returns null for a name with no registered proxy.
TagBase* HtmlTagFactory::createTag(const std::string& name) const
{
    std::map<std::string, TagFactoryProxy*>::const_iterator it = m_factories.find(name);
    return it == m_factories.end() ? NULL : it->second->create();
}

HAlign readHAlign(const XMLAttributes& attributes, const char* name, HAlign def)
{
    const char* value = attributes.find(name);
    if (!value)
    {
        return def;
    }
    // Each name's index equals its enum value. Matching is exact and case sensitive, and any other
    // text gives the default.
    static const char* const s_names[] = {"left", "right", "center", "justify"};
    for (int i = 0; i < 4; ++i)
    {
        if (strcmp(value, s_names[i]) == 0)
        {
            return static_cast<HAlign>(i);
        }
    }
    return def;
}

VAlign readVAlign(const XMLAttributes& attributes, const char* name, VAlign def)
{
    const char* value = attributes.find(name);
    if (!value)
    {
        return def;
    }
    // Each name's index equals its VAlign value: top 0, bottom 1, middle 2.
    static const char* const s_names[] = {"top", "bottom", "middle"};
    for (int i = 0; i < 3; ++i)
    {
        if (strcmp(value, s_names[i]) == 0)
        {
            return static_cast<VAlign>(i);
        }
    }
    return def;
}

int hexDigitValue(char c)
{
    if (c >= '0' && c <= '9')
    {
        return c - '0';
    }
    if (c >= 'a' && c <= 'f')
    {
        return c - 'a' + 10;
    }
    if (c >= 'A' && c <= 'F')
    {
        return c - 'A' + 10;
    }
    // Any character that is not a hex digit counts as 0.
    return 0;
}

namespace
{

// "#" dropped, padded with "f" to eight digits, read as four bytes.
void parseColorBytes(const std::string& text, GLubyte bytes[4])
{
    std::string digits = (!text.empty() && text[0] == '#') ? text.substr(1) : text;
    // For example, "#ff0000" becomes "ff0000ff", read as 255, 0, 0, 255. Digits past the eighth
    // are ignored.
    if (digits.size() < 8)
    {
        digits.append(8 - digits.size(), 'f');
    }
    for (int i = 0; i < 4; ++i)
    {
        bytes[i] = static_cast<GLubyte>(hexDigitValue(digits[2 * i]) * 16 + hexDigitValue(digits[2 * i + 1]));
    }
}

} // namespace

ccColor4B parseColor4B(const std::string& text)
{
    GLubyte bytes[4];
    parseColorBytes(text, bytes);
    return ccc4(bytes[0], bytes[1], bytes[2], bytes[3]);
}

ccColor3B parseColor3B(const std::string& text)
{
    GLubyte bytes[4];
    parseColorBytes(text, bytes);
    // The fourth byte is dropped.
    return ccc3(bytes[0], bytes[1], bytes[2]);
}

ccColor4B readColor4B(const XMLAttributes& attributes, const char* name, const ccColor4B& def)
{
    const char* value = attributes.find(name);
    return value ? parseColor4B(value) : def;
}

ccColor3B readColor3B(const XMLAttributes& attributes, const char* name, const ccColor3B& def)
{
    const char* value = attributes.find(name);
    return value ? parseColor3B(value) : def;
}

unsigned int readUInt(const XMLAttributes& attributes, const char* name, unsigned int def)
{
    const char* value = attributes.find(name);
    if (!value)
    {
        return def;
    }
    // The classic locale keeps the digits unaffected by the global locale. Trailing text is
    // ignored, so "12px" gives 12; text that starts with no number gives the default.
    std::istringstream in(value);
    in.imbue(std::locale::classic());
    unsigned int number = 0;
    in >> number;
    return in.fail() ? def : number;
}

CCPoint readPoint(const XMLAttributes& attributes, const char* name, const CCPoint& def)
{
    const char* value = attributes.find(name);
    if (!value)
    {
        return def;
    }
    float x = 0, y = 0;
    // Coordinates that fail to parse stay 0. So "5" gives (5, 0), and text with no number gives
    // (0, 0) rather than the default.
    sscanf(value, "%g %g", &x, &y);
    return CCPoint(x, y);
}

NS_CC_END
