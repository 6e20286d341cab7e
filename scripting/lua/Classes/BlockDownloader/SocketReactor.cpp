/*
 * Runs a single-threaded reactor. Each socket maps to a SocketNotifier holding cloned observers.
 * run() builds read, write and error lists from the notification kinds each notifier accepts,
 * waits with one poll(), and dispatches to the ready sockets; otherwise it fires timeout or idle
 * notifications. Observers and notifiers are copied out under the locks and notified outside them,
 * so handlers may add or remove observers, including their own, during a dispatch.
 * SocketCustomReactor adds read and write time-out notifications for registered sockets that were
 * not ready, calls its owner's update() after each pass, and sleeps while idle until wakeUp().
 */
#include "SocketReactor.h"

#include <Poco/ErrorHandler.h>
#include <Poco/Exception.h>
#include <Poco/Thread.h>

#include <Poco/Net/NetException.h>

#include <algorithm>
#include <chrono>
#include <cerrno>

#include <poll.h>

namespace Poco
{
namespace Net
{
inline namespace BlockReactor
{

namespace
{
// Every handler call runs through here. An exception from one observer goes to Poco's ErrorHandler
// and neither skips the other observers nor ends the loop.
template <class F> void guarded(F f)
{
    try
    {
        f();
    }
    catch (const Exception& e)
    {
        ErrorHandler::handle(e);
    }
    catch (const std::exception& e)
    {
        ErrorHandler::handle(e);
    }
    catch (...)
    {
        ErrorHandler::handle();
    }
}

// Waits until one of the sockets is ready and leaves only the ready ones in the lists, like the
// library's select, with one poll() call (the library's own select sets up an epoll instance for
// every call).
int selectSockets(Socket::SocketList& readable, Socket::SocketList& writable, Socket::SocketList& error,
                  const Timespan& timeout)
{
    std::vector<pollfd> fds;
    std::vector<Socket> sockets;
    auto add = [&](const Socket::SocketList& list, short events)
    {
        for (const Socket& socket : list)
        {
            // A socket without a descriptor takes no pollfd slot.
            poco_socket_t fd = socket.impl()->sockfd();
            if (fd == POCO_INVALID_SOCKET)
            {
                continue;
            }
            // A socket that appears in several lists shares one pollfd with its events ORed
            // together. fds and sockets stay index-aligned.
            size_t i = 0;
            while (i < fds.size() && fds[i].fd != fd)
            {
                ++i;
            }
            if (i == fds.size())
            {
                fds.push_back(pollfd{fd, 0, 0});
                sockets.push_back(socket);
            }
            fds[i].events |= events;
        }
    };
    add(readable, POLLIN);
    add(writable, POLLOUT);
    // Error-list sockets request no events, since poll reports POLLERR, POLLHUP and POLLNVAL
    // regardless.
    add(error, 0);
    // The timeout is rounded up to whole milliseconds so a sub-millisecond timeout does not become
    // a non-blocking 0. For example, 250000 µs gives 250 ms and 1 µs gives 1 ms.
    int ms = static_cast<int>((timeout.totalMicroseconds() + 999) / 1000);
    int rc;
    do
    {
        rc = ::poll(fds.data(), fds.size(), ms);
    } while (rc < 0 && errno == EINTR);
    // The lists are cleared before the throw, so a failed poll reports no socket as ready.
    readable.clear();
    writable.clear();
    error.clear();
    if (rc < 0)
    {
        throw NetException("poll", errno);
    }
    for (size_t i = 0; i < fds.size(); ++i)
    {
        // A hangup is reported as readable so the read handler sees end of stream, but only for
        // sockets that asked for POLLIN. A hangup alone never counts as an error.
        if (fds[i].revents & (POLLIN | POLLHUP) && (fds[i].events & POLLIN))
        {
            readable.push_back(sockets[i]);
        }
        if (fds[i].revents & POLLOUT)
        {
            writable.push_back(sockets[i]);
        }
        if (fds[i].revents & (POLLERR | POLLNVAL))
        {
            error.push_back(sockets[i]);
        }
    }
    return rc;
}

bool containsSocket(const Socket::SocketList& list, const Socket& socket)
{
    for (const Socket& s : list)
    {
        // Sockets are compared by impl, so copies of one socket match.
        if (s.impl() == socket.impl())
        {
            return true;
        }
    }
    return false;
}
} // namespace

SocketNotifier::SocketNotifier(const Socket& socket, SocketReactor* reactor)
    : m_socket(socket), m_pReactor(reactor)
{
}

void SocketNotifier::addObserver(const AbstractObserver& observer)
{
    FastMutex::ScopedLock lock(m_mutex);
    // A clone is stored, so the caller may pass a temporary observer.
    m_observers.push_back(SharedPtr<AbstractObserver>(observer.clone()));
    recordEvents();
}

void SocketNotifier::removeObserver(const AbstractObserver& observer)
{
    FastMutex::ScopedLock lock(m_mutex);
    for (auto it = m_observers.begin(); it != m_observers.end(); ++it)
    {
        if ((*it)->equals(observer))
        {
            // A pass may be posting to a copy of the list right now: the copy must not call it.
            (*it)->disable();
            m_observers.erase(it);
            break;
        }
    }
    // The cached event kinds are recomputed even when no observer matched.
    recordEvents();
}

bool SocketNotifier::hasObserver(const AbstractObserver& observer) const
{
    FastMutex::ScopedLock lock(m_mutex);
    for (const SharedPtr<AbstractObserver>& o : m_observers)
    {
        if (o->equals(observer))
        {
            return true;
        }
    }
    return false;
}

std::size_t SocketNotifier::countObservers() const
{
    FastMutex::ScopedLock lock(m_mutex);
    return m_observers.size();
}

// The caller holds m_mutex. The method caches which of the four kinds at least one observer
// accepts, and run() queries this cache on every pass.
void SocketNotifier::recordEvents()
{
    m_events.clear();
    SocketNotification* kinds[] = {m_pReactor->readableNotification(), m_pReactor->writableNotification(),
                                   m_pReactor->errorNotification(), m_pReactor->timeoutNotification()};
    for (SocketNotification* kind : kinds)
    {
        for (const SharedPtr<AbstractObserver>& o : m_observers)
        {
            if (o->accepts(kind))
            {
                m_events.push_back(kind);
                break;
            }
        }
    }
}

bool SocketNotifier::accepts(SocketNotification* notification) const
{
    FastMutex::ScopedLock lock(m_mutex);
    return std::find(m_events.begin(), m_events.end(), notification) != m_events.end();
}

void SocketNotifier::dispatch(SocketNotification* notification)
{
    // The copy holds SharedPtrs, so an observer removed during the loop stays alive, but disabled,
    // until the loop ends.
    std::vector<SharedPtr<AbstractObserver>> observers;
    {
        FastMutex::ScopedLock lock(m_mutex);
        observers = m_observers;
    }
    // The shared notification object is pointed at this socket before each dispatch, so its socket
    // is valid only for this call.
    notification->setSocket(m_socket);
    for (const SharedPtr<AbstractObserver>& o : observers)
    {
        guarded([&] { o->notify(notification); });
    }
}

// Default poll timeout of 250 ms.
SocketReactor::SocketReactor() : SocketReactor(Timespan(250000)) {}

SocketReactor::SocketReactor(const Timespan& timeout)
    : m_stop(false), m_timeout(timeout.totalMicroseconds()), m_pReadable(new ReadableNotification(this)),
      m_pWritable(new WritableNotification(this)), m_pError(new ErrorNotification(this)),
      m_pTimeout(new TimeoutNotification(this)), m_pIdle(new IdleNotification(this)),
      m_pShutdown(new ShutdownNotification(this))
{
}

SocketReactor::~SocketReactor() {}

void SocketReactor::run()
{
    Socket::SocketList readable, writable, error;
    while (!m_stop.load())
    {
        guarded(
            [&]
            {
                readable.clear();
                writable.clear();
                error.clear();
                int count = 0;
                {
                    FastMutex::ScopedLock lock(m_mutex);
                    for (const auto& handler : m_handlers)
                    {
                        if (handler.second->accepts(m_pReadable.get()))
                        {
                            readable.push_back(handler.first);
                            ++count;
                        }
                        if (handler.second->accepts(m_pWritable.get()))
                        {
                            writable.push_back(handler.first);
                            ++count;
                        }
                        if (handler.second->accepts(m_pError.get()))
                        {
                            error.push_back(handler.first);
                            ++count;
                        }
                    }
                }
                // No socket wants any event, so the pass goes to onIdle instead of polling
                // nothing.
                if (count == 0)
                {
                    onIdle();
                    return;
                }
                // A poll() failure throws into guarded, which reports it, and the loop tries again
                // on the next pass.
                if (selectSockets(readable, writable, error, getTimeout()) > 0)
                {
                    // onBusy runs before the ready sockets are dispatched. In SocketCustomReactor,
                    // this means time-out notifications for sockets that were not ready come
                    // first.
                    onBusy(readable, writable, error);
                    for (const Socket& s : readable)
                    {
                        dispatch(s, m_pReadable.get());
                    }
                    for (const Socket& s : writable)
                    {
                        dispatch(s, m_pWritable.get());
                    }
                    for (const Socket& s : error)
                    {
                        dispatch(s, m_pError.get());
                    }
                }
                else
                {
                    onTimeout();
                }
            });
    }
    // Shutdown goes to every notifier still registered, on the reactor thread.
    onShutdown();
}

void SocketReactor::stop()
{
    // This only sets a flag. run() sees it once the current pass, including its poll, returns.
    m_stop.store(true);
}

void SocketReactor::setTimeout(const Timespan& timeout)
{
    // The value is atomic, so another thread may change it. It applies from the next poll on.
    m_timeout.store(timeout.totalMicroseconds());
}

Timespan SocketReactor::getTimeout() const
{
    return Timespan(m_timeout.load());
}

void SocketReactor::addEventHandler(const Socket& socket, const AbstractObserver& observer)
{
    AutoPtr<SocketNotifier> notifier;
    {
        FastMutex::ScopedLock lock(m_mutex);
        HandlerMap::iterator it = m_handlers.find(socket);
        if (it == m_handlers.end())
        {
            notifier = new SocketNotifier(socket, this);
            m_handlers[socket] = notifier;
        }
        else
        {
            notifier = it->second;
        }
    }
    // Adding an observer equal to one already present is ignored.
    if (!notifier->hasObserver(observer))
    {
        notifier->addObserver(observer);
    }
}

void SocketReactor::removeEventHandler(const Socket& socket, const AbstractObserver& observer)
{
    AutoPtr<SocketNotifier> notifier;
    {
        FastMutex::ScopedLock lock(m_mutex);
        HandlerMap::iterator it = m_handlers.find(socket);
        if (it == m_handlers.end())
        {
            return;
        }
        notifier = it->second;
        // The map entry is erased when this was the last observer, so run() stops polling the
        // socket. The AutoPtr keeps the notifier alive for removeObserver, which runs outside the
        // reactor lock.
        if (notifier->countObservers() == 1 && notifier->hasObserver(observer))
        {
            m_handlers.erase(it);
        }
    }
    notifier->removeObserver(observer);
}

bool SocketReactor::hasEventHandler(const Socket& socket, const AbstractObserver& observer)
{
    FastMutex::ScopedLock lock(m_mutex);
    HandlerMap::iterator it = m_handlers.find(socket);
    return it != m_handlers.end() && it->second->hasObserver(observer);
}

void SocketReactor::onTimeout()
{
    dispatch(m_pTimeout.get());
}

void SocketReactor::onIdle()
{
    dispatch(m_pIdle.get());
}

void SocketReactor::onShutdown()
{
    dispatch(m_pShutdown.get());
}

void SocketReactor::onBusy(const Socket::SocketList&, const Socket::SocketList&, const Socket::SocketList&) {}

void SocketReactor::dispatch(const Socket& socket, SocketNotification* notification)
{
    AutoPtr<SocketNotifier> notifier;
    {
        FastMutex::ScopedLock lock(m_mutex);
        HandlerMap::iterator it = m_handlers.find(socket);
        if (it == m_handlers.end())
        {
            return;
        }
        notifier = it->second;
    }
    notifier->dispatch(notification);
}

void SocketReactor::dispatch(SocketNotification* notification)
{
    // Notifiers are collected under the lock and notified outside it, so handlers may register or
    // remove sockets meanwhile.
    std::vector<AutoPtr<SocketNotifier>> notifiers;
    {
        FastMutex::ScopedLock lock(m_mutex);
        for (const auto& handler : m_handlers)
        {
            notifiers.push_back(handler.second);
        }
    }
    for (AutoPtr<SocketNotifier>& notifier : notifiers)
    {
        notifier->dispatch(notification);
    }
}

// The copy lets callers iterate and dispatch without holding m_mutex.
SocketReactor::HandlerMap SocketReactor::copyHandlers()
{
    FastMutex::ScopedLock lock(m_mutex);
    return m_handlers;
}

SocketCustomReactor::SocketCustomReactor(SocketReactorOwner* owner)
    : m_pOwner(owner), m_pReadTimeout(new ReadTimeoutNotification(this)),
      m_pWriteTimeout(new WriteTimeoutNotification(this))
{
}

void SocketCustomReactor::onBusy(const Socket::SocketList& readable, const Socket::SocketList& writable,
                                 const Socket::SocketList& error)
{
    if (isStopped())
    {
        return;
    }
    HandlerMap handlers = copyHandlers();
    for (auto& handler : handlers)
    {
        // A socket registered for reading or writing but not ready in this busy pass gets a read
        // or write time-out notification. This happens again on every such pass.
        if (handler.second->accepts(readableNotification()) && !containsSocket(readable, handler.first))
        {
            dispatch(handler.first, m_pReadTimeout.get());
        }
        if (handler.second->accepts(writableNotification()) && !containsSocket(writable, handler.first))
        {
            dispatch(handler.first, m_pWriteTimeout.get());
        }
    }
    m_pOwner->update();
}

void SocketCustomReactor::onTimeout()
{
    // The base dispatches TimeoutNotification to all notifiers first.
    SocketReactor::onTimeout();
    if (isStopped())
    {
        return;
    }
    m_pOwner->update();
}

void SocketCustomReactor::onIdle()
{
    if (isStopped())
    {
        return;
    }
    // update()'s result picks the wait: 10 ms when it reports busy, otherwise 100 ms. wakeUp()
    // ends the wait early.
    bool busy = m_pOwner->update();
    std::unique_lock<std::mutex> lock(m_wakeMutex);
    m_wake.wait_for(lock, std::chrono::milliseconds(busy ? 10 : 100), [this] { return m_woken; });
    // The flag is reset so that only a later wakeUp() shortens the next wait.
    m_woken = false;
}

void SocketCustomReactor::wakeUp()
{
    {
        std::lock_guard<std::mutex> lock(m_wakeMutex);
        // The flag is set under the mutex, so a wakeUp() that comes before onIdle starts waiting
        // is not lost: the wait predicate sees it at once.
        m_woken = true;
    }
    m_wake.notify_all();
}

} // namespace BlockReactor
} // namespace Net
} // namespace Poco
