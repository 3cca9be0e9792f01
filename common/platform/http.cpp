// HTTP downloads over libcurl (see http.h).
#include "common/platform/http.h"

#include "common/base/temp_file.h"

#include <curl/curl.h>

#include <cerrno>
#include <cstdio>
#include <cstring>
#include <fcntl.h>
#include <sys/stat.h>
#include <unistd.h>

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

// What every transfer sets: address and headers, http/https only (redirects too), few redirects, a
// connect timeout, a stall limit, HTTP errors as failures, the total time bound.
void http_set_options(CURL* curl, const std::string& address, curl_slist* headers,
                      const s_http_limits& limits) {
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
    if (limits.total_seconds > 0) curl_easy_setopt(curl, CURLOPT_TIMEOUT, long(limits.total_seconds));
    curl_easy_setopt(curl, CURLOPT_NOSIGNAL, 1L);
    curl_easy_setopt(curl, CURLOPT_USERAGENT, "Velmora");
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
    http_set_options(curl, address, headers, limits);
    // An announced length past the bound fails at once; a longer unannounced body in http_write.
    if (limits.max_bytes > 0)
        curl_easy_setopt(curl, CURLOPT_MAXFILESIZE_LARGE, static_cast<curl_off_t>(limits.max_bytes));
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

// ---------------------------------------------------------------------------------------------------------
// [SECTION] Resumable downloads
// ---------------------------------------------------------------------------------------------------------

namespace {

constexpr size_t HTTP_INFO_MAX = 4096; // the address is at most a few kB; anything longer is not ours

// What one response said in its headers (reset at each status line: redirects send several).
struct s_http_headers {
    std::string etag;
    std::string last_modified;
    std::string content_range;
};

struct s_http_resume {
    CURL* curl = nullptr;
    int fd = -1;
    uint64_t offset = 0;   // bytes of the partial asked to be kept
    std::string validator; // the partial's validator, sent in If-Range
    s_http_headers headers;
    bool decided = false; // the first body byte was seen and the response judged
    bool changed = false; // 206 of another file: start over
    bool write_failed = false;
    bool too_long = false;
    uint64_t max_bytes = 0;
    uint64_t received = 0; // bytes of the file now in the partial
    uint64_t total = 0;    // announced length of the whole file, 0 when unknown
    std::string info_path;
    std::string url;
    const http_progress* progress = nullptr;
    const http_consume* consume = nullptr;
};

std::string http_lower(std::string text) {
    for (char& c : text)
        if (c >= 'A' && c <= 'Z') c = char(c - 'A' + 'a');
    return text;
}

std::string http_header_trim(std::string_view text) {
    while (!text.empty() && (text.front() == ' ' || text.front() == '\t'))
        text.remove_prefix(1);
    while (!text.empty() &&
           (text.back() == ' ' || text.back() == '\t' || text.back() == '\r' || text.back() == '\n'))
        text.remove_suffix(1);
    return std::string(text);
}

size_t http_header(char* data, size_t size, size_t count, void* user) {
    auto* t = static_cast<s_http_resume*>(user);
    const std::string_view line(data, size * count);
    if (line.substr(0, 5) == "HTTP/") {
        t->headers = s_http_headers{};
        return line.size();
    }
    const size_t colon = line.find(':');
    if (colon == std::string_view::npos) return line.size();
    const std::string name = http_lower(std::string(line.substr(0, colon)));
    std::string value = http_header_trim(line.substr(colon + 1));
    if (value.size() > 1024) return line.size(); // no validator is that long; keep none
    if (name == "etag")
        t->headers.etag = value;
    else if (name == "last-modified")
        t->headers.last_modified = value;
    else if (name == "content-range")
        t->headers.content_range = value;
    return line.size();
}

// The validator of the current response: a strong ETag, else Last-Modified, else none. A weak ETag
// ("W/...") does not promise equal bytes and cannot be used with If-Range.
std::string http_validator(const s_http_headers& h) {
    if (!h.etag.empty() && h.etag.substr(0, 2) != "W/") return h.etag;
    return h.last_modified;
}

// Reads the check data of a partial: its address and validator; false when missing or malformed.
bool http_read_info(const std::string& path, std::string& url, std::string& validator) {
    const int fd = ::open(path.c_str(), O_RDONLY | O_NOFOLLOW | O_CLOEXEC);
    if (fd < 0) return false;
    char buffer[HTTP_INFO_MAX];
    size_t size = 0;
    while (size < sizeof buffer) {
        const ssize_t n = ::read(fd, buffer + size, sizeof buffer - size);
        if (n < 0 && errno == EINTR) continue;
        if (n <= 0) break;
        size += size_t(n);
    }
    ::close(fd);
    const std::string_view text(buffer, size);
    const size_t first = text.find('\n');
    if (size == sizeof buffer || first == std::string_view::npos) return false;
    const size_t second = text.find('\n', first + 1);
    if (second == std::string_view::npos || second + 1 != text.size()) return false;
    url = std::string(text.substr(0, first));
    validator = std::string(text.substr(first + 1, second - first - 1));
    return !validator.empty();
}

// Replaces the check data in one step (temporary file, flush, rename).
bool http_write_info(const std::string& path, const std::string& url, const std::string& validator) {
    if (url.find('\n') != std::string::npos || validator.find('\n') != std::string::npos) return false;
    const std::string text = url + "\n" + validator + "\n";
    if (text.size() >= HTTP_INFO_MAX) return false;
    std::string temp;
    const int fd = temp_file_create(path, temp);
    if (fd < 0) return false;
    if (!temp_file_write(fd, text.data(), text.size())) {
        temp_file_discard(fd, temp);
        return false;
    }
    return temp_file_commit(fd, temp, path);
}

// Judges the response at its first body byte: keeps the partial (206 of the same file from the right
// place, whose bytes go to `consume` now), or empties it (200: the whole body follows), or refuses it
// (206 of another file or another place). Then records the check data for a later resume.
bool http_judge(s_http_resume* t) {
    t->decided = true;
    long status = 0;
    curl_easy_getinfo(t->curl, CURLINFO_RESPONSE_CODE, &status);
    curl_off_t length = -1;
    if (curl_easy_getinfo(t->curl, CURLINFO_CONTENT_LENGTH_DOWNLOAD_T, &length) != CURLE_OK) length = -1;
    const std::string validator = http_validator(t->headers);
    if (t->offset > 0 && status == 206) {
        unsigned long long first = 0, last = 0;
        char total[32] = {};
        const bool range =
            std::sscanf(t->headers.content_range.c_str(), "bytes %llu-%llu/%31s", &first, &last, total) == 3;
        if (!range || first != t->offset || validator.empty() || validator != t->validator) {
            t->changed = true;
            return false;
        }
        // The kept bytes come first, read back once from the partial.
        if (*t->consume) {
            std::vector<uint8_t> buffer(1 << 20);
            uint64_t at = 0;
            while (at < t->offset) {
                const size_t want = size_t(std::min<uint64_t>(buffer.size(), t->offset - at));
                const ssize_t n = ::pread(t->fd, buffer.data(), want, off_t(at));
                if (n < 0 && errno == EINTR) continue;
                if (n <= 0) {
                    t->write_failed = true;
                    return false;
                }
                (*t->consume)(buffer.data(), size_t(n));
                at += uint64_t(n);
            }
        }
        t->received = t->offset;
        if (length > 0) t->total = t->offset + uint64_t(length);
    } else {
        // The whole body follows (a server that ignores ranges, or a changed file under If-Range).
        if (::ftruncate(t->fd, 0) != 0) {
            t->write_failed = true;
            return false;
        }
        t->received = 0;
        if (length > 0) t->total = uint64_t(length);
    }
    if (t->max_bytes > 0 && t->total > t->max_bytes) {
        t->too_long = true;
        return false;
    }
    // Check data first: a process killed from here on leaves a partial the next run can judge.
    if (validator.empty() || !http_write_info(t->info_path, t->url, validator))
        ::unlink(t->info_path.c_str());
    return true;
}

size_t http_write_resumable(char* data, size_t size, size_t count, void* user) {
    auto* t = static_cast<s_http_resume*>(user);
    const size_t bytes = size * count;
    if (!t->decided && !http_judge(t)) return 0;
    if (t->max_bytes > 0 && bytes > t->max_bytes - t->received) {
        t->too_long = true;
        return 0;
    }
    const char* p = data;
    size_t left = bytes;
    uint64_t at = t->received;
    while (left > 0) {
        const ssize_t n = ::pwrite(t->fd, p, left, off_t(at));
        if (n < 0 && errno == EINTR) continue;
        if (n <= 0) {
            t->write_failed = true;
            return 0;
        }
        p += n, left -= size_t(n), at += uint64_t(n);
    }
    if (*t->consume) (*t->consume)(reinterpret_cast<const uint8_t*>(data), bytes);
    t->received += bytes;
    if (*t->progress) (*t->progress)(t->total, t->received);
    return bytes;
}

// Opens the partial of a download for writing, kept when its check data matches `url`: sets `offset` to
// the bytes kept and `validator` to theirs. Anything else at that name (a foreign file, a link, a
// folder) is removed and a new file created exclusively. -1 when no file can be had.
int http_open_partial(const std::string& part, const std::string& info, const std::string& url,
                      uint64_t max_bytes, uint64_t& offset, std::string& validator) {
    offset = 0;
    std::string kept_url;
    if (http_read_info(info, kept_url, validator) && kept_url == url) {
        const int fd = ::open(part.c_str(), O_RDWR | O_NOFOLLOW | O_CLOEXEC);
        struct stat st {};
        if (fd >= 0 && ::fstat(fd, &st) == 0 && S_ISREG(st.st_mode) && st.st_uid == ::geteuid() &&
            st.st_nlink == 1 && st.st_size > 0 && (max_bytes == 0 || uint64_t(st.st_size) < max_bytes)) {
            offset = uint64_t(st.st_size);
            return fd;
        }
        if (fd >= 0) ::close(fd);
    }
    validator.clear();
    ::unlink(info.c_str());
    if (::unlink(part.c_str()) != 0 && errno != ENOENT) return -1; // a folder: fail, never write into it
    return ::open(part.c_str(), O_RDWR | O_CREAT | O_EXCL | O_NOFOLLOW | O_CLOEXEC, 0666);
}

void http_drop_partial(int fd, const std::string& part, const std::string& info) {
    ::close(fd);
    ::unlink(part.c_str());
    ::unlink(info.c_str());
}

} // namespace

std::string http_partial_path(const std::string& path) {
    const size_t slash = path.rfind('/');
    const size_t start = slash == std::string::npos ? 0 : slash + 1;
    return path.substr(0, start) + "." + path.substr(start) + ".part";
}

std::string http_partial_info_path(const std::string& path) {
    return http_partial_path(path) + ".info";
}

bool http_download_resumable(std::string_view url, const std::string& path, const http_progress& progress,
                             const s_http_limits& limits, const http_consume& consume, s_http_file* file) {
    if (!http_global_ready()) return false;
    const std::string part = http_partial_path(path);
    const std::string info = http_partial_info_path(path);
    const std::string address(url);
    // A second round only when the first found the kept part unusable (416, or another file behind
    // the same address): it then starts from the first byte.
    for (int round = 0; round < 2; ++round) {
        s_http_resume t;
        t.fd = http_open_partial(part, info, address, limits.max_bytes, t.offset, t.validator);
        if (t.fd < 0) {
            std::fprintf(stderr, "HTTP: %s: cannot create %s\n", address.c_str(), part.c_str());
            return false;
        }
        CURL* curl = curl_easy_init();
        if (curl == nullptr) {
            ::close(t.fd);
            return false;
        }
        t.curl = curl;
        t.max_bytes = limits.max_bytes;
        t.info_path = info;
        t.url = address;
        t.progress = &progress;
        t.consume = &consume;
        curl_slist* headers = nullptr;
        headers = curl_slist_append(headers, "Cache-Control: no-cache");
        headers = curl_slist_append(headers, "Pragma: no-cache");
        const std::string range = std::to_string(t.offset) + "-";
        if (t.offset > 0) {
            headers = curl_slist_append(headers, ("If-Range: " + t.validator).c_str());
            curl_easy_setopt(curl, CURLOPT_RANGE, range.c_str());
        } else if (limits.max_bytes > 0) {
            // Announced whole lengths past the bound fail at once; with a range, http_judge checks.
            curl_easy_setopt(curl, CURLOPT_MAXFILESIZE_LARGE, static_cast<curl_off_t>(limits.max_bytes));
        }
        http_set_options(curl, address, headers, limits);
        curl_easy_setopt(curl, CURLOPT_HEADERFUNCTION, http_header);
        curl_easy_setopt(curl, CURLOPT_HEADERDATA, &t);
        curl_easy_setopt(curl, CURLOPT_WRITEFUNCTION, http_write_resumable);
        curl_easy_setopt(curl, CURLOPT_WRITEDATA, &t);
        const CURLcode result = curl_easy_perform(curl);
        long status = 0;
        curl_easy_getinfo(curl, CURLINFO_RESPONSE_CODE, &status);
        curl_easy_cleanup(curl);
        curl_slist_free_all(headers);
        // An empty body never reaches the write callback: judge it now.
        if (result == CURLE_OK && !t.decided && (status == 200 || status == 206 || status == 204) &&
            !http_judge(&t) && !t.changed) {
            http_drop_partial(t.fd, part, info);
            return false;
        }
        if ((t.changed || status == 416) && t.offset > 0 && round == 0) {
            http_drop_partial(t.fd, part, info);
            continue;
        }
        if (result != CURLE_OK || t.write_failed || t.changed || status < 200 || status > 299) {
            if (t.too_long)
                std::fprintf(stderr, "HTTP: %s: body longer than %llu bytes\n", address.c_str(),
                             static_cast<unsigned long long>(limits.max_bytes));
            else if (t.write_failed)
                std::fprintf(stderr, "HTTP: %s: cannot write %s\n", address.c_str(), part.c_str());
            else
                std::fprintf(stderr, "HTTP: %s: %s (status %ld)\n", address.c_str(),
                             curl_easy_strerror(result), status);
            // A break in the transfer keeps what arrived when the server named a validator (the check
            // data is on disk then); anything else leaves nothing.
            const bool resumable = t.decided && !t.too_long && !t.write_failed && !t.changed &&
                                   (status == 200 || status == 206) && t.received > 0 &&
                                   ::access(info.c_str(), F_OK) == 0;
            if (resumable) {
                ::close(t.fd);
            } else {
                http_drop_partial(t.fd, part, info);
            }
            return false;
        }
        struct stat st {};
        const bool flushed = ::fdatasync(t.fd) == 0;
        if (!flushed || std::rename(part.c_str(), path.c_str()) != 0 || ::fstat(t.fd, &st) != 0) {
            std::fprintf(stderr, "HTTP: %s: cannot write %s\n", address.c_str(), path.c_str());
            http_drop_partial(t.fd, part, info);
            return false;
        }
        ::close(t.fd);
        ::unlink(info.c_str());
        if (file) {
            file->device = uint64_t(st.st_dev);
            file->inode = uint64_t(st.st_ino);
            file->size = uint64_t(st.st_size);
            file->change_ns = int64_t(st.st_ctim.tv_sec) * 1000000000 + st.st_ctim.tv_nsec;
            file->owner = st.st_uid;
        }
        return true;
    }
    return false;
}

void utils_download_file(std::string_view url, const std::string& path) {
    http_download(url, path, nullptr);
}
