#include "Singleton.h"

#include <Poco/Exception.h>
#include <gtest/gtest.h>

#include <string>

namespace
{

struct Engine
{
    virtual ~Engine() {}
    int engineField = 7;
};

// The singleton base comes second, as for the package file system, so the pointer it records
// must be adjusted to the whole object.
class Service : public Engine, public Poco::Singleton<Service>
{
public:
    int value = 3;
};

std::string assertionText(void (*action)())
{
    try
    {
        action();
    }
    catch (const Poco::AssertionViolationException& e)
    {
        return e.displayText();
    }
    return std::string();
}

TEST(SingletonTest, RecordsTheOneInstance)
{
    EXPECT_EQ(nullptr, Service::getSingletonPtr());
    EXPECT_NE(std::string::npos, assertionText([] { Service::getSingleton(); }).find("ms_Singleton"));
    {
        Service service;
        EXPECT_EQ(&service, Service::getSingletonPtr());
        EXPECT_EQ(&service, &Service::getSingleton());
        EXPECT_EQ(7, Service::getSingleton().engineField);

        std::string text = assertionText([] { Service second; });
        EXPECT_NE(std::string::npos, text.find("!ms_Singleton"));
        EXPECT_EQ(&service, Service::getSingletonPtr());
    }
    EXPECT_EQ(nullptr, Service::getSingletonPtr());

    Service again;
    EXPECT_EQ(&again, Service::getSingletonPtr());
}

} // namespace
