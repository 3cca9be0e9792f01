// The login area: the handshake, the identification and the character choice of a game client.
//
//   connect             -> PACKET_CHALLENGE (a random text of at most 9 characters), or
//                          PACKET_CONNECTION_REFUSED "BAN" for a banned host, and the end
//   PACKET_CHALLENGE_ANSWER (the scrambled text, protocol version 1)
//                       -> PACKET_CREDENTIALS_REQUEST; PACKET_VERSION_REFUSED for another version;
//                          the end for a wrong text
//   PACKET_LOGIN        -> PACKET_LOGIN_ACCEPTED, or PACKET_LOGIN_REFUSED 1 no such account, 2 wrong
//                          password, 3 account already connected, 4 account banned (with the reason),
//                          and the end. The password is checked on worker threads (PasswordCheck)
//                          and answered by tick(); after repeated failures of the address or the
//                          account the answer also waits (LoginThrottle).
//   PACKET_CHARACTER_LIST, PACKET_CHARACTER_AVATAR (once logged in), PACKET_CHARACTER_CHOICE (after the
//                          list, once): the characters, their avatars, the choice or its ban reason.
// A packet of the sequence out of its turn ends the connection. Installed by the Server in the
// transport and the packet table; tick() runs in the game loop.
#pragma once

#include <cstdint>
#include <map>
#include <memory>
#include <string>
#include <vector>

#include "common/wire/scrambler.h"
#include "login/password_check.h"
#include "login/throttle.h"
#include "net/packet_table.h"
#include "net/transport.h"
#include "store/store.h"

namespace vlm {

inline constexpr uint16_t LOGIN_PROTOCOL_VERSION = 1;
inline constexpr uint32_t LOGIN_CHALLENGE_MAX = 9; // the answer field holds 10 bytes with the zero
inline constexpr uint32_t LOGIN_CHARACTER_ENTRY = 92;

enum LoginRefusal : uint8_t {
    LOGIN_REFUSED_NO_ACCOUNT = 1,
    LOGIN_REFUSED_PASSWORD = 2,
    LOGIN_REFUSED_CONNECTED = 3,
    LOGIN_REFUSED_BANNED = 4,
};

// An avatar answer (PACKET_CHARACTER_AVATAR, PACKET_PLAYER_AVATAR): `lead` at 6, then a data flag,
// the number, the size, the key and the picture, or the flag 0 alone when there is no picture.
std::vector<uint8_t> avatar_answer_packet(uint16_t id, uint8_t lead, const std::optional<Avatar>& avatar);

class LoginArea {
  public:
    // `check_threads`: threads checking passwords beside the loop (0: on the loop).
    LoginArea(Store& store, const wire_scramble_key& key, ThrottlePolicy policy = {},
              unsigned check_threads = 0);
    // Greets new connections and takes the slots of the login packets.
    void install(Transport& transport, PacketTable& table);
    // Answers the logins whose password check is done and the parked ones whose wait is over. Called
    // by the game loop after each transport step.
    void tick(Transport& transport);
    size_t parked() const { return parked_.size(); }
    // Password checks under way.
    size_t checking() const { return checking_.size(); }

  private:
    struct Parked {
        uint64_t connection;
        int64_t due_ms;
        std::string identifier;
        std::string password; // wiped once checked
    };
    void greet(Transport& transport, Session& session);
    void on_answer(Transport& transport, Session& session, const PacketReader& packet);
    void on_login(Transport& transport, Session& session, const PacketReader& packet);
    void on_character_list(Transport& transport, Session& session, const PacketReader& packet);
    void on_avatar(Transport& transport, Session& session, const PacketReader& packet);
    void on_choice(Transport& transport, Session& session, const PacketReader& packet);
    // Looks the account up and hands the password to the checker; finish() answers with its verdict.
    void check(Transport& transport, Session& session, const std::string& identifier,
               const std::string& password);
    void finish(Transport& transport, Session& session, const std::string& identifier, bool matches);
    void refuse(Transport& transport, Session& session, LoginRefusal reason,
                const std::string& ban_reason = "");
    std::string new_challenge() const;

    Store& store_;
    wire_scramble_key key_;
    LoginThrottle throttle_;
    unsigned check_threads_;
    std::unique_ptr<PasswordCheck> checker_;   // made by install(), which knows the transport to wake
    std::map<uint64_t, std::string> checking_; // connection id -> identifier whose password is checked
    std::vector<Parked> parked_;
    std::map<int64_t, uint64_t> online_; // account id -> connection id of its session
    int64_t last_forget_ms_ = 0;
};

} // namespace vlm
