// Temporary files for replacing a file in one step: write beside the target, flush, rename over it.
// Used by utils_write_file (common/base) and http_download (common/platform).
#pragma once

#include <string>

// Creates a new, empty temporary file in the folder of `path` (hidden, named after it); returns its
// descriptor (write only, close-on-exec) and sets `temp_path`, or returns -1.
int temp_file_create(const std::string& path, std::string& temp_path);
// Writes all of `size` bytes; false on an error.
bool temp_file_write(int fd, const void* data, size_t size);
// Flushes and closes `fd`, then renames the temporary over `path`. On failure the temporary is deleted
// and `path` is untouched. True on success.
bool temp_file_commit(int fd, const std::string& temp_path, const std::string& path);
// Closes and deletes the temporary.
void temp_file_discard(int fd, const std::string& temp_path);
