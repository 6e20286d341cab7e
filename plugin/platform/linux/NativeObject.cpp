/*
 * Implements the object runtime declared alongside it. Objects dispatch selectors through the
 * shared, read-only Class they were adopted into. Value objects (String, Number, Dictionary,
 * Array) come with converters that read one kind as another. A process-wide name-to-class table
 * sits behind one mutex. A class is never edited in place: addClassMethod and removeClassMethod
 * copy it and store the copy, so objects and running calls that hold the old version keep a
 * consistent one. Every lookup copies the class pointer out under the lock, and factories and
 * methods run only after the lock is released, so they may call back into the runtime.
 */
#include "NativeObject.h"

#include <cstdio>
#include <cstdlib>

namespace native
{

// Counts colons only: "login" takes 0 arguments, "getInfoValue:" takes 1 and "logError:withMsg:"
// takes 2.
size_t selectorArity(const std::string& selector)
{
    size_t count = 0;
    for (char c : selector)
    {
        count += c == ':' ? 1 : 0;
    }
    return count;
}

std::string Object::className() const
{
    // A null class means the object was built directly; the value subclasses override this with
    // their own kind name.
    return m_class ? m_class->name() : std::string("Object");
}

bool Object::conformsTo(const std::string& protocol) const
{
    return m_class && m_class->protocols.count(protocol) != 0;
}

bool Object::respondsTo(const std::string& selector) const
{
    return m_class && m_class->methods.count(selector) != 0;
}

Ref Object::perform(const std::string& selector, const Args& args)
{
    if (!m_class)
    {
        return nullptr;
    }
    auto found = m_class->methods.find(selector);
    if (found == m_class->methods.end())
    {
        return nullptr;
    }
    // Arguments are padded with null or cut to the selector's count, so methods can index them
    // without checking. Two arguments passed to "getInfoValue:" keep only the first, and none
    // passed to "logError:withMsg:" become two nulls.
    Args fitted = args;
    fitted.resize(selectorArity(selector));
    // The class stays alive for the call even if it is replaced meanwhile.
    std::shared_ptr<const Class> keep = m_class;
    return found->second(*this, fitted);
}

std::string Object::description() const
{
    char text[64];
    // The 64-byte buffer cuts the text to 63 characters, so a very long class name loses the
    // address and the closing bracket.
    snprintf(text, sizeof(text), "<%s: %p>", className().c_str(), (const void*)this);
    return text;
}

Ref Number::fromInt(int value)
{
    return std::make_shared<Number>(kInt, value, value);
}

Ref Number::fromLong(long long value)
{
    return std::make_shared<Number>(kLong, value, (double)value);
}

Ref Number::fromFloat(float value)
{
    // The whole slot truncates toward zero: fromFloat(2.7f) stores 2 and about 2.7, so intValue
    // gives 2 and floatValue gives 2.7.
    return std::make_shared<Number>(kFloat, (long long)value, value);
}

Ref Number::fromDouble(double value)
{
    return std::make_shared<Number>(kDouble, (long long)value, value);
}

Ref Number::fromBool(bool value)
{
    return std::make_shared<Number>(kBool, value ? 1 : 0, value ? 1.0 : 0.0);
}

int Number::intValue() const
{
    return (int)m_whole;
}

long long Number::longValue() const
{
    return m_whole;
}

float Number::floatValue() const
{
    return (float)m_real;
}

double Number::doubleValue() const
{
    return m_real;
}

bool Number::boolValue() const
{
    // Floating kinds test the real slot, so fromDouble(0.5) is true even though its whole slot
    // holds 0.
    return m_kind == kFloat || m_kind == kDouble ? m_real != 0.0 : m_whole != 0;
}

std::string Number::description() const
{
    char text[64];
    switch (m_kind)
    {
    case kFloat:
    case kDouble:
        // %.9g prints up to nine significant digits, which is enough to bring back any float.
        // fromDouble(2.5) prints "2.5"; fromInt(7) takes the default branch and prints "7".
        snprintf(text, sizeof(text), "%.9g", m_real);
        break;
    default:
        snprintf(text, sizeof(text), "%lld", m_whole);
        break;
    }
    return text;
}

void Dictionary::set(const std::string& key, const Ref& value)
{
    // Storing null removes the key instead, so a null answer from get always means the key is
    // absent.
    if (value)
    {
        m_entries[key] = value;
    }
    else
    {
        m_entries.erase(key);
    }
}

Ref Dictionary::get(const std::string& key) const
{
    auto found = m_entries.find(key);
    return found == m_entries.end() ? nullptr : found->second;
}

std::string Dictionary::description() const
{
    std::string text = "{";
    for (const auto& entry : m_entries)
    {
        text += "\n    " + entry.first + " = " + (entry.second ? entry.second->description() : "") + ";";
    }
    text += m_entries.empty() ? "}" : "\n}";
    return text;
}

std::string Array::description() const
{
    std::string text = "(";
    for (size_t i = 0; i < m_items.size(); ++i)
    {
        // Null items print as nothing: "a", null, "b" gives "(a, , b)".
        text += (i ? ", " : "") + (m_items[i] ? m_items[i]->description() : std::string());
    }
    return text + ")";
}

std::string textOf(const Ref& value)
{
    if (auto s = std::dynamic_pointer_cast<String>(value))
    {
        return s->text();
    }
    if (auto n = std::dynamic_pointer_cast<Number>(value))
    {
        return n->description();
    }
    return "";
}

bool isString(const Ref& value)
{
    return std::dynamic_pointer_cast<String>(value) != nullptr;
}

int intOf(const Ref& value)
{
    return (int)longOf(value);
}

long long longOf(const Ref& value)
{
    if (auto n = std::dynamic_pointer_cast<Number>(value))
    {
        return n->longValue();
    }
    if (auto s = std::dynamic_pointer_cast<String>(value))
    {
        // strtoll skips leading whitespace and stops at the first non-digit, so " 42px" reads 42
        // and "px" reads 0. intOf then narrows the result to int.
        return strtoll(s->text().c_str(), nullptr, 10);
    }
    return 0;
}

float floatOf(const Ref& value)
{
    if (auto n = std::dynamic_pointer_cast<Number>(value))
    {
        return n->floatValue();
    }
    if (auto s = std::dynamic_pointer_cast<String>(value))
    {
        return strtof(s->text().c_str(), nullptr);
    }
    return 0.0f;
}

bool boolOf(const Ref& value)
{
    if (auto n = std::dynamic_pointer_cast<Number>(value))
    {
        return n->boolValue();
    }
    if (auto s = std::dynamic_pointer_cast<String>(value))
    {
        // As a platform string's truth value: a leading "Y", "y", "T", "t" or a non-zero digit.
        const std::string& t = s->text();
        // Only spaces, tabs and newlines are skipped. "  yes" is true, while "0", "no", "-1" and
        // all-blank text are false.
        size_t i = t.find_first_not_of(" \t\n");
        if (i == std::string::npos)
        {
            return false;
        }
        char c = t[i];
        return c == 'Y' || c == 'y' || c == 'T' || c == 't' || (c >= '1' && c <= '9');
    }
    return false;
}

std::shared_ptr<Dictionary> dictionaryOf(const Ref& value)
{
    return std::dynamic_pointer_cast<Dictionary>(value);
}

namespace
{
std::mutex& tableMutex()
{
    // Allocated on the heap and never freed, so the lock outlives static destruction, just as the
    // table below does.
    static std::mutex* s_mutex = new std::mutex();
    return *s_mutex;
}

// Never destroyed: platform services may still look classes up while the process exits.
std::map<std::string, std::shared_ptr<const Class>>& table()
{
    static auto* s_table = new std::map<std::string, std::shared_ptr<const Class>>();
    return *s_table;
}
} // namespace

void Runtime::registerClass(const std::shared_ptr<Class>& cls)
{
    if (!cls)
    {
        return;
    }
    std::lock_guard<std::mutex> lock(tableMutex());
    table()[cls->name()] = cls;
}

void Runtime::unregisterClass(const std::string& name)
{
    // Declared before the lock so the removed class is released only after the lock is dropped.
    // Whatever its methods captured is therefore destroyed outside the table's mutex.
    std::shared_ptr<const Class> gone;
    std::lock_guard<std::mutex> lock(tableMutex());
    auto found = table().find(name);
    if (found != table().end())
    {
        gone = found->second;
        table().erase(found);
    }
}

std::shared_ptr<const Class> Runtime::findClass(const std::string& name)
{
    std::lock_guard<std::mutex> lock(tableMutex());
    auto found = table().find(name);
    return found == table().end() ? nullptr : found->second;
}

Ref Runtime::create(const std::string& name)
{
    // findClass has already released the lock before the factory runs. This matters because
    // ClassBuilder's factory calls findClass itself, and the mutex is not recursive.
    std::shared_ptr<const Class> cls = findClass(name);
    if (!cls || !cls->factory)
    {
        return nullptr;
    }
    return cls->factory();
}

bool Runtime::classRespondsTo(const std::string& name, const std::string& selector)
{
    std::shared_ptr<const Class> cls = findClass(name);
    return cls && cls->classMethods.count(selector) != 0;
}

Ref Runtime::performClassMethod(const std::string& name, const std::string& selector, const Args& args)
{
    std::shared_ptr<const Class> cls = findClass(name);
    if (!cls)
    {
        return nullptr;
    }
    auto found = cls->classMethods.find(selector);
    if (found == cls->classMethods.end())
    {
        return nullptr;
    }
    Args fitted = args;
    fitted.resize(selectorArity(selector));
    return found->second(fitted);
}

void Runtime::addClassMethod(const std::string& name, const std::string& selector, const ClassMethod& method)
{
    std::lock_guard<std::mutex> lock(tableMutex());
    auto found = table().find(name);
    // Classes are shared read-only with their objects: a change makes a new version.
    auto changed =
        found == table().end() ? std::make_shared<Class>(name) : std::make_shared<Class>(*found->second);
    // The copy keeps the old version's protocols, methods and factory; only this selector changes.
    changed->classMethods[selector] = method;
    table()[name] = changed;
}

bool Runtime::removeClassMethod(const std::string& name, const std::string& selector)
{
    // Declared before the lock so the replaced version is released after the guard is gone,
    // outside the mutex.
    std::shared_ptr<const Class> old;
    std::lock_guard<std::mutex> lock(tableMutex());
    auto found = table().find(name);
    if (found == table().end() || found->second->classMethods.count(selector) == 0)
    {
        return false;
    }
    old = found->second;
    auto changed = std::make_shared<Class>(*old);
    changed->classMethods.erase(selector);
    // Protocols are not counted here: a class left with only protocols is still erased.
    if (changed->classMethods.empty() && changed->methods.empty() && !changed->factory)
    {
        table().erase(found);
    }
    else
    {
        found->second = changed;
    }
    return true;
}

} // namespace native
