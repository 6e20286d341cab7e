#ifndef __POCO_NET_REACTOR_H__
#define __POCO_NET_REACTOR_H__

#include <Poco/Mutex.h>
#include <Poco/Net/Socket.h>
#include <Poco/Runnable.h>
#include <Poco/Thread.h>
#include <Poco/Timespan.h>

#include <poll.h>

#include <atomic>
#include <map>
#include <vector>

namespace Poco
{

class NetClient;

// One background thread serving up to 64 game-server clients: a select loop that starts pending
// connects and calls the clients' read, write, error, time-out and idle steps, sleeping 10 ms
// between passes. Clients are added and removed on the main thread only, under the reactor's
// mutex; the thread reads the map only under it. A stopped reactor keeps its clients and their
// open sockets and can be started again.
class NetReactor : public Runnable
{
public:
    enum
    {
        kMaxClients = 64
    };

    NetReactor();
    // Stops and joins the thread; clients still registered lose their reactor and its reference.
    virtual ~NetReactor();
    virtual void run();

    void start();
    // Returns once the thread has ended (the current pass finishes first).
    void stop();
    bool isRunning() const { return !m_bStopped.load(); }
    bool isFull() const;
    size_t getClientCount() const;

    // Registers the client under its own socket and retains it.
    void addClient(NetClient* client);
    // Unregisters the client and gives up the reactor's reference (later, on the main thread, when
    // a running pass still uses the client).
    void removeClient(NetClient* client);
    NetClient* findClient(const Net::Socket& socket);

    Thread& getThread() { return m_thread; }

private:
    // One pass; true when it read data from any socket. `fds` receives the descriptors it selected,
    // each waiting for input, and also for room when its socket was full.
    bool runPass(std::vector<pollfd>& fds);
    // Waits up to the pause between passes for one of the descriptors to become ready; false when
    // there is none to wait on.
    static bool waitForInput(std::vector<pollfd>& fds);

    Thread m_thread;
    std::map<Net::Socket, NetClient*> m_clients;
    std::atomic<bool> m_bStopped;
    Timespan m_selectTimeout;
    mutable FastMutex m_mutex;
};

} // namespace Poco

#endif
