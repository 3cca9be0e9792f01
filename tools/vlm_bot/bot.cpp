// vlm_bot's core (see bot.h): every bot is a small state machine over one non-blocking socket, all of
// them driven by one poll() loop with a microsecond clock shared by senders and receivers, so that a
// general message's round trip is read straight from the text it carries.
#include "bot.h"

#include <arpa/inet.h>
#include <fcntl.h>
#include <netdb.h>
#include <netinet/in.h>
#include <netinet/tcp.h>
#include <poll.h>
#include <sys/socket.h>
#include <unistd.h>

#include <algorithm>
#include <cerrno>
#include <chrono>
#include <cinttypes>
#include <cstdio>
#include <cstring>
#include <map>
#include <optional>

#include "login/login.h"
#include "match/computer.h"
#include "net/packet.h"

namespace vlm::bot {

namespace {

using Bytes = std::vector<uint8_t>;
using namespace match;

constexpr size_t MAX_LISTED_ERRORS = 20;
constexpr int64_t RECONNECT_US = 1'000'000;
constexpr int64_t KEEPALIVE_US = 20'000'000;
// A table request, or a start, still unanswered after this long was lost (the server drops requests
// past a player's budget without a word): the bot would wait for ever.
constexpr int64_t STALL_US = 15'000'000;
// Every bot has entered by then, or the measure starts anyway (and the laggards count as errors).
constexpr int64_t RAMP_LIMIT_US = 120'000'000;
constexpr uint32_t TABLE_ENTRY = 344;
constexpr uint32_t SEAT_RECORD = 76;
constexpr int SEATS = 4;

// [SECTION] what a bot sees of the lobby

struct SeatView {
    int32_t id = -1; // a character's id, 0 a computer, -1 open, -2 closed
    std::string name;
    bool ready = false;
};

struct TableView {
    uint16_t number = 0;
    bool has_password = false;
    uint8_t taken = 0;
    uint8_t leader = 0;
    bool playing = false;
    std::array<SeatView, SEATS> seats{};
};

TableView table_view(const PacketReader& p, uint32_t at) {
    TableView t;
    t.number = p.u16(at);
    t.has_password = p.u8(at + 2) != 0;
    t.taken = p.u8(at + 35);
    for (uint32_t j = 0; j < SEATS; ++j) {
        const uint32_t o = at + 38 + SEAT_RECORD * j;
        t.seats[j].id = int32_t(p.u32(o));
        if (t.seats[j].id >= 0) t.seats[j].name = p.text(o + 4, 32);
        t.seats[j].ready = p.u8(o + 75) != 0;
    }
    t.leader = p.u8(at + 342);
    t.playing = p.u8(at + 343) != 0;
    return t;
}

Card card_at(const PacketReader& p, uint32_t at) {
    Card c;
    c.number = p.u8(at);
    for (uint32_t i = 0; i < 4; ++i)
        c.stats[i] = p.u8(at + 1 + i);
    c.badge = p.u8(at + 5);
    for (uint32_t i = 0; i < 8; ++i)
        c.arrows[i] = p.u8(at + 6 + i);
    return c;
}

// [SECTION] one bot

enum class Stage { Offline, Challenge, Credentials, Login, Characters, Choice, Data, Game };
enum class Activity { Lobby, Creating, Joining, Seated, Selecting, Playing, Leaving };

struct Bot {
    int index = 0;
    std::string account, character;
    int fd = -1;
    Bytes in, out;
    size_t out_head = 0;
    Stage stage = Stage::Offline;
    bool hung_up = false; // we closed it: the end of the connection is no error
    uint16_t last_id = 0; // the last packet received, for the error text of a disconnection
    int64_t wake_us = 0;  // Offline: when to connect again
    int64_t data_asked_us = 0;
    bool entered_once = false;
    Activity activity = Activity::Lobby;
    int64_t activity_us = 0; // when it began
    int64_t next_action_us = 0, next_chat_us = 0, next_keepalive_us = 0;
    uint32_t chat_seq = 0;
    std::vector<Card> collection;
    // Matches won, lost and drawn as the store last said: each match must add one, and a new login
    // must find the same (a lost store write shows here). Unknown after a forfeit of our own.
    bool games_known = false;
    uint32_t games = 0;
    std::map<uint16_t, TableView> tables;
    // At a table.
    int table = -1;
    int64_t seated_us = 0;
    bool start_sent = false, ready_sent = false, seat_request = false;
    bool prefer_join = false; // the server refused a new table: join one next time
    // In a match: a move waits for its thinking time (`think_us`).
    uint8_t seat = NO_SEAT;
    enum class Move { None, Place, Answer } move = Move::None;
    int64_t think_us = 0;
    MatchState state;
    Rng rng;
};

int64_t now_us() {
    return std::chrono::duration_cast<std::chrono::microseconds>(
               std::chrono::steady_clock::now().time_since_epoch())
        .count();
}

void set_activity(Bot& b, Activity a) {
    b.activity = a;
    b.activity_us = now_us();
}

class Run {
  public:
    explicit Run(const BotOptions& o) : o_(o), start_us_(now_us()) {
        rng_.state = o.seed;
        bots_.resize(size_t(std::max(0, o.bots)));
        for (int i = 0; i < o.bots; ++i) {
            Bot& b = bots_[size_t(i)];
            b.index = i;
            b.account = bot_account(o, i);
            b.character = bot_character(o, i);
            b.rng.state = o.seed * 1000003u + uint64_t(i);
            b.wake_us = start_us_;
        }
    }

    BotReport go(const std::atomic<bool>* stop) {
        int64_t end_us = 0;
        std::vector<pollfd> fds;
        std::vector<Bot*> owners;
        while (!(stop && *stop)) {
            const int64_t now = now_us();
            if (!measure_start_us_ && (entered_ == bots_.size() || now - start_us_ > RAMP_LIMIT_US)) {
                measure_start_us_ = now;
                end_us = now + int64_t(o_.seconds * 1e6);
                report_.ramp_seconds = double(now - start_us_) / 1e6;
            }
            if (end_us && now >= end_us) break;
            if (o_.watch_pid && now >= next_sample_us_) {
                watch(now);
                next_sample_us_ = now + 1'000'000;
            }
            for (Bot& b : bots_)
                timers(b, now);
            fds.clear();
            owners.clear();
            for (Bot& b : bots_) {
                if (b.fd < 0) continue;
                fds.push_back({b.fd, short(POLLIN | (b.out_head < b.out.size() ? POLLOUT : 0)), 0});
                owners.push_back(&b);
            }
            if (poll(fds.data(), fds.size(), 2) < 0 && errno != EINTR) break;
            for (size_t i = 0; i < fds.size(); ++i) {
                if (fds[i].revents & POLLOUT) flush(*owners[i]);
                if (fds[i].revents & (POLLIN | POLLHUP | POLLERR)) receive(*owners[i]);
            }
        }
        const int64_t finished = now_us();
        report_.measured_seconds = measure_start_us_ ? double(finished - measure_start_us_) / 1e6 : 0;
        if (o_.watch_pid && measure_start_us_) {
            watch(finished);
            if (finished > cpu_start_us_ && cpu_start_s_ >= 0) {
                const double wall = double(finished - cpu_start_us_) / 1e6;
                report_.server_cpu_percent = 100.0 * (cpu_end_s_ - cpu_start_s_) / wall;
                report_.server_loop_cpu_percent = 100.0 * (loop_end_s_ - loop_start_s_) / wall;
            }
        }
        for (Bot& b : bots_)
            hang_up(b);
        latencies();
        return report_;
    }

  private:
    bool measuring(int64_t now) const { return measure_start_us_ && now >= measure_start_us_; }

    uint32_t jitter(Bot& b, int64_t mean_us) {
        // Uniform in [mean / 2, 3 mean / 2): the bots drift apart rather than speak all at once.
        return uint32_t(mean_us / 2 + int64_t(b.rng.below(uint32_t(std::max<int64_t>(1, mean_us)))));
    }

    void error(Bot& b, const std::string& what) {
        ++report_.errors;
        if (report_.first_errors.size() < MAX_LISTED_ERRORS)
            report_.first_errors.push_back(b.character + ": " + what);
    }

    static std::string name_of(uint16_t id) {
        const s_wire_packet* w = wire_packet_find(id);
        char hex[16];
        std::snprintf(hex, sizeof hex, "0x%04X", id);
        return std::string(w ? w->name : "?") + " (" + hex + ")";
    }

    // [SECTION] connection

    void connect_bot(Bot& b, int64_t now) {
        addrinfo hints = {};
        hints.ai_family = AF_UNSPEC;
        hints.ai_socktype = SOCK_STREAM;
        addrinfo* list = nullptr;
        const std::string service = std::to_string(o_.port);
        int fd = -1;
        if (getaddrinfo(o_.host.c_str(), service.c_str(), &hints, &list) == 0 && list) {
            fd = socket(list->ai_family, SOCK_STREAM | SOCK_CLOEXEC, 0);
            if (fd >= 0 && ::connect(fd, list->ai_addr, list->ai_addrlen) != 0) {
                ::close(fd);
                fd = -1;
            }
        }
        if (list) freeaddrinfo(list);
        if (fd < 0) {
            error(b, "cannot connect to " + o_.host + ":" + service + ": " + std::strerror(errno));
            b.wake_us = now + RECONNECT_US;
            return;
        }
        int one = 1;
        setsockopt(fd, IPPROTO_TCP, TCP_NODELAY, &one, sizeof one);
        fcntl(fd, F_SETFL, fcntl(fd, F_GETFL) | O_NONBLOCK);
        b.fd = fd;
        b.in.clear();
        b.out.clear();
        b.out_head = 0;
        b.hung_up = false;
        b.stage = Stage::Challenge;
        b.next_keepalive_us = now + KEEPALIVE_US;
        ++logins_in_flight_;
    }

    void hang_up(Bot& b) {
        if (b.fd < 0) return;
        ::close(b.fd);
        b.fd = -1;
        b.hung_up = true;
        if (b.stage != Stage::Game && b.stage != Stage::Offline) --logins_in_flight_;
        // Leaving during a match forfeits it: a defeat the bot does not see recorded.
        if (b.activity == Activity::Selecting || b.activity == Activity::Playing) b.games_known = false;
        b.stage = Stage::Offline;
        b.table = -1;
        set_activity(b, Activity::Lobby);
        b.tables.clear();
    }

    // The server ended the connection (or it broke): an error, and a new login a little later.
    void lost(Bot& b, const std::string& why) {
        error(b, why + " (last packet " + name_of(b.last_id) + ")");
        hang_up(b);
        b.wake_us = now_us() + RECONNECT_US;
    }

    void send(Bot& b, const Bytes& packet) {
        if (b.fd < 0) return;
        if (b.out_head == b.out.size()) {
            b.out.clear();
            b.out_head = 0;
            ssize_t n = ::send(b.fd, packet.data(), packet.size(), MSG_NOSIGNAL);
            if (n == ssize_t(packet.size())) return;
            if (n < 0 && errno != EAGAIN && errno != EWOULDBLOCK) return lost(b, "send failed");
            b.out.assign(packet.begin() + std::max<ssize_t>(n, 0), packet.end());
            return;
        }
        b.out.insert(b.out.end(), packet.begin(), packet.end());
    }

    void flush(Bot& b) {
        while (b.fd >= 0 && b.out_head < b.out.size()) {
            ssize_t n = ::send(b.fd, b.out.data() + b.out_head, b.out.size() - b.out_head, MSG_NOSIGNAL);
            if (n > 0) {
                b.out_head += size_t(n);
                continue;
            }
            if (n < 0 && (errno == EAGAIN || errno == EWOULDBLOCK)) return;
            return lost(b, "send failed");
        }
    }

    void receive(Bot& b) {
        uint8_t chunk[65536];
        while (b.fd >= 0) {
            ssize_t n = recv(b.fd, chunk, sizeof chunk, 0);
            if (n > 0) {
                b.in.insert(b.in.end(), chunk, chunk + n);
                continue;
            }
            if (n < 0 && (errno == EAGAIN || errno == EWOULDBLOCK)) break;
            if (n < 0 && errno == EINTR) continue;
            // What arrived before the end is read first: it may say why.
            packets(b);
            if (b.fd >= 0) lost(b, "connection closed by the server");
            return;
        }
        packets(b);
    }

    void packets(Bot& b) {
        size_t head = 0;
        while (b.fd >= 0) {
            s_wire_frame f = wire_frame(std::span<const uint8_t>(b.in).subspan(head));
            if (f.result == WIRE_FRAME_MORE) break;
            if (f.result == WIRE_FRAME_TOO_LARGE) return lost(b, "a packet larger than the protocol allows");
            const Bytes packet(b.in.begin() + std::ptrdiff_t(head),
                               b.in.begin() + std::ptrdiff_t(head + f.total));
            head += f.total;
            b.last_id = f.id;
            handle(b, PacketReader(packet.data(), uint32_t(packet.size())));
        }
        if (b.fd >= 0) b.in.erase(b.in.begin(), b.in.begin() + std::ptrdiff_t(std::min(head, b.in.size())));
    }

    // [SECTION] timers: connecting, chatting, keepalives, the next table

    void timers(Bot& b, int64_t now) {
        if (b.stage == Stage::Offline) {
            if (now >= b.wake_us && logins_in_flight_ < o_.logins_at_once) connect_bot(b, now);
            return;
        }
        if (b.fd < 0) return;
        if (now >= b.next_keepalive_us) {
            send(b, PacketWriter(PACKET_KEEPALIVE).finish());
            b.next_keepalive_us = now + KEEPALIVE_US;
        }
        if (b.stage != Stage::Game) return;
        if (now >= b.next_chat_us) {
            char text[64];
            std::snprintf(text, sizeof text, "b%d %u %" PRId64, b.index, b.chat_seq++, now);
            send(b, PacketWriter(PACKET_GENERAL_SAY).text(6, text).finish());
            if (measuring(now)) ++report_.chat_sent;
            b.next_chat_us = now + jitter(b, o_.chat_every_ms * 1000);
        }
        const bool waiting = b.activity == Activity::Creating || b.activity == Activity::Joining ||
                             b.activity == Activity::Leaving || b.activity == Activity::Selecting;
        if ((waiting || (b.activity == Activity::Seated && b.start_sent)) && now - b.activity_us > STALL_US) {
            error(b, "no answer to its request at activity " + std::to_string(int(b.activity)));
            // Out of the table by the one way that always works: a new login.
            hang_up(b);
            b.wake_us = now + RECONNECT_US;
            return;
        }
        if (b.activity == Activity::Playing && b.move != Bot::Move::None && now >= b.think_us) move(b);
        if (b.activity == Activity::Lobby && now >= b.next_action_us) next_table(b, now);
        if (b.activity == Activity::Seated) table_step(b, now);
    }

    // Guests (odd bots) join a table that waits for a second player; hosts, and guests who find none,
    // make their own.
    void next_table(Bot& b, int64_t now) {
        std::vector<uint16_t> open;
        if (b.index % 2 || b.prefer_join)
            for (const auto& [number, t] : b.tables)
                if (!t.playing && !t.has_password && t.taken == 1 &&
                    std::any_of(t.seats.begin(), t.seats.end(), [](const SeatView& s) { return s.id == -1; }))
                    open.push_back(number);
        if (!open.empty()) {
            const uint16_t number = open[b.rng.below(uint32_t(open.size()))];
            send(b, PacketWriter(PACKET_TABLE_JOIN).u16(6, number).size(19).finish());
            set_activity(b, Activity::Joining);
        } else {
            send(
                b,
                PacketWriter(PACKET_TABLE_CREATE).u8(6, 0).text(7, "Table " + b.character).size(50).finish());
            set_activity(b, Activity::Creating);
        }
        b.next_action_us = now;
    }

    void back_to_lobby(Bot& b, int64_t now) {
        b.table = -1;
        b.seat = NO_SEAT;
        set_activity(b, Activity::Lobby);
        b.next_action_us = now + jitter(b, o_.lobby_ms * 1000);
    }

    void leave_table(Bot& b) {
        send(b, PacketWriter(PACKET_TABLE_LEAVE).finish());
        set_activity(b, Activity::Leaving);
    }

    // At a table that waits: the leader seats a computer once the wait is over and starts when every
    // other seat is ready; a guest says it is ready.
    void table_step(Bot& b, int64_t now) {
        auto it = b.tables.find(uint16_t(b.table));
        if (it == b.tables.end() || it->second.playing) return;
        const TableView& t = it->second;
        int me = -1;
        for (int j = 0; j < SEATS; ++j)
            if (t.seats[size_t(j)].id > 0 && t.seats[size_t(j)].name == b.character) me = j;
        if (me < 0) return;
        if (t.leader != me) {
            if (!t.seats[size_t(me)].ready && !b.ready_sent) {
                send(b, PacketWriter(PACKET_PLAYER_READY).finish());
                b.ready_sent = true;
            }
            return;
        }
        if (t.taken >= 2) {
            bool ready = true;
            for (int j = 0; j < SEATS; ++j)
                if (j != me && t.seats[size_t(j)].id >= 0 && !t.seats[size_t(j)].ready) ready = false;
            if (ready && !b.start_sent) {
                send(b, PacketWriter(PACKET_MATCH_START).finish());
                b.start_sent = true;
                b.activity_us = now;
            }
            return;
        }
        if (b.seat_request || now < b.seated_us + o_.host_wait_ms * 1000) return;
        // Open -> closed -> computer: the leader's seat button.
        for (int pass = 0; pass < 2; ++pass)
            for (int j = 0; j < SEATS; ++j)
                if (j != me && t.seats[size_t(j)].id == (pass == 0 ? -2 : -1)) {
                    send(b, PacketWriter(PACKET_SEAT_OPEN_CLOSE)
                                .u16(6, t.number)
                                .u8(8, pass == 0 ? 1 : 0)
                                .u8(9, uint8_t(j))
                                .finish());
                    b.seat_request = true;
                    return;
                }
    }

    // [SECTION] packets

    // Packets that may come at any time once in the game.
    bool news(Bot& b, const PacketReader& p, int64_t now) {
        switch (p.id()) {
        case PACKET_CHARACTER_STATS: {
            const uint32_t games = p.u32(13) + p.u32(17) + p.u32(21);
            // On entering: what the store held at the last match; after a match: one more.
            const uint32_t expected = b.games + (b.stage == Stage::Game ? 1 : 0);
            if (b.games_known && games != expected)
                error(b, "the store holds " + std::to_string(games) + " matches played, " +
                             std::to_string(expected) + " expected: a store write was lost");
            b.games = games;
            b.games_known = true;
            return true;
        }
        case PACKET_KEEPALIVE:
        case PACKET_PLAYER_LIST:
        case PACKET_PLAYER_JOINED:
        case PACKET_PLAYER_LEFT:
        case PACKET_GAME_STARTED:
        case PACKET_GAME_ENDED:
        case PACKET_GAME_CANCELLED:
        case PACKET_TABLE_CHANGED:
        case PACKET_PLAYER_SKILLS:
        case PACKET_PLAYER_ITEMS:
        case PACKET_SHOP_CATALOGUE:
        case PACKET_WELCOME:
            return true;
        case PACKET_PLAYER_LAGGED_OUT:
            // Another bot went silent past the idle timeout: the server's loop or that bot stalled.
            error(b, "a player left for latency: " + p.text(6, 32));
            return true;
        case PACKET_PLAYER_CARDS:
            b.collection.clear();
            for (uint32_t i = 0, n = std::min<uint32_t>(p.u32(6), 1000); i < n; ++i) {
                const uint32_t e = 10 + 26 * i;
                Card c;
                c.uid = p.u32(e);
                c.number = p.u8(e + 4);
                c.skill_id = p.u16(e + 6);
                for (uint32_t k = 0; k < 4; ++k)
                    c.stats[k] = p.u8(e + 13 + k);
                c.badge = p.u8(e + 17);
                for (uint32_t k = 0; k < 8; ++k)
                    c.arrows[k] = p.u8(e + 18 + k);
                b.collection.push_back(c);
            }
            return true;
        case PACKET_TABLE_LIST:
            b.tables.clear();
            for (uint32_t i = 0, n = std::min<uint32_t>(p.u32(6), 4096); i < n; ++i) {
                TableView t = table_view(p, 10 + TABLE_ENTRY * i);
                b.tables[t.number] = t;
            }
            return true;
        case PACKET_TABLE_LIST_ENTRY: {
            TableView t = table_view(p, 6);
            b.tables[t.number] = t;
            if (t.number == b.table) {
                b.seat_request = false;
                if (b.activity == Activity::Seated) table_step(b, now);
            }
            return true;
        }
        case PACKET_TABLE_LIST_REMOVE:
            b.tables.erase(p.u16(6));
            return true;
        case PACKET_GENERAL_SAY:
        case PACKET_GENERAL_EMOTE: {
            int index = 0;
            unsigned seq = 0;
            long long sent = 0;
            const std::string text = p.text(38, p.length() > 38 ? p.length() - 38 : 0);
            // Lines said before this bot asked for its data are the history, not a round trip.
            if (std::sscanf(text.c_str(), "b%d %u %lld", &index, &seq, &sent) == 3 &&
                sent >= b.data_asked_us && measuring(sent))
                samples_.push_back(uint32_t(std::min<int64_t>(now - sent, UINT32_MAX)));
            return true;
        }
        default:
            return false;
        }
    }

    void handle(Bot& b, const PacketReader& p) {
        const int64_t now = now_us();
        switch (b.stage) {
        case Stage::Offline:
            return;
        case Stage::Challenge: {
            if (p.id() != PACKET_CHALLENGE) break;
            const Bytes raw = p.bytes(6, p.length() - 6);
            const std::string answer = wire_scramble(std::string(raw.begin(), raw.end()), o_.scramble_key);
            send(b, PacketWriter(PACKET_CHALLENGE_ANSWER)
                        .text(6, answer)
                        .size(16)
                        .u16(16, LOGIN_PROTOCOL_VERSION)
                        .finish());
            b.stage = Stage::Credentials;
            return;
        }
        case Stage::Credentials:
            if (p.id() != PACKET_CREDENTIALS_REQUEST) break;
            send(b, PacketWriter(PACKET_LOGIN).text(6, b.account).text(38, o_.password).size(70).finish());
            b.stage = Stage::Login;
            return;
        case Stage::Login:
            if (p.id() == PACKET_LOGIN_REFUSED) {
                error(b, "login refused, code " + std::to_string(p.u8(6)));
                hang_up(b);
                b.wake_us = now + 2 * RECONNECT_US;
                return;
            }
            if (p.id() != PACKET_LOGIN_ACCEPTED) break;
            send(b, PacketWriter(PACKET_CHARACTER_LIST).finish());
            b.stage = Stage::Characters;
            return;
        case Stage::Characters:
            if (p.id() != PACKET_CHARACTER_LIST) break;
            send(b, PacketWriter(PACKET_CHARACTER_CHOICE).u8(6, 1).finish());
            b.stage = Stage::Choice;
            return;
        case Stage::Choice:
            if (p.id() == PACKET_CHARACTER_AVATAR) return;
            if (p.id() != PACKET_CHARACTER_CHOICE || p.u8(6) != 1) break;
            b.data_asked_us = now;
            send(b, PacketWriter(PACKET_PLAYER_DATA).finish());
            b.stage = Stage::Data;
            return;
        case Stage::Data:
            if (p.id() == PACKET_PLAYER_DATA) {
                b.stage = Stage::Game;
                --logins_in_flight_;
                ++report_.logins;
                if (!b.entered_once) ++entered_;
                b.entered_once = true;
                back_to_lobby(b, now);
                b.next_chat_us = now + jitter(b, o_.chat_every_ms * 1000);
                return;
            }
            if (news(b, p, now)) return;
            break;
        case Stage::Game:
            if (news(b, p, now) || game(b, p, now)) return;
            break;
        }
        error(b, "unexpected " + name_of(p.id()) + " at stage " + std::to_string(int(b.stage)) +
                     ", activity " + std::to_string(int(b.activity)));
        // A bot that lost its way goes back to the lobby.
        if (b.stage == Stage::Game && b.table >= 0 && b.activity != Activity::Leaving) leave_table(b);
        if (b.stage != Stage::Game) {
            hang_up(b);
            b.wake_us = now + RECONNECT_US;
        }
    }

    bool game(Bot& b, const PacketReader& p, int64_t now) {
        switch (p.id()) {
        case PACKET_TABLE_CREATE: {
            if (b.activity != Activity::Creating && b.activity != Activity::Joining) return false;
            const uint8_t answer = p.u8(6);
            if (answer == 0) {
                b.prefer_join = false;
                b.table = int(p.u32(7));
                set_activity(b, Activity::Seated);
                b.seated_us = now;
                b.start_sent = b.ready_sent = b.seat_request = false;
                return true;
            }
            // The list said the table waited; it filled or started meanwhile.
            if (b.activity == Activity::Joining && (answer == 4 || answer == 6)) {
                ++report_.races;
                back_to_lobby(b, now);
                return true;
            }
            // The server has its most tables open: a full server, not a fault.
            if (b.activity == Activity::Creating && answer == 1) {
                ++report_.tables_full;
                b.prefer_join = true;
                back_to_lobby(b, now);
                return true;
            }
            error(b, "table refused, answer " + std::to_string(answer));
            back_to_lobby(b, now);
            return true;
        }
        case PACKET_TABLE_SETTINGS:
        case PACKET_SEATS_REFRESH:
        case PACKET_SEAT_CHANGED:
        case PACKET_SEAT_REFRESH:
        case PACKET_TABLE_PLAYER_JOINED:
        case PACKET_TABLE_PLAYER_LEFT:
            return b.table >= 0;
        case PACKET_SEAT_DONE:
            b.seat_request = false;
            return b.table >= 0;
        case PACKET_TABLE_LEFT:
            if (b.activity != Activity::Leaving || p.u8(6) != 0) return false;
            back_to_lobby(b, now);
            return true;
        case PACKET_MATCH_START: {
            if (b.activity != Activity::Seated) return false;
            if (p.u8(6) != 0) {
                // Someone joined or left between the record and the start.
                if (p.u8(6) != 1 && p.u8(6) != 3) return false;
                ++report_.races;
                b.start_sent = false;
                return true;
            }
            b.seat = uint8_t(p.u32(7) - 1);
            set_activity(b, Activity::Selecting);
            select(b);
            return true;
        }
        case PACKET_MATCH_SETUP:
            if (b.activity != Activity::Selecting) return false;
            set_up(b, p);
            return true;
        case PACKET_SELECTION_CANCELLED:
        case PACKET_MATCH_CANCELLED_NOTICE:
            // Another player left during the selection.
            if (b.activity != Activity::Selecting && b.activity != Activity::Leaving) return false;
            if (b.activity == Activity::Selecting) leave_table(b);
            return true;
        case PACKET_MATCH_TURN:
        case PACKET_MATCH_PLACE:
        case PACKET_MATCH_TARGET:
        case PACKET_MATCH_CARD_STATS:
        case PACKET_MATCH_SCORES:
        case PACKET_MATCH_CAPTURE:
        case PACKET_MATCH_BATTLE:
        case PACKET_MATCH_COMBO:
            if (b.activity != Activity::Playing) return false;
            match_event(b, p);
            return true;
        case PACKET_MATCH_RESULT:
        case PACKET_MATCH_OVER_NOTICE:
        case PACKET_END_CARDS:
        case PACKET_END_CHOICE:
            return b.activity == Activity::Playing;
        case PACKET_END_REWARDS:
            if (b.activity != Activity::Playing) return false;
            // One count per match: the bot that started it.
            if (measuring(now) && b.start_sent) ++report_.matches;
            if (b.rng.below(1000) < uint32_t(o_.reconnect_chance * 1000)) {
                // Leave and come back: the next login a second later (the match is over: no forfeit).
                set_activity(b, Activity::Lobby);
                hang_up(b);
                b.wake_us = now + RECONNECT_US;
                return true;
            }
            leave_table(b);
            return true;
        default:
            return false;
        }
    }

    // [SECTION] the match

    void select(Bot& b) {
        std::vector<Card> cards = b.collection;
        PacketWriter w(PACKET_MATCH_SETUP);
        for (uint32_t k = 0; k < HAND_SIZE && !cards.empty(); ++k) {
            size_t at = b.rng.below(uint32_t(cards.size()));
            w.u32(6 + 4 * k, cards[at].uid);
            cards.erase(cards.begin() + std::ptrdiff_t(at));
        }
        send(b, w.size(26).finish());
    }

    void set_up(Bot& b, const PacketReader& p) {
        MatchState& s = b.state;
        s = MatchState{};
        s.kind = p.u8(6);
        s.width = s.kind == 0 ? 4 : 5;
        s.cells.assign(size_t(s.cell_count()), BoardCell{});
        s.starting_seat = p.u8(7);
        const uint8_t opponents = p.u8(8), blocked = p.u8(9);
        for (uint8_t i = 0; i < MAX_SEATS; ++i) {
            const uint8_t team = p.u8(11 + i);
            s.seats[i].playing = team != 0xFF;
            s.seats[i].team = team == 0xFF ? 0 : team;
            s.seats[i].cell.fill(NO_CELL);
        }
        SeatState& mine = s.seats[b.seat];
        for (uint32_t k = 0; k < HAND_SIZE; ++k) {
            const uint32_t uid = p.u32(15 + 4 * k);
            auto it = std::find_if(b.collection.begin(), b.collection.end(),
                                   [&](const Card& c) { return c.uid == uid; });
            if (it == b.collection.end()) {
                error(b, "the set-up names a card the bot does not own");
                continue;
            }
            mine.cards[k] = *it;
            mine.in_hand[k] = true;
        }
        for (uint32_t i = 0; i < blocked; ++i) {
            const uint8_t c = p.u8(35 + i);
            if (c < s.cells.size()) s.cells[c].blocked = true;
        }
        (void)opponents;
        set_activity(b, Activity::Playing);
        b.move = Bot::Move::None;
        if (s.starting_seat == b.seat) think(b, Bot::Move::Place);
    }

    // The move is played after a player's thinking time.
    void think(Bot& b, Bot::Move m) {
        b.move = m;
        b.think_us = now_us() + (o_.move_ms > 0 ? jitter(b, o_.move_ms * 1000) : 0);
    }

    void move(Bot& b) {
        const Bot::Move m = b.move;
        b.move = Bot::Move::None;
        if (m == Bot::Move::Place) return place(b);
        const ComputerMove answer = computer_move(b.state, b.seat, b.rng);
        send(b, PacketWriter(PACKET_MATCH_TARGET).u8(6, answer.cell).finish());
        b.state.phase = Phase::Playing;
    }

    void place(Bot& b) {
        MatchState& s = b.state;
        s.phase = Phase::Playing;
        const ComputerMove m = computer_move(s, b.seat, b.rng);
        if (m.answer || m.cell == NO_CELL) return error(b, "no move for the bot's turn");
        send(b, PacketWriter(PACKET_MATCH_PLACE).u32(6, m.uid).u8(10, m.cell).finish());
        SeatState& mine = s.seats[b.seat];
        for (int k = 0; k < HAND_SIZE; ++k)
            if (mine.in_hand[size_t(k)] && mine.cards[size_t(k)].uid == m.uid) {
                BoardCell& cell = s.cells[m.cell];
                cell.has_card = true;
                cell.card = mine.cards[size_t(k)];
                cell.placer = cell.owner = b.seat;
                mine.in_hand[size_t(k)] = false;
                mine.cell[size_t(k)] = m.cell;
            }
    }

    void match_event(Bot& b, const PacketReader& p) {
        MatchState& s = b.state;
        auto owned_by = [&](uint32_t at, uint32_t count, uint8_t seat) {
            for (uint32_t i = 0; i < std::min<uint32_t>(count, 8); ++i)
                if (uint8_t c = p.u8(at + i); c < s.cells.size()) s.cells[c].owner = seat;
        };
        switch (p.id()) {
        case PACKET_MATCH_TURN:
            if (p.u8(6) == b.seat) think(b, Bot::Move::Place);
            return;
        case PACKET_MATCH_PLACE: {
            const uint8_t cell = p.u8(6), seat = p.u8(7);
            if (cell >= s.cells.size()) return error(b, "a placement off the board");
            if (seat == b.seat) error(b, "the server played for the bot (its move came too late)");
            s.cells[cell].has_card = true;
            s.cells[cell].card = card_at(p, 8);
            s.cells[cell].placer = s.cells[cell].owner = seat;
            return;
        }
        case PACKET_MATCH_TARGET: {
            s.phase = Phase::Target;
            s.target_attacker = p.u8(6);
            s.target_candidates.clear();
            for (uint32_t i = 0; i < std::min<uint32_t>(p.u8(7), 8); ++i)
                s.target_candidates.push_back(p.u8(8 + i));
            if (s.target_attacker >= s.cells.size() || s.target_candidates.empty())
                return error(b, "a target prompt without candidates");
            think(b, Bot::Move::Answer);
            return;
        }
        case PACKET_MATCH_CARD_STATS:
            if (uint8_t c = p.u8(6); c < s.cells.size()) {
                for (uint32_t i = 0; i < 4; ++i)
                    s.cells[c].card.stats[i] = p.u8(7 + i);
                s.cells[c].card.badge = p.u8(11);
            }
            return;
        case PACKET_MATCH_BATTLE: {
            const uint8_t winner = p.u8(6), attacker = p.u8(7), defender = p.u8(8);
            if (attacker >= s.cells.size() || defender >= s.cells.size()) return;
            // The loser's card takes the winner's colour.
            s.cells[s.cells[attacker].owner == winner ? defender : attacker].owner = winner;
            return;
        }
        case PACKET_MATCH_CAPTURE:
            owned_by(8, p.u8(7), p.u8(6));
            return;
        case PACKET_MATCH_COMBO:
            owned_by(9, p.u8(8), p.u8(7));
            return;
        default:
            return;
        }
    }

    // CPU seconds (user and system) from a /proc stat file; -1 when it cannot be read.
    static double cpu_seconds(const std::string& path) {
        FILE* f = std::fopen(path.c_str(), "r");
        if (!f) return -1;
        char line[1024] = {};
        const size_t n = std::fread(line, 1, sizeof line - 1, f);
        std::fclose(f);
        line[n] = 0;
        // Past the command's name (in parentheses, which may hold blanks): state is field 3, utime and
        // stime fields 14 and 15.
        unsigned long long user = 0, system = 0;
        const char* close = std::strrchr(line, ')');
        if (!close || std::sscanf(close + 2, "%*c %*d %*d %*d %*d %*d %*u %*u %*u %*u %*u %llu %llu", &user,
                                  &system) != 2)
            return -1;
        return double(user + system) / double(sysconf(_SC_CLK_TCK));
    }

    // The watched process's CPU seconds, its main thread's (the game loop), and its resident memory.
    void watch(int64_t now) {
        const std::string dir = "/proc/" + std::to_string(o_.watch_pid);
        const double cpu = cpu_seconds(dir + "/stat");
        const double loop = cpu_seconds(dir + "/task/" + std::to_string(o_.watch_pid) + "/stat");
        if (cpu >= 0 && loop >= 0) {
            if (measuring(now) && cpu_start_s_ < 0) {
                cpu_start_s_ = cpu;
                loop_start_s_ = loop;
                cpu_start_us_ = now;
            }
            cpu_end_s_ = cpu;
            loop_end_s_ = loop;
        }
        if (FILE* f = std::fopen((dir + "/status").c_str(), "r")) {
            char line[256];
            long kib = 0;
            while (std::fgets(line, sizeof line, f))
                if (std::sscanf(line, "VmRSS: %ld", &kib) == 1) break;
            std::fclose(f);
            report_.server_rss_end_mib = double(kib) / 1024.0;
            if (measuring(now))
                report_.server_rss_max_mib = std::max(report_.server_rss_max_mib, double(kib) / 1024.0);
        }
    }

    void latencies() {
        report_.chat_received = samples_.size();
        if (samples_.empty()) return;
        std::sort(samples_.begin(), samples_.end());
        auto at = [&](double q) {
            return double(samples_[std::min(samples_.size() - 1, size_t(q * double(samples_.size())))]) /
                   1000.0;
        };
        report_.chat_p50_ms = at(0.50);
        report_.chat_p90_ms = at(0.90);
        report_.chat_p99_ms = at(0.99);
        report_.chat_max_ms = double(samples_.back()) / 1000.0;
    }

    const BotOptions& o_;
    const int64_t start_us_;
    int64_t measure_start_us_ = 0;
    Rng rng_;
    std::vector<Bot> bots_;
    size_t entered_ = 0;
    int logins_in_flight_ = 0;
    std::vector<uint32_t> samples_; // chat round trips in microseconds
    int64_t next_sample_us_ = 0;
    double cpu_start_s_ = -1, cpu_end_s_ = 0;
    double loop_start_s_ = 0, loop_end_s_ = 0;
    int64_t cpu_start_us_ = 0;
    BotReport report_;
};

} // namespace

std::string bot_account(const BotOptions& options, int index) {
    return options.prefix + std::to_string(index);
}

std::string bot_character(const BotOptions& options, int index) {
    return options.prefix + "_" + std::to_string(index);
}

BotReport bot_run(const BotOptions& options, const std::atomic<bool>* stop) {
    return Run(options).go(stop);
}

std::string bot_report_text(const BotReport& r) {
    char text[1024];
    std::snprintf(text, sizeof text,
                  "errors %" PRIu64 "\nlogins %" PRIu64 "\nramp_seconds %.1f\nmeasured_seconds %.1f\n"
                  "chat_sent %" PRIu64 "\nchat_received %" PRIu64
                  "\nchat_p50_ms %.2f\nchat_p90_ms %.2f\nchat_p99_ms %.2f\nchat_max_ms %.2f\n"
                  "matches %" PRIu64 "\nmatches_per_minute %.1f\nraces %" PRIu64 "\ntables_full %" PRIu64 "\n"
                  "server_cpu_percent %.1f\nserver_loop_cpu_percent %.1f\nserver_rss_max_mib "
                  "%.1f\nserver_rss_end_mib %.1f\n",
                  r.errors, r.logins, r.ramp_seconds, r.measured_seconds, r.chat_sent, r.chat_received,
                  r.chat_p50_ms, r.chat_p90_ms, r.chat_p99_ms, r.chat_max_ms, r.matches,
                  r.measured_seconds > 0 ? double(r.matches) * 60.0 / r.measured_seconds : 0.0, r.races,
                  r.tables_full, r.server_cpu_percent, r.server_loop_cpu_percent, r.server_rss_max_mib,
                  r.server_rss_end_mib);
    return text;
}

} // namespace vlm::bot
