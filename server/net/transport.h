// The game server's transport: TCP on one poll() loop. Accepts many clients, frames their packets
// (wire_frame, common/wire/frame.h), answers keepalives, hands every other packet to the packet
// handler (the server's packet table), and drops clients that stay silent past the idle timeout,
// do not log in by the login deadline, break the framing, or leave their answers unread past the
// send queue limit. Connections past the client limit, or past the limit per address, are refused. Driven by
// the Server's loop (step) on one thread; the tests step it by hand.
//
// Memory a client can make the server hold is bounded: its send queue (sent bytes are dropped as they
// leave, the whole queue is capped) and its receive buffer (released once a large packet is consumed;
// large packets share one budget across all clients).
#pragma once

#include <atomic>
#include <cstdint>
#include <functional>
#include <map>
#include <string>
#include <unordered_map>
#include <vector>

#include "net/packet.h"
#include "net/session.h"

namespace vlm {

// What one client, or all of them, may make the transport hold. Set before start (the tests change
// them to reach the limits quickly).
struct TransportLimits {
    // Bytes of receive buffers past each client's own small share (RECEIVE_KEEP), summed over all
    // clients: a client whose large packet would pass it is dropped (rather than waiting, which would
    // let packets that are never finished hold the others up).
    size_t receive_total = 256u * 1024 * 1024;
    // Connections at once from one address, so that one host cannot take every slot.
    uint32_t per_address = 8;
    // Seconds a connection may stay without logging in (SessionAccount::logged_in).
    uint32_t login_timeout_s = 30;
};

class Transport {
  public:
    using Clock = std::function<int64_t()>; // milliseconds, monotonic
    using PacketHandler = std::function<void(Transport&, Session&, const PacketReader&)>;
    using ConnectHandler = std::function<void(Transport&, Session&)>;
    using DisconnectHandler = std::function<void(Transport&, Session&)>;

    // A client that reads nothing while answers pile up is dropped when its queue would pass this.
    // The queue holds only unsent bytes (plus, between compactions, less than as many sent ones), and
    // its capacity never passes this either.
    static constexpr size_t SEND_QUEUE_LIMIT = 2 * size_t(WIRE_MAX_PACKET);
    // Receive buffer each client keeps outside the shared budget; past it, it goes back once the large
    // packet that needed it is consumed.
    static constexpr size_t RECEIVE_KEEP = 128 * 1024;

    Transport();
    ~Transport();
    Transport(const Transport&) = delete;
    Transport& operator=(const Transport&) = delete;

    // Listens on host:port (0 for any free port); false with `error` on failure.
    bool start(const std::string& host, uint16_t port, uint32_t idle_timeout_s, uint32_t max_clients,
               std::string& error);
    void stop();
    // One pass: waits at most `wait_ms` for activity, then accepts, receives, frames, sends, and drops
    // the silent and the faulty.
    void step(int wait_ms);
    uint16_t port() const { return port_; }
    size_t client_count() const { return client_count_; }
    // Bytes reserved by the send queues of all clients (their capacity). The loop's thread only.
    size_t send_memory() const;
    // Bytes reserved by the receive buffers of all clients (their capacity). The loop's thread only.
    size_t receive_memory() const;
    void set_limits(const TransportLimits& limits) { limits_ = limits; }
    uint64_t keepalives_received() const { return keepalives_; }
    uint64_t clients_dropped() const { return dropped_; }
    void set_clock(Clock clock) { clock_ = std::move(clock); }
    // Every packet other than a keepalive; unknown ids are the handler's to ignore.
    void set_packet_handler(PacketHandler handler) { handler_ = std::move(handler); }
    // Called for every accepted connection, before its first packet (the login area greets it).
    void set_connect_handler(ConnectHandler handler) { connect_handler_ = std::move(handler); }
    // Called, in the order added, for every connection that ends during a step (dropped, closed by the
    // peer, timed out), while its session still holds the account, table and match parts, so that the
    // game areas can tell the others and free what it held. The session is already unreachable through
    // find() and for_each(). Not called by stop(): the whole server is going.
    void add_disconnect_handler(DisconnectHandler handler) {
        disconnect_handlers_.push_back(std::move(handler));
    }
    // Calls `visit` for every session that is not being dropped, in no set order. `visit` may send and
    // drop, but must not start or stop the transport.
    void for_each(const std::function<void(Session&)>& visit);
    // The session of connection `id` (SessionConnection::id), or nullptr when it is gone or being
    // dropped. Valid until the next step.
    Session* find(uint64_t id);
    // Queues a packet for the session (the session is dropped instead when its queue would pass
    // SEND_QUEUE_LIMIT).
    void send(Session& session, const std::vector<uint8_t>& packet);
    void drop(Session& session, const std::string& reason);
    // Takes an already connected stream socket as a new client from `address`, under the same limits
    // as an accepted one (the socket is made non-blocking); false, and the socket closed, when refused.
    // The fuzz target hands the transport one end of a socket pair this way.
    bool adopt(int fd, const std::string& address);
    // drop(), once what is queued for the session has been handed to the socket (a refusal and then
    // the end of the connection). A client that does not read loses the rest.
    void drop_after_send(Session& session, const std::string& reason);
    int64_t now() const { return clock_(); }
    // Ends the current or next wait of step() at once. Any thread; for work finished beside the loop.
    void wake();

  private:
    void accept_clients();
    bool add_client(int fd, const std::string& address, const std::string& peer);
    void receive(Session& session);
    bool store_received(Session& session, size_t count);
    void release_receive(SessionConnection& c);
    void frame(Session& session);
    void flush(Session& session);

    int listener_ = -1;
    int wake_fd_ = -1; // an eventfd in every poll: lives as long as the object, so wake() is always safe
    uint16_t port_ = 0;
    uint32_t idle_timeout_ms_ = 90000;
    uint32_t max_clients_ = 256;
    uint64_t next_id_ = 1;
    std::map<int, Session> sessions_; // by descriptor
    // The same sessions by connection id: the areas reach players by id (every broadcast, every list),
    // and a walk of sessions_ per lookup made each message to N players cost N x N steps.
    std::unordered_map<uint64_t, Session*> by_id_;
    TransportLimits limits_;
    size_t receive_shared_ = 0;    // receive buffer bytes past RECEIVE_KEEP, all clients
    std::vector<uint8_t> scratch_; // one recv's bytes before they join a client's buffer
    std::atomic<size_t> client_count_{0};
    std::atomic<uint64_t> keepalives_{0};
    std::atomic<uint64_t> dropped_{0};
    Clock clock_;
    PacketHandler handler_;
    ConnectHandler connect_handler_;
    std::vector<DisconnectHandler> disconnect_handlers_;
};

} // namespace vlm
