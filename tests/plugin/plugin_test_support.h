// Shared pieces of the plug-in tests: a platform class that records what it is asked, log capture
// of the bridge's lines (standard output) and the platform's system log, and a fixture that leaves
// the process-wide state as it found it.
#ifndef __PLUGIN_TEST_SUPPORT_H__
#define __PLUGIN_TEST_SUPPORT_H__

#include "CCMainThreadQueue.h"
#include "NativeObject.h"
#include "PlatformServices.h"
#include "PlatformUI.h"
#include "PluginBridge.h"
#include "PluginManager.h"

#include <gtest/gtest.h>

#include <cstdio>
#include <map>
#include <memory>
#include <mutex>
#include <set>
#include <string>
#include <vector>

namespace plugintest
{

// One call a recording platform object received: the selector and each argument's text form
// ("nil" for none, "{k=v, ...}" for a dictionary, "n:<value>" for a number).
struct Call
{
    std::string selector;
    std::vector<std::string> args;
};

inline std::string show(const native::Ref& value)
{
    if (!value)
    {
        return "nil";
    }
    if (auto dict = native::dictionaryOf(value))
    {
        std::string text = "{";
        for (const auto& entry : dict->entries())
        {
            text += (text.size() > 1 ? ", " : "") + entry.first + "=" + show(entry.second);
        }
        return text + "}";
    }
    if (auto number = std::dynamic_pointer_cast<native::Number>(value))
    {
        return "n:" + number->description();
    }
    return native::textOf(value);
}

// Objects of recording classes; every instance of every recording class logs here.
class Recorder : public native::Object
{
public:
    static std::vector<Call>& calls()
    {
        static std::vector<Call> s_calls;
        return s_calls;
    }
    static std::vector<std::string> selectors()
    {
        std::vector<std::string> out;
        for (const Call& call : calls())
        {
            out.push_back(call.selector);
        }
        return out;
    }
};

// Registers a class whose objects record every listed selector and answer from `answers` (by
// selector; nothing otherwise).
inline void registerRecorderClass(const std::string& name, const std::set<std::string>& protocols,
                                  const std::vector<std::string>& selectors,
                                  const std::map<std::string, native::Ref>& answers = {})
{
    auto cls = std::make_shared<native::Class>(name);
    cls->protocols = protocols;
    for (const std::string& selector : selectors)
    {
        native::Ref answer;
        auto found = answers.find(selector);
        if (found != answers.end())
        {
            answer = found->second;
        }
        cls->methods[selector] = [selector, answer](native::Object&, const native::Args& args)
        {
            Call call{selector, {}};
            for (const native::Ref& arg : args)
            {
                call.args.push_back(show(arg));
            }
            Recorder::calls().push_back(call);
            return answer;
        };
    }
    cls->factory = [name]()
    {
        auto object = std::make_shared<Recorder>();
        native::Runtime::adopt(*object, native::Runtime::findClass(name));
        return object;
    };
    native::Runtime::registerClass(cls);
}

// Captures the bridge's lines (standard output) and the system log at once.
class PluginLog
{
public:
    PluginLog()
    {
        fflush(stdout);
        testing::internal::CaptureStdout();
        native::SystemLog::setSink(
            [this](const std::string& line)
            {
                std::lock_guard<std::mutex> lock(m_mutex);
                m_system += line + "\n";
            });
    }
    ~PluginLog() { text(); }

    // Everything written since the capture began (the capture ends at the first call).
    const std::string& text()
    {
        if (!m_done)
        {
            fflush(stdout);
            m_stdout = testing::internal::GetCapturedStdout();
            native::SystemLog::setSink(nullptr);
            std::lock_guard<std::mutex> lock(m_mutex);
            m_all = m_stdout + m_system;
            m_done = true;
        }
        return m_all;
    }
    bool contains(const std::string& part) { return text().find(part) != std::string::npos; }
    int count(const std::string& part)
    {
        int n = 0;
        for (size_t pos = text().find(part); pos != std::string::npos; pos = text().find(part, pos + 1))
        {
            ++n;
        }
        return n;
    }

private:
    std::mutex m_mutex;
    std::string m_stdout, m_system, m_all;
    bool m_done = false;
};

class PluginTest : public testing::Test
{
protected:
    void SetUp() override
    {
        Recorder::calls().clear();
        cocos2d::CCMainThreadQueue::clear();
    }
    void TearDown() override
    {
        cocos2d::plugin::PluginManager::end();
        cocos2d::plugin::PluginBridge::releaseAllPlugins();
        cocos2d::CCMainThreadQueue::drain();
        cocos2d::CCMainThreadQueue::clear();
        for (const std::string& name : m_classes)
        {
            native::Runtime::unregisterClass(name);
        }
        native::PlatformSettings::reset();
        native::PlatformUI::reset();
        native::PlatformUI::setScreenSize(0, 0);
        Recorder::calls().clear();
    }

    // A recording class that goes away after the test.
    void recorderClass(const std::string& name, const std::set<std::string>& protocols,
                       const std::vector<std::string>& selectors,
                       const std::map<std::string, native::Ref>& answers = {})
    {
        registerRecorderClass(name, protocols, selectors, answers);
        m_classes.push_back(name);
    }

    cocos2d::plugin::PluginManager* manager() { return cocos2d::plugin::PluginManager::getInstance(); }

private:
    std::vector<std::string> m_classes;
};

} // namespace plugintest

#endif
