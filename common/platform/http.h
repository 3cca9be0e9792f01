// HTTP downloads to a file: one blocking GET, always fetched from the server, written to a temporary file
// beside the destination and renamed over it only when the whole body arrived with a 2xx status.
// Called by the client (utils_download_file: the server address file) and by the updater's update pass.
// Its own library (vlm_http, libcurl only), so that the updater downloads without linking SDL.
#pragma once

#include <cstdint>
#include <functional>
#include <string>
#include <string_view>
#include <sys/types.h>

// Called after each piece of the body: the announced length (0 when the server does not announce it)
// and the bytes received so far.
using http_progress = std::function<void(uint64_t length, uint64_t received)>;

// Bounds of one download, for peers that may not be trusted; 0 leaves a bound off.
struct s_http_limits {
    uint64_t max_bytes = 0;    // the body may not be longer (announced or received)
    int32_t total_seconds = 0; // the whole transfer, connection included
};

// Downloads `url` (http or https; redirects followed, at most 5) to the file `path`. True when the body
// was complete and the status 2xx; otherwise false, and `path` is left as it was (no partial or temporary
// file remains). Gives up when connecting takes over 10 s or no byte arrives for 60 s, and past `limits`.
bool http_download(std::string_view url, const std::string& path, const http_progress& progress,
                   const s_http_limits& limits);
// The same without size or total time bound.
bool http_download(std::string_view url, const std::string& path, const http_progress& progress);
// [SECTION] Resumable downloads (the updater's patches)

// Receives every byte of the finished file once, in file order: the kept part of a partial file first,
// then the bytes arriving (lets the caller hash a file without reading it again).
using http_consume = std::function<void(const uint8_t* data, size_t size)>;

// Which file a download left: compared later to tell whether the file at the path is still that one.
struct s_http_file {
    uint64_t device = 0;
    uint64_t inode = 0;
    uint64_t size = 0;
    int64_t change_ns = 0; // inode change time, set by the final rename
    uid_t owner = 0;
};

// The partial file of a resumable download of `path` (".NAME.part" beside it) and its check data
// (".NAME.part.info": the address and the server's validator, ETag or Last-Modified).
std::string http_partial_path(const std::string& path);
std::string http_partial_info_path(const std::string& path);

// http_download that survives interruptions: the body goes to the partial file, kept when the transfer
// breaks off and the server named a validator; the next call for the same `url` asks for the rest with
// a range request and If-Range. A partial whose check data does not match (another address, no
// validator, not a plain file of this user) is discarded; a 200 answer replaces it with the whole body;
// a 416 answer or a 206 with another validator or start starts over from the first byte. The size bound
// counts the whole file. Files are created exclusively and never through a link. On success the
// partial is renamed to `path`, `consume` (may be empty) has seen every byte, and `file` (may be null)
// describes the result.
bool http_download_resumable(std::string_view url, const std::string& path, const http_progress& progress,
                             const s_http_limits& limits, const http_consume& consume, s_http_file* file);

// Downloads `url` to the file `path`, blocking; the result is ignored (see http_download).
void utils_download_file(std::string_view url, const std::string& path);
