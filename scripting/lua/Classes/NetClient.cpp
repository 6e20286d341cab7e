#include "NetClient.h"

#include "CCCommon.h"
#include "CCDirector.h"
#include "CCLuaEngine.h"
#include "CCLuaStack.h"
#include "CCScheduler.h"
#include "NetReactor.h"
#include "ccMacros.h"
#include "platform/CCClock.h"
#include "tolua_fix.h"

#include "lauxlib.h"
#include "lua.h"

#include <Poco/Exception.h>
#include <Poco/Net/SocketImpl.h>

#include <malloc.h>

#include <algorithm>
#include <chrono>
#include <cerrno>
#include <cstdlib>
#include <cstring>
#include <linux/sockios.h>
#include <sys/ioctl.h>
#include <sys/socket.h>
#include <sys/uio.h>

namespace Poco
{

namespace
{

std::atomic<unsigned int> s_maxFrameLength{16u * 1024u * 1024u};
std::atomic<unsigned int> s_receiveBufferSize{1024u * 1024u};
std::atomic<size_t> s_maxReceivedBytes{64u * 1024u * 1024u};
std::atomic<size_t> s_maxSendBytes{64u * 1024u * 1024u};
std::atomic<double> s_deliveryBudget{0.008};

// The prefix of every frame: magic and length.
const unsigned int kFramePrefixSize = 8;
const unsigned int kMinReceiveBufferSize = 16;
const int kMaxReadsPerPass = 16;
// Delivered batches kept for reuse per client; more would only hold memory after a burst.
const size_t kMaxSpareBatches = 4;
const size_t kMinBatchBytes = 64u * 1024u;
// A spare batch keeps at most this much of its block, so that memory goes back after a burst.
const size_t kMaxSpareBatchBytes = 1024u * 1024u;
// Received messages of at least this weight at once make a burst whose memory is given back once
// Lua has taken them.
const size_t kTrimAfterBytes = 8u * 1024u * 1024u;

// A gathered write takes this many frames, or stops adding frames past this many bytes.
const int kMaxGatheredFrames = 64;
const size_t kMaxGatheredBytes = 256u * 1024u;

// The library's own exception for a socket error code, as its sendBytes would raise it.
class SocketErrors : public Net::SocketImpl
{
public:
    static void raise(int code) { error(code); }
};

unsigned int readBe32(const unsigned char* p)
{
    return (static_cast<unsigned int>(p[0]) << 24) | (static_cast<unsigned int>(p[1]) << 16) |
           (static_cast<unsigned int>(p[2]) << 8) | static_cast<unsigned int>(p[3]);
}

// The body stream of a delivery: it shows each body in turn without owning it. A copy kept past
// its call makes the bytes its own (keepBytes), so the copy stays valid after the block is reused.
class BodyView : public MemoryDataStream
{
public:
    BodyView() : m_bOwned(false) {}
    ~BodyView() override
    {
        if (!m_bOwned)
        {
            m_pBuffer = nullptr;
        }
    }

    void show(unsigned char* data, unsigned int size)
    {
        m_pBuffer = data;
        m_uSize = data ? size : 0;
        m_pRead = m_pBuffer;
        m_pWrite = m_pBuffer + m_uSize;
    }

    void keepBytes()
    {
        unsigned char* copy = m_uSize > 0 ? static_cast<unsigned char*>(malloc(m_uSize)) : nullptr;
        if (!copy)
        {
            show(nullptr, 0);
            m_bOwned = true;
            return;
        }
        memcpy(copy, m_pBuffer, m_uSize);
        m_pRead = copy + (m_pRead - m_pBuffer);
        m_pWrite = copy + (m_pWrite - m_pBuffer);
        m_pBuffer = copy;
        m_bOwned = true;
    }

private:
    bool m_bOwned;
};

cocos2d::CCScheduler* scheduler()
{
    return cocos2d::CCDirector::sharedDirector()->getScheduler();
}

// The state that owns `L` (its main thread): a coroutine is the same Lua world.
lua_State* mainThreadOf(lua_State* L)
{
    lua_rawgeti(L, LUA_REGISTRYINDEX, LUA_RIDX_MAINTHREAD);
    lua_State* main = lua_tothread(L, -1);
    lua_pop(L, 1);
    return main;
}

} // namespace

struct NetClient::ReceivedBatch
{
    struct Record
    {
        S2CMsgHeader header;
        unsigned int offset;
        unsigned int size;
        // A body too long for the receive buffer has a block of its own; others are at `offset`
        // in the batch's block.
        unsigned char* own;
    };

    ReceivedBatch() : bytes(nullptr), used(0), capacity(0), next(0) {}
    ~ReceivedBatch()
    {
        clear();
        free(bytes);
    }

    // Appends one message whose body is in the batch's block; false when memory ran out.
    bool add(const S2CMsgHeader& header, const unsigned char* body, unsigned int n)
    {
        if (capacity - used < n)
        {
            size_t wanted = std::max(std::max(capacity * 2, used + n), kMinBatchBytes);
            unsigned char* grown = static_cast<unsigned char*>(realloc(bytes, wanted));
            if (!grown)
            {
                return false;
            }
            bytes = grown;
            capacity = wanted;
        }
        if (n > 0)
        {
            memcpy(bytes + used, body, n);
        }
        Record record = {header, static_cast<unsigned int>(used), n, nullptr};
        records.push_back(record);
        used += n;
        return true;
    }

    // Appends one message that owns its body block (freed with the batch's contents).
    void addOwned(const S2CMsgHeader& header, unsigned char* body, unsigned int n)
    {
        Record record = {header, 0, n, body};
        records.push_back(record);
    }

    unsigned char* bodyOf(const Record& record) const
    {
        return record.own ? record.own : bytes + record.offset;
    }

    // What a message counts against the received-bytes limit: its body and its record.
    static size_t weightOf(const Record& record) { return record.size + sizeof(Record); }

    // The weight of the messages from `first` on.
    size_t weightFrom(size_t first) const
    {
        size_t total = 0;
        for (size_t i = first; i < records.size(); ++i)
        {
            total += weightOf(records[i]);
        }
        return total;
    }

    void clear()
    {
        for (size_t i = 0; i < records.size(); ++i)
        {
            free(records[i].own);
        }
        records.clear();
        used = 0;
        next = 0;
    }

    unsigned char* bytes;
    size_t used;
    size_t capacity;
    std::vector<Record> records;
    // The first message not delivered yet (a delivery that ran out of time stops inside a batch).
    size_t next;
};

bool MsgCode::read(NetStream& stream)
{
    return stream.read(m_first) && stream.read(m_second);
}

bool MsgCode::write(NetStream& stream) const
{
    return stream.write(m_first) && stream.write(m_second);
}

bool S2CMsgHeader::read(NetStream& stream)
{
    return MsgHeader::read(stream) && stream.read(m_value);
}

bool S2CMsgHeader::write(NetStream& stream) const
{
    return MsgHeader::write(stream) && stream.write(m_value);
}

bool C2SMsgHeader::read(NetStream& stream)
{
    return MsgHeader::read(stream) && stream.read(m_hash);
}

bool C2SMsgHeader::write(NetStream& stream) const
{
    return MsgHeader::write(stream) && stream.write(m_hash);
}

bool NetClient::TimeStat::checkTimeout(unsigned int now) const
{
    if (!m_bEnabled)
    {
        throw Poco::IllegalStateException("TimeStat::checkTimeout: is not enable");
    }
    return static_cast<float>(now - m_uLastTime) > m_fTimeout * 1000.0f;
}

void NetClient::setMaxFrameLength(unsigned int bytes)
{
    s_maxFrameLength = bytes;
}

unsigned int NetClient::getMaxFrameLength()
{
    return s_maxFrameLength;
}

void NetClient::setReceiveBufferSize(unsigned int bytes)
{
    s_receiveBufferSize = std::max(bytes, kMinReceiveBufferSize);
}

unsigned int NetClient::getReceiveBufferSize()
{
    return s_receiveBufferSize;
}

void NetClient::setQueueLimits(size_t receivedBytes, size_t sendBytes)
{
    s_maxReceivedBytes = receivedBytes;
    s_maxSendBytes = sendBytes;
}

size_t NetClient::getMaxReceivedBytes()
{
    return s_maxReceivedBytes;
}

size_t NetClient::getMaxSendBytes()
{
    return s_maxSendBytes;
}

void NetClient::setDeliveryBudget(double seconds)
{
    s_deliveryBudget = seconds;
}

double NetClient::getDeliveryBudget()
{
    return s_deliveryBudget;
}

bool NetClient::isReceiveFull() const
{
    return m_receivedBytes.load() >= s_maxReceivedBytes.load();
}

unsigned int NetClient::computeBodyHash(const unsigned char* data, unsigned int n)
{
    // Unsigned arithmetic gives the two's-complement results without overflow traps; the right
    // shifts are arithmetic, so they go through a signed value.
    unsigned int h = 0x811C9DC5u;
    for (unsigned int i = 0; i < n; ++i)
    {
        unsigned int s = static_cast<unsigned int>(static_cast<int>(static_cast<signed char>(data[i])));
        h = (h ^ s) * 0x01000193u;
    }
    h += h << 7;
    h ^= static_cast<unsigned int>(static_cast<int>(h) >> 6);
    h += h << 3;
    h ^= static_cast<unsigned int>(static_cast<int>(h) >> 8);
    h += h << 1;
    return h;
}

SharedPtr<MemoryDataStream> NetClient::buildFrame(unsigned char first, unsigned char second,
                                                  const unsigned char* body, unsigned int n)
{
    NetStream frame(C2SMsgHeader::getSize() + n + kFramePrefixSize, NetStream::kByteOrderNetwork);
    frame.write(kNetFrameMagic);
    frame.write(static_cast<unsigned int>(C2SMsgHeader::getSize() + n));
    C2SMsgHeader header;
    header.m_code = MsgCode(first, second);
    header.m_hash = computeBodyHash(body, n);
    header.write(frame);
    if (n > 0)
    {
        frame.write(body, n);
    }
    return frame._getData();
}

NetClient::NetClient(NetReactor* reactor, int msgHandler, int stateHandler, lua_State* L)
    : m_bWaitingHeader(true), m_pLargeBody(NULL), m_uLargeBodySize(0), m_uLargeBodyFilled(0),
      m_pFilling(NULL), m_dBaseTime(cocos2d::CCClock::current()->now()), m_nUnackedWhenFull(-1),
      m_pReactor(reactor), m_nMsgHandler(msgHandler), m_nStateHandler(stateHandler), m_pLuaState(NULL),
      m_bClosePending(false), m_bRefused(false), m_bCollected(false), m_bReactorReleasePending(false),
      m_passHolds(0)
{
    if (L)
    {
        cocos2d::CCLuaEngine* engine = cocos2d::CCLuaEngine::defaultEngine();
        lua_State* engineState = engine->getLuaStack()->getLuaState();
        m_pLuaState = mainThreadOf(L);
        if (m_pLuaState != engineState)
        {
            // Handlers of another state would be looked up in the wrong registry: this client
            // never runs. Inside a Lua call the hook raises and construction ends here.
            m_bRefused = true;
            m_pReactor = NULL;
            m_pLuaState = NULL;
            m_nMsgHandler = 0;
            m_nStateHandler = 0;
            cocos2d::cc_assert_script_compatible(false, "not same lua stack");
            cocos2d::CCLog("not same lua stack");
            return;
        }
    }
    scheduler()->scheduleUpdateForTarget(this, 0, false);
    if (m_pReactor)
    {
        m_pReactor->addClient(this);
    }
}

NetClient::~NetClient()
{
    // No reactor pass uses the client any more: nobody else touches the batches.
    delete m_pFilling;
    for (size_t i = 0; i < m_received.size(); ++i)
    {
        delete m_received[i];
    }
    for (size_t i = 0; i < m_spareBatches.size(); ++i)
    {
        delete m_spareBatches[i];
    }
    dropLargeBody();
}

unsigned int NetClient::now() const
{
    double elapsed = cocos2d::CCClock::current()->now() - m_dBaseTime;
    if (!(elapsed > 0.0))
    {
        return 0;
    }
    return static_cast<unsigned int>(static_cast<unsigned long long>(elapsed * 1000.0));
}

bool NetClient::reactorRunning() const
{
    return m_pReactor && m_pReactor->isRunning();
}

// Main thread ------------------------------------------------------------------------------------

void NetClient::connect(const std::string& host, unsigned short port)
{
    if (m_bRefused)
    {
        return;
    }
    if (m_state.value() != kStateDisconnected)
    {
        close();
    }
    try
    {
        // The look-up may block; the reactor must not wait for it.
        Net::SocketAddress address(host, port);
        FastMutex::ScopedLock lock(m_ioMutex);
        m_serverAddress = address;
        m_state = kStateConnecting;
        m_stateToScript = kStateConnecting;
    }
    catch (Poco::Exception& e)
    {
        cocos2d::CCLog("SocketAddress error : [%s][%d] :%s", host.c_str(), (int)port, e.what());
        FastMutex::ScopedLock lock(m_ioMutex);
        m_state = kStateDisconnected;
        m_stateToScript = kStateConnecting;
    }
}

void NetClient::close()
{
    FastMutex::ScopedLock lock(m_ioMutex);
    m_writeTimer.disable();
    m_connectTimer.disable();
    closeSocketLocked(true);
}

bool NetClient::send(unsigned char first, unsigned char second, const SharedPtr<MemoryDataStream>& body)
{
    const unsigned char* data = NULL;
    unsigned int n = 0;
    if (body)
    {
        data = body->getCurrentRead();
        n = body->getRemainReadSize();
    }
    SharedPtr<MemoryDataStream> frame = buildFrame(first, second, data, n);
    size_t size = frame->getWritedDataSize();
    FastMutex::ScopedLock lock(m_sendMutex);
    // A server that stops reading must not make the queue grow without end.
    size_t queued = m_sendBytes.load();
    if (queued + size > s_maxSendBytes.load())
    {
        cocos2d::CCLog("E: NetClient send refused: %lu bytes queued, the limit is %lu",
                       static_cast<unsigned long>(queued), static_cast<unsigned long>(s_maxSendBytes.load()));
        return false;
    }
    m_sendBytes += size;
    m_sendQueue.push_back(frame);
    return true;
}

void NetClient::deliverReceived(MessageSink sink, void* context, double budgetSeconds)
{
    std::vector<ReceivedBatch*> batches;
    {
        FastMutex::ScopedLock lock(m_recvMutex);
        if (m_received.empty())
        {
            return;
        }
        batches.swap(m_received);
    }
    // However the delivery ends, delivered batches go back for reuse and the bytes they held are
    // taken off the limit; a delivery that ran out of time puts the rest back in front.
    struct Finish
    {
        NetClient* client;
        std::vector<ReceivedBatch*>& batches;
        size_t firstUnfinished;
        bool keepRest;
        ~Finish() { client->finishDelivery(batches, firstUnfinished, keepRest); }
    } finish = {this, batches, 0, false};

    std::chrono::steady_clock::time_point deadline =
        std::chrono::steady_clock::now() + std::chrono::duration_cast<std::chrono::steady_clock::duration>(
                                               std::chrono::duration<double>(budgetSeconds));
    BodyView* view = new BodyView();
    SharedPtr<MemoryDataStream> viewData(view);
    NetStream body(viewData, NetStream::kByteOrderNetwork);
    for (size_t b = 0; b < batches.size(); ++b)
    {
        ReceivedBatch& batch = *batches[b];
        finish.firstUnfinished = b;
        while (batch.next < batch.records.size())
        {
            const ReceivedBatch::Record& record = batch.records[batch.next++];
            m_receivedBytes -= ReceivedBatch::weightOf(record);
            view->show(batch.bodyOf(record), record.size);
            bool goOn = sink(context, record.header, body);
            if (viewData.referenceCount() > 2)
            {
                // Somebody kept the stream: it keeps this body, and the next ones get a new view.
                view->keepBytes();
                view = new BodyView();
                viewData = view;
            }
            if (body._getData().get() != view)
            {
                body = NetStream(viewData, NetStream::kByteOrderNetwork);
            }
            if (!goOn)
            {
                return;
            }
            if (budgetSeconds > 0 && std::chrono::steady_clock::now() >= deadline)
            {
                finish.keepRest = true;
                return;
            }
        }
        finish.firstUnfinished = b + 1;
    }
}

void NetClient::finishDelivery(std::vector<ReceivedBatch*>& batches, size_t firstUnfinished, bool keepRest)
{
    std::vector<ReceivedBatch*> done(batches.begin(), batches.begin() + std::min(firstUnfinished, batches.size()));
    std::vector<ReceivedBatch*> rest(batches.begin() + done.size(), batches.end());
    if (keepRest && !rest.empty())
    {
        // Before anything the reactor queued meanwhile: the order of the messages stays.
        FastMutex::ScopedLock lock(m_recvMutex);
        m_received.insert(m_received.begin(), rest.begin(), rest.end());
    }
    else
    {
        // Dropped undelivered (the sink ended the delivery): they no longer count.
        for (size_t i = 0; i < rest.size(); ++i)
        {
            m_receivedBytes -= rest[i]->weightFrom(rest[i]->next);
        }
        done.insert(done.end(), rest.begin(), rest.end());
    }
    recycleBatches(done);
    batches.clear();
    // Once a burst has been taken in, the memory it needed goes back to the system: the reactor
    // thread's allocations otherwise stay with its heap.
    if (m_receivedBytes.load() == 0 && m_receivedPeak.load() >= kTrimAfterBytes)
    {
        m_receivedPeak = 0;
        malloc_trim(0);
    }
}

void NetClient::recycleBatches(std::vector<ReceivedBatch*>& batches)
{
    for (size_t i = 0; i < batches.size(); ++i)
    {
        ReceivedBatch& batch = *batches[i];
        batch.clear();
        if (batch.capacity > kMaxSpareBatchBytes)
        {
            free(batch.bytes);
            batch.bytes = nullptr;
            batch.capacity = 0;
            std::vector<ReceivedBatch::Record>().swap(batch.records);
        }
    }
    size_t kept = 0;
    {
        FastMutex::ScopedLock lock(m_recvMutex);
        while (kept < batches.size() && m_spareBatches.size() < kMaxSpareBatches)
        {
            m_spareBatches.push_back(batches[kept++]);
        }
    }
    for (size_t i = kept; i < batches.size(); ++i)
    {
        delete batches[i];
    }
    batches.clear();
}

bool NetClient::hasReceived()
{
    FastMutex::ScopedLock lock(m_recvMutex);
    return !m_received.empty();
}

void NetClient::takeReceived(std::list<S2CMsg>& out)
{
    auto copyOut = [&out](const S2CMsgHeader& header, NetStream& body)
    {
        unsigned int n = body.getRemainReadSize();
        SharedPtr<MemoryDataStream> bytes(new MemoryDataStream(n));
        if (n > 0)
        {
            bytes->write(body._getData()->getCurrentRead(), n);
        }
        out.push_back(S2CMsg(header, NetStream(bytes, NetStream::kByteOrderNetwork)));
        return true;
    };
    deliverReceived(copyOut);
}

void NetClient::reportState()
{
    if (m_bCollected || !m_pLuaState)
    {
        return;
    }
    int state = m_state.value();
    if (state == m_stateToScript.value())
    {
        return;
    }
    m_stateToScript = state;
    lua_State* L = m_pLuaState;
    int top = lua_gettop(L);
    toluafix_get_function_by_refid(L, m_nStateHandler);
    if (lua_isfunction(L, -1))
    {
        lua_pushnumber(L, state);
        cocos2d::CCLuaStack::executeLuaFunction(L, 1);
    }
    else
    {
        cocos2d::CCLog("[LUA ERROR] function refid '%d' does not reference a Lua function ENCS_Disconnect",
                       m_nStateHandler);
    }
    lua_settop(L, top);
}

void NetClient::update(float dt)
{
    if (m_bCollected)
    {
        // Collected while a reactor pass still used it: the reactor's reference goes once the
        // pass is over, here on the main thread.
        if (m_bReactorReleasePending && !isHeldByPass())
        {
            m_bReactorReleasePending = false;
            {
                // The reactor no longer sees this client: a close it was asked for happens here.
                FastMutex::ScopedLock lock(m_ioMutex);
                applyPendingCloseLocked();
            }
            scheduler()->unscheduleUpdateForTarget(this);
            release();
        }
        return;
    }
    // A handler may collect this client; it stays valid until the delivery is done.
    retain();
    reportState();
    auto toLua = [this](const S2CMsgHeader& header, NetStream& body)
    {
        if (m_bCollected || !m_pLuaState)
        {
            return false;
        }
        lua_State* L = m_pLuaState;
        int top = lua_gettop(L);
        toluafix_get_function_by_refid(L, m_nMsgHandler);
        if (!lua_isfunction(L, -1))
        {
            cocos2d::CCLog("[LUA ERROR] function refid '%d' does not reference a Lua function",
                           m_nMsgHandler);
        }
        else
        {
            lua_pushnumber(L, header.m_code.m_first);
            lua_pushnumber(L, header.m_code.m_second);
            lua_pushnumber(L, header.m_value);
            lua_pushlightuserdata(L, &body);
            cocos2d::CCLuaStack::executeLuaFunction(L, 4);
        }
        lua_settop(L, top);
        return true;
    };
    deliverReceived(toLua, s_deliveryBudget.load());
    release();
}

bool NetClient::isConnectting()
{
    FastMutex::ScopedLock lock(m_ioMutex);
    return m_connectTimer.isEnabled();
}

void NetClient::collect()
{
    if (m_bCollected)
    {
        return;
    }
    close();
    if (m_pReactor)
    {
        m_pReactor->removeClient(this);
    }
    cocos2d::CCScriptEngineProtocol* engine =
        cocos2d::CCScriptEngineManager::sharedManager()->getScriptEngine();
    if (engine && m_pLuaState)
    {
        if (m_nMsgHandler)
        {
            engine->removeScriptHandler(m_nMsgHandler);
        }
        if (m_nStateHandler)
        {
            engine->removeScriptHandler(m_nStateHandler);
        }
    }
    m_nMsgHandler = 0;
    m_nStateHandler = 0;
    m_bCollected = true;
    if (m_bReactorReleasePending)
    {
        // The update releases the reactor's reference later; it must run even after a clearing
        // of the whole scheduler (a restart clears it before closing the Lua state).
        scheduler()->scheduleUpdateForTarget(this, 0, false);
    }
    else
    {
        {
            // No pass uses the client any more, and none will: its socket closes now.
            FastMutex::ScopedLock lock(m_ioMutex);
            applyPendingCloseLocked();
        }
        scheduler()->unscheduleUpdateForTarget(this);
    }
    release();
}

void NetClient::forgetLuaState()
{
    m_pLuaState = NULL;
    m_nMsgHandler = 0;
    m_nStateHandler = 0;
}

void NetClient::detachReactor()
{
    FastMutex::ScopedLock lock(m_ioMutex);
    m_pReactor = NULL;
    applyPendingCloseLocked();
}

// Both threads, I/O mutex held --------------------------------------------------------------------

void NetClient::closeSocketLocked(bool fromMainThread)
{
    if (m_state.value() == kStateDisconnected)
    {
        return;
    }
    cocos2d::CCLog("close socket SocketID:%d", (int)m_socket.impl()->sockfd());
    m_state = kStateDisconnected;
    m_connectTimer.disable();
    m_writeTimer.disable();
    if (fromMainThread && reactorRunning())
    {
        // The reactor may be inside select on this socket: it closes it at its next step.
        m_bClosePending = true;
        return;
    }
    releaseSocketLocked();
}

int NetClient::unacknowledgedLocked()
{
    int queued = -1;
    if (!m_socket.impl()->initialized() || ::ioctl(m_socket.impl()->sockfd(), SIOCOUTQ, &queued) != 0)
    {
        return -1;
    }
    return queued;
}

void NetClient::releaseSocketLocked()
{
    m_bClosePending = false;
    m_nUnackedWhenFull = -1;
    try
    {
        m_socket.close();
    }
    catch (Poco::Exception& e)
    {
        cocos2d::CCLog("NetClient::closeSocket:%s", e.displayText().c_str());
    }
    if (m_currentFrame)
    {
        // Written again from its first byte after the next connect.
        m_currentFrame->resetReader();
    }
    dropLargeBody();
    if (m_recvBuffer)
    {
        m_recvBuffer->reset();
    }
    m_bWaitingHeader = true;
    m_connectTimer.disable();
    m_writeTimer.disable();
}

void NetClient::applyPendingCloseLocked()
{
    if (m_bClosePending)
    {
        releaseSocketLocked();
    }
}

void NetClient::connectNBLocked()
{
    m_connectTimer.enable();
    m_connectTimer.update(now());
    unsigned int size = s_receiveBufferSize;
    if (!m_recvBuffer || m_recvBuffer->getBufferSize() != size)
    {
        m_recvBuffer = new MemoryDataStream(size);
    }
    else
    {
        m_recvBuffer->reset();
    }
    m_bWaitingHeader = true;
    try
    {
        m_socket.connectNB(m_serverAddress);
    }
    catch (Poco::Exception& e)
    {
        cocos2d::CCLog("connectNB error : %s", e.displayText().c_str());
    }
}

bool NetClient::finishConnectLocked()
{
    // Writable or readable is not yet connected: a refused or failed connect is ready too.
    int error = 0;
    try
    {
        error = m_socket.impl()->socketError();
        if (error == 0)
        {
            m_socket.peerAddress();
        }
    }
    catch (Poco::Exception& e)
    {
        if (error == 0)
        {
            error = e.code() ? e.code() : -1;
        }
    }
    if (error != 0)
    {
        cocos2d::CCLog("NetClient::connect failed:[%d]", error);
        closeSocketLocked(false);
        return false;
    }
    cocos2d::CCLog("success connect to server");
    m_state = kStateConnected;
    m_connectTimer.disable();
    return true;
}

void NetClient::dropLargeBody()
{
    free(m_pLargeBody);
    m_pLargeBody = NULL;
    m_uLargeBodySize = 0;
    m_uLargeBodyFilled = 0;
}

NetClient::ReceivedBatch& NetClient::fillingBatch()
{
    if (!m_pFilling)
    {
        {
            FastMutex::ScopedLock lock(m_recvMutex);
            if (!m_spareBatches.empty())
            {
                m_pFilling = m_spareBatches.back();
                m_spareBatches.pop_back();
            }
        }
        if (!m_pFilling)
        {
            m_pFilling = new ReceivedBatch();
        }
    }
    return *m_pFilling;
}

void NetClient::handOverParsedLocked()
{
    if (!m_pFilling || m_pFilling->records.empty())
    {
        return;
    }
    size_t received = m_receivedBytes += m_pFilling->weightFrom(0);
    if (received > m_receivedPeak.load())
    {
        m_receivedPeak = received;
    }
    FastMutex::ScopedLock lock(m_recvMutex);
    m_received.push_back(m_pFilling);
    m_pFilling = NULL;
    if (!m_spareBatches.empty())
    {
        m_pFilling = m_spareBatches.back();
        m_spareBatches.pop_back();
    }
}

void NetClient::compactReceiveBuffer()
{
    MemoryDataStream& buffer = *m_recvBuffer;
    unsigned int unread = buffer.getRemainReadSize();
    if (buffer.getCurrentRead() == buffer.getBuffer())
    {
        return;
    }
    if (unread > 0)
    {
        memmove(buffer.getBuffer(), buffer.getCurrentRead(), unread);
    }
    buffer.reset();
    if (unread > 0)
    {
        buffer.seekWriter(static_cast<int>(unread));
    }
}

// Reactor thread -----------------------------------------------------------------------------------

void NetClient::takeNextFrame()
{
    if (m_currentFrame)
    {
        return;
    }
    if (m_taken.empty())
    {
        // Everything queued so far in one step: a busy sender costs one lock per pass.
        FastMutex::ScopedLock lock(m_sendMutex);
        m_taken.swap(m_sendQueue);
    }
    if (!m_taken.empty())
    {
        m_currentFrame = m_taken.front();
        m_taken.pop_front();
    }
}

int NetClient::sendGathered()
{
    // The current frame and those taken behind it go out in one call. MSG_NOSIGNAL: a peer that
    // has gone must not raise SIGPIPE in the process.
    iovec parts[kMaxGatheredFrames];
    int count = 0;
    size_t bytes = 0;
    parts[count].iov_base = m_currentFrame->getCurrentRead();
    parts[count].iov_len = m_currentFrame->getRemainReadSize();
    bytes += parts[count++].iov_len;
    for (std::list<SharedPtr<MemoryDataStream>>::iterator it = m_taken.begin();
         it != m_taken.end() && count < kMaxGatheredFrames && bytes < kMaxGatheredBytes; ++it)
    {
        parts[count].iov_base = (*it)->getCurrentRead();
        parts[count].iov_len = (*it)->getRemainReadSize();
        bytes += parts[count++].iov_len;
    }
    msghdr message;
    memset(&message, 0, sizeof(message));
    message.msg_iov = parts;
    message.msg_iovlen = static_cast<size_t>(count);
    ssize_t sent;
    do
    {
        sent = ::sendmsg(m_socket.impl()->sockfd(), &message, MSG_NOSIGNAL);
    } while (sent < 0 && errno == EINTR);
    if (sent < 0)
    {
        if (errno == EAGAIN || errno == EWOULDBLOCK)
        {
            return -1;
        }
        SocketErrors::raise(errno);
    }
    return static_cast<int>(std::min<ssize_t>(sent, 0x7FFFFFFF));
}

void NetClient::connectNB()
{
    FastMutex::ScopedLock lock(m_ioMutex);
    connectNBLocked();
}

bool NetClient::prepareForPass()
{
    FastMutex::ScopedLock lock(m_ioMutex);
    applyPendingCloseLocked();
    int state = m_state.value();
    if (state == kStateConnecting && !m_connectTimer.isEnabled())
    {
        connectNBLocked();
    }
    // A descriptor made by the script's init before any connect has nothing to wait for.
    return state != kStateDisconnected && m_socket.impl()->initialized();
}

void NetClient::closeSocket()
{
    FastMutex::ScopedLock lock(m_ioMutex);
    closeSocketLocked(false);
}

void NetClient::onIdle()
{
    FastMutex::ScopedLock lock(m_ioMutex);
    applyPendingCloseLocked();
    takeNextFrame();
}

bool NetClient::onReadable()
{
    FastMutex::ScopedLock lock(m_ioMutex);
    applyPendingCloseLocked();
    if (!m_socket.impl()->initialized() || m_state.value() == kStateDisconnected)
    {
        return false;
    }
    takeNextFrame();
    if (m_connectTimer.isEnabled() && !finishConnectLocked())
    {
        return false;
    }
    return readAvailableLocked();
}

bool NetClient::readAvailableLocked()
{
    if (!m_recvBuffer)
    {
        m_recvBuffer = new MemoryDataStream(s_receiveBufferSize);
    }
    // A few reads while they fill the buffer: one read per pass would hold a busy connection to a
    // buffer every 10 ms.
    bool got = false;
    for (int reads = 0; reads < kMaxReadsPerPass; ++reads)
    {
        if (m_recvBuffer->getRemainWriteSize() == 0)
        {
            compactReceiveBuffer();
        }
        unsigned int room = m_recvBuffer->getRemainWriteSize();
        int received = 0;
        try
        {
            received = m_socket.receiveBytes(m_recvBuffer->getCurrentWrite(), static_cast<int>(room));
        }
        catch (Poco::Exception& e)
        {
            cocos2d::CCLog("NetClient::onReadable:%s", e.displayText().c_str());
            closeSocketLocked(false);
            return false;
        }
        if (received == 0)
        {
            cocos2d::CCLog("NetClient::onReadable:read zero bytes");
            closeSocketLocked(false);
            return false;
        }
        if (received < 0)
        {
            // Nothing more to read (a non-blocking socket).
            return got;
        }
        got = true;
        m_recvBuffer->seekWriter(received);
        while (parsePacket())
        {
        }
        // The messages of each read join the queue at once, also when the connection ended.
        handOverParsedLocked();
        if (m_state.value() == kStateDisconnected)
        {
            return false;
        }
        // A frame cut at the end of this read waits at the buffer's start for the rest.
        compactReceiveBuffer();
        if (static_cast<unsigned int>(received) < room)
        {
            break;
        }
    }
    return got;
}

bool NetClient::parsePacket()
{
    MemoryDataStream& buffer = *m_recvBuffer;
    unsigned int unread = buffer.getRemainReadSize();
    if (m_bWaitingHeader)
    {
        const unsigned int headerSize = S2CMsgHeader::getSize() + kFramePrefixSize;
        if (unread < headerSize)
        {
            return false;
        }
        const unsigned char* p = buffer.getCurrentRead();
        int magic = static_cast<int>(readBe32(p));
        unsigned int length = readBe32(p + 4);
        if (magic != kNetFrameMagic)
        {
            cocos2d::CCLog("magicCode is error : %d != %d remain[%d]", magic, kNetFrameMagic,
                           (int)(unread - headerSize));
            buffer.reset();
            return false;
        }
        // The length is checked before anything is allocated from it.
        unsigned int maxLength = s_maxFrameLength;
        if (length == 0)
        {
            cocos2d::CCLog("zeor packageLen[%d/%d]", (int)length, (int)(unread - headerSize));
            closeSocketLocked(false);
            return false;
        }
        if (length < S2CMsgHeader::getSize() || length > maxLength)
        {
            cocos2d::CCLog("NetClient::parsePacket:bad packageLen[%u] max[%u]", length, maxLength);
            closeSocketLocked(false);
            return false;
        }
        m_currentHeader.m_code = MsgCode(p[8], p[9]);
        m_currentHeader.m_value = static_cast<unsigned short>((p[10] << 8) | p[11]);
        unsigned int bodySize = length - S2CMsgHeader::getSize();
        if (bodySize <= unread - headerSize)
        {
            // The whole frame is here: its body goes straight into the batch.
            if (!fillingBatch().add(m_currentHeader, p + headerSize, bodySize))
            {
                cocos2d::CCLog("NetClient::parsePacket:no memory for packageLen[%u]", length);
                closeSocketLocked(false);
                return false;
            }
            buffer.seekReader(static_cast<int>(headerSize + bodySize));
            return true;
        }
        if (static_cast<unsigned long long>(headerSize) + bodySize <= buffer.getBufferSize())
        {
            // The rest fits behind it: the frame waits whole in the buffer.
            return false;
        }
        // Longer than the buffer: the body is collected across reads in a block of its own.
        m_pLargeBody = static_cast<unsigned char*>(malloc(bodySize));
        if (!m_pLargeBody)
        {
            cocos2d::CCLog("NetClient::parsePacket:no memory for packageLen[%u]", length);
            closeSocketLocked(false);
            return false;
        }
        m_uLargeBodySize = bodySize;
        m_uLargeBodyFilled = 0;
        buffer.seekReader(static_cast<int>(headerSize));
        unread -= headerSize;
        m_bWaitingHeader = false;
    }
    unsigned int n = std::min(m_uLargeBodySize - m_uLargeBodyFilled, unread);
    if (n > 0)
    {
        memcpy(m_pLargeBody + m_uLargeBodyFilled, buffer.getCurrentRead(), n);
        m_uLargeBodyFilled += n;
        buffer.seekReader(static_cast<int>(n));
    }
    if (m_uLargeBodyFilled < m_uLargeBodySize)
    {
        return false;
    }
    fillingBatch().addOwned(m_currentHeader, m_pLargeBody, m_uLargeBodySize);
    m_pLargeBody = NULL;
    m_uLargeBodySize = 0;
    m_uLargeBodyFilled = 0;
    m_bWaitingHeader = true;
    return true;
}

bool NetClient::onWritable()
{
    FastMutex::ScopedLock lock(m_ioMutex);
    applyPendingCloseLocked();
    if (!m_socket.impl()->initialized() || m_state.value() == kStateDisconnected)
    {
        return false;
    }
    takeNextFrame();
    if (m_connectTimer.isEnabled() && !finishConnectLocked())
    {
        return false;
    }
    if (m_state.value() != kStateConnected)
    {
        return false;
    }
    // Writes queued frames until the socket takes no more, several per call: one frame per pass
    // would hold a busy connection to a hundred messages a second, and one call per frame spends
    // more on the calls than on the bytes.
    while (m_currentFrame)
    {
        int sent = 0;
        try
        {
            sent = sendGathered();
        }
        catch (Poco::Exception& e)
        {
            cocos2d::CCLog("NetClient::onWritable:%s", e.displayText().c_str());
            closeSocketLocked(false);
            return false;
        }
        if (sent == 0)
        {
            cocos2d::CCLog("NetClient::onWritable:write zero bytes");
            closeSocketLocked(false);
            return false;
        }
        if (sent < 0)
        {
            m_nUnackedWhenFull = unacknowledgedLocked();
            return true;
        }
        m_writeTimer.enable();
        m_writeTimer.update(now());
        // Frames written whole are done; the one the call ended in becomes the current frame, so
        // that a close makes it start over and leaves those behind it untouched.
        unsigned int left = static_cast<unsigned int>(sent);
        while (left > 0 && m_currentFrame)
        {
            MemoryDataStream& frame = *m_currentFrame;
            unsigned int n = std::min(left, frame.getRemainReadSize());
            frame.seekReader(static_cast<int>(n));
            left -= n;
            if (frame.getRemainReadSize() > 0)
            {
                // The socket took less than offered: it is full.
                m_nUnackedWhenFull = unacknowledgedLocked();
                return true;
            }
            m_sendBytes -= frame.getWritedDataSize();
            m_currentFrame = NULL;
            takeNextFrame();
        }
        if (!m_currentFrame)
        {
            m_writeTimer.disable();
        }
    }
    return false;
}

void NetClient::onTimeout()
{
    FastMutex::ScopedLock lock(m_ioMutex);
    applyPendingCloseLocked();
    unsigned int time = now();
    if (m_connectTimer.isEnabled() && m_connectTimer.checkTimeout(time))
    {
        cocos2d::CCLog("NetClient::onTimeout:connect timeout(%fs)", m_connectTimer.getTimeout());
        closeSocketLocked(false);
    }
    else if (m_writeTimer.isEnabled() && m_writeTimer.checkTimeout(time))
    {
        // The peer took some of the bytes waiting in the full socket: it reads, only slowly.
        int unacked = unacknowledgedLocked();
        if (unacked >= 0 && unacked < m_nUnackedWhenFull)
        {
            m_nUnackedWhenFull = unacked;
            m_writeTimer.update(time);
            return;
        }
        cocos2d::CCLog("NetClient::onTimeout:write timeout(%fs)", m_writeTimer.getTimeout());
        closeSocketLocked(false);
    }
}

void NetClient::OnError()
{
    FastMutex::ScopedLock lock(m_ioMutex);
    applyPendingCloseLocked();
    if (!m_socket.impl()->initialized() || m_state.value() == kStateDisconnected)
    {
        return;
    }
    takeNextFrame();
    int error = 0;
    try
    {
        error = m_socket.impl()->socketError();
    }
    catch (Poco::Exception&)
    {
    }
    cocos2d::CCLog("NetClient::OnError:[%d]", error);
    closeSocketLocked(false);
}

} // namespace Poco
