#include "NetSystem.h"

#include "NetReactor.h"

namespace Poco
{

NetSystem::NetSystem() {}

NetSystem::~NetSystem()
{
    // Every thread is joined before any reactor goes, so no pass touches a client meanwhile.
    stopAll();
    for (size_t i = 0; i < m_reactors.size(); ++i)
    {
        delete m_reactors[i];
    }
    m_reactors.clear();
}

NetReactor* NetSystem::getReactor()
{
    if (m_reactors.empty() || m_reactors.back()->isFull())
    {
        NetReactor* reactor = new NetReactor();
        reactor->start();
        m_reactors.push_back(reactor);
    }
    return m_reactors.back();
}

void NetSystem::stopAll()
{
    for (size_t i = 0; i < m_reactors.size(); ++i)
    {
        m_reactors[i]->stop();
    }
}

void NetSystem::startAll()
{
    for (size_t i = 0; i < m_reactors.size(); ++i)
    {
        m_reactors[i]->start();
    }
}

} // namespace Poco
