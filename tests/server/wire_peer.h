// What the server's loopback tests share: a temporary folder, a store whose accounts log in against a
// cheap hash, and a raw game client that frames what the server sends and goes through the login and
// the character choice. The test gives the client a way to step its server while it waits.
#pragma once

#include <gtest/gtest.h>

#include <arpa/inet.h>
#include <netinet/in.h>
#include <netinet/tcp.h>
#include <sys/socket.h>
#include <unistd.h>

#include <cerrno>
#include <filesystem>
#include <functional>
#include <optional>
#include <string>
#include <vector>

#include "common/wire/scrambler.h"
#include "login/login.h"
#include "net/packet.h"

#include "forwarding_store.h"

namespace vlm {

struct TempDir {
    std::filesystem::path path;
    explicit TempDir(const std::string& prefix) {
        std::string pattern = (std::filesystem::temp_directory_path() / (prefix + "_XXXXXX")).string();
        if (mkdtemp(pattern.data())) path = pattern;
    }
    ~TempDir() { std::filesystem::remove_all(path); }
};

// The game areas' store, but every existing account logs in with `password` against a hash of the
// smallest work factors (the login tests cover the real ones).
class QuickLoginStore final : public ForwardingStore {
  public:
    explicit QuickLoginStore(std::string password) : hash_(cheap_password_hash(password)) {}
    std::string password_hash(const std::string& identifier) override {
        return inner->find_account(identifier) ? hash_ : "";
    }

  private:
    std::string hash_;
};

inline PacketReader wire_read(const std::vector<uint8_t>& p) {
    return PacketReader(p.data(), uint32_t(p.size()));
}

// A raw client on loopback. `step` runs one pass of the server while the client waits.
struct WirePeer {
    using Bytes = std::vector<uint8_t>;
    std::function<void()> step;
    int fd = -1;
    Bytes in;
    bool closed = false;

    WirePeer(uint16_t port, std::function<void()> stepper) : step(std::move(stepper)) {
        fd = socket(AF_INET, SOCK_STREAM, 0);
        int on = 1;
        setsockopt(fd, IPPROTO_TCP, TCP_NODELAY, &on, sizeof on);
        sockaddr_in addr = {};
        addr.sin_family = AF_INET;
        addr.sin_port = htons(port);
        addr.sin_addr.s_addr = htonl(INADDR_LOOPBACK);
        EXPECT_EQ(connect(fd, reinterpret_cast<sockaddr*>(&addr), sizeof addr), 0);
    }
    ~WirePeer() {
        if (fd >= 0) ::close(fd);
    }
    WirePeer(const WirePeer&) = delete;
    WirePeer& operator=(const WirePeer&) = delete;
    // Closes the connection from this side, as a client that drops.
    void hang_up() {
        ::close(fd);
        fd = -1;
        closed = true;
        in.clear();
    }
    void send(const Bytes& packet) {
        EXPECT_EQ(::send(fd, packet.data(), packet.size(), MSG_NOSIGNAL), ssize_t(packet.size()));
    }
    void receive() {
        if (fd < 0) return;
        uint8_t b[65536];
        for (;;) {
            ssize_t n = recv(fd, b, sizeof b, MSG_DONTWAIT);
            if (n > 0) in.insert(in.end(), b, b + n);
            if (n == 0 || (n < 0 && errno == ECONNRESET)) closed = true;
            if (n <= 0) return;
        }
    }
    std::optional<Bytes> take() {
        s_wire_frame f = wire_frame(in);
        if (f.result != WIRE_FRAME_COMPLETE) return std::nullopt;
        Bytes p(in.begin(), in.begin() + f.total);
        in.erase(in.begin(), in.begin() + f.total);
        return p;
    }
    // The next packet, stepping the server meanwhile; nothing when the connection ends first or
    // `steps` pass without one.
    std::optional<Bytes> next(int steps = 400) {
        for (int i = 0; i < steps; ++i) {
            if (auto p = take()) return p;
            if (closed) return std::nullopt;
            step();
            receive();
        }
        return take();
    }
    // The next packet with this id, skipping others.
    std::optional<Bytes> expect(uint16_t id) {
        while (auto p = next())
            if (wire_read(*p).id() == id) return p;
        return std::nullopt;
    }
    // The greeting, the login and the choice of the account's character in `slot`.
    void log_in(const std::string& identifier, const std::string& password, uint8_t slot = 1) {
        std::optional<Bytes> challenge = next();
        ASSERT_TRUE(challenge);
        std::string answer =
            wire_scramble(std::string(challenge->begin() + 6, challenge->end()), wire_default_key());
        send(PacketWriter(PACKET_CHALLENGE_ANSWER)
                 .text(6, answer)
                 .size(16)
                 .u16(16, LOGIN_PROTOCOL_VERSION)
                 .finish());
        ASSERT_TRUE(expect(PACKET_CREDENTIALS_REQUEST));
        send(PacketWriter(PACKET_LOGIN).text(6, identifier).text(38, password).size(70).finish());
        ASSERT_TRUE(expect(PACKET_LOGIN_ACCEPTED));
        send(PacketWriter(PACKET_CHARACTER_LIST).finish());
        ASSERT_TRUE(expect(PACKET_CHARACTER_LIST));
        send(PacketWriter(PACKET_CHARACTER_CHOICE).u8(6, slot).finish());
        ASSERT_TRUE(expect(PACKET_CHARACTER_CHOICE));
    }
};

} // namespace vlm
