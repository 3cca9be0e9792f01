// The catalogue builder: reads content/catalogue.txt, runs the recipe of every line in order, writes
// FilesTable.txt (CR LF lines, the catalogue numbering the client relies on) and packs everything
// into the data archive. Called by the contentgen program and the content tests.
#include "contentgen.h"

#include "art_common.h"
#include "audio.h"
#include "common/base/cp1252.h"
#include "packager.h"

#include <algorithm>
#include <charconv>
#include <map>
#include <set>
#include <sstream>

namespace {

// Fixed so that the same sources give the same archive bytes; 9 packs well and stays fast.
constexpr int ARCHIVE_LEVEL = 9;

// The whole string must be a number within lo to hi, both included: for 6 to 64, "24" passes while
// "", "24px" and "65" fail. On failure out keeps its old value, so content_build can use the call
// as one condition in a chain of recipes.
bool parse_int(const std::string& s, int lo, int hi, int& out) {
    int v = 0;
    const auto [end, ec] = std::from_chars(s.data(), s.data() + s.size(), v);
    if (ec != std::errc() || end != s.data() + s.size() || v < lo || v > hi) return false;
    out = v;
    return true;
}

bool fail(std::string& error, const cg_catalogue_line& line, const std::string& why) {
    error = "catalogue line " + line.category + " " + line.name + ": " + why;
    return false;
}

} // namespace

// Stops at the first bad line, with its path and number in error; out then still holds the lines
// accepted before it, so callers must look at the result before using them.
bool catalogue_load(const std::filesystem::path& path, std::vector<cg_catalogue_line>& out,
                    std::string& error) {
    out.clear();
    std::vector<cg_source_line> source;
    if (!source_lines(path, source, error)) return false;
    for (const auto& [number, text] : source) {
        std::istringstream words(text);
        cg_catalogue_line line;
        words >> line.category >> line.name;
        for (std::string w; words >> w;)
            line.recipe.push_back(w);
        // Words are split at white space, so neither a name nor an argument can contain a space.
        // Refusing an empty recipe here is what lets content_build read recipe[0] without a check
        // of its own. The limit of 127 counts bytes, not characters.
        if ((line.category != "TEX" && line.category != "DAT" && line.category != "SFX") ||
            line.name.empty() || line.recipe.empty() || line.name.size() > 127) {
            error = path.string() + ":" + std::to_string(number) +
                    ": expected \"TEX|DAT|SFX name recipe [arguments]\"";
            return false;
        }
        // An effect is always made from a recipe of sounds.txt.
        if (line.category == "SFX" && (line.recipe[0] != "sfx" || line.recipe.size() != 2)) {
            error = path.string() + ":" + std::to_string(number) + ": expected \"SFX name sfx RECIPE\"";
            return false;
        }
        out.push_back(std::move(line));
    }
    return true;
}

bool content_build(const cg_build_options& options, std::vector<cg_entry>& entries, std::string& error) {
    entries.clear();
    std::vector<cg_catalogue_line> lines;
    if (!catalogue_load(options.content_dir / "catalogue.txt", lines, error)) return false;
    cg_content content;
    if (!content_load(options.content_dir, content, error)) return false;
    if (!art_font_ready(options.font_dir)) {
        error = options.font_dir.string() + ": DejaVu fonts not found";
        return false;
    }
    std::error_code ec;
    if (!options.preview_dir.empty() && !std::filesystem::create_directories(options.preview_dir, ec) && ec) {
        error = options.preview_dir.string() + ": " + ec.message();
        return false;
    }

    // Fonts are grouped by the font texture they live on, in catalogue order.
    std::map<std::string, std::vector<cg_font_spec>> font_specs;
    std::map<std::string, std::vector<size_t>> font_lines;
    std::set<std::string> font_textures;
    for (size_t i = 0; i < lines.size(); ++i) {
        const auto& l = lines[i];
        if (l.category == "DAT" && l.recipe[0] == "font") {
            int px = 0;
            if (l.recipe.size() != 4 || !parse_int(l.recipe[3], 6, 64, px))
                return fail(error, l, "expected \"font TEXTURE FACE PIXELS\"");
            font_specs[l.recipe[1]].push_back({l.recipe[2], px});
            font_lines[l.recipe[1]].push_back(i);
        }
        if (l.category == "TEX" && l.recipe[0] == "font_texture" && l.recipe.size() == 2)
            font_textures.insert(l.recipe[1]);
    }
    std::map<std::string, cg_font_texture> built_fonts;
    std::map<size_t, std::vector<uint8_t>> font_blocks;
    for (const auto& [letter, specs] : font_specs) {
        if (!font_textures.count(letter)) {
            error = "fonts on texture " + letter + " have no font_texture line";
            return false;
        }
        cg_font_texture ft;
        if (!font_texture_build(options.font_dir, specs, ft, error)) return false;
        for (size_t k = 0; k < specs.size(); ++k)
            font_blocks[font_lines[letter][k]] = ft.fonts[k];
        built_fonts[letter] = std::move(ft);
    }

    const cg_art_context ctx{options.font_dir, &content};
    std::map<std::string, cg_sfx_recipe> sounds;
    const bool has_sounds = std::any_of(lines.begin(), lines.end(),
                                        [](const cg_catalogue_line& l) { return l.category == "SFX"; });
    if (has_sounds && !sfx_recipes_load(options.content_dir / "sounds.txt", sounds, error)) return false;
    std::string table;
    std::set<std::string> names{"FilesTable.txt"};
    entries.push_back({"FilesTable.txt", {}});
    for (size_t i = 0; i < lines.size(); ++i) {
        const cg_catalogue_line& l = lines[i];
        const auto& r = l.recipe;
        if (!names.insert(l.name).second) return fail(error, l, "name used twice");
        table += l.category + " " + l.name + "\r\n";
        cg_entry entry{l.name, {}};
        if (l.category == "TEX") {
            cg_image image;
            int k = 0;
            if (r[0] == "splash" && r.size() == 1) {
                image = art_splash(ctx);
            } else if (r[0] == "title_sheet" && r.size() == 1) {
                image = art_title_sheet(ctx);
            } else if (r[0] == "title_logo" && r.size() == 1) {
                image = art_title_logo(ctx);
            } else if (r[0] == "font_texture" && r.size() == 2) {
                if (!built_fonts.count(r[1])) return fail(error, l, "no font uses this texture");
                image = built_fonts[r[1]].image;
            } else if (r[0] == "skin" && r.size() == 2) {
                if (!art_skin(ctx, r[1], image)) return fail(error, l, "unknown skin theme");
            } else if (r[0] == "game_sheet" && r.size() == 2 && r[1] == "0") {
                image = art_game_sheet(ctx);
            } else if (r[0] == "game_sheet" && r.size() == 2 && r[1] == "1") {
                image = art_effect_sheet(ctx);
            } else if (r[0] == "game_sheet" && r.size() == 2 && r[1] == "2") {
                image = art_result_sheet(ctx);
            } else if (r[0] == "lobby_sheet" && r.size() == 1) {
                image = art_lobby_sheet(ctx);
            } else if (r[0] == "card_sheet" && r.size() == 2 && parse_int(r[1], 0, 4, k)) {
                image = art_card_sheet(ctx, k);
            } else if (r[0] == "item_sheet" && r.size() == 2 && parse_int(r[1], 0, 1, k)) {
                image = art_item_sheet(ctx, k);
            } else if (r[0] == "backdrop" && r.size() == 3 && parse_int(r[2], 1, 2, k)) {
                if (!art_backdrop(ctx, r[1], k, image)) return fail(error, l, "unknown backdrop scene");
            } else if (r[0] == "icon" && r.size() == 2 && parse_int(r[1], 16, 256, k)) {
                if (!art_app_icon(ctx, k, image)) return fail(error, l, "no icon of this size");
            } else {
                return fail(error, l, "unknown texture recipe");
            }
            entry.data = image_block(image);
            if (!options.preview_dir.empty()) {
                const auto png =
                    options.preview_dir / (std::filesystem::path(l.name).stem().string() + ".png");
                if (!image_write_png(image, png))
                    return fail(error, l, "preview " + png.string() + " not written");
            }
        } else if (l.category == "SFX") {
            if (r[0] != "sfx" || r.size() != 2) return fail(error, l, "expected \"sfx NAME\"");
            const auto recipe = sounds.find(r[1]);
            if (recipe == sounds.end()) return fail(error, l, "no recipe " + r[1] + " in sounds.txt");
            entry.data = wav_file(sfx_render(recipe->second), 1, CG_AUDIO_RATE);
        } else {
            int id = 0;
            if (r[0] == "font") {
                entry.data = font_blocks[i];
            } else if (r[0] == "cards" && r.size() == 1) {
                entry.data = table_cards(content);
            } else if (r[0] == "skills" && r.size() == 1) {
                entry.data = table_skills(content);
            } else if (r[0] == "items" && r.size() == 1) {
                entry.data = table_items(content);
            } else if (r[0] == "cursor" && r.size() == 1) {
                const cg_cursor cursor = art_pointer(ctx);
                entry.data = cursor_block(cursor);
                if (!options.preview_dir.empty()) {
                    const auto png =
                        options.preview_dir / (std::filesystem::path(l.name).stem().string() + ".png");
                    if (!image_write_png(cursor.image, png))
                        return fail(error, l, "preview " + png.string() + " not written");
                }
            } else if (r[0] == "animation" && r.size() == 2 && parse_int(r[1], 1, 1000000, id)) {
                cg_animation a;
                if (!skin_animation(uint32_t(id), a) && !effect_animation(uint32_t(id), a) &&
                    !title_logo_animation(uint32_t(id), a))
                    return fail(error, l, "no frames drawn for this animation");
                entry.data = animation_block(a);
            } else {
                return fail(error, l, "unknown data recipe");
            }
        }
        entries.push_back(std::move(entry));
    }
    const std::string bytes = utf8_to_cp1252(table);
    entries[0].data.assign(bytes.begin(), bytes.end());
    return true;
}

// The packager takes parallel arrays, where index i of names, datas and sizes describes one entry.
// The first two only point into entries, which must stay alive and unchanged until packager_create
// returns.
bool archive_write(const std::filesystem::path& path, const std::vector<cg_entry>& entries,
                   std::string& error) {
    std::vector<const char*> names;
    std::vector<const void*> datas;
    std::vector<uint32_t> sizes;
    for (const cg_entry& e : entries) {
        names.push_back(e.name.c_str());
        datas.push_back(e.data.data());
        sizes.push_back(uint32_t(e.data.size()));
    }
    std::error_code ec;
    // A bare file name has an empty parent path, for which there is no directory to create; an
    // existing directory is no failure either.
    if (!path.parent_path().empty() && !std::filesystem::create_directories(path.parent_path(), ec) && ec) {
        error = path.parent_path().string() + ": " + ec.message();
        return false;
    }
    const int32_t result =
        packager_create(path.string().c_str(), PACKAGER_DEFAULT_KEY, uint32_t(entries.size()), names.data(),
                        datas.data(), sizes.data(), ARCHIVE_LEVEL);
    if (result != PACKAGER_SUCCESS) {
        error = path.string() + ": " + packager_result_text(result);
        return false;
    }
    return true;
}
