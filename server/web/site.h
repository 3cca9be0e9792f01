// The game's web site on the web server's port: the home page (the news of the launch data, the
// update tree's data/data.php) at "/", and the account page at "/compte" (a form: identifier, password
// twice, first character's name; the rules of the admin command; the account can log in at once).
// Plain HTML rendered here, no script. Form posts are limited in size and, per address, in rate.
// Installed by the web server (web.cpp); its handlers run on the web server's threads and reach the
// store through a connection of their own.
#pragma once

#include <cstddef>
#include <cstdint>
#include <string>

namespace httplib {
class Server;
}

namespace vlm {

struct SiteConfig {
    std::string database;           // the store's SQLite file; empty: no site
    std::string launch_data;        // the launch data file whose news the home page shows
    size_t max_form = 4096;         // bytes of a form post; more is refused (413)
    uint32_t posts_per_window = 10; // form posts from one address per window; more are refused (429)
    uint32_t window_s = 600;
};

void site_install(httplib::Server& http, const SiteConfig& config);

// HTML text for `text` (UTF-8): & < > " ' escaped.
std::string site_escape(const std::string& text);

} // namespace vlm
