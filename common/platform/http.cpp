// HTTP downloads over libcurl (see http.h).
#include "common/platform/http.h"

#include "common/base/temp_file.h"

#include <curl/curl.h>
#include <cstdio>

namespace {

struct s_http_transfer {
    CURL* curl;
    int fd;
    bool write_failed;
    bool too_long; // the body went past the size bound
    uint64_t max_bytes;
    uint64_t received;
    const http_progress* progress;
};

bool http_global_ready() {
    // Once per process, before any handle exists; never undone (the programs end with it).
    static bool ready = curl_global_init(CURL_GLOBAL_DEFAULT) == CURLE_OK;
    return ready;
}

size_t http_write(char* data, size_t size, size_t count, void* user) {
    s_http_transfer* t = static_cast<s_http_transfer*>(user);
    size_t bytes = size * count;
    if (t->max_bytes > 0 && bytes > t->max_bytes - t->received) {
        t->too_long = true;
        return 0; // stops the transfer before a byte past the bound is written
    }
    if (!temp_file_write(t->fd, data, bytes)) {
        t->write_failed = true;
        return 0; // makes curl stop with CURLE_WRITE_ERROR
    }
    t->received += bytes;
    if (*t->progress) {
        curl_off_t length = -1;
        if (curl_easy_getinfo(t->curl, CURLINFO_CONTENT_LENGTH_DOWNLOAD_T, &length) != CURLE_OK) length = -1;
        (*t->progress)(length > 0 ? static_cast<uint64_t>(length) : 0, t->received);
    }
    return bytes;
}

} // namespace

bool http_download(std::string_view url, const std::string& path, const http_progress& progress) {
    return http_download(url, path, progress, s_http_limits{});
}

bool http_download(std::string_view url, const std::string& path, const http_progress& progress,
                   const s_http_limits& limits) {
    if (!http_global_ready()) return false;
    std::string temp;
    int fd = temp_file_create(path, temp);
    if (fd < 0) return false;
    CURL* curl = curl_easy_init();
    if (curl == nullptr) {
        temp_file_discard(fd, temp);
        return false;
    }
    std::string address(url);
    s_http_transfer t{curl, fd, false, false, limits.max_bytes, 0, &progress};
    // Ask every cache on the way for a fresh copy: patch lists and the server address change in place.
    curl_slist* headers = nullptr;
    headers = curl_slist_append(headers, "Cache-Control: no-cache");
    headers = curl_slist_append(headers, "Pragma: no-cache");
    curl_easy_setopt(curl, CURLOPT_URL, address.c_str());
    curl_easy_setopt(curl, CURLOPT_HTTPHEADER, headers);
    curl_easy_setopt(curl, CURLOPT_PROTOCOLS_STR, "http,https");
    curl_easy_setopt(curl, CURLOPT_REDIR_PROTOCOLS_STR, "http,https");
    curl_easy_setopt(curl, CURLOPT_FOLLOWLOCATION, 1L);
    curl_easy_setopt(curl, CURLOPT_MAXREDIRS, 5L);
    curl_easy_setopt(curl, CURLOPT_CONNECTTIMEOUT, 10L);
    curl_easy_setopt(curl, CURLOPT_LOW_SPEED_LIMIT, 1L);
    curl_easy_setopt(curl, CURLOPT_LOW_SPEED_TIME, 60L);
    curl_easy_setopt(curl, CURLOPT_FAILONERROR, 1L);
    // An announced length past the bound fails at once; a longer unannounced body in http_write.
    if (limits.max_bytes > 0)
        curl_easy_setopt(curl, CURLOPT_MAXFILESIZE_LARGE, static_cast<curl_off_t>(limits.max_bytes));
    if (limits.total_seconds > 0) curl_easy_setopt(curl, CURLOPT_TIMEOUT, long(limits.total_seconds));
    curl_easy_setopt(curl, CURLOPT_NOSIGNAL, 1L);
    curl_easy_setopt(curl, CURLOPT_USERAGENT, "Velmora");
    curl_easy_setopt(curl, CURLOPT_WRITEFUNCTION, http_write);
    curl_easy_setopt(curl, CURLOPT_WRITEDATA, &t);
    CURLcode result = curl_easy_perform(curl);
    long status = 0;
    curl_easy_getinfo(curl, CURLINFO_RESPONSE_CODE, &status);
    curl_easy_cleanup(curl);
    curl_slist_free_all(headers);
    if (result != CURLE_OK || t.write_failed || status < 200 || status > 299) {
        temp_file_discard(fd, temp);
        if (t.too_long)
            std::fprintf(stderr, "HTTP: %s: body longer than %llu bytes\n", address.c_str(),
                         static_cast<unsigned long long>(limits.max_bytes));
        else if (t.write_failed)
            std::fprintf(stderr, "HTTP: %s: cannot write %s\n", address.c_str(), temp.c_str());
        else
            std::fprintf(stderr, "HTTP: %s: %s (status %ld)\n", address.c_str(), curl_easy_strerror(result),
                         status);
        return false;
    }
    if (!temp_file_commit(fd, temp, path)) {
        std::fprintf(stderr, "HTTP: %s: cannot write %s\n", address.c_str(), path.c_str());
        return false;
    }
    return true;
}

void utils_download_file(std::string_view url, const std::string& path) {
    http_download(url, path, nullptr);
}
