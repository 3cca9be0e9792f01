// The tables area (see tables.h for the decisions). Texts from clients reach the log through
// log_sanitize only; table passwords never reach it.
#include "tables/tables.h"

#include <sodium.h>

#include <algorithm>

#include "log.h"

namespace vlm {

namespace {

constexpr uint32_t NAME_FIELD = 32;
constexpr uint32_t SEAT_SIZE = 76;
constexpr uint8_t OPTION_COUNTS[3] = {2, 5, 2}; // match type, time per turn, stake
const char* const DEFAULT_NAME = "Velmora !";

std::string who(const Session& session) {
    return "client " + std::to_string(session.connection.id) + " (" + session.connection.peer + ")";
}

bool has_control_bytes(const std::string& text) {
    return std::any_of(text.begin(), text.end(), [](char c) { return uint8_t(c) < 0x20; });
}

std::string fold(std::string text) {
    for (char& c : text)
        if (c >= 'A' && c <= 'Z') c = char(c - 'A' + 'a');
    return text;
}

void hash_password(const std::string& password, const std::array<uint8_t, 16>& key,
                   std::array<uint8_t, 32>& out) {
    crypto_generichash(out.data(), out.size(), reinterpret_cast<const unsigned char*>(password.data()),
                       password.size(), key.data(), key.size());
}

std::vector<uint8_t> seat_packet(uint16_t id, int seat) {
    return PacketWriter(id).u8(6, uint8_t(seat)).finish();
}

} // namespace

uint8_t GameTable::taken() const {
    return uint8_t(std::count_if(seats.begin(), seats.end(), [](const TableSeat& s) { return s.taken(); }));
}

uint8_t GameTable::not_closed() const {
    return uint8_t(std::count_if(seats.begin(), seats.end(),
                                 [](const TableSeat& s) { return s.kind != SeatKind::Closed; }));
}

TablesArea::TablesArea(Store& store, TablesLimits limits)
    : store_(store), limits_(limits),
      in_lobby_([](const Session& s) { return s.account.stage == LoginStage::Playing; }) {}

void TablesArea::install(Transport& transport, PacketTable& table) {
    // Every table packet needs a chosen character: before that it is out of order.
    auto bind = [this](Handler handler) {
        return [this, handler](Transport& t, Session& s, const PacketReader& p) {
            if (s.account.stage != LoginStage::Playing) {
                const s_wire_packet* w = wire_packet_find(p.id());
                t.drop(s, std::string("out of order: ") + (w ? w->name : "?"));
                return;
            }
            (this->*handler)(t, s, p);
        };
    };
    table.set(PACKET_TABLE_CREATE, bind(&TablesArea::on_create));
    table.set(PACKET_TABLE_JOIN, bind(&TablesArea::on_join));
    table.set(PACKET_TABLE_LEAVE, bind(&TablesArea::on_leave));
    table.set(PACKET_SEAT_AVATAR_REQUEST, bind(&TablesArea::on_avatar));
    table.set(PACKET_SEAT_OPEN_CLOSE, bind(&TablesArea::on_open_close));
    table.set(PACKET_SEAT_EJECT, bind(&TablesArea::on_eject));
    table.set(PACKET_TABLE_CONFIGURE, bind(&TablesArea::on_configure));
    table.set(PACKET_TABLE_TEAM, bind(&TablesArea::on_team));
    table.set(PACKET_MATCH_START, bind(&TablesArea::on_start));
    table.set(PACKET_PLAYER_READY, bind(&TablesArea::on_ready));
    table.set(PACKET_TABLE_SAY, bind(&TablesArea::on_say));
    table.set(PACKET_TABLE_EMOTE, bind(&TablesArea::on_say));
    table.set(PACKET_TABLE_WHISPER, bind(&TablesArea::on_whisper));
    transport.add_disconnect_handler([this](Transport& t, Session& s) { on_disconnect(t, s); });
}

// [SECTION] records

std::vector<uint8_t> TablesArea::entry(const GameTable& table) {
    PacketWriter w(0);
    const uint32_t b = WIRE_HEADER_SIZE; // written after a header, then cut off
    w.size(b + TABLE_ENTRY_SIZE);
    w.u16(b + 0, table.number).u8(b + 2, table.has_password);
    w.bytes(b + 3, table.name.data(), uint32_t(std::min<size_t>(table.name.size(), NAME_FIELD - 1)));
    w.u8(b + 35, table.taken()).u8(b + 36, table.not_closed()).u8(b + 37, table.match_type == 1);
    for (int j = 0; j < TABLE_SEATS; ++j) {
        const TableSeat& s = table.seats[j];
        const uint32_t o = b + 38 + SEAT_SIZE * uint32_t(j);
        int32_t id = s.kind == SeatKind::Player     ? int32_t(s.character_id)
                     : s.kind == SeatKind::Computer ? TABLE_SEAT_COMPUTER_ID
                     : s.kind == SeatKind::Open     ? TABLE_SEAT_OPEN_ID
                                                    : TABLE_SEAT_CLOSED_ID;
        w.u32(o, uint32_t(id));
        if (!s.taken()) continue;
        w.bytes(o + 4, s.name.data(), uint32_t(std::min<size_t>(s.name.size(), NAME_FIELD - 1)));
        w.u8(o + 36, s.level).u8(o + 37, s.win_rate).u32(o + 38, s.avatar_number);
        // The key fills its field exactly, without a terminator.
        w.bytes(o + 42, s.avatar_key.data(), uint32_t(std::min<size_t>(s.avatar_key.size(), 32)));
        w.u8(o + 74, s.team).u8(o + 75, s.ready);
    }
    w.u8(b + 342, table.leader).u8(b + 343, table.playing);
    const std::vector<uint8_t>& all = w.finish();
    return std::vector<uint8_t>(all.begin() + b, all.end());
}

std::vector<uint8_t> TablesArea::list_packet() const {
    PacketWriter w(PACKET_TABLE_LIST);
    w.u32(6, uint32_t(tables_.size()));
    uint32_t at = 10;
    for (const auto& [number, table] : tables_) {
        std::vector<uint8_t> e = entry(table);
        w.bytes(at, e.data(), uint32_t(e.size()));
        at += TABLE_ENTRY_SIZE;
    }
    return w.size(10).finish();
}

const GameTable* TablesArea::table(uint16_t number) const {
    auto it = tables_.find(number);
    return it == tables_.end() ? nullptr : &it->second;
}

// [SECTION] sending

void TablesArea::send_settings(Transport& t, Session& s, const GameTable& table) {
    const TableSeat& seat = table.seats[s.table.seat];
    PacketWriter w(PACKET_TABLE_SETTINGS);
    w.u16(6, table.number).u8(8, table.leader == s.table.seat).u8(9, table.match_type);
    w.u8(10, table.turn_time).u8(11, table.stake).u8(12, seat.team);
    t.send(s, w.finish());
}

void TablesArea::send_seated(Transport& t, const GameTable& table, const std::vector<uint8_t>& packet,
                             uint64_t except) {
    for (const TableSeat& seat : table.seats)
        if (seat.kind == SeatKind::Player && seat.connection != except)
            if (Session* s = t.find(seat.connection)) t.send(*s, packet);
}

void TablesArea::announce_record(Transport& t, const GameTable& table) {
    std::vector<uint8_t> e = entry(table);
    PacketWriter record(PACKET_TABLE_LIST_ENTRY);
    record.bytes(6, e.data(), uint32_t(e.size()));
    const std::vector<uint8_t>& rec = record.finish();
    const std::vector<uint8_t> notice = PacketWriter(PACKET_TABLE_CHANGED).u16(6, table.number).finish();
    t.for_each([&](Session& s) {
        if (!in_lobby(s)) return;
        t.send(s, rec);
        t.send(s, notice);
    });
}

void TablesArea::announce(Transport& t, const GameTable& table, uint64_t skip_settings) {
    announce_record(t, table);
    // During the match the room is not shown; match_over() sends the settings again.
    if (table.playing) return;
    // The record clears the seated clients' own leader mark: the settings put it back.
    for (const TableSeat& seat : table.seats)
        if (seat.kind == SeatKind::Player && seat.connection != skip_settings)
            if (Session* s = t.find(seat.connection)) send_settings(t, *s, table);
}

void TablesArea::announce_removed(Transport& t, uint16_t number) {
    const std::vector<uint8_t> removed = PacketWriter(PACKET_TABLE_LIST_REMOVE).u16(6, number).finish();
    const std::vector<uint8_t> notice = PacketWriter(PACKET_TABLE_CHANGED).u16(6, number).finish();
    t.for_each([&](Session& s) {
        if (!in_lobby(s)) return;
        t.send(s, removed);
        t.send(s, notice);
    });
}

void TablesArea::seat_notices(Transport& t, const GameTable& table, int seat, uint64_t requester) {
    for (const TableSeat& other : table.seats) {
        if (other.kind != SeatKind::Player) continue;
        if (Session* s = t.find(other.connection))
            t.send(*s,
                   seat_packet(other.connection == requester ? PACKET_SEAT_DONE : PACKET_SEAT_CHANGED, seat));
    }
}

// [SECTION] helpers

bool TablesArea::allowed(Budget& budget, uint32_t burst, int64_t refill_ms, int64_t now) {
    if (!budget.started) {
        budget = Budget{burst, now, true};
    } else if (now > budget.last_ms && refill_ms > 0) {
        int64_t gained = (now - budget.last_ms) / refill_ms;
        if (gained > 0) {
            budget.tokens = uint32_t(std::min<int64_t>(burst, budget.tokens + gained));
            budget.last_ms += gained * refill_ms;
        }
    }
    if (budget.tokens == 0) return false;
    --budget.tokens;
    return true;
}

bool TablesArea::request_allowed(Transport& t, Session& s) {
    if (allowed(floods_[s.connection.id].requests, limits_.request_burst, limits_.request_refill_ms, t.now()))
        return true;
    log_info("tables", who(s) + ": table request over the flood budget, dropped");
    return false;
}

bool TablesArea::chat_allowed(Transport& t, Session& s) {
    if (allowed(floods_[s.connection.id].chat, limits_.chat_burst, limits_.chat_refill_ms, t.now()))
        return true;
    log_info("tables", who(s) + ": table chat over the flood budget, dropped");
    return false;
}

GameTable* TablesArea::seated_table(Session& s) {
    if (!s.table.seated) return nullptr;
    auto it = tables_.find(s.table.number);
    return it == tables_.end() ? nullptr : &it->second;
}

uint8_t TablesArea::smaller_team(const GameTable& table, int except_seat) const {
    int counts[3] = {0, 0, 0};
    for (int j = 0; j < TABLE_SEATS; ++j)
        if (j != except_seat && table.seats[j].taken() && table.seats[j].team <= 2)
            ++counts[table.seats[j].team];
    return counts[2] < counts[1] ? 2 : 1;
}

void TablesArea::set_teams(GameTable& table) {
    for (int j = 0; j < TABLE_SEATS; ++j) {
        TableSeat& s = table.seats[j];
        s.team = table.match_type == 1 && s.taken() ? uint8_t(1 + j % 2) : 0;
    }
}

bool TablesArea::seat_player(GameTable& table, int seat, Session& s) {
    std::optional<CharacterInfo> character;
    for (const CharacterInfo& c : store_.characters(s.account.account_id))
        if (c.id == s.account.character_id) character = c;
    if (!character) return false;
    TableSeat& st = table.seats[seat];
    st = TableSeat{};
    st.kind = SeatKind::Player;
    st.connection = s.connection.id;
    st.character_id = character->id;
    st.name = character->name;
    st.level = character->level;
    uint32_t games = uint32_t(character->won) + character->lost + character->drawn;
    st.win_rate = games ? uint8_t(uint32_t(character->won) * 100 / games) : 0;
    st.avatar_number = character->avatar_number;
    st.avatar_key = character->avatar_key;
    st.seated_order = ++seat_counter_;
    if (table.match_type == 1) st.team = smaller_team(table, seat);
    s.table.seated = true;
    s.table.number = table.number;
    s.table.seat = uint8_t(seat);
    return true;
}

void TablesArea::answer_seated(Transport& t, Session& s, const GameTable& table) {
    t.send(s, PacketWriter(PACKET_TABLE_CREATE).u8(6, TABLE_SEATED).u32(7, table.number).finish());
    send_settings(t, s, table);
    t.send(s, PacketWriter(PACKET_SEATS_REFRESH).finish());
}

// [SECTION] lobby: create, join, leave

void TablesArea::on_create(Transport& t, Session& s, const PacketReader& p) {
    if (!request_allowed(t, s)) return;
    std::string name = p.text(7, NAME_FIELD);
    const bool with_password = p.u8(6) != 0;
    std::string password = with_password ? p.text(39, TABLE_PASSWORD_MAX) : std::string();
    if (name.size() > TABLE_NAME_MAX || has_control_bytes(name) || has_control_bytes(password)) {
        t.drop(s, "table name or password that the client cannot send");
        return;
    }
    auto answer = [&](TableAnswer a) {
        t.send(s, PacketWriter(PACKET_TABLE_CREATE).u8(6, a).size(11).finish());
    };
    if (s.table.seated) return answer(TABLE_ALREADY_SEATED);
    if (tables_.size() >= limits_.max_tables) return answer(TABLE_LIMIT_REACHED);
    if (store_.cards(s.account.character_id).size() < 5) return answer(TABLE_NOT_ENOUGH_CARDS);
    if (name.find_first_not_of(' ') == std::string::npos) name = DEFAULT_NAME;
    uint16_t number = 0;
    while (tables_.count(number))
        ++number;
    GameTable table;
    table.number = number;
    table.name = name;
    if (!password.empty()) {
        table.has_password = true;
        randombytes_buf(table.password_key.data(), table.password_key.size());
        hash_password(password, table.password_key, table.password_hash);
        sodium_memzero(password.data(), password.size());
    }
    if (!seat_player(table, 0, s)) {
        t.drop(s, "plays a character that no longer exists");
        return;
    }
    table.leader = 0;
    GameTable& stored = tables_[number] = std::move(table);
    log_info("tables",
             who(s) + ": opens table " + std::to_string(number + 1) + " \"" + log_sanitize(name) + "\"");
    announce(t, stored, s.connection.id);
    answer_seated(t, s, stored);
}

void TablesArea::on_join(Transport& t, Session& s, const PacketReader& p) {
    if (!request_allowed(t, s)) return;
    auto answer = [&](TableAnswer a) {
        t.send(s, PacketWriter(PACKET_TABLE_CREATE).u8(6, a).size(11).finish());
    };
    if (s.table.seated) return answer(TABLE_ALREADY_SEATED);
    auto it = tables_.find(p.u16(6));
    if (it == tables_.end()) return answer(TABLE_FULL);
    GameTable& table = it->second;
    if (table.playing) return answer(TABLE_PLAYING);
    auto open = std::find_if(table.seats.begin(), table.seats.end(),
                             [](const TableSeat& seat) { return seat.kind == SeatKind::Open; });
    if (open == table.seats.end()) return answer(TABLE_FULL);
    if (table.has_password) {
        std::string password = p.text(8, TABLE_PASSWORD_MAX);
        std::array<uint8_t, 32> given{};
        hash_password(password, table.password_key, given);
        sodium_memzero(password.data(), password.size());
        if (sodium_memcmp(given.data(), table.password_hash.data(), given.size()) != 0) {
            log_info("tables", who(s) + ": wrong password for table " + std::to_string(table.number + 1));
            return answer(TABLE_WRONG_PASSWORD);
        }
    }
    if (store_.cards(s.account.character_id).size() < 5) return answer(TABLE_NOT_ENOUGH_CARDS);
    const int seat = int(open - table.seats.begin());
    if (!seat_player(table, seat, s)) {
        t.drop(s, "plays a character that no longer exists");
        return;
    }
    log_info("tables", who(s) + ": joins table " + std::to_string(table.number + 1));
    announce(t, table, s.connection.id);
    answer_seated(t, s, table);
    PacketWriter joined(PACKET_TABLE_PLAYER_JOINED);
    joined.text(6, table.seats[seat].name).size(6 + NAME_FIELD);
    send_seated(t, table, joined.finish(), s.connection.id);
    for (const TableSeat& other : table.seats)
        if (other.kind == SeatKind::Player && other.connection != s.connection.id)
            if (Session* o = t.find(other.connection)) t.send(*o, seat_packet(PACKET_SEAT_CHANGED, seat));
}

void TablesArea::on_leave(Transport& t, Session& s, const PacketReader&) {
    if (!request_allowed(t, s)) return;
    if (!seated_table(s)) {
        t.send(s, PacketWriter(PACKET_TABLE_LEFT).u8(6, TABLE_LEFT_NOT_SEATED).finish());
        return;
    }
    unseat(t, s, TABLE_LEFT_DONE, true);
}

void TablesArea::on_disconnect(Transport& t, Session& s) {
    floods_.erase(s.connection.id);
    if (seated_table(s)) unseat(t, s, TABLE_LEFT_DONE, false);
}

void TablesArea::unseat(Transport& t, Session& s, uint8_t left_code, bool tell_player, uint64_t requester) {
    GameTable* table = seated_table(s);
    const int seat = s.table.seat;
    if (!table || table->seats[seat].kind != SeatKind::Player ||
        table->seats[seat].connection != s.connection.id) {
        s.end_table();
        return;
    }
    const std::string name = table->seats[seat].name;
    table->seats[seat] = TableSeat{};
    s.end_table();
    if (tell_player) t.send(s, PacketWriter(PACKET_TABLE_LEFT).u8(6, left_code).finish());
    log_info("tables", who(s) +
                           (left_code == TABLE_LEFT_EJECTED ? ": ejected from table " : ": leaves table ") +
                           std::to_string(table->number + 1));
    // No player left (computers do not keep a table): the table goes.
    int next_leader = -1;
    for (int j = 0; j < TABLE_SEATS; ++j)
        if (table->seats[j].kind == SeatKind::Player &&
            (next_leader < 0 || table->seats[j].seated_order < table->seats[next_leader].seated_order))
            next_leader = j;
    if (next_leader < 0) {
        const uint16_t number = table->number;
        tables_.erase(number);
        announce_removed(t, number);
        return;
    }
    const bool new_leader = seat == table->leader;
    if (new_leader) {
        table->leader = uint8_t(next_leader);
        table->seats[next_leader].ready = false;
    }
    announce(t, *table);
    PacketWriter left(PACKET_TABLE_PLAYER_LEFT);
    left.text(6, name).size(6 + NAME_FIELD).u8(38, left_code == TABLE_LEFT_EJECTED);
    send_seated(t, *table, left.finish());
    if (new_leader)
        send_seated(t, *table, PacketWriter(PACKET_SEATS_REFRESH).finish());
    else
        seat_notices(t, *table, seat, requester);
}

// [SECTION] room: seats, settings, team, ready, start

void TablesArea::on_avatar(Transport& t, Session& s, const PacketReader& p) {
    if (!allowed(floods_[s.connection.id].avatars, limits_.avatar_burst, limits_.avatar_refill_ms, t.now())) {
        log_info("tables", who(s) + ": avatar request over the flood budget, dropped");
        return;
    }
    const GameTable* table = seated_table(s);
    const uint8_t seat = p.u8(8);
    std::optional<Avatar> avatar;
    if (table && table->number == p.u16(6) && seat < TABLE_SEATS &&
        table->seats[seat].kind == SeatKind::Player && table->seats[seat].avatar_number)
        avatar = store_.avatar(table->seats[seat].avatar_number);
    // Anything else: the answer says that no data follows, and the client ignores it.
    PacketWriter answer(PACKET_SEAT_AVATAR);
    answer.u8(6, seat).size(48);
    if (avatar && !avatar->data.empty()) {
        answer.u8(7, 1).u32(8, avatar->number).u32(12, uint32_t(avatar->data.size()));
        answer.bytes(16, avatar->key.data(), uint32_t(std::min<size_t>(avatar->key.size(), 32)));
        answer.bytes(48, avatar->data.data(), uint32_t(avatar->data.size()));
    }
    t.send(s, answer.finish());
}

void TablesArea::on_open_close(Transport& t, Session& s, const PacketReader& p) {
    if (!request_allowed(t, s)) return;
    GameTable* table = seated_table(s);
    if (!table || table->playing) return;
    const bool open = p.u8(8) == 1;
    const uint8_t seat = p.u8(9);
    const bool leader = table->leader == s.table.seat;
    auto refuse = [&] {
        if (seat >= TABLE_SEATS)
            t.send(s, PacketWriter(PACKET_SEATS_REFRESH).finish());
        else
            t.send(s, seat_packet(leader ? PACKET_SEAT_DONE : PACKET_SEAT_REFRESH, seat));
    };
    if (!leader || p.u16(6) != table->number || seat >= TABLE_SEATS) return refuse();
    TableSeat& st = table->seats[seat];
    if (!open && st.kind == SeatKind::Open) {
        st.kind = SeatKind::Closed;
    } else if (open && st.kind == SeatKind::Closed) {
        st = TableSeat{};
        st.kind = SeatKind::Computer;
        st.name = "Ordinateur " + std::to_string(seat + 1);
        st.level = 1;
        st.win_rate = 50;
        st.ready = true;
        st.seated_order = ++seat_counter_;
        if (table->match_type == 1) st.team = smaller_team(*table, seat);
    } else {
        return refuse();
    }
    announce(t, *table);
    seat_notices(t, *table, seat, s.connection.id);
}

void TablesArea::on_eject(Transport& t, Session& s, const PacketReader& p) {
    if (!request_allowed(t, s)) return;
    GameTable* table = seated_table(s);
    if (!table || table->playing) return;
    const uint8_t seat = p.u8(8);
    const bool leader = table->leader == s.table.seat;
    if (!leader || p.u16(6) != table->number || seat >= TABLE_SEATS || seat == s.table.seat ||
        !table->seats[seat].taken()) {
        if (seat >= TABLE_SEATS)
            t.send(s, PacketWriter(PACKET_SEATS_REFRESH).finish());
        else
            t.send(s, seat_packet(leader ? PACKET_SEAT_DONE : PACKET_SEAT_REFRESH, seat));
        return;
    }
    if (table->seats[seat].kind == SeatKind::Player) {
        Session* ejected = t.find(table->seats[seat].connection);
        // The leader stays, so the table does too; its own request is answered on that seat.
        if (ejected) return unseat(t, *ejected, TABLE_LEFT_EJECTED, true, s.connection.id);
    }
    const std::string name = table->seats[seat].name;
    table->seats[seat] = TableSeat{};
    announce(t, *table);
    PacketWriter left(PACKET_TABLE_PLAYER_LEFT);
    left.text(6, name).size(6 + NAME_FIELD).u8(38, 1);
    send_seated(t, *table, left.finish());
    seat_notices(t, *table, seat, s.connection.id);
}

void TablesArea::on_configure(Transport& t, Session& s, const PacketReader& p) {
    if (!request_allowed(t, s)) return;
    GameTable* table = seated_table(s);
    if (!table || table->playing) return;
    const uint8_t option = p.u8(6), index = p.u8(7);
    if (table->leader != s.table.seat || option > 2 || index >= OPTION_COUNTS[option]) {
        send_settings(t, s, *table);
        return;
    }
    bool teams_changed = false;
    if (option == 0) {
        teams_changed = table->match_type != index;
        table->match_type = index;
        if (teams_changed) set_teams(*table);
    } else if (option == 1) {
        table->turn_time = index;
    } else {
        table->stake = index;
    }
    t.send(s, PacketWriter(PACKET_TABLE_CONFIGURE).finish());
    announce(t, *table);
    if (teams_changed) send_seated(t, *table, PacketWriter(PACKET_SEATS_REFRESH).finish());
}

void TablesArea::on_team(Transport& t, Session& s, const PacketReader& p) {
    if (!request_allowed(t, s)) return;
    GameTable* table = seated_table(s);
    if (!table || table->playing) return;
    const uint8_t team = p.u8(6);
    TableSeat& st = table->seats[s.table.seat];
    if (table->match_type != 1 || team < 1 || team > 2 || team == st.team) {
        send_settings(t, s, *table);
        t.send(s, seat_packet(PACKET_SEAT_DONE, s.table.seat));
        return;
    }
    st.team = team;
    announce(t, *table);
    seat_notices(t, *table, s.table.seat, s.connection.id);
}

void TablesArea::on_ready(Transport& t, Session& s, const PacketReader&) {
    if (!request_allowed(t, s)) return;
    GameTable* table = seated_table(s);
    if (!table || table->playing) return;
    TableSeat& st = table->seats[s.table.seat];
    // The leader starts rather than getting ready: nothing changes.
    if (table->leader == s.table.seat) return t.send(s, seat_packet(PACKET_SEAT_DONE, s.table.seat));
    st.ready = !st.ready;
    announce(t, *table);
    seat_notices(t, *table, s.table.seat, s.connection.id);
}

void TablesArea::on_start(Transport& t, Session& s, const PacketReader&) {
    if (!request_allowed(t, s)) return;
    GameTable* table = seated_table(s);
    if (!table || table->playing) return;
    auto refuse = [&](TableStartRefusal r) { t.send(s, PacketWriter(PACKET_MATCH_START).u8(6, r).finish()); };
    if (table->leader != s.table.seat) return refuse(TABLE_START_NOT_LEADER);
    if (table->taken() < 2) return refuse(TABLE_START_PLAYERS_MISSING);
    if (table->match_type == 1) {
        int counts[3] = {0, 0, 0};
        for (const TableSeat& st : table->seats)
            if (st.taken() && st.team <= 2) ++counts[st.team];
        if (counts[0] || counts[1] != counts[2]) return refuse(TABLE_START_TEAMS_UNEVEN);
    }
    for (int j = 0; j < TABLE_SEATS; ++j)
        if (j != table->leader && table->seats[j].taken() && !table->seats[j].ready)
            return refuse(TABLE_START_NOT_READY);
    if (table->stake == 0)
        for (const TableSeat& st : table->seats)
            if (st.kind == SeatKind::Player && st.level <= TABLE_NOVICE_LEVEL)
                return refuse(TABLE_START_NOVICE);
    table->playing = true;
    for (TableSeat& st : table->seats)
        if (st.kind == SeatKind::Player) st.ready = false;
    log_info("tables", who(s) + ": starts the match of table " + std::to_string(table->number + 1));
    for (int j = 0; j < TABLE_SEATS; ++j)
        if (table->seats[j].kind == SeatKind::Player)
            if (Session* o = t.find(table->seats[j].connection))
                t.send(*o, PacketWriter(PACKET_MATCH_START).u8(6, 0).u32(7, uint32_t(j + 1)).finish());
    announce(t, *table);
}

void TablesArea::match_over(Transport& t, uint16_t number) {
    auto it = tables_.find(number);
    if (it == tables_.end() || !it->second.playing) return;
    it->second.playing = false;
    announce(t, it->second);
    send_seated(t, it->second, PacketWriter(PACKET_SEATS_REFRESH).finish());
}

// [SECTION] table chat

void TablesArea::on_say(Transport& t, Session& s, const PacketReader& p) {
    GameTable* table = seated_table(s);
    if (!table) return;
    if (!chat_allowed(t, s)) return;
    const uint32_t room = p.length() > 6 ? p.length() - 6 : 0;
    std::string text = p.text(6, room);
    if (text.empty() || text.size() > limits_.chat_max || has_control_bytes(text)) return;
    PacketWriter w(p.id());
    w.text(6, s.account.character_name).size(38).text(38, text);
    send_seated(t, *table, w.finish(), s.connection.id);
}

void TablesArea::on_whisper(Transport& t, Session& s, const PacketReader& p) {
    GameTable* table = seated_table(s);
    if (!table) return;
    if (!chat_allowed(t, s)) return;
    const std::string to = fold(p.text(6, NAME_FIELD));
    const uint32_t room = p.length() > 38 ? p.length() - 38 : 0;
    std::string text = p.text(38, room);
    if (text.empty() || text.size() > limits_.chat_max || has_control_bytes(text)) return;
    for (const TableSeat& seat : table->seats) {
        if (seat.kind != SeatKind::Player || fold(seat.name) != to) continue;
        if (Session* o = t.find(seat.connection)) {
            PacketWriter w(PACKET_TABLE_WHISPER);
            t.send(*o, w.text(6, s.account.character_name).size(38).text(38, text).finish());
            return;
        }
    }
    bool connected = false;
    t.for_each([&](Session& o) {
        connected =
            connected || (o.account.stage == LoginStage::Playing && fold(o.account.character_name) == to);
    });
    t.send(s, PacketWriter(PACKET_TABLE_CHAT_ERROR)
                  .u32(6, connected ? TABLE_CHAT_NOT_HERE : TABLE_CHAT_UNKNOWN)
                  .finish());
}

} // namespace vlm
