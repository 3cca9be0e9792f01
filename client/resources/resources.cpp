// Resources: paths, the data archive and its catalogue, loads by catalogue number.
#include "client/resources/resources.h"

#include <cstring>

#include "client/core/client.h"
#include "common/base/cp1252.h"
#include "common/base/error_report.h"
#include "common/base/options.h"
#include "common/base/settings.h"
#include "common/base/utils.h"
#include "graphic/graphic.h"

// Builds the client's paths, keeps one archive open, and turns catalogue numbers into archive
// entries and then into textures or fonts. A load takes two steps: the number picks an entry index
// from one of the three arrays, then that entry is read into memory, handed to the graphic library
// and freed. resources_init_paths must run before resources_open_archive, which uses data_path,
// and the archive must be open before the catalogue is parsed, because each name is looked up in
// it. An unknown number and a missing name both end as -1, which makes the load fail before the
// archive is read.
std::string cache_dir, avatars_dir, emblems_dir, infos_path, data_path, bgm_dir;
packager_handle data_archive;
std::vector<int32_t> dat_files, sfx_files, tex_files;

namespace {

const char* const MODULE = "Gestionnaire ZPK";

// `file` is Windows-1252 text, as every report is: a catalogue name, or a path converted from the
// system's UTF-8.
void report(const std::string& file, const char* result_text) {
    utils_show_error(CLIENT_TITLE, MODULE, "Fichier > " + file + "\r\nErr ID > " + result_text);
}

int32_t catalogue_entry(const std::vector<int32_t>& files, int32_t n) {
    return n >= 0 && size_t(n) < files.size() ? files[size_t(n)] : -1;
}

} // namespace

void resources_init_paths() {
    std::string dir = utils_app_dir();
    options_path = dir + "Options.vlm";
    cache_dir = dir + "Cache/";
    avatars_dir = dir + "Cache/Avatars/";
    emblems_dir = dir + "Cache/Emblems/";
    infos_path = dir + "Cache/infos.vlm";
    data_path = dir + "Data.zpk";
    bgm_dir = dir + "BGM/";
    // Cache/ comes first in the list because the two other directories lie inside it.
    for (const std::string* d : {&cache_dir, &avatars_dir, &emblems_dir})
        if (!utils_dir_exists(*d)) utils_create_dir(*d);
}

bool resources_open_archive() {
    // Emptied before the opening, so a second call does not append to old numbers, and after a
    // failure every catalogue number gives -1.
    dat_files.clear();
    sfx_files.clear();
    tex_files.clear();
    int32_t result = packager_open(&data_archive, data_path.c_str(), settings_archive_key(), 1);
    if (result != PACKAGER_SUCCESS) {
        report(utf8_to_cp1252(data_path), packager_result_text(result));
        return false;
    }
    int32_t index = resources_find_entry("FilesTable.txt");
    // Only an archive that cannot be opened returns false. A missing or unreadable catalogue is
    // reported, but the function still returns true with the arrays empty.
    if (index < 0) {
        report("FilesTable.txt", packager_result_text(PACKAGER_FILE_NOT_FOUND));
        return true;
    }
    packager_memory mem = {};
    result = packager_get_to_memory(&data_archive, index, &mem);
    if (result != PACKAGER_SUCCESS) {
        report("FilesTable.txt", packager_result_text(result));
        return true;
    }
    resources_load_catalogue_text(static_cast<const char*>(mem.data), mem.size);
    packager_free_in_memory(&mem);
    return true;
}

// An entry's number is its rank among the lines of its own category, from 0: the third TEX line is
// texture 2, whatever DAT or SFX lines stand between. The character after the three letters is
// skipped unchecked.
void resources_load_catalogue_text(const char* text, size_t size) {
    // A line ends at its CR; the next starts after the following LF. A last line without CR LF
    // still counts.
    size_t pos = 0;
    while (pos < size) {
        size_t cr = pos;
        while (cr < size && text[cr] != '\r' && text[cr] != '\0')
            cr++;
        std::string line(text + pos, cr - pos);
        size_t lf = cr;
        while (lf < size && text[lf] != '\n')
            lf++;
        pos = lf + 1;
        // A zero byte ends the whole text: the line before it is still handled, then the loop
        // stops.
        if (cr < size && text[cr] == '\0') pos = size;

        std::string category = line.substr(0, 3);
        std::vector<int32_t>* files = category == "DAT"   ? &dat_files
                                      : category == "SFX" ? &sfx_files
                                      : category == "TEX" ? &tex_files
                                                          : nullptr;
        if (!files) continue;
        // A category without a name still takes its number, as a missing entry, so that the lines
        // after it keep theirs.
        std::string name = line.size() > 4 ? line.substr(4, 256) : std::string();
        int32_t index = name.empty() ? -1 : resources_find_entry(name);
        if (index < 0) report(name, packager_result_text(PACKAGER_FILE_NOT_FOUND));
        files->push_back(index);
    }
}

void resources_close_archive() {
    packager_close(&data_archive);
}

int32_t resources_find_entry(const std::string& name) {
    return packager_find(&data_archive, name.c_str());
}

int32_t resources_texture_entry(int32_t n) {
    return catalogue_entry(tex_files, n);
}
int32_t resources_data_entry(int32_t n) {
    return catalogue_entry(dat_files, n);
}
int32_t resources_sound_entry(int32_t n) {
    return catalogue_entry(sfx_files, n);
}

// The caller frees mem only after true.
bool resources_read_entry(int32_t index, packager_memory& mem) {
    mem = {};
    if (index < 0) return false;
    return packager_get_to_memory(&data_archive, index, &mem) == PACKAGER_SUCCESS;
}

int32_t resources_load_texture(int32_t index) {
    packager_memory mem;
    if (!resources_read_entry(resources_texture_entry(index), mem)) return -1;
    int32_t texture = graphic_textures_load_texture(s_graphics.textures, mem.data, mem.size);
    packager_free_in_memory(&mem);
    return texture;
}

// When the entry cannot be read, the texture keeps its present picture.
void resources_change_texture(int32_t texture, int32_t index) {
    packager_memory mem;
    if (!resources_read_entry(resources_texture_entry(index), mem)) return;
    graphic_textures_change_texture(s_graphics.textures, texture, mem.data, mem.size);
    packager_free_in_memory(&mem);
}

int32_t resources_add_font(int32_t index, int32_t texture) {
    packager_memory mem;
    if (!resources_read_entry(resources_data_entry(index), mem)) return -1;
    // The library reads the glyph tables without a size: hand it only a block that holds them.
    uint32_t glyphs = 0;
    // The count sits at offset 3, which is not aligned, hence the copy. The check allows 7 bytes
    // plus 17 per glyph: 2 glyphs need 41 bytes, and a block of 40 gives 33 / 17 = 1 and is
    // refused. Dividing the size avoids the overflow that multiplying a huge count could cause.
    if (mem.size >= 7) std::memcpy(&glyphs, static_cast<const uint8_t*>(mem.data) + 3, 4);
    int32_t font = -1;
    if (mem.size >= 7 && glyphs <= (mem.size - 7) / 17)
        font = graphic_renderer2D_add_font(s_graphics.renderer, texture, mem.data);
    packager_free_in_memory(&mem);
    return font;
}
