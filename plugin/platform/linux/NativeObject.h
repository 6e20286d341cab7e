#ifndef __PLUGIN_NATIVE_OBJECT_H__
#define __PLUGIN_NATIVE_OBJECT_H__

// The platform-side object runtime of the Linux build: classes registered by name, the protocols
// they conform to by name, and methods performed by their exact selector text ("login",
// "getInfoValue:", "logError:withMsg:"), taking one object argument per ":" in the selector.
// Plug-ins, the plug-in bridge and the Lua bridge's static calls all go through it.

#include <functional>
#include <map>
#include <memory>
#include <mutex>
#include <set>
#include <string>
#include <vector>

namespace native
{

class Object;
class Class;
typedef std::shared_ptr<Object> Ref;
typedef std::vector<Ref> Args;

// An instance method: receives the object and one argument per ":" of its selector.
typedef std::function<Ref(Object& self, const Args& args)> Method;
// A class method: receives one argument per ":" of its selector.
typedef std::function<Ref(const Args& args)> ClassMethod;
// Creates and initialises an instance; null when initialisation fails.
typedef std::function<Ref()> Factory;

// Number of arguments a selector takes: one per ":".
size_t selectorArity(const std::string& selector);

class Object : public std::enable_shared_from_this<Object>
{
public:
    virtual ~Object() {}

    // The class this object was created for; null for value objects made directly.
    const std::shared_ptr<const Class>& getClass() const { return m_class; }
    // The class's name, or the value kind's ("String", "Number", ...).
    virtual std::string className() const;
    bool conformsTo(const std::string& protocol) const;
    bool respondsTo(const std::string& selector) const;
    // Performs a method; the argument count must match the selector (missing ones are passed as
    // null, extra ones dropped). An unknown selector answers null and does nothing: callers check
    // respondsTo first where the difference matters.
    Ref perform(const std::string& selector, const Args& args = Args());
    Ref perform(const std::string& selector, const Ref& arg) { return perform(selector, Args{arg}); }

    // Text form for debug lines.
    virtual std::string description() const;

private:
    friend class Runtime;
    std::shared_ptr<const Class> m_class;
};

// Value objects the bridges convert to and from.
class String : public Object
{
public:
    explicit String(std::string text) : m_text(std::move(text)) {}
    static Ref make(const std::string& text) { return std::make_shared<String>(text); }
    const std::string& text() const { return m_text; }
    std::string className() const override { return "String"; }
    std::string description() const override { return m_text; }

private:
    std::string m_text;
};

class Number : public Object
{
public:
    enum Kind
    {
        kInt,
        kLong,
        kFloat,
        kDouble,
        kBool
    };
    static Ref fromInt(int value);
    static Ref fromLong(long long value);
    static Ref fromFloat(float value);
    static Ref fromDouble(double value);
    static Ref fromBool(bool value);

    Kind kind() const { return m_kind; }
    int intValue() const;
    long long longValue() const;
    float floatValue() const;
    double doubleValue() const;
    bool boolValue() const;
    std::string className() const override { return "Number"; }
    std::string description() const override;

    Number(Kind kind, long long whole, double real) : m_kind(kind), m_whole(whole), m_real(real) {}

private:
    Kind m_kind;
    long long m_whole;
    double m_real;
};

// A mutable dictionary keyed by text, ordered by plain byte comparison of its keys.
class Dictionary : public Object
{
public:
    static std::shared_ptr<Dictionary> make() { return std::make_shared<Dictionary>(); }
    void set(const std::string& key, const Ref& value);
    Ref get(const std::string& key) const;
    bool has(const std::string& key) const { return m_entries.count(key) != 0; }
    void remove(const std::string& key) { m_entries.erase(key); }
    size_t size() const { return m_entries.size(); }
    const std::map<std::string, Ref>& entries() const { return m_entries; }
    std::string className() const override { return "Dictionary"; }
    std::string description() const override;

private:
    std::map<std::string, Ref> m_entries;
};

class Array : public Object
{
public:
    static std::shared_ptr<Array> make() { return std::make_shared<Array>(); }
    void add(const Ref& value) { m_items.push_back(value); }
    const std::vector<Ref>& items() const { return m_items; }
    std::string className() const override { return "Array"; }
    std::string description() const override;

private:
    std::vector<Ref> m_items;
};

// Reading value objects: the text of a string (a number's decimal text; "" otherwise), the value of
// a number (a string's leading number; 0 otherwise), a dictionary or null.
std::string textOf(const Ref& value);
bool isString(const Ref& value);
int intOf(const Ref& value);
long long longOf(const Ref& value);
float floatOf(const Ref& value);
bool boolOf(const Ref& value);
std::shared_ptr<Dictionary> dictionaryOf(const Ref& value);

class Class
{
public:
    explicit Class(std::string name) : m_name(std::move(name)) {}
    const std::string& name() const { return m_name; }

    std::set<std::string> protocols;
    std::map<std::string, Method> methods;
    std::map<std::string, ClassMethod> classMethods;
    Factory factory;

private:
    std::string m_name;
};

// The process-wide class table. Any thread; methods run outside its lock.
class Runtime
{
public:
    // Adds the class, replacing one of the same name (objects of the old one keep it).
    static void registerClass(const std::shared_ptr<Class>& cls);
    static void unregisterClass(const std::string& name);
    static std::shared_ptr<const Class> findClass(const std::string& name);
    static bool hasClass(const std::string& name) { return findClass(name) != nullptr; }

    // Creates and initialises an instance of the named class; null when the class is unknown, has
    // no factory or its initialisation fails.
    static Ref create(const std::string& name);

    // Class methods by selector.
    static bool classRespondsTo(const std::string& name, const std::string& selector);
    static Ref performClassMethod(const std::string& name, const std::string& selector,
                                  const Args& args = Args());

    // Adds or replaces one class method, creating the class (with no factory) when needed.
    static void addClassMethod(const std::string& name, const std::string& selector,
                               const ClassMethod& method);
    // Removes one class method; a class left with no methods and no factory goes too. Answers
    // whether it was there.
    static bool removeClassMethod(const std::string& name, const std::string& selector);

    // Ties an object made outside `create` to its class (its factory does it for `create`).
    static void adopt(Object& object, const std::shared_ptr<const Class>& cls) { object.m_class = cls; }
};

// Builds a class whose instances are T (derived from Object), with methods taken from member
// functions of T.
template <class T> class ClassBuilder
{
public:
    explicit ClassBuilder(const std::string& name) : m_class(std::make_shared<Class>(name))
    {
        m_class->factory = [name]() -> Ref
        {
            std::shared_ptr<T> object = std::make_shared<T>();
            Runtime::adopt(*object, Runtime::findClass(name));
            return object->init() ? object : nullptr;
        };
    }

    ClassBuilder& conforms(const std::string& protocol)
    {
        m_class->protocols.insert(protocol);
        return *this;
    }
    ClassBuilder& method(const std::string& selector, Ref (T::*fn)())
    {
        m_class->methods[selector] = [fn](Object& self, const Args&)
        { return (static_cast<T&>(self).*fn)(); };
        return *this;
    }
    ClassBuilder& method(const std::string& selector, Ref (T::*fn)(const Ref&))
    {
        m_class->methods[selector] = [fn](Object& self, const Args& a)
        { return (static_cast<T&>(self).*fn)(a.at(0)); };
        return *this;
    }
    ClassBuilder& method(const std::string& selector, Ref (T::*fn)(const Ref&, const Ref&))
    {
        m_class->methods[selector] = [fn](Object& self, const Args& a)
        { return (static_cast<T&>(self).*fn)(a.at(0), a.at(1)); };
        return *this;
    }
    // Several selectors that do nothing and answer nothing.
    ClassBuilder& ignores(const std::vector<std::string>& selectors)
    {
        for (const std::string& selector : selectors)
        {
            m_class->methods[selector] = [](Object&, const Args&) { return Ref(); };
        }
        return *this;
    }
    void registerClass() { Runtime::registerClass(m_class); }

private:
    std::shared_ptr<Class> m_class;
};

} // namespace native

#endif
