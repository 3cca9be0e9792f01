// VLMServer's admin commands (see admin.h). Names and reasons are typed in UTF-8 and stored in
// Windows-1252, as the game shows them; a character the game cannot show is refused rather than
// replaced.
#include "admin/admin.h"

#include <arpa/inet.h>
#include <termios.h>
#include <unistd.h>

#include <sodium.h>

#include <algorithm>
#include <cstdint>
#include <cstdio>
#include <functional>

#include "collection/rules.h"
#include "common/base/cp1252.h"
#include "login/avatars.h"
#include "login/characters.h"
#include "server.h"
#include "store/sqlite_store.h"

namespace vlm {

namespace {

// Counted in Windows-1252 bytes, one per character, after conversion from UTF-8. The message in
// reason_from spells the number out, so the two must change together.
constexpr size_t REASON_MAX = 255;

// What a command gets from admin_run. It holds references only: the store and args are locals of
// admin_run and outlive the call. fail and done print one line and return the matching exit code,
// so a command can end with a single return statement.
struct Context {
    SqliteStore& store;
    const std::vector<std::string>& args; // after the two command words
    FILE* in;
    FILE* out;
    FILE* err;
    int fail(const std::string& text) const {
        std::fprintf(err, "VLMServer: %s\n", text.c_str());
        return ADMIN_FAILED;
    }
    int done(const std::string& text) const {
        std::fprintf(out, "%s\n", text.c_str());
        return ADMIN_OK;
    }
};

// The Windows-1252 form of a typed text, or false when a character has none.
bool to_game_text(const std::string& utf8, std::string& text) {
    // The round trip detects loss: é typed as C3 A9 becomes E9 and converts back to C3 A9, while a
    // character that was dropped or substituted comes back different. text is overwritten even
    // when the result is false, so callers must check the result before using it.
    text = utf8_to_cp1252(utf8);
    return cp1252_to_utf8(text) == utf8;
}

std::string shown(const std::string& game_text) {
    return "\"" + cp1252_to_utf8(game_text) + "\"";
}

// The reason words joined by spaces.
bool reason_from(const std::vector<std::string>& words, size_t first, std::string& reason, std::string& why) {
    // Words before first are skipped; the ban commands pass 1 because args[0] is the name. The
    // arguments Bob, bad, words thus give "bad words".
    std::string utf8;
    for (size_t i = first; i < words.size(); ++i)
        utf8 += (i > first ? " " : "") + words[i];
    // The length is tested after conversion, so an accented letter that takes two bytes in UTF-8
    // counts once.
    if (!to_game_text(utf8, reason) || reason.size() > REASON_MAX) {
        why = "the reason must be at most 255 characters the game can show";
        return false;
    }
    // Tabs and line breaks become spaces, which keeps a reason from splitting the tab-separated
    // lines of account_list.
    for (char& c : reason)
        if (uint8_t(c) < 32) c = ' ';
    return true;
}

// A numeric IPv4 or IPv6 address in the form the game server writes it; empty when it is not one.
std::string canonical_address(const std::string& text) {
    // Sized for the larger IPv6 forms, so both buffers also hold the IPv4 ones.
    unsigned char raw[sizeof(in6_addr)];
    char back[INET6_ADDRSTRLEN];
    // Parsing and printing again gives each address a single spelling: 2001:DB8:0:0::1 becomes
    // 2001:db8::1. A ban and a later unban therefore name the same entry however the address was
    // typed. Host names do not parse and end up as the empty string.
    if (inet_pton(AF_INET, text.c_str(), raw) == 1) return inet_ntop(AF_INET, raw, back, sizeof back);
    if (inet_pton(AF_INET6, text.c_str(), raw) == 1) return inet_ntop(AF_INET6, raw, back, sizeof back);
    return "";
}

const char* result_text(StoreResult r) {
    // There is no default label, so a compiler can warn when a new StoreResult has no text here.
    // Failed leaves the switch for the general message.
    switch (r) {
    case StoreResult::Done:
        return "done";
    case StoreResult::NoAccount:
        return "no such account";
    case StoreResult::NoCharacter:
        return "no such character";
    case StoreResult::Taken:
        return "the name is taken";
    case StoreResult::Full:
        return "the account has three characters already";
    case StoreResult::Failed:
        break;
    }
    return "the database refused (see the log)";
}

// One line of `in` into `line`. On a terminal the line is asked for and typed without being shown.
bool read_secret_line(FILE* in, char* line, size_t size) {
    const int fd = fileno(in);
    termios saved{};
    // When input comes from a pipe or a file this is false: there is no prompt, no change of
    // settings, and the line is simply read.
    const bool terminal = isatty(fd) && tcgetattr(fd, &saved) == 0;
    if (terminal) {
        termios quiet = saved;
        // Only ECHO is cleared; line editing such as backspace keeps working.
        quiet.c_lflag &= ~tcflag_t(ECHO);
        // TCSAFLUSH also discards input typed before the prompt, so stray keys do not become part
        // of the password.
        tcsetattr(fd, TCSAFLUSH, &quiet);
        std::fputs("password: ", stderr);
        std::fflush(stderr);
    }
    // The result is kept rather than returned at once, because the terminal settings must be
    // restored even when the input ends without a line.
    const bool ok = std::fgets(line, int(size), in) != nullptr;
    if (terminal) {
        tcsetattr(fd, TCSAFLUSH, &saved);
        // The Enter key was not echoed either, so the cursor is still on the prompt's line.
        std::fputs("\n", stderr);
    }
    return ok;
}

// [SECTION] commands

int account_add(const Context& c) {
    // The name is checked before the password is asked for, so a bad identifier fails without any
    // typing. args[0] exists because admin_run has already enforced min_args.
    std::string name;
    if (!to_game_text(c.args[0], name))
        return c.fail("account add: the identifier has characters the game cannot show");
    if (std::string why = identifier_problem(name); !why.empty()) return c.fail("account add: " + why);
    char line[256];
    if (!read_secret_line(c.in, line, sizeof line))
        return c.fail("account add: give the password on standard input");
    std::string utf8 = line, password;
    // fgets keeps the line ending; a line from a CRLF file loses both characters.
    while (!utf8.empty() && (utf8.back() == '\n' || utf8.back() == '\r'))
        utf8.pop_back();
    bool ok = to_game_text(utf8, password);
    // The typed copies are wiped as soon as the converted one exists, before any return.
    // sodium_memzero is used because a plain memset on memory that is not read again may be
    // optimized away.
    sodium_memzero(line, sizeof line);
    sodium_memzero(utf8.data(), utf8.size());
    std::string why = ok ? password_problem(password) : "the password has characters the game cannot show";
    // An empty why means that all checks passed; otherwise the store is not called. The password
    // is wiped next, ahead of both error returns.
    bool created = why.empty() && c.store.create_account(name, password);
    sodium_memzero(password.data(), password.size());
    if (!why.empty()) return c.fail("account add: " + why);
    // create_account reports only success or failure, so a lookup afterwards tells a taken
    // identifier from a database error.
    if (!created)
        return c.fail("account add: " + std::string(c.store.find_account(name) ? "the identifier is taken"
                                                                               : "the database refused"));
    return c.done("account " + shown(name) + " added");
}

int account_list(const Context& c) {
    std::vector<AccountInfo> all = c.store.accounts();
    for (const AccountInfo& a : all) {
        // Fields are separated by tabs, and the ban field appears only for banned accounts. Stored
        // text is converted back to UTF-8 for output.
        std::string line = cp1252_to_utf8(a.identifier) + "\tcharacters:";
        for (const CharacterInfo& ch : c.store.characters(a.id))
            line += " " + cp1252_to_utf8(ch.name) + (ch.banned ? " (banned)" : "");
        if (a.banned) line += "\tbanned: " + cp1252_to_utf8(a.ban_reason);
        std::fprintf(c.out, "%s\n", line.c_str());
    }
    std::fprintf(c.out, "%zu account%s\n", all.size(), all.size() == 1 ? "" : "s");
    return ADMIN_OK;
}

// Serves both ban and unban. For unban no reason is read, and the store receives an empty one.
int account_ban(const Context& c, bool ban) {
    std::string name, reason, why;
    if (!to_game_text(c.args[0], name)) return c.fail("no such account");
    if (ban && !reason_from(c.args, 1, reason, why)) return c.fail("account ban: " + why);
    StoreResult r = c.store.set_account_ban(name, ban, reason);
    if (r != StoreResult::Done)
        return c.fail(std::string(ban ? "account ban: " : "account unban: ") + result_text(r));
    return c.done("account " + shown(name) + (ban ? " banned: " + cp1252_to_utf8(reason) : " unbanned"));
}

int character_add(const Context& c) {
    std::string account, name;
    if (!to_game_text(c.args[0], account)) return c.fail("character add: no such account");
    if (!to_game_text(c.args[1], name))
        return c.fail("character add: the name has characters the game cannot show");
    if (std::string why = character_name_problem(name); !why.empty()) return c.fail("character add: " + why);
    // Characters are created by account id, so the typed account name has to be resolved first.
    std::optional<AccountInfo> a = c.store.find_account(account);
    if (!a) return c.fail("character add: no such account");
    StoreResult r = c.store.create_character(a->id, name, starter_kit());
    if (r != StoreResult::Done) return c.fail(std::string("character add: ") + result_text(r));
    return c.done("character " + shown(name) + " added to account " + shown(a->identifier));
}

int character_ban(const Context& c, bool ban) {
    std::string name, reason, why;
    if (!to_game_text(c.args[0], name)) return c.fail("no such character");
    if (ban && !reason_from(c.args, 1, reason, why)) return c.fail("character ban: " + why);
    StoreResult r = c.store.set_character_ban(name, ban, reason);
    if (r != StoreResult::Done)
        return c.fail(std::string(ban ? "character ban: " : "character unban: ") + result_text(r));
    return c.done("character " + shown(name) + (ban ? " banned: " + cp1252_to_utf8(reason) : " unbanned"));
}

// The level takes effect at the character's next login; a running server also reads it afresh
// before each moderator command of that character.
int character_access(const Context& c) {
    std::string name;
    const std::string& level = c.args[1];
    if (level.size() != 1 || level[0] < '0' || level[0] > '3')
        return c.fail("character access: the level is 0 (Joueur), 1 (Animateur), 2 (Garde) or 3 (Maître)");
    if (!to_game_text(c.args[0], name)) return c.fail("character access: no such character");
    std::optional<CharacterInfo> ch = c.store.find_character(name);
    if (!ch) return c.fail("character access: no such character");
    StoreResult r = c.store.set_access_level(ch->name, uint8_t(level[0] - '0'));
    if (r != StoreResult::Done) return c.fail(std::string("character access: ") + result_text(r));
    return c.done("character " + shown(ch->name) + " has access level " + level);
}

int host_ban(const Context& c, bool ban) {
    // Both ban and unban go through the canonical form, which is also what the confirmation shows.
    std::string address = canonical_address(c.args[0]);
    if (address.empty()) return c.fail("host: " + c.args[0] + " is not a numeric IPv4 or IPv6 address");
    StoreResult r = c.store.set_host_ban(address, ban);
    if (r != StoreResult::Done) return c.fail(std::string("host: ") + result_text(r));
    return c.done("host " + address + (ban ? " banned" : " unbanned"));
}

int avatar_set(const Context& c) {
    std::string name, error;
    if (!to_game_text(c.args[0], name)) return c.fail("avatar set: no such character");
    // The character is looked up before the picture is read, so a wrong name fails early. An empty
    // block means the picture was refused, with the cause in error.
    std::optional<CharacterInfo> ch = c.store.find_character(name);
    if (!ch) return c.fail("avatar set: no such character");
    std::vector<uint8_t> block = avatar_block_from_picture(c.args[1], error);
    if (block.empty()) return c.fail("avatar set: " + error);
    std::optional<Avatar> a = c.store.set_avatar(ch->id, avatar_compress(block));
    if (!a) return c.fail("avatar set: the database refused");
    return c.done("avatar of " + shown(ch->name) + " set: number " + std::to_string(a->number) + ", key " +
                  a->key);
}

// [SECTION] gifts: character give NAME KIND ARGS...
// One line per kind in give_kinds(); each kind's handler sits in a section of its own, so that the areas
// add their kinds without touching each other's.

// A whole number from `low` to `high` typed in decimal.
bool number_in(const std::string& text, long low, long high, long& value) {
    if (text.empty() || text.size() > 6 || !std::all_of(text.begin(), text.end(), ::isdigit)) return false;
    value = std::stol(text);
    return value >= low && value <= high;
}

int give_card(const Context& c, const CharacterInfo& ch, const std::vector<std::string>& args) {
    long number = 0;
    if (!number_in(args[0], 1, 100, number))
        return c.fail("character give: the card is a number from 1 to 100");
    if (!c.store.add_cards(ch.id, {new_card_copy(uint8_t(number))}))
        return c.fail("character give: the database refused");
    return c.done("character " + shown(ch.name) + " given card " + args[0]);
}

int give_item(const Context& c, const CharacterInfo& ch, const std::vector<std::string>& args) {
    long number = 0, count = 0;
    if (!number_in(args[0], 1, 65535, number) || !item_exists(uint16_t(number)))
        return c.fail("character give: no such item (101-130, 201-230, 301-317)");
    if (!number_in(args[1], 1, 255, count)) return c.fail("character give: the count is 1 to 255");
    switch (c.store.add_items(ch.id, uint16_t(number), uint8_t(count))) {
    case CollectionResult::Done:
        return c.done("character " + shown(ch.name) + " given " + args[1] + " of item " + args[0]);
    case CollectionResult::Full:
        return c.fail("character give: the character would hold more than 255 of that item");
    default:
        return c.fail("character give: the database refused");
    }
}

int give_currency(const Context& c, const CharacterInfo& ch, const std::vector<std::string>& values) {
    const std::string& n = values[0];
    if (n.empty() || n.size() > 10 || n.find_first_not_of("0123456789") != std::string::npos ||
        std::stoull(n) == 0 || std::stoull(n) > UINT32_MAX)
        return c.fail("character give: the amount is a whole number of Orins from 1 to 4294967295");
    const uint32_t amount = uint32_t(std::stoull(n));
    ShopResult r = c.store.add_money(ch.id, amount);
    if (r == ShopResult::Full)
        return c.fail("character give: " + shown(ch.name) + " would have more than 4294967295 Orins");
    if (r != ShopResult::Done) return c.fail("character give: the database refused (see the log)");
    std::optional<CharacterInfo> now = c.store.find_character(ch.name);
    return c.done("character " + shown(ch.name) + " given " + n +
                  " Orins: " + std::to_string(now ? now->money : 0) + " now (seen at the next login)");
}

struct GiveKind {
    const char* kind;
    size_t args; // after the kind
    const char* usage;
    int (*give)(const Context&, const CharacterInfo&, const std::vector<std::string>&);
};

const std::vector<GiveKind>& give_kinds() {
    static const std::vector<GiveKind> all = {
        {"card", 1, "character give NAME card NUMBER  (1 to 100)", give_card},
        {"item", 2, "character give NAME item NUMBER COUNT  (COUNT 1 to 255)", give_item},
        {"currency", 1, "character give NAME currency N  (N Orins added, 1 to 4294967295)", give_currency},
    };
    return all;
}

int character_give(const Context& c) {
    const GiveKind* kind = nullptr;
    for (const GiveKind& k : give_kinds())
        if (c.args[1] == k.kind) kind = &k;
    if (!kind || c.args.size() != kind->args + 2) {
        std::string usage;
        for (const GiveKind& k : give_kinds())
            usage += std::string("\n  VLMServer [options] ") + k.usage;
        std::fprintf(c.err, "VLMServer: usage:%s\n", usage.c_str());
        return ADMIN_USAGE;
    }
    std::string name;
    if (!to_game_text(c.args[0], name)) return c.fail("character give: no such character");
    std::optional<CharacterInfo> ch = c.store.find_character(name);
    if (!ch) return c.fail("character give: no such character");
    return kind->give(c, *ch, std::vector<std::string>(c.args.begin() + 2, c.args.end()));
}

// One row of the command table, used both to dispatch and to print the help. std::function lets a
// row hold a plain function or a lambda that fixes the ban flag.
struct Command {
    const char* first;
    const char* second;
    size_t min_args, max_args; // after the two words; SIZE_MAX: any number
    const char* usage;
    std::function<int(const Context&)> run;
};

const std::vector<Command>& commands() {
    static const std::vector<Command> all = {
        {"account", "add", 1, 1, "account add NAME  (password on standard input)", account_add},
        {"account", "list", 0, 0, "account list", account_list},
        {"account", "ban", 2, SIZE_MAX, "account ban NAME REASON...",
         [](const Context& c) { return account_ban(c, true); }},
        {"account", "unban", 1, 1, "account unban NAME",
         [](const Context& c) { return account_ban(c, false); }},
        {"character", "add", 2, 2, "character add ACCOUNT NAME", character_add},
        {"character", "ban", 2, SIZE_MAX, "character ban NAME REASON...",
         [](const Context& c) { return character_ban(c, true); }},
        {"character", "unban", 1, 1, "character unban NAME",
         [](const Context& c) { return character_ban(c, false); }},
        {"character", "access", 2, 2, "character access NAME LEVEL  (0 to 3)", character_access},
        {"character", "give", 2, SIZE_MAX,
         "character give NAME KIND ...  (card NUMBER, item NUMBER COUNT, currency N)", character_give},
        {"host", "ban", 1, 1, "host ban ADDRESS", [](const Context& c) { return host_ban(c, true); }},
        {"host", "unban", 1, 1, "host unban ADDRESS", [](const Context& c) { return host_ban(c, false); }},
        {"avatar", "set", 2, 2, "avatar set CHARACTER PICTURE  (PNG or JPEG)", avatar_set},
    };
    return all;
}

} // namespace

// Gives the index of the first command word, or argc when there is none. With "--data dir account
// list", --data moves i from 1 to 3, where "account" stands; "--data=dir" would move it by one.
int admin_command_start(int argc, const char* const* argv) {
    int i = 1;
    while (i < argc && argv[i][0] == '-') {
        std::string a = argv[i];
        // Every option but --help takes a value, joined by '=' or as the next argument.
        i += (a == "--help" || a == "-h" || a.find('=') != std::string::npos) ? 1 : 2;
    }
    // An option missing its value at the very end steps one past argc, hence the clamp.
    return std::min(i, argc);
}

std::string admin_help() {
    std::string text =
        "Admin commands (on the data folder of --config/--data; they work while the server runs):\n";
    for (const Command& c : commands())
        text += std::string("  VLMServer [options] ") + c.usage + "\n";
    return text;
}

int admin_run(const ServerConfig& config, const std::vector<std::string>& words, FILE* in, FILE* out,
              FILE* err) {
    const Command* found = nullptr;
    for (const Command& c : commands())
        if (words.size() >= 2 && words[0] == c.first && words[1] == c.second) found = &c;
    // A single word such as "account" lands here too, since a match needs two. Past this point
    // words has at least two entries, so begin() + 2 is valid.
    if (!found) {
        std::fprintf(err, "VLMServer: unknown command \"%s\"\n%s", words.empty() ? "" : words[0].c_str(),
                     admin_help().c_str());
        return ADMIN_USAGE;
    }
    std::vector<std::string> args(words.begin() + 2, words.end());
    if (args.size() < found->min_args || args.size() > found->max_args) {
        // The arguments are not echoed: a password typed where it does not belong stays off the screen.
        std::fprintf(err, "VLMServer: usage: VLMServer [options] %s\n", found->usage);
        return ADMIN_USAGE;
    }
    // The store is opened only after the command and its argument count are accepted, so a
    // mistyped command does not touch the database.
    SqliteStore store;
    std::string error;
    if (!server_open_store(config, store, error)) {
        std::fprintf(err, "VLMServer: %s\n", error.c_str());
        return ADMIN_FAILED;
    }
    return found->run(Context{store, args, in, out, err});
}

} // namespace vlm
