// The chat area (see chat.h). Texts from clients reach the log through log_sanitize only.
#include "chat/chat.h"

#include <algorithm>
#include <ctime>

#include "chat/player_data.h"
#include "log.h"
#include "login/characters.h"
#include "login/login.h"

namespace vlm {

namespace {

// [SECTION] texts and fields

// Upper case of a to z only, as the clients compare names.
std::string upper(std::string s) {
    for (char& c : s)
        if (c >= 'a' && c <= 'z') c = char(c - 'a' + 'A');
    return s;
}

// A text from a client made fit to show to the others: at most `max` bytes, control bytes blanked.
std::string clean(std::string s, size_t max) {
    if (s.size() > max) s.resize(max);
    for (char& c : s)
        if (uint8_t(c) < 32) c = ' ';
    return s;
}

bool blank(const std::string& s) {
    return std::all_of(s.begin(), s.end(), [](char c) { return c == ' '; });
}

// A name in its 32-byte field (31 bytes and the terminator at most).
void put_name(PacketWriter& p, uint32_t offset, const std::string& name) {
    p.size(offset + 32).text(offset, name.substr(0, 31));
}

// A reason in its 256-byte field.
void put_reason(PacketWriter& p, uint32_t offset, const std::string& reason) {
    p.size(offset + 256).text(offset, reason.substr(0, CHAT_REASON_MAX));
}

// The trailing text of a request from `offset`.
std::string trailing(const PacketReader& p, uint32_t offset) {
    return p.length() > offset ? p.text(offset, p.length() - offset) : "";
}

// Name (32) and trailing text: the relayed messages and actions.
std::vector<uint8_t> name_and_text(uint16_t id, const std::string& name, const std::string& text) {
    PacketWriter p(id);
    put_name(p, 6, name);
    return p.text(38, text).finish();
}

std::vector<uint8_t> name_only(uint16_t id, const std::string& name) {
    PacketWriter p(id);
    put_name(p, 6, name);
    return p.finish();
}

// "dd/mm/yy" and "hh:mm" of a time in seconds, in the server's time zone.
void date_and_time(int64_t seconds, char (&date)[9], char (&clock)[6]) {
    std::time_t t = std::time_t(seconds);
    std::tm tm{};
    localtime_r(&t, &tm);
    std::strftime(date, sizeof date, "%d/%m/%y", &tm);
    std::strftime(clock, sizeof clock, "%H:%M", &tm);
}

std::string who(const Session& s) {
    return "client " + std::to_string(s.connection.id) + " (\"" + log_sanitize(s.account.character_name) +
           "\")";
}

// The server's own name and reason when it ejects a flooder (UTF-8 source, Windows-1252 on the wire).
constexpr const char* FLOOD_EJECTOR = "Serveur";
constexpr const char* FLOOD_REASON = "Flood";

} // namespace

// [SECTION] setup

ChatArea::ChatArea(Store& store, std::string welcome) : store_(store), welcome_(std::move(welcome)) {}

void ChatArea::install(Transport& transport, PacketTable& table) {
    auto bind = [this](Handler handler) {
        return
            [this, handler](Transport& t, Session& s, const PacketReader& p) { (this->*handler)(t, s, p); };
    };
    table.set(PACKET_PLAYER_DATA, bind(&ChatArea::on_player_data));
    const std::pair<uint16_t, Handler> handlers[] = {
        {PACKET_GENERAL_SAY, &ChatArea::on_general},
        {PACKET_GENERAL_EMOTE, &ChatArea::on_general},
        {PACKET_MODERATOR_SAY, &ChatArea::on_moderators},
        {PACKET_MODERATOR_EMOTE, &ChatArea::on_moderators},
        {PACKET_PRIVATE_SAY, &ChatArea::on_private},
        {PACKET_PRIVATE_EMOTE, &ChatArea::on_private},
        {PACKET_PLAYER_AWAY, &ChatArea::on_away},
        {PACKET_PLAYER_INFO, &ChatArea::on_info},
        {PACKET_PLAYER_AVATAR, &ChatArea::on_avatar},
        {PACKET_KICK, &ChatArea::on_kick},
        {PACKET_ANNOUNCE, &ChatArea::on_announce},
        {PACKET_CREATION_INFO, &ChatArea::on_creation_info},
        {PACKET_BAN_ADD, &ChatArea::on_ban},
        {PACKET_BAN_REMOVE, &ChatArea::on_unban},
        {PACKET_NEW_DECK, &ChatArea::on_deck},
    };
    for (const auto& entry : handlers) {
        Handler handler = entry.second;
        table.set(entry.first, [this, handler](Transport& t, Session& s, const PacketReader& p) {
            if (admit(t, s, p)) (this->*handler)(t, s, p);
        });
    }
    transport.add_disconnect_handler([this](Transport& t, Session& s) { on_disconnect(t, s); });
}

// [SECTION] presence

void ChatArea::on_player_data(Transport& t, Session& s, const PacketReader& p) {
    SessionAccount& a = s.account;
    if (a.stage != LoginStage::Playing || present(s)) {
        const s_wire_packet* w = wire_packet_find(p.id());
        t.drop(s, std::string("out of order: ") + (w ? w->name : "?"));
        return;
    }
    std::optional<CharacterInfo> c;
    for (const CharacterInfo& each : store_.characters(a.account_id))
        if (each.id == a.character_id) c = each;
    if (!c) {
        t.drop(s, "its character no longer exists");
        return;
    }
    a.access_level = c->access_level;
    std::vector<ShopEntry> catalogue = store_.catalogue();
    t.send(s, player_stats_packet(*c));
    t.send(s, player_cards_packet(store_.cards(c->id)));
    t.send(s, player_skills_packet(store_.skills(c->id), c->stones));
    t.send(s, player_items_packet(store_.items(c->id), catalogue));
    t.send(s, shop_catalogue_packet(catalogue));
    t.send(s, table_list_ ? table_list_() : empty_table_list_packet());
    Presence& presence = present_[s.connection.id];
    presence.guild = c->guild;
    presence.extra_value = c->extra_value;
    presence.refilled_ms = t.now();
    t.send(s, players_packet(t));
    t.send(s, welcome_packet(welcome_));
    t.send(s, PacketWriter(PACKET_PLAYER_DATA).finish());
    for (const ChatLine& line : history_)
        t.send(s, name_and_text(line.packet, line.name, line.text));
    broadcast(t, name_only(PACKET_PLAYER_JOINED, a.character_name), s.connection.id);
    list_changed_ = true;
    log_info("chat", who(s) + " entered");
}

void ChatArea::on_disconnect(Transport& t, Session& s) {
    if (present_.erase(s.connection.id) == 0) return;
    // The transport's reason for a client that stopped answering: the others read "latency".
    bool silent = s.connection.drop_reason.rfind("silent for", 0) == 0;
    broadcast(t, name_only(silent ? PACKET_PLAYER_LAGGED_OUT : PACKET_PLAYER_LEFT, s.account.character_name));
    list_changed_ = true;
}

void ChatArea::tick(Transport& transport) {
    if (!history_unsaved_.empty() && transport.now() - history_saved_ms_ >= CHAT_HISTORY_FLUSH_MS) {
        history_saved_ms_ = transport.now();
        flush_history();
    }
    if (!list_changed_) return;
    const int64_t now = transport.now();
    if (present_.size() > CHAT_LIST_EVERY_STEP &&
        now - list_sent_ms_ < int64_t(present_.size()) * CHAT_LIST_MS_PER_PLAYER)
        return;
    list_changed_ = false;
    list_sent_ms_ = now;
    if (!present_.empty()) broadcast(transport, players_packet(transport));
}

// [SECTION] history

void ChatArea::load_history() {
    std::vector<ChatLine> lines = store_.chat_history(CHAT_HISTORY_LINES);
    history_.assign(lines.begin(), lines.end());
    history_unsaved_.clear();
}

void ChatArea::flush_history() {
    if (history_unsaved_.empty()) return;
    // A failed write loses these lines from the store only: the players present have them.
    if (!store_.add_chat_lines(history_unsaved_, CHAT_HISTORY_LINES))
        log_warning("chat",
                    "the store refused " + std::to_string(history_unsaved_.size()) + " history lines");
    history_unsaved_.clear();
}

void ChatArea::set_status(Session& session, uint8_t status) {
    auto it = present_.find(session.connection.id);
    if (it == present_.end() || it->second.status == status) return;
    it->second.status = status;
    list_changed_ = true;
}

std::vector<uint8_t> ChatArea::players_packet(Transport& t) {
    PacketWriter p(PACKET_PLAYER_LIST);
    uint32_t n = 0;
    for (const auto& [id, presence] : present_) {
        Session* s = t.find(id);
        if (!s) continue;
        uint32_t e = 10 + CHAT_PLAYER_ENTRY * n++;
        p.size(e + CHAT_PLAYER_ENTRY);
        put_name(p, e, s->account.character_name);
        p.u8(e + 32, s->account.access_level).u32(e + 33, presence.extra_value).u8(e + 37, presence.guild);
        p.u8(e + 38, presence.away ? 1 : 0).u8(e + 39, presence.status);
    }
    p.u32(6, n);
    return p.finish();
}

Session* ChatArea::find_player(Transport& t, const std::string& name) {
    const std::string wanted = upper(name);
    for (const auto& entry : present_) {
        Session* s = t.find(entry.first);
        if (s && upper(s->account.character_name) == wanted) return s;
    }
    return nullptr;
}

void ChatArea::broadcast(Transport& t, const std::vector<uint8_t>& packet, uint64_t except, int min_level) {
    // Sending may drop a client whose queue is full; the list is walked by id so that stays safe.
    std::vector<uint64_t> ids;
    ids.reserve(present_.size());
    for (const auto& entry : present_)
        if (entry.first != except) ids.push_back(entry.first);
    for (uint64_t id : ids)
        if (Session* s = t.find(id); s && int(s->account.access_level) >= min_level) t.send(*s, packet);
}

// [SECTION] admission, refusals, moderators' log

bool ChatArea::admit(Transport& t, Session& s, const PacketReader& p) {
    auto it = present_.find(s.connection.id);
    if (it == present_.end()) {
        const s_wire_packet* w = wire_packet_find(p.id());
        t.drop(s, std::string("out of order: ") + (w ? w->name : "?"));
        return false;
    }
    Presence& presence = it->second;
    int64_t now = t.now();
    if (now > presence.refilled_ms) {
        presence.tokens =
            std::min<double>(CHAT_FLOOD_BURST, presence.tokens + double(now - presence.refilled_ms) /
                                                                     double(CHAT_FLOOD_REFILL_MS));
        presence.refilled_ms = now;
    }
    if (presence.tokens >= 1) {
        presence.tokens -= 1;
        presence.refusals = 0;
        return true;
    }
    if (++presence.refusals >= CHAT_FLOOD_KICK_AFTER) {
        log_info("chat", who(s) + " ejected for flooding");
        eject(t, s, FLOOD_EJECTOR, true, FLOOD_REASON);
    } else {
        refuse(t, s, CHAT_FLOOD);
    }
    return false;
}

void ChatArea::refuse(Transport& t, Session& s, uint32_t code) {
    t.send(s, PacketWriter(PACKET_COMMAND_REFUSED).u32(6, code).finish());
}

bool ChatArea::allowed(Transport& t, Session& s, uint8_t level) {
    // The store has the last word: a level changed while the player is connected counts at once.
    if (std::optional<CharacterInfo> c = store_.find_character(s.account.character_name);
        c && c->id == s.account.character_id && c->access_level != s.account.access_level) {
        s.account.access_level = c->access_level;
        list_changed_ = true;
    }
    if (s.account.access_level >= level) return true;
    refuse(t, s, CHAT_NO_RIGHT);
    return false;
}

void ChatArea::moderator_log(Transport& t, uint32_t code, const Session& moderator,
                             const std::string& target) {
    PacketWriter p(PACKET_MODERATOR_LOG);
    p.u32(6, code);
    put_name(p, 10, moderator.account.character_name);
    put_name(p, 42, target);
    broadcast(t, p.finish(), 0, CHAT_LEVEL_MODERATORS);
}

void ChatArea::eject(Transport& t, Session& target, const std::string& by, bool with_reason,
                     const std::string& reason) {
    PacketWriter self(PACKET_SELF_EJECTED);
    self.u8(6, with_reason ? 1 : 0);
    put_name(self, 7, by);
    if (with_reason) self.text(39, reason);
    t.send(target, self.finish());
    t.drop_after_send(target, "ejected by " + log_sanitize(by));
    // Gone from the list now: the others read the ejection instead of a plain departure.
    present_.erase(target.connection.id);
    list_changed_ = true;
    PacketWriter others(PACKET_PLAYER_EJECTED);
    others.u8(6, with_reason ? 1 : 0);
    put_name(others, 7, target.account.character_name);
    put_name(others, 39, by);
    if (with_reason) others.text(71, reason);
    broadcast(t, others.finish());
}

// [SECTION] channels

void ChatArea::on_general(Transport& t, Session& s, const PacketReader& p) {
    std::string text = clean(trailing(p, 6), CHAT_TEXT_MAX);
    if (blank(text)) return;
    broadcast(t, name_and_text(p.id(), s.account.character_name, text), s.connection.id);
    ChatLine line{p.id(), s.account.character_name, text};
    history_.push_back(line);
    if (history_.size() > CHAT_HISTORY_LINES) history_.pop_front();
    // Lines older than the newest CHAT_HISTORY_LINES would be trimmed by the store anyway.
    if (history_unsaved_.size() == CHAT_HISTORY_LINES) history_unsaved_.erase(history_unsaved_.begin());
    history_unsaved_.push_back(std::move(line));
}

void ChatArea::on_moderators(Transport& t, Session& s, const PacketReader& p) {
    if (!allowed(t, s, CHAT_LEVEL_MODERATORS)) return;
    std::string text = clean(trailing(p, 6), CHAT_TEXT_MAX);
    if (blank(text)) return;
    broadcast(t, name_and_text(p.id(), s.account.character_name, text), s.connection.id,
              CHAT_LEVEL_MODERATORS);
}

void ChatArea::on_private(Transport& t, Session& s, const PacketReader& p) {
    Session* to = find_player(t, p.text(6, 32));
    if (!to) return refuse(t, s, CHAT_NOT_CONNECTED);
    std::string text = clean(trailing(p, 38), CHAT_TEXT_MAX);
    if (blank(text)) return;
    if (to != &s) t.send(*to, name_and_text(p.id(), s.account.character_name, text));
    const Presence& away = present_[to->connection.id];
    if (away.away) {
        PacketWriter notice(PACKET_PRIVATE_AWAY);
        notice.u8(6, away.reason.empty() ? 0 : 1);
        put_name(notice, 7, to->account.character_name);
        put_reason(notice, 39, away.reason);
        t.send(s, notice.finish());
    }
}

void ChatArea::on_away(Transport& t, Session& s, const PacketReader& p) {
    Presence& me = present_[s.connection.id];
    std::string reason = clean(trailing(p, 6), CHAT_REASON_MAX);
    if (blank(reason)) reason.clear();
    const std::string& name = s.account.character_name;
    if (me.away && reason.empty()) {
        me.away = false;
        me.reason.clear();
        t.send(s, PacketWriter(PACKET_SELF_BACK).finish());
        broadcast(t, name_only(PACKET_PLAYER_BACK, name), s.connection.id);
    } else if (me.away) {
        me.reason = reason;
        t.send(s, PacketWriter(PACKET_SELF_AWAY_REASON).finish());
        PacketWriter others(PACKET_PLAYER_AWAY_REASON);
        put_name(others, 6, name);
        put_reason(others, 38, reason);
        broadcast(t, others.finish(), s.connection.id);
        return; // the list shows no reason: it has not changed
    } else {
        me.away = true;
        me.reason = reason;
        t.send(s, PacketWriter(PACKET_SELF_AWAY).finish());
        PacketWriter others(PACKET_PLAYER_AWAY);
        others.u8(6, reason.empty() ? 0 : 1);
        put_name(others, 7, name);
        put_reason(others, 39, reason);
        broadcast(t, others.finish(), s.connection.id);
    }
    list_changed_ = true;
}

// [SECTION] player information

void ChatArea::on_info(Transport& t, Session& s, const PacketReader& p) {
    Session* target = find_player(t, p.text(6, 32));
    std::optional<CharacterInfo> c;
    if (target) c = store_.find_character(target->account.character_name);
    if (!target || !c) return refuse(t, s, CHAT_NOT_CONNECTED);
    const Presence& presence = present_[target->connection.id];
    PacketWriter info(PACKET_PLAYER_INFO);
    put_name(info, 6, c->name);
    info.u8(38, target->account.access_level).u8(39, c->guild).u8(40, c->level);
    info.u8(41, presence.away ? 1 : 0).u8(42, presence.status).u32(43, c->points).u32(47, c->money);
    size_t cards = store_.cards(c->id).size();
    info.u16(51, uint16_t(std::min<size_t>(cards, 0xFFFF)))
        .u16(53, c->won)
        .u16(55, c->lost)
        .u16(57, c->drawn);
    info.u32(59, c->avatar_number).size(95);
    info.bytes(63, c->avatar_key.data(), uint32_t(std::min(c->avatar_key.size(), STORE_AVATAR_KEY_SIZE)));
    info.u8(95, presence.away && !presence.reason.empty() ? 1 : 0);
    put_reason(info, 96, presence.away ? presence.reason : "");
    t.send(s, info.finish());
}

void ChatArea::on_avatar(Transport& t, Session& s, const PacketReader& p) {
    uint32_t number = p.u32(6);
    std::optional<Avatar> avatar;
    if (number) avatar = store_.avatar(number);
    t.send(s, avatar_answer_packet(PACKET_PLAYER_AVATAR, 0, avatar));
}

// [SECTION] moderator commands

void ChatArea::on_kick(Transport& t, Session& s, const PacketReader& p) {
    if (!allowed(t, s, CHAT_LEVEL_KICK)) return;
    Session* target = find_player(t, p.text(7, 32));
    if (!target) return refuse(t, s, CHAT_NOT_CONNECTED);
    if (target->account.access_level >= s.account.access_level) return refuse(t, s, CHAT_NO_RIGHT_ON_PLAYER);
    // The reason form with an empty reason (a kick typed in a private conversation) is a kick
    // without a reason: the others would read an empty one.
    std::string reason = p.u8(6) ? clean(trailing(p, 39), CHAT_REASON_MAX) : "";
    bool with_reason = !blank(reason);
    std::string name = target->account.character_name;
    log_info("chat", who(s) + " ejects " + who(*target));
    eject(t, *target, s.account.character_name, with_reason, reason);
    moderator_log(t, 1, s, name);
}

void ChatArea::on_announce(Transport& t, Session& s, const PacketReader& p) {
    if (!allowed(t, s, CHAT_LEVEL_ANNOUNCE)) return;
    std::string text = clean(trailing(p, 6), CHAT_TEXT_MAX);
    if (blank(text)) return;
    broadcast(t, name_and_text(PACKET_ANNOUNCE, s.account.character_name, text));
    moderator_log(t, 2, s, "");
}

void ChatArea::on_creation_info(Transport& t, Session& s, const PacketReader& p) {
    if (!allowed(t, s, CHAT_LEVEL_CREATION_INFO)) return;
    std::optional<CharacterInfo> c = store_.find_character(p.text(6, 32));
    std::optional<CreationTimes> times;
    if (c) times = store_.creation_times(c->name);
    if (!c || !times) return refuse(t, s, CHAT_BAN_NO_PLAYER);
    if (c->access_level >= s.account.access_level) return refuse(t, s, CHAT_NO_RIGHT_ON_PLAYER);
    char account_date[9], account_time[6], character_date[9], character_time[6];
    date_and_time(times->account_s, account_date, account_time);
    date_and_time(times->character_s, character_date, character_time);
    PacketWriter info(PACKET_CREATION_INFO);
    put_name(info, 6, c->name);
    // Dates and times fill their fields exactly, without a terminator.
    info.bytes(38, account_date, 8).bytes(46, account_time, 5);
    info.bytes(51, character_date, 8).bytes(59, character_time, 5);
    t.send(s, info.finish());
    moderator_log(t, 3, s, c->name);
}

uint8_t ChatArea::ban_level(const CharacterInfo& c, bool account) {
    // An account ban shuts out every character of the account: the highest of them counts.
    uint8_t level = c.access_level;
    if (account)
        for (const CharacterInfo& other : store_.characters(c.account_id))
            level = std::max(level, other.access_level);
    return level;
}

void ChatArea::on_ban(Transport& t, Session& s, const PacketReader& p) {
    if (!allowed(t, s, CHAT_LEVEL_BAN)) return;
    std::optional<CharacterInfo> c = store_.find_character(p.text(6, 32));
    if (!c) return refuse(t, s, CHAT_BAN_NO_PLAYER);
    bool account = p.u8(38) != 0;
    if (ban_level(*c, account) >= s.account.access_level) return refuse(t, s, CHAT_NO_RIGHT_ON_PLAYER);
    std::string reason = clean(trailing(p, 39), CHAT_REASON_MAX);
    StoreResult r = StoreResult::Failed;
    if (account) {
        std::optional<AccountInfo> a = store_.find_account_by_id(c->account_id);
        if (!a) return refuse(t, s, CHAT_BAN_NO_PLAYER);
        if (a->banned) return refuse(t, s, CHAT_ACCOUNT_BANNED_ALREADY);
        r = store_.set_account_ban(a->identifier, true, reason);
    } else {
        if (c->banned) return refuse(t, s, CHAT_CHARACTER_BANNED_ALREADY);
        r = store_.set_character_ban(c->name, true, reason);
    }
    if (r != StoreResult::Done) {
        log_warning("chat", who(s) + ": the store refused a ban");
        return;
    }
    log_info("chat", who(s) + " bans the " + (account ? "account of \"" : "character \"") +
                         log_sanitize(c->name) + "\": " + log_sanitize(reason));
    t.send(s, PacketWriter(PACKET_BAN_ADD).finish());
    moderator_log(t, 4, s, c->name);
}

void ChatArea::on_unban(Transport& t, Session& s, const PacketReader& p) {
    if (!allowed(t, s, CHAT_LEVEL_BAN)) return;
    std::optional<CharacterInfo> c = store_.find_character(p.text(6, 32));
    if (!c) return refuse(t, s, CHAT_UNBAN_NO_PLAYER);
    bool account = p.u8(38) != 0;
    if (ban_level(*c, account) >= s.account.access_level) return refuse(t, s, CHAT_NO_RIGHT_ON_PLAYER);
    StoreResult r = StoreResult::Failed;
    if (account) {
        std::optional<AccountInfo> a = store_.find_account_by_id(c->account_id);
        if (!a) return refuse(t, s, CHAT_UNBAN_NO_PLAYER);
        if (!a->banned) return refuse(t, s, CHAT_ACCOUNT_NOT_BANNED);
        r = store_.set_account_ban(a->identifier, false, "");
    } else {
        if (!c->banned) return refuse(t, s, CHAT_CHARACTER_NOT_BANNED);
        r = store_.set_character_ban(c->name, false, "");
    }
    if (r != StoreResult::Done) {
        log_warning("chat", who(s) + ": the store refused an unban");
        return;
    }
    log_info("chat", who(s) + " lifts the ban of the " + (account ? "account of \"" : "character \"") +
                         log_sanitize(c->name) + "\"");
    t.send(s, PacketWriter(PACKET_BAN_REMOVE).finish());
    moderator_log(t, 5, s, c->name);
}

void ChatArea::on_deck(Transport& t, Session& s, const PacketReader& p) {
    if (!allowed(t, s, CHAT_LEVEL_DECK)) return;
    Session* target = find_player(t, p.text(6, 32));
    if (!target) return refuse(t, s, CHAT_NOT_CONNECTED);
    if (target->account.access_level >= s.account.access_level) return refuse(t, s, CHAT_NO_RIGHT_ON_PLAYER);
    int64_t character = target->account.character_id;
    if (store_.cards(character).size() > 4) return refuse(t, s, CHAT_DECK_TOO_MANY_CARDS);
    if (!store_.add_cards(character, starter_kit().cards)) {
        log_warning("chat", who(s) + ": the store refused a new deck");
        return;
    }
    log_info("chat", who(s) + " gives a new deck to " + who(*target));
    t.send(*target, player_cards_packet(store_.cards(character)));
    t.send(*target, PacketWriter(PACKET_NEW_DECK).finish());
    moderator_log(t, 6, s, target->account.character_name);
}

// [SECTION] game announcements

void ChatArea::announce_game_start(Transport& transport, const std::vector<std::string>& names) {
    PacketWriter p(PACKET_GAME_STARTED);
    size_t n = std::min<size_t>(names.size(), 4);
    p.u8(6, uint8_t(n));
    for (size_t i = 0; i < n; ++i)
        put_name(p, uint32_t(7 + 32 * i), names[i]);
    broadcast(transport, p.finish());
}

void ChatArea::announce_game_end(Transport& transport, bool sides, const std::vector<GameScore>& scores) {
    PacketWriter p(PACKET_GAME_ENDED);
    size_t n = std::min<size_t>(scores.size(), 4);
    p.u8(6, uint8_t(n)).u8(7, sides ? 1 : 0).size(8 + 34 * 4);
    for (size_t i = 0; i < n; ++i) {
        uint32_t e = uint32_t(8 + 34 * i);
        p.u8(e, scores[i].score).u8(e + 1, scores[i].side);
        put_name(p, e + 2, scores[i].name);
    }
    broadcast(transport, p.finish());
}

void ChatArea::announce_game_cancelled(Transport& transport, const std::vector<std::string>& names) {
    PacketWriter p(PACKET_GAME_CANCELLED);
    size_t n = std::min<size_t>(names.size(), 4);
    p.u8(6, uint8_t(n));
    for (size_t i = 0; i < n; ++i)
        put_name(p, uint32_t(7 + 32 * i), names[i]);
    broadcast(transport, p.finish());
}

} // namespace vlm
