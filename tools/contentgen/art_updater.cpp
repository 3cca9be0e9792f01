// The updater's pictures, in the look of the game's "normal" skin: a night-blue window with gold trim.
// Every button, box and icon is drawn over its own crop of the background, so that the opaque JPEG
// pieces sit seamlessly on the window at their fixed places.
#include "art_updater.h"

#include "art_common.h"
#include "common/base/cp1252.h"

#include <stb_image_write.h>

#include <cmath>

namespace {

constexpr double PI = 3.14159265358979323846;
constexpr int WINDOW_W = 530;
constexpr int WINDOW_H = 500;
constexpr int JPEG_QUALITY = 92;

// Colours are written 0xRRGGBB, the same channel order that jpeg_encode unpacks from finished
// pixels.
constexpr uint32_t OUTLINE = 0x06080E;
constexpr uint32_t TRIM = 0xD4AF5A;
constexpr uint32_t BODY_A = 0x2E3E5C;
constexpr uint32_t BODY_B = 0x18223A;
constexpr uint32_t FILL = 0x141C2E;
constexpr uint32_t BUTTON_TOP = 0x3C5A8C;
constexpr uint32_t BUTTON_BOTTOM = 0x1C2C4C;
constexpr uint32_t BUTTON_TEXT = 0xF4ECD4;
constexpr uint32_t ACCENT = 0xE0B44C;
constexpr uint32_t GAUGE = 0x4A9AE8;

struct updater_piece {
    const char* name;
    // Window pixels as x, y, width, height. The same rectangle also picks the background crop and
    // sets the picture's size, so moving a piece means rebuilding it.
    cg_rect place; // where the window shows it
};

// In the order of the window's picture positions 0 to 22.
const updater_piece PIECES[] = {
    {"Background.jpg", {0, 0, 530, 500}},     {"Play.jpg", {408, 44, 120, 48}},
    {"PlayHover.jpg", {408, 44, 120, 48}},    {"Options.jpg", {408, 92, 120, 48}},
    {"OptionsHover.jpg", {408, 92, 120, 48}}, {"OptionsBusy.jpg", {408, 92, 120, 48}},
    {"Website.jpg", {408, 140, 120, 48}},     {"WebsiteHover.jpg", {408, 140, 120, 48}},
    {"PlayBusy.jpg", {408, 44, 120, 48}},     {"PlayMaintenance.jpg", {408, 44, 120, 48}},
    {"Close.jpg", {510, 9, 11, 11}},          {"CloseHover.jpg", {510, 9, 11, 11}},
    {"Minimize.jpg", {494, 9, 11, 11}},       {"MinimizeHover.jpg", {494, 9, 11, 11}},
    {"Frame.jpg", {25, 419, 503, 79}},        {"Progressbar.jpg", {38, 447, 455, 13}},
    {"Progresscur.jpg", {45, 450, 441, 7}},   {"News1Icon1.jpg", {313, 166, 72, 89}},
    {"News2Icon1.jpg", {313, 318, 72, 89}},   {"News1Icon2.jpg", {313, 166, 72, 89}},
    {"News2Icon2.jpg", {313, 318, 72, 89}},   {"News1Icon3.jpg", {313, 166, 72, 89}},
    {"News2Icon3.jpg", {313, 318, 72, 89}},
};

// Fills a rounded rectangle with a vertical gradient, then strokes its edge twice. The outline is
// centred on the path and reaches 1.5 pixels outside the given rectangle, so callers that draw
// near a canvas edge leave a margin.
void panel(cairo_t* cr, double x, double y, double w, double h, double r, uint32_t top, uint32_t bottom) {
    cairo_pattern_t* p = cairo_pattern_create_linear(0, y, 0, y + h);
    add_stop(p, 0, top);
    add_stop(p, 1, bottom);
    path_round_rect(cr, x, y, w, h, r);
    cairo_set_source(cr, p);
    cairo_fill_preserve(cr);
    cairo_pattern_destroy(p);
    // The preserved path is stroked wide and dark first, then narrow and gold. With widths 3 and
    // 1.2, a dark line of 0.9 pixels stays visible on both sides of the trim; the reverse order
    // would bury the gold.
    set_hex(cr, OUTLINE);
    cairo_set_line_width(cr, 3);
    cairo_stroke_preserve(cr);
    set_hex(cr, TRIM);
    cairo_set_line_width(cr, 1.2);
    cairo_stroke(cr);
}

// Paints from back to front: sky, stars, ridge, border, panels. The fixed coordinates must agree
// with PIECES: the button column panel covers x 404 to 530 and y 38 to 194, which encloses the
// three button places at x 408 to 528 and y 44 to 188.
cg_image draw_background() {
    art_canvas c = canvas_make(WINDOW_W, WINDOW_H);
    cairo_t* cr = c.cr;
    cairo_pattern_t* sky = cairo_pattern_create_linear(0, 0, 0, WINDOW_H);
    add_stop(sky, 0, 0x0E1424);
    add_stop(sky, 0.55, 0x1C2A48);
    add_stop(sky, 1, 0x0A0E1A);
    cairo_set_source(cr, sky);
    cairo_paint(cr);
    cairo_pattern_destroy(sky);
    // The seed is a constant, so the star field does not depend on the time or the caller. Adding,
    // dropping or reordering draws from the generator shifts every later star.
    art_rng rng(9201);
    for (int i = 0; i < 140; ++i) {
        const double x = rng.uniform(0, WINDOW_W), y = rng.uniform(0, WINDOW_H), r = rng.uniform(0.4, 1.3);
        set_hex(cr, 0xE8ECF8, rng.uniform(0.25, 0.8));
        cairo_arc(cr, x, y, r, 0, 2 * PI);
        cairo_fill(cr);
    }
    // A distant ridge with castles, as on the title screen.
    set_hex(cr, 0x101828);
    // The ridge is one closed shape: its crest is sampled every 10 pixels and then joined to the
    // bottom corners. The sines keep the crest between y 348 and 412, and since it is painted
    // after the stars it hides those behind it.
    cairo_move_to(cr, 0, 420);
    for (int x = 0; x <= WINDOW_W; x += 10)
        cairo_line_to(cr, x, 380 + 22 * std::sin(x * 0.018) + 10 * std::sin(x * 0.071));
    cairo_line_to(cr, WINDOW_W, WINDOW_H);
    cairo_line_to(cr, 0, WINDOW_H);
    cairo_fill(cr);

    // Window border and title strip.
    path_round_rect(cr, 1.5, 1.5, WINDOW_W - 3, WINDOW_H - 3, 8);
    // The path is inset by 1.5, half of the 3-pixel stroke, so the outline's outer edge meets the
    // window edge instead of being cut off.
    set_hex(cr, OUTLINE);
    cairo_set_line_width(cr, 3);
    cairo_stroke_preserve(cr);
    set_hex(cr, TRIM);
    cairo_set_line_width(cr, 1.2);
    cairo_stroke(cr);
    use_font(cr, "DejaVuSans-Bold.ttf", 10);
    set_hex(cr, ACCENT);
    cairo_move_to(cr, 14, 18);
    cairo_show_text(cr, "Velmora Online");

    // Banner frame and news board.
    panel(cr, 21, 22, 382, 97, 5, BODY_A, BODY_B);
    panel(cr, 28, 120, 368, 294, 8, 0x1A2438, FILL);
    set_hex(cr, TRIM, 0.5);
    cairo_set_line_width(cr, 1);
    // The half-pixel y values centre a 1-pixel line on one pixel row; 147.5 covers row 147
    // exactly, where 147 would blur over two rows.
    for (double y : {147.5, 298.5}) {
        cairo_move_to(cr, 40, y);
        cairo_line_to(cr, 370, y);
        cairo_stroke(cr);
    }
    set_hex(cr, TRIM, 0.35);
    cairo_move_to(cr, 60, 268.5);
    cairo_line_to(cr, 364, 268.5);
    cairo_stroke(cr);
    // Button column.
    panel(cr, 404, 38, 126, 156, 6, 0x1A2438, FILL);
    draw_emblem(cr, 466, 300, 80, 7, 3);
    text_centred(cr, "DejaVuSerif-Bold.ttf", 15, "Velmora", 466, 372, 110, TRIM, 1.0, OUTLINE, 3);
    return canvas_finish(c);
}

// Draws over a copy of the background's rectangle at `place`.
art_canvas piece_canvas(const cg_image& background, const cg_rect& place) {
    // The copy is not clipped, so the rectangle must lie wholly inside the source image. The
    // caller draws on the returned canvas and ends with canvas_finish.
    art_canvas c = canvas_make(place.w, place.h);
    // Cairo needs pending drawing flushed before its pixel memory is touched directly.
    cairo_surface_flush(c.surface);
    unsigned char* data = cairo_image_surface_get_data(c.surface);
    // The stride is in bytes and may be larger than width times 4, so rows are stepped by it and
    // not by the width.
    const int stride = cairo_image_surface_get_stride(c.surface);
    for (int y = 0; y < place.h; ++y)
        for (int x = 0; x < place.w; ++x) {
            // The source is a flat row-major array. For Play.jpg at (408, 44), the first pixel
            // read is 44 * 530 + 408 = 23728. The alpha byte is forced to 255, so the piece starts
            // fully opaque.
            const uint32_t px =
                background.pixels[size_t(place.y + y) * background.width + size_t(place.x + x)];
            *reinterpret_cast<uint32_t*>(data + y * stride + x * 4) = px | 0xFF000000u;
        }
    // Tells cairo that the pixels changed behind its back; without it, later drawing could work
    // from stale contents.
    cairo_surface_mark_dirty(c.surface);
    return c;
}

// The normal look has no branch of its own in draw_button: it is what the starting colours give.
enum class button_look { normal, hover, busy, maintenance };

cg_image draw_button(const cg_image& bg, const cg_rect& place, const std::string& label, button_look look) {
    art_canvas c = piece_canvas(bg, place);
    cairo_t* cr = c.cr;
    uint32_t top = BUTTON_TOP, bottom = BUTTON_BOTTOM, text = BUTTON_TEXT;
    if (look == button_look::hover) {
        top = hex_mix(BUTTON_TOP, 0xFFFFFF, 0.22);
        bottom = hex_mix(BUTTON_BOTTOM, 0xFFFFFF, 0.12);
        text = 0xFFFFFF;
    } else if (look == button_look::busy) {
        top = 0x3A4150;
        bottom = 0x20242E;
        text = 0x8A8E98;
    } else if (look == button_look::maintenance) {
        top = 0x7A2E28;
        bottom = 0x3E1412;
        text = 0xF4D8C8;
    }
    // The margin leaves a rim of copied background around the button. A 120 by 48 place gets a 110
    // by 40 panel at (5, 4), and the hover ring runs 2 pixels inside that.
    panel(cr, 5, 4, place.w - 10, place.h - 8, 7, top, bottom);
    if (look == button_look::hover) {
        path_round_rect(cr, 7, 6, place.w - 14, place.h - 12, 6);
        set_hex(cr, ACCENT, 0.9);
        cairo_set_line_width(cr, 1.5);
        cairo_stroke(cr);
    }
    // The busy look passes 0 as the last argument where the other looks pass 2.5, which sets its
    // greyed label apart from the active ones.
    text_centred(cr, "DejaVuSans-Bold.ttf", 15, label, place.w / 2.0, place.h / 2.0 + 5.5, place.w - 20, text,
                 1.0, OUTLINE, look == button_look::busy ? 0 : 2.5);
    return canvas_finish(c);
}

// Draws the small title strip boxes: a cross when close is true, otherwise a low bar. The glyph
// coordinates are fixed for an 11 by 11 place and do not scale with it.
cg_image draw_box(const cg_image& bg, const cg_rect& place, bool close, bool hover) {
    art_canvas c = piece_canvas(bg, place);
    cairo_t* cr = c.cr;
    // Inset by half a pixel so that the 1-pixel border fills the outermost pixels completely: for
    // 11 by 11 the path runs from 0.5 to 10.5.
    cairo_rectangle(cr, 0.5, 0.5, place.w - 1, place.h - 1);
    set_hex(cr, hover ? 0x4A6A9C : BODY_B);
    cairo_fill_preserve(cr);
    set_hex(cr, TRIM);
    cairo_set_line_width(cr, 1);
    cairo_stroke(cr);
    set_hex(cr, hover ? 0xFFFFFF : BUTTON_TEXT);
    cairo_set_line_width(cr, 1.4);
    if (close) {
        // Both diagonals go into one path, which the shared stroke after the branch draws. Running
        // from 3 to 8 centres the cross on 5.5, the middle of the box.
        cairo_move_to(cr, 3, 3);
        cairo_line_to(cr, 8, 8);
        cairo_move_to(cr, 8, 3);
        cairo_line_to(cr, 3, 8);
    } else {
        cairo_move_to(cr, 3, 7.5);
        cairo_line_to(cr, 8, 7.5);
    }
    cairo_stroke(cr);
    return canvas_finish(c);
}

cg_image draw_frame(const cg_image& bg, const cg_rect& place) {
    art_canvas c = piece_canvas(bg, place);
    // The 2-pixel inset leaves room for the 1.5 pixels of outline that panel draws outside its
    // rectangle.
    panel(c.cr, 2, 2, place.w - 4, place.h - 4, 8, BODY_A, BODY_B);
    return canvas_finish(c);
}

// Crops from the finished frame picture, so the window position is converted to frame coordinates
// by subtracting the frame's corner: (38 - 25, 447 - 419) gives (13, 28). These numbers repeat the
// Frame.jpg and Progressbar.jpg rows of PIECES and must change with them.
cg_image draw_progressbar(const cg_image& frame) {
    // Sits on the frame, not directly on the background.
    const cg_rect in_frame{38 - 25, 447 - 419, 455, 13};
    art_canvas c = piece_canvas(frame, in_frame);
    cairo_t* cr = c.cr;
    path_round_rect(cr, 0.5, 0.5, in_frame.w - 1, in_frame.h - 1, 4);
    set_hex(cr, 0x05070C);
    cairo_fill_preserve(cr);
    set_hex(cr, TRIM, 0.8);
    cairo_set_line_width(cr, 1);
    cairo_stroke(cr);
    return canvas_finish(c);
}

// The gradient covers the whole canvas, so no background crop is needed. The size repeats the
// Progresscur.jpg row of PIECES; its place leaves 7 pixels at each end of the bar and 3 above and
// below.
cg_image draw_progresscur() {
    art_canvas c = canvas_make(441, 7);
    cairo_pattern_t* p = cairo_pattern_create_linear(0, 0, 0, 7);
    add_stop(p, 0, hex_mix(GAUGE, 0xFFFFFF, 0.45));
    add_stop(p, 0.5, GAUGE);
    add_stop(p, 1, hex_scale(GAUGE, 0.6));
    cairo_set_source(c.cr, p);
    cairo_paint(c.cr);
    cairo_pattern_destroy(p);
    return canvas_finish(c);
}

// News icons: 1 news (a scroll), 2 event (a star medal), 3 maintenance (a gear).
cg_image draw_news_icon(const cg_image& bg, const cg_rect& place, int icon) {
    // The icon number must be 1 to 3, because it also indexes the caption array, whose entry 0 is
    // only a filler. Picture and caption are thus chosen by the same value.
    art_canvas c = piece_canvas(bg, place);
    cairo_t* cr = c.cr;
    panel(cr, 4, 4, place.w - 8, place.h - 8, 6, BODY_A, BODY_B);
    // The picture is centred 4 pixels above the middle to make room for the caption; a 72 by 89
    // place gives (36, 40.5).
    const double cx = place.w / 2.0, cy = place.h / 2.0 - 4;
    if (icon == 1) {
        draw_item_icon(cr, cx - 15.5, cy - 15.5, "scroll", 0xE8D8A8);
    } else if (icon == 2) {
        path_star(cr, cx, cy, 19, 8, 5, -PI / 2);
        set_hex(cr, ACCENT);
        cairo_fill_preserve(cr);
        set_hex(cr, OUTLINE);
        cairo_set_line_width(cr, 1.5);
        cairo_stroke(cr);
    } else {
        // Each tooth is added to the path under its own rotation, in steps of 45 degrees. Cairo's
        // save and restore do not cover the path, so all eight teeth remain and are filled
        // together with the disc. They reach from radius 19 in to 11, overlapping the disc of
        // radius 13 so that no gap shows.
        for (int i = 0; i < 8; ++i) {
            const double a = i * PI / 4;
            cairo_save(cr);
            cairo_translate(cr, cx, cy);
            cairo_rotate(cr, a);
            cairo_rectangle(cr, -4, -19, 8, 8);
            cairo_restore(cr);
        }
        cairo_arc(cr, cx, cy, 13, 0, 2 * PI);
        set_hex(cr, 0xB8C0D0);
        cairo_fill(cr);
        // The hub is painted in the panel's lower colour so that it reads as a hole.
        cairo_arc(cr, cx, cy, 5, 0, 2 * PI);
        set_hex(cr, BODY_B);
        cairo_fill(cr);
    }
    // Accented letters are spelled as UTF-8 bytes, the encoding cairo's text calls expect,
    // whatever encoding the source file is read in.
    const char* const words[] = {"", "Info", "\xC3\x89v\xC3\xA9nement", "Maintenance"};
    text_centred(cr, "DejaVuSans-Bold.ttf", 9, words[icon], cx, place.h - 14, place.w - 14, BUTTON_TEXT);
    return canvas_finish(c);
}

// The stb writer hands over the JPEG in successive chunks, so each call appends to the vector
// passed as context.
void jpeg_append(void* context, void* data, int size) {
    auto* out = static_cast<std::vector<uint8_t>*>(context);
    out->insert(out->end(), static_cast<uint8_t*>(data), static_cast<uint8_t*>(data) + size);
}

} // namespace

// Drops the alpha byte and unpacks each pixel into the red, green, blue order that stb reads;
// 0xFFD4AF5A becomes D4, AF, 5A.
std::vector<uint8_t> jpeg_encode(const cg_image& image, int quality) {
    std::vector<uint8_t> rgb;
    rgb.reserve(image.pixels.size() * 3);
    for (uint32_t px : image.pixels) {
        rgb.push_back(uint8_t(px >> 16));
        rgb.push_back(uint8_t(px >> 8));
        rgb.push_back(uint8_t(px));
    }
    std::vector<uint8_t> out;
    stbi_write_jpg_to_func(jpeg_append, &out, int(image.width), int(image.height), 3, rgb.data(), quality);
    return out;
}

bool updater_content_build(const std::filesystem::path& font_dir, std::vector<cg_entry>& entries,
                           std::string& error) {
    // Cleared before the font check, so a failed build leaves an empty list and not the entries of
    // an earlier run.
    entries.clear();
    if (!art_font_ready(font_dir)) {
        error = font_dir.string() + ": DejaVu fonts not found";
        return false;
    }
    const cg_image background = draw_background();
    // Drawn ahead of its turn because the progress bar is cropped from it; it joins the list
    // later, at position 14.
    const cg_image frame = draw_frame(background, PIECES[14].place);
    std::vector<cg_image> pictures;
    // From here on, the order of the pushes must follow PIECES exactly, since names are paired
    // with pictures by index alone.
    pictures.push_back(background);
    // The index only selects the place; the picture goes to the end of the list. Calling these out
    // of order would store pictures under the wrong names.
    const auto button = [&](int i, const char* label, button_look look) {
        pictures.push_back(draw_button(background, PIECES[i].place, label, look));
    };
    button(1, "Jouer", button_look::normal);
    button(2, "Jouer", button_look::hover);
    button(3, "Options", button_look::normal);
    button(4, "Options", button_look::hover);
    button(5, "Options", button_look::busy);
    button(6, "Site web", button_look::normal);
    button(7, "Site web", button_look::hover);
    button(8, "Jouer", button_look::busy);
    button(9, "Maintenance", button_look::maintenance);
    pictures.push_back(draw_box(background, PIECES[10].place, true, false));
    pictures.push_back(draw_box(background, PIECES[11].place, true, true));
    pictures.push_back(draw_box(background, PIECES[12].place, false, false));
    pictures.push_back(draw_box(background, PIECES[13].place, false, true));
    pictures.push_back(frame);
    pictures.push_back(draw_progressbar(frame));
    pictures.push_back(draw_progresscur());
    // Integer division gives each icon to two neighbouring positions: 17 and 18 get icon 1, 19 and
    // 20 get icon 2, 21 and 22 get icon 3.
    for (int i = 17; i < 23; ++i)
        pictures.push_back(draw_news_icon(background, PIECES[i].place, 1 + (i - 17) / 2));

    std::string table;
    // Holds the first position for the table, whose bytes are filled in after the loop has
    // gathered every name.
    entries.push_back({"FilesTable.txt", {}});
    for (size_t i = 0; i < pictures.size(); ++i) {
        // One line per picture, such as "IMG Play.jpg" with a CRLF ending, in the same order as
        // the entries that follow.
        table += std::string("IMG ") + PIECES[i].name + "\r\n";
        entries.push_back({PIECES[i].name, jpeg_encode(pictures[i], JPEG_QUALITY)});
    }
    entries[0].data.assign(table.begin(), table.end());
    return true;
}

// The 374 by 89 banner is 8 pixels smaller each way than the 382 by 97 banner frame in
// draw_background, which allows a 4-pixel rim all round.
std::vector<uint8_t> updater_event_banner(const std::filesystem::path& font_dir) {
    art_font_ready(font_dir);
    art_canvas c = canvas_make(374, 89);
    cairo_t* cr = c.cr;
    cairo_pattern_t* p = cairo_pattern_create_linear(0, 0, 374, 89);
    add_stop(p, 0, 0x3A1410);
    add_stop(p, 0.6, 0xA0402A);
    add_stop(p, 1, 0xF0A050);
    cairo_set_source(cr, p);
    cairo_paint(cr);
    cairo_pattern_destroy(p);
    art_rng rng(4417);
    // The sparkles come before the emblems and text, so none of them can cover the lettering.
    for (int i = 0; i < 40; ++i) {
        path_star(cr, rng.uniform(0, 374), rng.uniform(0, 89), rng.uniform(2, 5), 1, 4, 0);
        set_hex(cr, 0xFFE8B0, rng.uniform(0.3, 0.8));
        cairo_fill(cr);
    }
    draw_emblem(cr, 44, 44, 64, 42, 1);
    draw_emblem(cr, 330, 44, 64, 43, 2);
    text_centred(cr, "DejaVuSerif-Bold.ttf", 22, "Tournoi de Velmora", 187, 42, 230, 0xFFF0D0, 1.0, OUTLINE,
                 3);
    text_centred(cr, "DejaVuSans-Bold.ttf", 12, "\xC3\x89v\xC3\xA9nement : cartes rares \xC3\xA0 gagner", 187,
                 66, 230, 0xFFE0A0, 1.0, OUTLINE, 2);
    // The border goes on last, over anything that reaches the edge. Its path is inset by 1, half
    // of the 2-pixel stroke, so the full width stays on the canvas.
    path_round_rect(cr, 1, 1, 372, 87, 4);
    set_hex(cr, TRIM);
    cairo_set_line_width(cr, 2);
    cairo_stroke(cr);
    return jpeg_encode(canvas_finish(c), JPEG_QUALITY);
}
