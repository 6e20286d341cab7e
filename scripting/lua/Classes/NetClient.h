#ifndef __POCO_NET_CLIENT_H__
#define __POCO_NET_CLIENT_H__

#include "MemoryDataStream.h"
#include "NetStream.h"
#include "cocoa/CCObject.h"

#include <Poco/AtomicCounter.h>
#include <Poco/Mutex.h>
#include <Poco/Net/SocketAddress.h>
#include <Poco/Net/StreamSocket.h>
#include <Poco/SharedPtr.h>

#include <atomic>
#include <list>
#include <string>
#include <vector>

struct lua_State;

// "NetClient": game-server clients as full userdata (new, connect, state, close, update, send,
// getOption, setOption, init). Leaves the module table on the stack and returns 1.
int luaopen_NetClient(lua_State* L);

namespace Poco
{

class NetReactor;

// Every frame, both ways, starts with this number (bytes 91 20 FD 74).
const int kNetFrameMagic = static_cast<int>(0x9120FD74u);

// The two one-byte message codes, first then second.
class MsgCode
{
public:
    MsgCode() : m_first(0), m_second(0) {}
    MsgCode(unsigned char first, unsigned char second) : m_first(first), m_second(second) {}
    bool read(NetStream& stream);
    bool write(NetStream& stream) const;
    static unsigned int getSize() { return 2; }

    unsigned char m_first;
    unsigned char m_second;
};

class MsgHeader
{
public:
    bool read(NetStream& stream) { return m_code.read(stream); }
    bool write(NetStream& stream) const { return m_code.write(stream); }
    static unsigned int getSize() { return MsgCode::getSize(); }

    MsgCode m_code;
};

// Server to client: the codes and an unsigned 16-bit value.
class S2CMsgHeader : public MsgHeader
{
public:
    S2CMsgHeader() : m_value(0) {}
    bool read(NetStream& stream);
    bool write(NetStream& stream) const;
    static unsigned int getSize() { return MsgHeader::getSize() + 2; }

    unsigned short m_value;
};

// Client to server: the codes and the hash of the body.
class C2SMsgHeader : public MsgHeader
{
public:
    C2SMsgHeader() : m_hash(0) {}
    bool read(NetStream& stream);
    bool write(NetStream& stream) const;
    static unsigned int getSize() { return MsgHeader::getSize() + 4; }

    unsigned int m_hash;
};

// One received message. Copies share the body buffer.
class S2CMsg
{
public:
    S2CMsg(const S2CMsgHeader& header, const NetStream& body) : m_header(header), m_body(body) {}

    S2CMsgHeader m_header;
    NetStream m_body;
};

// One TCP connection to the game server with the system's framing. Scripts make it through the
// "NetClient" module; a reactor thread (NetReactor) connects, writes queued frames, reads and cuts
// incoming frames; once per frame, on the main thread, update() reports the connection state and
// hands the received messages to Lua.
//
// Threads. The main thread constructs, connects, closes, sends and updates. The reactor thread
// runs connectNB, onReadable, onWritable, onTimeout, OnError and onIdle. The socket, the buffers,
// the timers, the current outgoing frame and the server address are guarded by the client's I/O
// mutex, which every reactor step holds while it works; a close asked for by the main thread while
// the reactor runs is carried out by the reactor at its next step, because the reactor may be
// waiting in select on the socket. Lock order: I/O mutex, then the send or received queue mutex.
//
// Receiving. Each read goes into the receive buffer; the frames it completes are cut from there
// into the reactor's current batch (bodies copied into one block), and the batch is queued for the
// main thread after every read. A frame cut at the end of a read waits whole in the buffer for its
// rest, unless it is longer than the buffer, in which case its body is collected in a block of its
// own. The main thread takes all queued batches at once, hands the messages on through one reused
// stream, and gives the batches back for reuse.
class NetClient : public cocos2d::CCObject
{
public:
    enum
    {
        kStateDisconnected = 0,
        kStateConnecting = 1,
        kStateConnected = 2
    };

    // A small timer on the client's millisecond time.
    class TimeStat
    {
    public:
        TimeStat() : m_uLastTime(0), m_bEnabled(false), m_fTimeout(5.0f) {}
        void enable() { m_bEnabled = true; }
        void disable() { m_bEnabled = false; }
        bool isEnabled() const { return m_bEnabled; }
        void update(unsigned int now) { m_uLastTime = now; }
        float getTimeout() const { return m_fTimeout; }
        // True when more than the time-out has passed since the last update. Throws when disabled.
        bool checkTimeout(unsigned int now) const;

    private:
        unsigned int m_uLastTime;
        bool m_bEnabled;
        float m_fTimeout;
    };

    // The Lua state must be the script engine's; another one is refused through the assertion
    // hook ("not same lua stack") and the client then stays unregistered and unscheduled.
    NetClient(NetReactor* reactor, int msgHandler, int stateHandler, lua_State* L);
    virtual ~NetClient();

    // Main thread.
    // Resolves the host here; state 1 at once (reported as 1 too, so scripts never see it from
    // update). An address that cannot be made is logged and reported as 0 on the next frame.
    void connect(const std::string& host, unsigned short port);
    void close();
    // Frames and queues the body's unread bytes (none for a null body); the body's cursors stay.
    // False (and a log line) when the frame would take the queued bytes past the send limit: the
    // frame is not queued.
    bool send(unsigned char first, unsigned char second, const SharedPtr<MemoryDataStream>& body);
    // Per frame: the state report, then the delivery of the received messages.
    virtual void update(float dt);
    // Hands the state to the state function when it differs from the last one reported.
    void reportState();

    // Receives one message of a delivery. The body stream's read cursor starts at the first body
    // byte; the stream is valid during the call only (a copy of it kept past the call keeps its
    // bytes). Returns false to end the delivery: the messages not handed yet are dropped.
    typedef bool (*MessageSink)(void* context, const S2CMsgHeader& header, NetStream& body);
    // Takes every message received so far and hands each, in arrival order, to the sink. With a
    // budget (seconds), the delivery ends once that time has passed (one message at least) and the
    // rest waits, in order, for the next delivery.
    void deliverReceived(MessageSink sink, void* context, double budgetSeconds = 0);
    // The same with any callable `bool fn(const S2CMsgHeader&, NetStream&)`.
    template <class F> void deliverReceived(F& fn, double budgetSeconds = 0)
    {
        deliverReceived(&callSink<F>, &fn, budgetSeconds);
    }
    // Whether a message is waiting for delivery.
    bool hasReceived();
    // Moves every received message into `out` (appended, in order), each with a body of its own.
    void takeReceived(std::list<S2CMsg>& out);

    Net::StreamSocket& getSocket() { return m_socket; }
    int getState() const { return m_state.value(); }
    bool isConnectting();
    int getStateToScript() const { return m_stateToScript.value(); }
    NetReactor* getReactor() const { return m_pReactor; }
    int getMsgHandler() const { return m_nMsgHandler; }
    int getStateHandler() const { return m_nStateHandler; }
    lua_State* getLuaState() const { return m_pLuaState; }
    bool isRefused() const { return m_bRefused; }

    // Runs `fn(socket)` under the I/O mutex (socket options and descriptor creation from Lua).
    template <class F> void useSocket(F fn)
    {
        FastMutex::ScopedLock lock(m_ioMutex);
        fn(m_socket);
    }

    // Collection by Lua: close, leave the reactor, release the handler ids and the update, and give
    // up the Lua side's reference. The reactor's reference goes too once no reactor pass uses it.
    void collect();
    // The Lua state is going away without collecting this client (it had no metatable): no more
    // Lua calls.
    void forgetLuaState();
    // The reactor pool is gone (its threads joined): everything happens on the main thread now.
    void detachReactor();

    // Reactor thread.
    // Starts the non-blocking connect; a library exception is only logged.
    void connectNB();
    // One step of a reactor pass before its select: carries out a close asked for by the main
    // thread, starts a pending connect, and answers whether the socket has a descriptor to select.
    bool prepareForPass();
    // Reads what the socket has (a bounded number of reads); true when it read anything, so that
    // more may follow at once.
    bool onReadable();
    // Writes queued frames while the socket takes them; true when it stopped because the socket was
    // full with bytes still to write.
    bool onWritable();
    // Closes on a connect or write time-out (the reactor calls it in every pass).
    void onTimeout();
    void OnError();
    void onIdle();
    void closeSocket();

    // Pass holds: a reactor pass that uses the client holds it, so that its memory stays valid
    // until the pass ends. Reference counts of engine objects are main-thread only; these are not.
    void holdForPass() { m_passHolds.fetch_add(1, std::memory_order_relaxed); }
    void releaseFromPass() { m_passHolds.fetch_sub(1, std::memory_order_release); }
    bool isHeldByPass() const { return m_passHolds.load(std::memory_order_acquire) > 0; }
    // Called by NetReactor::removeClient when a pass still held the client: the reactor's
    // reference is released by the client's own update once the pass has ended.
    void deferReactorRelease() { m_bReactorReleasePending = true; }

    // The body hash of the wire format (FNV-style over sign-extended bytes, then mixed).
    static unsigned int computeBodyHash(const unsigned char* data, unsigned int n);
    // A whole client-to-server frame: magic, length 6 + n, codes, hash, body.
    static SharedPtr<MemoryDataStream> buildFrame(unsigned char first, unsigned char second,
                                                  const unsigned char* body, unsigned int n);

    // Largest accepted frame length field (header and body), 16 MiB by default. Longer frames, and
    // frames shorter than their own header, close the connection.
    static void setMaxFrameLength(unsigned int bytes);
    static unsigned int getMaxFrameLength();
    // Size of the receive buffer made at each connect, 1 MiB by default (at least 16 bytes).
    static void setReceiveBufferSize(unsigned int bytes);
    static unsigned int getReceiveBufferSize();
    // Per client: received messages not yet handed to Lua (bodies and bookkeeping) and frames not
    // yet written, 64 MiB each by default. A client whose received messages reach the limit is not
    // read from until Lua has taken some (TCP then slows the server down; nothing is dropped); a
    // send past the send limit is refused.
    static void setQueueLimits(size_t receivedBytes, size_t sendBytes);
    static size_t getMaxReceivedBytes();
    static size_t getMaxSendBytes();
    // How long one frame's update hands received messages to Lua at most (8 ms by default; 0: all
    // of them); the rest follow in the next frames, in order.
    static void setDeliveryBudget(double seconds);
    static double getDeliveryBudget();
    // Reactor thread: whether the received messages have reached their limit.
    bool isReceiveFull() const;
    size_t getReceivedBytes() const { return m_receivedBytes.load(); }
    size_t getSendBytes() const { return m_sendBytes.load(); }

private:
    // Received messages travel from the reactor to the main thread in batches: the bodies cut from
    // one read share one block, so a busy connection costs no allocation per message, and blocks
    // come back for reuse once delivered.
    struct ReceivedBatch;

    template <class F> static bool callSink(void* context, const S2CMsgHeader& header, NetStream& body)
    {
        return (*static_cast<F*>(context))(header, body);
    }

    // The client's time in milliseconds since it was made (monotonic clock).
    unsigned int now() const;
    void takeNextFrame();
    // One gathered write of the current frame and those taken behind it: the bytes sent, -1 when
    // the socket is full; throws the library's exception on a socket error.
    int sendGathered();
    bool readAvailableLocked();
    bool parsePacket();
    // Queues the messages cut so far for the main thread (I/O mutex held).
    void handOverParsedLocked();
    ReceivedBatch& fillingBatch();
    void recycleBatches(std::vector<ReceivedBatch*>& batches);
    // The end of a delivery: batches before firstUnfinished are done; the others go back to the
    // front of the queue when keepRest, or are dropped.
    void finishDelivery(std::vector<ReceivedBatch*>& batches, size_t firstUnfinished, bool keepRest);
    void dropLargeBody();
    // With the I/O mutex held.
    // Bytes written to the socket that the peer has not taken yet; -1 when the system cannot say.
    int unacknowledgedLocked();
    void closeSocketLocked(bool fromMainThread);
    void releaseSocketLocked();
    void applyPendingCloseLocked();
    void connectNBLocked();
    // On the first readiness of a connecting socket: connected (state 2) or failed (closed).
    bool finishConnectLocked();
    void compactReceiveBuffer();
    bool reactorRunning() const;

    Net::SocketAddress m_serverAddress;
    Net::StreamSocket m_socket;
    bool m_bWaitingHeader;
    SharedPtr<MemoryDataStream> m_recvBuffer;
    S2CMsgHeader m_currentHeader;
    // A frame too long for the receive buffer collects its body here, across reads; shorter frames
    // wait whole in the receive buffer and are cut from it.
    unsigned char* m_pLargeBody;
    unsigned int m_uLargeBodySize;
    unsigned int m_uLargeBodyFilled;
    SharedPtr<MemoryDataStream> m_currentFrame;
    // Messages being cut by the reactor (I/O mutex).
    ReceivedBatch* m_pFilling;
    FastMutex m_recvMutex;
    // Guarded by the received-queue mutex: batches waiting for the main thread, in order, and
    // delivered ones kept for reuse.
    std::vector<ReceivedBatch*> m_received;
    std::vector<ReceivedBatch*> m_spareBatches;
    // Weight of the received messages not yet delivered, and bytes of the frames not yet written.
    std::atomic<size_t> m_receivedBytes{0};
    std::atomic<size_t> m_sendBytes{0};
    // The most the received messages weighed since memory was last given back.
    std::atomic<size_t> m_receivedPeak{0};
    FastMutex m_sendMutex;
    std::list<SharedPtr<MemoryDataStream>> m_sendQueue;
    // Frames the reactor took from the send queue, in order, not written yet (I/O mutex): they
    // follow the current frame, also after a reconnect.
    std::list<SharedPtr<MemoryDataStream>> m_taken;
    double m_dBaseTime;
    TimeStat m_writeTimer;
    // The socket's unacknowledged bytes when a write last found it full (-1: not known). A peer
    // that reads slowly frees room a little at a time, less than a socket needs to be reported
    // writable again: while it takes any of these bytes, the write time-out starts over.
    int m_nUnackedWhenFull;
    TimeStat m_connectTimer;
    AtomicCounter m_state;
    AtomicCounter m_stateToScript;
    NetReactor* m_pReactor;
    int m_nMsgHandler;
    int m_nStateHandler;
    lua_State* m_pLuaState;

    FastMutex m_ioMutex;
    bool m_bClosePending;
    bool m_bRefused;
    bool m_bCollected;
    bool m_bReactorReleasePending;
    std::atomic<int> m_passHolds;
};

} // namespace Poco

#endif
