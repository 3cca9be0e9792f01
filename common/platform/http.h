// HTTP downloads to a file: one blocking GET, always fetched from the server, written to a temporary file
// beside the destination and renamed over it only when the whole body arrived with a 2xx status.
// Called by the client (utils_download_file: the server address file) and by the updater's update pass.
// Its own library (vlm_http, libcurl only), so that the updater downloads without linking SDL.
#pragma once

#include <cstdint>
#include <functional>
#include <string>
#include <string_view>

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
// Downloads `url` to the file `path`, blocking; the result is ignored (see http_download).
void utils_download_file(std::string_view url, const std::string& path);
