#include "NetReactor.h"

#include "NetClient.h"

#include <Poco/ErrorHandler.h>
#include <Poco/Exception.h>

#include <algorithm>
#include <cerrno>
#include <exception>
#include <vector>

namespace Poco
{

namespace
{
const long kPassSleepMs = 10;
} // namespace

NetReactor::NetReactor() : m_bStopped(true), m_selectTimeout(0)
{
    m_thread.setName("NetReactor");
}

NetReactor::~NetReactor()
{
    stop();
    // No pass runs any more: the clients carry on without a reactor, on the main thread.
    std::map<Net::Socket, NetClient*> clients;
    {
        FastMutex::ScopedLock lock(m_mutex);
        clients.swap(m_clients);
    }
    for (std::map<Net::Socket, NetClient*>::iterator it = clients.begin(); it != clients.end(); ++it)
    {
        it->second->detachReactor();
        it->second->release();
    }
}

void NetReactor::start()
{
    if (!m_bStopped.load())
    {
        return;
    }
    // Set before the thread exists, so the thread only ever reads it.
    m_selectTimeout = Timespan(1, 0);
    m_bStopped = false;
    // The thread keeps the default scheduling: a real-time policy would let a busy reactor starve
    // the main thread.
    m_thread.start(*this);
}

void NetReactor::stop()
{
    if (m_bStopped.load())
    {
        return;
    }
    m_bStopped = true;
    m_thread.join();
}

bool NetReactor::isFull() const
{
    return getClientCount() >= kMaxClients;
}

size_t NetReactor::getClientCount() const
{
    FastMutex::ScopedLock lock(m_mutex);
    return m_clients.size();
}

void NetReactor::addClient(NetClient* client)
{
    FastMutex::ScopedLock lock(m_mutex);
    m_clients[client->getSocket()] = client;
    client->retain();
}

void NetReactor::removeClient(NetClient* client)
{
    // Only the main thread changes the map, so its own look-up needs no lock.
    std::map<Net::Socket, NetClient*>::iterator it = m_clients.find(client->getSocket());
    if (it == m_clients.end() || it->second != client)
    {
        return;
    }
    bool held;
    {
        FastMutex::ScopedLock lock(m_mutex);
        m_clients.erase(it);
        // No pass can take the client any more; one that took it before still uses it.
        held = client->isHeldByPass();
    }
    if (held)
    {
        client->deferReactorRelease();
    }
    else
    {
        client->release();
    }
}

NetClient* NetReactor::findClient(const Net::Socket& socket)
{
    FastMutex::ScopedLock lock(m_mutex);
    std::map<Net::Socket, NetClient*>::iterator it = m_clients.find(socket);
    return it == m_clients.end() ? NULL : it->second;
}

void NetReactor::run()
{
    while (!m_bStopped.load())
    {
        // A pass that read data is followed at once, while a stream keeps coming; otherwise passes
        // are 10 ms apart (a pass with open sockets waits out that time itself).
        std::vector<pollfd> fds;
        if (!runPass(fds) && !waitForInput(fds))
        {
            Thread::sleep(kPassSleepMs);
        }
    }
}

bool NetReactor::waitForInput(std::vector<pollfd>& fds)
{
    if (fds.empty())
    {
        return false;
    }
    // The pause between passes ends early when data arrives, or when a socket that the pass found
    // full can take bytes again: a stream goes on at once instead of stalling on full socket
    // buffers for 10 ms. Only descriptor numbers are used: one closed meanwhile (by the pass, or by
    // the main thread for a collected client) ends the wait at once, and the next pass no longer
    // has it.
    while (::poll(fds.data(), fds.size(), static_cast<int>(kPassSleepMs)) < 0 && errno == EINTR)
    {
    }
    return true;
}

bool NetReactor::runPass(std::vector<pollfd>& fds)
{
    bool moreToRead = false;
    std::vector<NetClient*> clients;
    {
        Net::Socket::SocketList readList;
        Net::Socket::SocketList writeList;
        Net::Socket::SocketList errorList;
        try
        {
            {
                FastMutex::ScopedLock lock(m_mutex);
                clients.reserve(m_clients.size());
                for (std::map<Net::Socket, NetClient*>::iterator it = m_clients.begin();
                     it != m_clients.end(); ++it)
                {
                    it->second->holdForPass();
                    clients.push_back(it->second);
                }
            }
            // Connects start and sockets are collected outside the map's lock, each under its
            // client's own lock.
            for (size_t i = 0; i < clients.size(); ++i)
            {
                if (clients[i]->prepareForPass())
                {
                    const Net::Socket& socket = clients[i]->getSocket();
                    // A client whose received messages wait for Lua in full is not read from.
                    bool reading = !clients[i]->isReceiveFull();
                    if (reading)
                    {
                        readList.push_back(socket);
                    }
                    writeList.push_back(socket);
                    errorList.push_back(socket);
                    pollfd fd = {socket.impl()->sockfd(), static_cast<short>(reading ? POLLIN : 0), 0};
                    fds.push_back(fd);
                }
            }
            if (writeList.empty())
            {
                for (size_t i = 0; i < clients.size(); ++i)
                {
                    clients[i]->onIdle();
                }
            }
            else if (Net::Socket::select(readList, writeList, errorList, m_selectTimeout) > 0)
            {
                for (size_t i = 0; i < readList.size(); ++i)
                {
                    NetClient* client = findClient(readList[i]);
                    if (client && std::find(clients.begin(), clients.end(), client) != clients.end())
                    {
                        moreToRead = client->onReadable() || moreToRead;
                    }
                }
                for (size_t i = 0; i < writeList.size(); ++i)
                {
                    NetClient* client = findClient(writeList[i]);
                    if (client && std::find(clients.begin(), clients.end(), client) != clients.end() &&
                        client->onWritable())
                    {
                        // Full: the pause ends as soon as it takes bytes again.
                        int fd = writeList[i].impl()->sockfd();
                        for (size_t k = 0; k < fds.size(); ++k)
                        {
                            if (fds[k].fd == fd)
                            {
                                fds[k].events |= POLLOUT;
                            }
                        }
                    }
                }
                for (size_t i = 0; i < errorList.size(); ++i)
                {
                    NetClient* client = findClient(errorList[i]);
                    if (client && std::find(clients.begin(), clients.end(), client) != clients.end())
                    {
                        client->OnError();
                    }
                }
            }
            // Time-outs are looked at in every pass: a busy neighbour on the same reactor must not
            // keep a stalled connection alive.
            for (size_t i = 0; i < clients.size(); ++i)
            {
                clients[i]->onTimeout();
            }
        }
        catch (Exception& e)
        {
            ErrorHandler::handle(e);
        }
        catch (std::exception& e)
        {
            ErrorHandler::handle(e);
        }
        catch (...)
        {
            ErrorHandler::handle();
        }
    }
    // The socket lists are gone before the holds are: nothing of a client is used after this.
    for (size_t i = 0; i < clients.size(); ++i)
    {
        clients[i]->releaseFromPass();
    }
    return moreToRead;
}

} // namespace Poco
