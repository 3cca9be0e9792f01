// The login area: the handshake, the identification and the character choice of a game client.
//
//   connect             -> PACKET_CHALLENGE (a random text of at most 9 characters), or
//                          PACKET_CONNECTION_REFUSED "BAN" for a banned host, and the end
//   PACKET_CHALLENGE_ANSWER (the scrambled text, protocol version 1)
//                       -> PACKET_CREDENTIALS_REQUEST; PACKET_VERSION_REFUSED for another version;
//                          the end for a wrong text
//   PACKET_LOGIN        -> PACKET_LOGIN_ACCEPTED, or PACKET_LOGIN_REFUSED 1 no such account, 2 wrong
//                          password, 3 account already connected, 4 account banned (with the reason),
//                          and the end. After repeated failures of the address or the account the
//                          answer waits (LoginThrottle), answered later by tick().
//   PACKET_CHARACTER_LIST, PACKET_CHARACTER_AVATAR (once logged in), PACKET_CHARACTER_CHOICE (after the
//                          list, once): the characters, their avatars, the choice or its ban reason.
// A packet of the sequence out of its turn ends the connection. Installed by the Server in the
// transport and the packet table; tick() runs in the game loop.
#pragma once

#include <cstdint>
#include <map>
#include <string>
#include <vector>

#include "common/wire/scrambler.h"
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
    LoginArea(Store& store, const wire_scramble_key& key, ThrottlePolicy policy = {});
    // Greets new connections and takes the slots of the login packets.
    void install(Transport& transport, PacketTable& table);
    // Answers the parked logins whose wait is over. Called by the game loop after each transport step.
    void tick(Transport& transport);
    size_t parked() const { return parked_.size(); }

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
    void check(Transport& transport, Session& session, const std::string& identifier,
               const std::string& password);
    void refuse(Transport& transport, Session& session, LoginRefusal reason,
                const std::string& ban_reason = "");
    std::string new_challenge() const;

    Store& store_;
    wire_scramble_key key_;
    LoginThrottle throttle_;
    std::vector<Parked> parked_;
    std::map<int64_t, uint64_t> online_; // account id -> connection id of its session
    int64_t last_forget_ms_ = 0;
};

} // namespace vlm
