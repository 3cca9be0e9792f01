// The login area (see login.h). Texts from clients reach the log through log_sanitize only; passwords
// never reach it.
#include "login/login.h"

#include <sodium.h>

#include <algorithm>

#include "log.h"

namespace vlm {

namespace {

// Takes a client from connection to a chosen character, one packet handler per step, with
// session.account.stage deciding which step may come next. The challenge must be answered before
// credentials are accepted, and a login is either checked at once or parked until tick() finds its
// wait over; both ways end in check(), which accepts or refuses. After login, the character list
// fills a per-session table of character ids that the avatar and choice handlers index. The
// throttle, the parked logins and the map of online accounts are shared by all sessions.
constexpr int64_t FORGET_EVERY_MS = 60 * 1000;

std::string who(const Session& session) {
    return "client " + std::to_string(session.connection.id) + " (" + session.connection.peer + ")";
}

// Ends the connection when a packet does not fit the session's stage. It returns nothing, so
// handlers can leave with a single return statement.
void out_of_order(Transport& transport, Session& session, const PacketReader& packet) {
    const s_wire_packet* p = wire_packet_find(packet.id());
    // The lookup may find no entry for the id, in which case the reason shows a question mark.
    transport.drop(session, std::string("out of order: ") + (p ? p->name : "?"));
}

// An avatar key fills its 32-byte field exactly: no terminator (a reader takes all 32 bytes).
void put_key(PacketWriter& packet, uint32_t offset, const std::string& key) {
    // A longer key is cut so that it cannot run into what follows the field, such as the picture
    // data in the avatar answer.
    packet.bytes(offset, key.data(), uint32_t(std::min(key.size(), STORE_AVATAR_KEY_SIZE)));
}

} // namespace

std::vector<uint8_t> avatar_answer_packet(uint16_t id, uint8_t lead, const std::optional<Avatar>& avatar) {
    PacketWriter answer(id);
    answer.u8(6, lead).size(48);
    if (avatar && !avatar->data.empty()) {
        answer.u8(7, 1).u32(8, avatar->number).u32(12, uint32_t(avatar->data.size()));
        put_key(answer, 16, avatar->key);
        answer.bytes(48, avatar->data.data(), uint32_t(avatar->data.size()));
    }
    return answer.finish();
}

LoginArea::LoginArea(Store& store, const wire_scramble_key& key, ThrottlePolicy policy,
                     unsigned check_threads)
    : store_(store), key_(key), throttle_(policy), check_threads_(check_threads) {}

void LoginArea::install(Transport& transport, PacketTable& table) {
    checker_ = std::make_unique<PasswordCheck>(check_threads_, [&transport] { transport.wake(); });
    transport.set_connect_handler([this](Transport& t, Session& s) { greet(t, s); });
    auto bind = [this](void (LoginArea::*handler)(Transport&, Session&, const PacketReader&)) {
        return
            [this, handler](Transport& t, Session& s, const PacketReader& p) { (this->*handler)(t, s, p); };
    };
    table.set(PACKET_CHALLENGE_ANSWER, bind(&LoginArea::on_answer));
    table.set(PACKET_LOGIN, bind(&LoginArea::on_login));
    table.set(PACKET_CHARACTER_LIST, bind(&LoginArea::on_character_list));
    table.set(PACKET_CHARACTER_AVATAR, bind(&LoginArea::on_avatar));
    table.set(PACKET_CHARACTER_CHOICE, bind(&LoginArea::on_choice));
}

std::string LoginArea::new_challenge() const {
    // Letters and digits, leaving out the one byte that the scrambler turns into zero: the client
    // writes its answer as a zero-terminated text, so such a byte would cut it short.
    static const char alphabet[] = "ABCDEFGHIJKLMNOPQRSTUVWXYZabcdefghijklmnopqrstuvwxyz0123456789";
    std::string usable;
    // Each candidate is scrambled alone as a one-character text, under the key this server uses,
    // so the excluded character follows the key.
    for (const char* c = alphabet; *c; ++c)
        if (wire_scramble(std::string(1, *c), key_)[0] != 0) usable += *c;
    // randombytes_uniform excludes its upper bound: 9 - 6 + 1 = 4 yields 0 to 3, so the text has 6
    // to 9 characters.
    std::string text(6 + randombytes_uniform(LOGIN_CHALLENGE_MAX - 6 + 1), ' ');
    for (char& c : text)
        c = usable[randombytes_uniform(uint32_t(usable.size()))];
    return text;
}

void LoginArea::greet(Transport& transport, Session& session) {
    if (store_.host_banned(session.connection.address)) {
        log_info("login", who(session) + ": banned host");
        transport.send(session, PacketWriter(PACKET_CONNECTION_REFUSED).text(6, "BAN").finish());
        transport.drop_after_send(session, "banned host");
        return;
    }
    // Kept in the session because on_answer scrambles the same text again to compare it with the
    // reply.
    session.account.challenge = new_challenge();
    session.account.stage = LoginStage::Challenged;
    PacketWriter challenge(PACKET_CHALLENGE);
    challenge.bytes(6, session.account.challenge.data(), uint32_t(session.account.challenge.size()));
    transport.send(session, challenge.finish());
}

void LoginArea::on_answer(Transport& transport, Session& session, const PacketReader& packet) {
    SessionAccount& a = session.account;
    if (a.stage != LoginStage::Challenged) return out_of_order(transport, session, packet);
    // The version is tested before the text, so a client of another version learns the reason even
    // if its answer is wrong too. The answer fills bytes 6 to 15, and the version follows at 16.
    if (packet.u16(16) != LOGIN_PROTOCOL_VERSION) {
        log_info("login", who(session) + ": protocol version " + std::to_string(packet.u16(16)) + " refused");
        transport.send(session, PacketWriter(PACKET_VERSION_REFUSED).finish());
        transport.drop_after_send(session, "protocol version refused");
        return;
    }
    if (packet.text(6, 10) != wire_scramble(a.challenge, key_)) {
        transport.drop(session, "wrong challenge answer");
        return;
    }
    a.stage = LoginStage::Credentials;
    transport.send(session, PacketWriter(PACKET_CREDENTIALS_REQUEST).finish());
}

void LoginArea::on_login(Transport& transport, Session& session, const PacketReader& packet) {
    if (session.account.stage != LoginStage::Credentials) return out_of_order(transport, session, packet);
    // Leaving Credentials before anything else makes a second login packet out of order, so a
    // connection has at most one login parked or in progress.
    session.account.stage = LoginStage::Checking;
    std::string identifier = packet.text(6, 32), password = packet.text(38, 32);
    int64_t now = transport.now();
    // The wait is decided before the password is looked at, so a correct login is delayed as well
    // after repeated failures.
    int64_t wait = throttle_.wait_ms(session.connection.address, identifier, now);
    if (wait > 0) {
        log_info("login", who(session) + ": login of \"" + log_sanitize(identifier) + "\" answered in " +
                              std::to_string(wait) + " ms (repeated failures)");
        // The entry holds a connection id and not a session pointer, since the client may leave
        // before the wait ends. It has its own copy of the password, which tick() wipes.
        parked_.push_back({session.connection.id, now + wait, identifier, password});
    } else {
        check(transport, session, identifier, password);
    }
    // Wipes this function's copy on both paths; sodium_memzero is used because a plain fill of a
    // dying buffer may be optimised away.
    sodium_memzero(password.data(), password.size());
}

void LoginArea::tick(Transport& transport) {
    int64_t now = transport.now();
    if (now - last_forget_ms_ >= FORGET_EVERY_MS) {
        throttle_.forget_old(now);
        last_forget_ms_ = now;
    }
    for (const PasswordCheck::Verdict& v : checker_->take()) {
        auto it = checking_.find(v.connection);
        if (it == checking_.end()) continue;
        std::string identifier = std::move(it->second);
        checking_.erase(it);
        // The player may have gone while the password was checked.
        if (Session* s = transport.find(v.connection)) finish(transport, *s, identifier, v.matches);
    }
    // Answering may park nothing new (the session leaves Checking), so the list only shrinks here.
    for (auto it = parked_.begin(); it != parked_.end();) {
        if (it->due_ms > now) {
            ++it;
            continue;
        }
        if (Session* s = transport.find(it->connection)) check(transport, *s, it->identifier, it->password);
        sodium_memzero(it->password.data(), it->password.size());
        it = parked_.erase(it);
    }
}

void LoginArea::check(Transport& transport, Session& session, const std::string& identifier,
                      const std::string& password) {
    if (!store_.find_account(identifier)) {
        throttle_.failed(session.connection.address, identifier, transport.now());
        return refuse(transport, session, LOGIN_REFUSED_NO_ACCOUNT);
    }
    checking_[session.connection.id] = identifier;
    checker_->submit(session.connection.id, store_.password_hash(identifier), password);
}

void LoginArea::finish(Transport& transport, Session& session, const std::string& identifier, bool matches) {
    // Looked up again: the account may have been banned or removed while its password was checked.
    std::optional<AccountInfo> account = store_.find_account(identifier);
    if (!account) {
        throttle_.failed(session.connection.address, identifier, transport.now());
        return refuse(transport, session, LOGIN_REFUSED_NO_ACCOUNT);
    }
    if (!matches) {
        throttle_.failed(session.connection.address, identifier, transport.now());
        return refuse(transport, session, LOGIN_REFUSED_PASSWORD);
    }
    throttle_.succeeded(identifier);
    if (account->banned) return refuse(transport, session, LOGIN_REFUSED_BANNED, account->ban_reason);
    auto online = online_.find(account->id);
    if (online != online_.end()) {
        Session* other = transport.find(online->second);
        if (other && other->account.account_id == account->id)
            return refuse(transport, session, LOGIN_REFUSED_CONNECTED);
    }
    SessionAccount& a = session.account;
    a.logged_in = true;
    a.stage = LoginStage::LoggedIn;
    a.account_id = account->id;
    a.identifier = account->identifier;
    a.rights = account->rights;
    online_[account->id] = session.connection.id;
    log_info("login", who(session) + ": logged in as \"" + log_sanitize(account->identifier) + "\"");
    transport.send(session, PacketWriter(PACKET_LOGIN_ACCEPTED).finish());
}

void LoginArea::refuse(Transport& transport, Session& session, LoginRefusal reason,
                       const std::string& ban_reason) {
    // Indexed by the LoginRefusal value, so the order must follow the enum; the empty text fills
    // index 0, as the reasons start at 1.
    static const char* const why[] = {"", "no such account", "wrong password", "account already connected",
                                      "account banned"};
    log_info("login", who(session) + ": login refused, " + why[reason]);
    PacketWriter refusal(PACKET_LOGIN_REFUSED);
    refusal.u8(6, reason);
    if (reason == LOGIN_REFUSED_BANNED) refusal.text(7, ban_reason);
    transport.send(session, refusal.finish());
    transport.drop_after_send(session, std::string("login refused: ") + why[reason]);
}

void LoginArea::on_character_list(Transport& transport, Session& session, const PacketReader& packet) {
    SessionAccount& a = session.account;
    if (!a.logged_in) return out_of_order(transport, session, packet);
    std::vector<CharacterInfo> characters = store_.characters(a.account_id);
    // Ids from an earlier list are cleared first, so a slot emptied since then cannot be asked for
    // or chosen.
    a.characters.fill(0);
    PacketWriter list(PACKET_CHARACTER_LIST);
    uint8_t n = 0;
    for (const CharacterInfo& c : characters) {
        // Guards the fixed table against a slot beyond its end and the packet against more entries
        // than the table has places.
        if (c.slot >= a.characters.size() || n >= a.characters.size()) continue;
        a.characters[c.slot] = c.id;
        // Entries are packed without gaps: the first starts at byte 7, the second at 7 + 92 = 99.
        // The key at offset 60 takes the last 32 bytes of an entry.
        uint32_t e = 7 + LOGIN_CHARACTER_ENTRY * n++;
        list.size(e + LOGIN_CHARACTER_ENTRY);
        list.text(e + 0, c.name).u8(e + 32, c.banned).u8(e + 33, c.access_level).u32(e + 34, c.play_time);
        list.u8(e + 38, c.level).u16(e + 39, c.points).u32(e + 41, c.money).u16(e + 45, c.won);
        list.u16(e + 47, c.lost).u16(e + 49, c.drawn).u8(e + 51, c.guild).u32(e + 52, c.extra_value);
        list.u32(e + 56, c.avatar_number);
        put_key(list, e + 60, c.avatar_key);
    }
    // Written after the loop because skipped characters must not be counted.
    list.u8(6, n);
    a.characters_listed = true;
    transport.send(session, list.finish());
}

void LoginArea::on_avatar(Transport& transport, Session& session, const PacketReader& packet) {
    SessionAccount& a = session.account;
    if (!a.logged_in || !a.characters_listed) return out_of_order(transport, session, packet);
    uint8_t slot = packet.u8(6);
    std::optional<Avatar> avatar;
    if (slot >= 1 && slot <= a.characters.size() && a.characters[slot - 1u])
        for (const CharacterInfo& c : store_.characters(a.account_id))
            if (c.id == a.characters[slot - 1u] && c.avatar_number) avatar = store_.avatar(c.avatar_number);
    // An empty slot, or a character without a picture: the answer says that no data follows.
    transport.send(session, avatar_answer_packet(PACKET_CHARACTER_AVATAR, slot, avatar));
}

void LoginArea::on_choice(Transport& transport, Session& session, const PacketReader& packet) {
    SessionAccount& a = session.account;
    if (a.stage != LoginStage::LoggedIn || !a.characters_listed)
        return out_of_order(transport, session, packet);
    uint8_t slot = packet.u8(6);
    if (slot < 1 || slot > a.characters.size() || !a.characters[slot - 1u]) {
        transport.drop(session, "chose slot " + std::to_string(slot) + ", which holds no character");
        return;
    }
    std::optional<CharacterInfo> chosen;
    for (const CharacterInfo& c : store_.characters(a.account_id))
        if (c.id == a.characters[slot - 1u]) chosen = c;
    if (!chosen) {
        transport.drop(session, "chose a character that no longer exists");
        return;
    }
    PacketWriter answer(PACKET_CHARACTER_CHOICE);
    if (chosen->banned) {
        log_info("login", who(session) + ": character \"" + log_sanitize(chosen->name) + "\" is banned");
        transport.send(session, answer.u8(6, 0).text(7, chosen->ban_reason).finish());
        return;
    }
    a.stage = LoginStage::Playing;
    a.character_id = chosen->id;
    a.character_slot = uint8_t(slot - 1);
    a.character_name = chosen->name;
    a.access_level = chosen->access_level;
    log_info("login", who(session) + ": plays \"" + log_sanitize(chosen->name) + "\"");
    transport.send(session, answer.u8(6, slot).finish());
}

} // namespace vlm
