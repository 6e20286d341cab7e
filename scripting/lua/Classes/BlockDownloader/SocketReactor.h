#ifndef __POCO_BLOCK_SOCKET_REACTOR_H__
#define __POCO_BLOCK_SOCKET_REACTOR_H__

#include <Poco/AbstractObserver.h>
#include <Poco/AutoPtr.h>
#include <Poco/Mutex.h>
#include <Poco/Net/Socket.h>
#include <Poco/Notification.h>
#include <Poco/RefCountedObject.h>
#include <Poco/Runnable.h>
#include <Poco/SharedPtr.h>
#include <Poco/Timespan.h>

#include <atomic>
#include <condition_variable>
#include <mutex>
#include <map>
#include <vector>

namespace Poco
{
namespace Net
{
// The block downloader's reactor sits beside the network library's reactor of the same name. The
// inline namespace keeps the two apart at link time while the sources use the short names; a
// source of this target never includes the library's reactor headers.
inline namespace BlockReactor
{

class SocketReactor;

// A notification bound to its reactor; the socket it concerns is set at each delivery.
class SocketNotification : public Notification
{
public:
    explicit SocketNotification(SocketReactor* reactor) : m_pReactor(reactor) {}
    SocketReactor& source() const { return *m_pReactor; }
    const Socket& socket() const { return m_socket; }
    void setSocket(const Socket& socket) { m_socket = socket; }

private:
    SocketReactor* m_pReactor;
    Socket m_socket;
};

#define KESTREL_SOCKET_NOTIFICATION(NAME)                                                                    \
    class NAME : public SocketNotification                                                                   \
    {                                                                                                        \
    public:                                                                                                  \
        explicit NAME(SocketReactor* reactor) : SocketNotification(reactor) {}                               \
    };

KESTREL_SOCKET_NOTIFICATION(ReadableNotification)
KESTREL_SOCKET_NOTIFICATION(WritableNotification)
KESTREL_SOCKET_NOTIFICATION(ErrorNotification)
KESTREL_SOCKET_NOTIFICATION(TimeoutNotification)
KESTREL_SOCKET_NOTIFICATION(IdleNotification)
KESTREL_SOCKET_NOTIFICATION(ShutdownNotification)
// Sent to a handler whose socket waited to be read (written) in a pass where other sockets were
// ready and its own was not.
KESTREL_SOCKET_NOTIFICATION(ReadTimeoutNotification)
KESTREL_SOCKET_NOTIFICATION(WriteTimeoutNotification)

#undef KESTREL_SOCKET_NOTIFICATION

// The observers of one socket and which of the reactor's notifications they accept.
class SocketNotifier : public RefCountedObject
{
public:
    SocketNotifier(const Socket& socket, SocketReactor* reactor);

    void addObserver(const AbstractObserver& observer);
    void removeObserver(const AbstractObserver& observer);
    bool hasObserver(const AbstractObserver& observer) const;
    std::size_t countObservers() const;
    bool accepts(SocketNotification* notification) const;
    // Posts to every observer that accepts the notification; what one observer throws goes to the
    // error handler and the next observer is still served.
    void dispatch(SocketNotification* notification);

private:
    void recordEvents();

    Socket m_socket;
    SocketReactor* m_pReactor;
    mutable FastMutex m_mutex;
    std::vector<SharedPtr<AbstractObserver>> m_observers;
    std::vector<SocketNotification*> m_events;
};

class SocketReactor : public Runnable
{
public:
    SocketReactor();
    explicit SocketReactor(const Timespan& timeout);
    virtual ~SocketReactor();

    virtual void run();
    void stop();
    bool isStopped() const { return m_stop.load(); }
    void setTimeout(const Timespan& timeout);
    Timespan getTimeout() const;

    void addEventHandler(const Socket& socket, const AbstractObserver& observer);
    void removeEventHandler(const Socket& socket, const AbstractObserver& observer);
    bool hasEventHandler(const Socket& socket, const AbstractObserver& observer);

    SocketNotification* readableNotification() const
    {
        return const_cast<SocketNotification*>(m_pReadable.get());
    }
    SocketNotification* writableNotification() const
    {
        return const_cast<SocketNotification*>(m_pWritable.get());
    }
    SocketNotification* errorNotification() const { return const_cast<SocketNotification*>(m_pError.get()); }
    SocketNotification* timeoutNotification() const
    {
        return const_cast<SocketNotification*>(m_pTimeout.get());
    }

protected:
    typedef std::map<Socket, AutoPtr<SocketNotifier>> HandlerMap;

    virtual void onTimeout();
    virtual void onIdle();
    virtual void onShutdown();
    virtual void onBusy(const Socket::SocketList& readable, const Socket::SocketList& writable,
                        const Socket::SocketList& error);

    void dispatch(const Socket& socket, SocketNotification* notification);
    void dispatch(SocketNotification* notification);
    HandlerMap copyHandlers();

private:
    std::atomic<bool> m_stop;
    std::atomic<Timespan::TimeDiff> m_timeout;
    HandlerMap m_handlers;
    AutoPtr<SocketNotification> m_pReadable;
    AutoPtr<SocketNotification> m_pWritable;
    AutoPtr<SocketNotification> m_pError;
    AutoPtr<SocketNotification> m_pTimeout;
    AutoPtr<SocketNotification> m_pIdle;
    AutoPtr<SocketNotification> m_pShutdown;
    mutable FastMutex m_mutex;
};

// What the custom reactor drives after every pass; true while it has work.
class SocketReactorOwner
{
public:
    virtual ~SocketReactorOwner() {}
    virtual bool update() = 0;
};

// Tells waiting handlers about passes in which their socket was not ready, and runs its owner's
// update step after every pass.
class SocketCustomReactor : public SocketReactor
{
public:
    explicit SocketCustomReactor(SocketReactorOwner* owner);

    // Ends the sleep after an idle pass early (the one under way, or else the next one), so that
    // new work does not wait for it.
    void wakeUp();

protected:
    void onTimeout() override;
    void onIdle() override;
    void onBusy(const Socket::SocketList& readable, const Socket::SocketList& writable,
                const Socket::SocketList& error) override;

private:
    SocketReactorOwner* m_pOwner;
    AutoPtr<SocketNotification> m_pReadTimeout;
    AutoPtr<SocketNotification> m_pWriteTimeout;
    std::mutex m_wakeMutex;
    std::condition_variable m_wake;
    bool m_woken = false;
};

} // namespace BlockReactor
} // namespace Net
} // namespace Poco

#endif
