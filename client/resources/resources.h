// Resources: the client's paths, the data archive Data.zpk kept open for the whole run, its
// catalogue FilesTable.txt, and loading of textures, fonts and data entries by catalogue number.
// Called at start-up (paths, archive), by every screen that loads pictures and fonts, and by the
// definition and avatar loaders.
#pragma once

#include <cstdint>
#include <string>
#include <vector>

#include "libs/packager/packager.h"

extern std::string cache_dir, avatars_dir, emblems_dir, infos_path, data_path, bgm_dir;
extern packager_handle data_archive;
// Archive entry indices by catalogue number; -1 marks a name missing from the archive.
extern std::vector<int32_t> dat_files, sfx_files, tex_files;

void resources_init_paths();
bool resources_open_archive();
void resources_close_archive();
int32_t resources_find_entry(const std::string& name);
// Loads by catalogue number: texture entry `index` (TEX), font layout data entry `index` (DAT).
int32_t resources_load_texture(int32_t index);
void resources_change_texture(int32_t texture, int32_t index);
int32_t resources_add_font(int32_t index, int32_t texture);

// The archive entry of catalogue entry n of a category, -1 when there is none.
int32_t resources_texture_entry(int32_t n);
int32_t resources_data_entry(int32_t n);
int32_t resources_sound_entry(int32_t n);
// Reads an archive entry into memory; the caller frees it with packager_free_in_memory.
bool resources_read_entry(int32_t index, packager_memory& mem);
// Parses catalogue text into the three arrays (used by resources_open_archive).
void resources_load_catalogue_text(const char* text, size_t size);
