#ifndef __POCO_NET_SYSTEM_H__
#define __POCO_NET_SYSTEM_H__

#include <vector>

namespace Poco
{

class NetReactor;

// The pool of reactor threads that serve the game-server clients, owned by the script engine. A
// reactor is made (and its thread started) when the last one is full, 64 clients each; reactors
// are never removed. Main thread only.
class NetSystem
{
public:
    NetSystem();
    // Stops and joins every reactor thread, then frees the reactors.
    virtual ~NetSystem();

    void init() {}
    // The reactor for a new client: the last one, or a new running one when it is full or absent.
    NetReactor* getReactor();
    // Stop and join every reactor thread (the application enters the background); sockets stay
    // open. startAll runs them again.
    void stopAll();
    void startAll();

    const std::vector<NetReactor*>& getReactors() const { return m_reactors; }

private:
    NetSystem(const NetSystem&);
    NetSystem& operator=(const NetSystem&);

    std::vector<NetReactor*> m_reactors;
};

} // namespace Poco

#endif
