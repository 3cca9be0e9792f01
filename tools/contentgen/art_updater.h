// The updater's pictures: Updater.zpk (FilesTable.txt with one IMG line per picture, 23 JPEG pictures
// in the order the updater's window reads them) and the event banner JPEG of the update tree.
// Called by the contentgen_updater program and the updater's tests. Deterministic like the rest.
#pragma once

#include "contentgen.h"

// Makes FilesTable.txt and the 23 pictures, FilesTable.txt first.
bool updater_content_build(const std::filesystem::path& font_dir, std::vector<cg_entry>& entries,
                           std::string& error);
// The 374x89 event banner, as JPEG bytes.
std::vector<uint8_t> updater_event_banner(const std::filesystem::path& font_dir);
// Baseline JPEG of the picture's colours (alpha ignored) at `quality` 1-100.
std::vector<uint8_t> jpeg_encode(const cg_image& image, int quality);
