// The game's web site (see site.h). Every text that comes from a visitor or a file goes through
// site_escape before it reaches a page.
#include "web/site.h"

#include <httplib.h>
#include <sodium.h>

#include <chrono>
#include <fstream>
#include <map>
#include <memory>
#include <mutex>
#include <sstream>
#include <vector>

#include "common/base/cp1252.h"
#include "log.h"
#include "login/characters.h"
#include "store/sqlite_store.h"

namespace vlm {

namespace {

// [SECTION] state shared by the handlers

struct SiteState {
    // Written once in site_install before a handler is registered and only read afterwards, so
    // handlers read it without the mutex.
    SiteConfig config;
    std::mutex mutex; // guards everything below
    // One connection shared by the handlers. A store object serves one thread at a time, hence the
    // mutex around its use.
    SqliteStore store;
    bool store_open = false;
    struct Posts {
        int64_t window_start_s = 0;
        uint32_t count = 0;
    };
    // An entry appears at an address's first counted post and stays until allow_post prunes it.
    std::map<std::string, Posts> posts; // by address

    // The steady clock never runs backwards, so changing the system time neither prolongs nor
    // shortens a window. The values only mean something as differences.
    static int64_t now_s() {
        return std::chrono::duration_cast<std::chrono::seconds>(
                   std::chrono::steady_clock::now().time_since_epoch())
            .count();
    }
    // Counts a post from `address`; false when the address has used up its window.
    bool allow_post(const std::string& address) {
        // The caller must hold the mutex. The window is fixed: it starts at the first post and
        // later posts don't move it. With the defaults (10 posts, 600 s), posts 1 to 10 return
        // true and the 11th returns false; the first post at least 600 s after the start opens a
        // new window with a count of 1.
        int64_t now = now_s();
        // Bounds the growth of the map. Only entries whose window has ended go, so no address
        // regains posts early; the map can stay above 10000 while the windows still run.
        if (posts.size() > 10000)
            std::erase_if(posts,
                          [&](const auto& p) { return now - p.second.window_start_s >= config.window_s; });
        Posts& p = posts[address];
        // A count of 0 marks an entry just made by operator[]. Its start of 0 is no real time, and
        // soon after the clock's origin the age test alone would not replace it.
        if (p.count == 0 || now - p.window_start_s >= config.window_s) p = {now, 0};
        return ++p.count <= config.posts_per_window;
    }
    // Opens on first need and keeps the connection for later posts. A failure leaves store_open
    // false, so the next call tries again. The caller must hold the mutex; the pointer stays owned
    // by the state.
    Store* open_store() {
        std::string error;
        if (!store_open) store_open = store.open(config.database, error);
        if (!store_open) log_error("http", "the web site cannot open the store: " + error);
        return store_open ? &store : nullptr;
    }
};

// [SECTION] pages

const char* const STYLE =
    "body{font-family:sans-serif;background:#1d1b26;color:#e8e4d8;max-width:46em;margin:2em auto;padding:0 "
    "1em}"
    "a{color:#e6c36a}h1{color:#e6c36a}.news{border-left:3px solid #e6c36a;padding:.2em 1em;margin:1em 0}"
    ".date{color:#a8a294;font-size:.9em}.error{color:#ff8a7a}.ok{color:#9fe09a}"
    "label{display:block;margin-top:.8em}input{font-size:1em}";

// Escapes the title but inserts the body as it is, since the body holds markup: callers must
// escape the texts they put in it.
std::string page(const std::string& title, const std::string& body) {
    return "<!DOCTYPE html>\n<html lang=\"fr\"><head><meta charset=\"utf-8\"><title>" + site_escape(title) +
           " - Velmora Online</title><style>" + STYLE + "</style></head><body>\n<h1>" + site_escape(title) +
           "</h1>\n" + body +
           "\n<p><a href=\"/\">Accueil</a> | <a href=\"/compte\">Créer un compte</a></p>\n"
           "</body></html>\n";
}

void send_page(httplib::Response& res, int status, const std::string& title, const std::string& body) {
    res.status = status;
    res.set_header("Cache-Control", "no-store");
    // Nothing loads by default, so the page's inline style block needs its own permission. The
    // form target is listed apart because default-src does not cover it.
    res.set_header("Content-Security-Policy",
                   "default-src 'none'; style-src 'unsafe-inline'; form-action 'self'");
    res.set_header("X-Frame-Options", "DENY");
    res.set_content(page(title, body), "text/html; charset=utf-8");
}

// The launch data's lines (Windows-1252), without their line ends.
std::vector<std::string> read_lines(const std::string& path) {
    // A file that cannot be opened gives an empty list, which the home page treats as no news.
    std::ifstream in(path, std::ios::binary);
    std::vector<std::string> lines;
    std::string line;
    // The cap bounds the memory used whatever the file's length; home_body reads no further than
    // index 13.
    while (lines.size() < 64 && std::getline(in, line)) {
        if (!line.empty() && line.back() == '\r') line.pop_back();
        lines.push_back(line);
    }
    return lines;
}

// Tests for a prefix, in lower case only. Escaping would not stop another scheme, such as
// javascript:, from working in a link.
bool web_address(const std::string& text) {
    return text.rfind("http://", 0) == 0 || text.rfind("https://", 0) == 0;
}

std::string home_body(const SiteConfig& config) {
    // Read again at each request, so an edited file shows without a restart.
    std::vector<std::string> lines = read_lines(config.launch_data);
    std::string body = "<p>Bienvenue sur le site de Velmora Online. Pour jouer, il vous faut un compte : "
                       "<a href=\"/compte\">créez-le ici</a>, puis lancez le jeu.</p>\n<h2>Nouvelles</h2>\n";
    int shown = 0;
    // Lines 4 to 8 and 9 to 13: address, title, date, icon, content ('|' for a line break).
    for (size_t first : {size_t(4), size_t(9)}) {
        // Indexes count from 0, and an entry needs all five of its lines: with 10 lines the first
        // entry (4 to 8) can show, but the second needs 14. An empty title means no entry.
        if (lines.size() < first + 5 || lines[first + 1].empty()) continue;
        std::string address = cp1252_to_utf8(lines[first]),
                    title = site_escape(cp1252_to_utf8(lines[first + 1]));
        // Escaped before the bars become line breaks; the other way round, the break tags would be
        // escaped too.
        std::string content = site_escape(cp1252_to_utf8(lines[first + 4])), html_content;
        for (char c : content)
            html_content += c == '|' ? std::string("<br>") : std::string(1, c);
        body +=
            "<div class=\"news\"><h3>" +
            (web_address(address) ? "<a href=\"" + site_escape(address) + "\">" + title + "</a>" : title) +
            "</h3><p class=\"date\">" + site_escape(cp1252_to_utf8(lines[first + 2])) + "</p><p>" +
            html_content + "</p></div>\n";
        ++shown;
    }
    if (!shown) body += "<p>Aucune nouvelle pour le moment.</p>\n";
    return body;
}

// Holds what the form shows again after an error. The passwords are left out, so they never return
// in a page.
struct AccountForm {
    std::string identifier, character; // UTF-8, as typed
};

// Serves both the empty form (no errors) and a refused one, which gets the error list and the
// typed names back.
std::string form_body(const AccountForm& form, const std::vector<std::string>& errors) {
    std::string body;
    if (!errors.empty()) {
        body += "<ul class=\"error\">";
        for (const std::string& e : errors)
            body += "<li>" + site_escape(e) + "</li>";
        body += "</ul>\n";
    }
    body +=
        "<p>L'identifiant et le mot de passe servent à vous connecter dans le jeu ; le personnage est celui "
        "que vous jouerez (vous pourrez en avoir trois). Chacun compte de 3 à 31 caractères.</p>\n"
        "<form method=\"post\" action=\"/compte\" accept-charset=\"utf-8\">\n"
        "<label>Identifiant <input name=\"identifiant\" maxlength=\"31\" required value=\"" +
        site_escape(form.identifier) +
        "\"></label>\n"
        "<label>Mot de passe <input type=\"password\" name=\"mot_de_passe\" maxlength=\"31\" "
        "required></label>\n"
        "<label>Mot de passe (encore) <input type=\"password\" name=\"confirmation\" maxlength=\"31\" "
        "required></label>\n"
        "<label>Nom du premier personnage <input name=\"personnage\" maxlength=\"31\" required value=\"" +
        site_escape(form.character) +
        "\"></label>\n<p><input type=\"submit\" value=\"Créer le compte\"></p>\n</form>";
    return body;
}

// The Windows-1252 form of a typed text; false when a character has none.
bool game_text(const std::string& utf8, std::string& text) {
    // Converts there and back: a character without a Windows-1252 form cannot survive the trip, so
    // the texts differ.
    text = utf8_to_cp1252(utf8);
    return cp1252_to_utf8(text) == utf8;
}

void create_account(SiteState& state, const httplib::Request& req, httplib::Response& res) {
    if (req.body.size() > state.config.max_form) {
        send_page(res, 413, "Créer un compte", "<p class=\"error\">Formulaire trop long.</p>");
        return;
    }
    // Held to the end, so posts are handled one at a time, through the counting, the store calls
    // and the password hashing. The size test comes before it and needs no lock; oversized posts
    // are not counted.
    std::lock_guard lock(state.mutex);
    if (!state.allow_post(req.remote_addr)) {
        send_page(res, 429, "Créer un compte",
                  "<p class=\"error\">Trop de demandes depuis votre adresse ; réessayez dans quelques "
                  "minutes.</p>");
        return;
    }
    AccountForm form{req.get_param_value("identifiant"), req.get_param_value("personnage")};
    std::string password_utf8 = req.get_param_value("mot_de_passe");
    std::string identifier, password, character;
    std::vector<std::string> errors;
    // Checks one field and stores its Windows-1252 form in `text`. The game's rule runs only if
    // the conversion lost nothing, so a field gives at most one error, and all fields are reported
    // together.
    auto rule = [&](const std::string& utf8, std::string& text, std::string (*problem)(const std::string&),
                    const char* unknown) {
        if (!game_text(utf8, text))
            errors.push_back(unknown);
        else if (std::string why = problem(text); !why.empty())
            errors.push_back(why);
    };
    rule(form.identifier, identifier, identifier_problem,
         "L'identifiant contient des caractères que le jeu ne sait pas afficher.");
    rule(password_utf8, password, password_problem,
         "Le mot de passe contient des caractères que le jeu ne sait pas afficher.");
    if (password_utf8 != req.get_param_value("confirmation"))
        errors.push_back("Les deux mots de passe ne sont pas identiques.");
    rule(form.character, character, character_name_problem,
         "Le nom du personnage contient des caractères que le jeu ne sait pas afficher.");
    // The store is opened only for a valid form, so mistakes cost no database work or hashing.
    Store* store = errors.empty() ? state.open_store() : nullptr;
    if (errors.empty() && !store)
        errors.push_back("Le serveur ne peut pas créer de compte pour le moment ; réessayez plus tard.");
    if (store) {
        StoreResult r = store->create_account_with_character(identifier, password, character, starter_kit());
        // Taken covers both names. The failed call added nothing, so finding the identifier means
        // it was in use before; if both are taken, the identifier is reported.
        if (r == StoreResult::Taken)
            errors.push_back(store->find_account(identifier) ? "Cet identifiant est déjà pris."
                                                             : "Ce nom de personnage est déjà pris.");
        else if (r != StoreResult::Done)
            errors.push_back("Le serveur ne peut pas créer de compte pour le moment ; réessayez plus tard.");
    }
    // Done before the branch, so success and failure both pass here. Unlike a plain memset,
    // sodium_memzero is not optimized away when the strings are not read again.
    sodium_memzero(password.data(), password.size());
    sodium_memzero(password_utf8.data(), password_utf8.size());
    if (!errors.empty()) {
        send_page(res, 400, "Créer un compte", form_body(form, errors));
        return;
    }
    log_info("http", req.remote_addr + " created the account \"" + log_sanitize(identifier) + "\"");
    // Shows the typed UTF-8 texts, not the converted ones, because the page is sent as UTF-8.
    send_page(
        res, 200, "Compte créé",
        "<p class=\"ok\">Le compte « " + site_escape(form.identifier) + " » est créé, avec le personnage « " +
            site_escape(form.character) +
            " ». Vous pouvez vous connecter dès maintenant dans le jeu avec votre identifiant et votre mot "
            "de passe.</p>");
}

} // namespace

std::string site_escape(const std::string& text) {
    std::string out;
    out.reserve(text.size());
    // One pass over the input, so the ampersands it adds are not escaped again. Going byte by byte
    // is fine in UTF-8: the bytes of a multi-byte character never equal an ASCII one.
    for (char c : text) {
        switch (c) {
        case '&':
            out += "&amp;";
            break;
        case '<':
            out += "&lt;";
            break;
        case '>':
            out += "&gt;";
            break;
        case '"':
            out += "&quot;";
            break;
        case '\'':
            out += "&#39;";
            break;
        default:
            out += c;
        }
    }
    return out;
}

void site_install(httplib::Server& http, const SiteConfig& config) {
    // The handlers that capture this pointer share ownership, so the state lives as long as they
    // do, after this function has returned.
    auto state = std::make_shared<SiteState>();
    state->config = config;
    http.Get("/", [state](const httplib::Request&, httplib::Response& res) {
        send_page(res, 200, "Velmora Online", home_body(state->config));
    });
    http.Get("/compte", [](const httplib::Request&, httplib::Response& res) {
        send_page(res, 200, "Créer un compte", form_body({}, {}));
    });
    http.Post("/compte", [state](const httplib::Request& req, httplib::Response& res) {
        create_account(*state, req, res);
    });
}

} // namespace vlm
