// Full-screen pictures: the start-up picture shown while the client loads, and the 640x480 backdrop
// scenes that the backdrop element draws from two 512x512 textures. Landscapes are painted from a
// few seeded layers (sky, stars, sun or moon, ridges, trees, castle, dunes, mist). Called by the
// catalogue builder.
#include "art_common.h"

#include <algorithm>
#include <cmath>

namespace {

// Paints whole pictures with Cairo and hands them back as finished images, along with the
// rectangles and frame lists that say where things lie on the title sheets. A landscape starts as
// a row of SCENES: find_scene looks it up and paint_scene draws it from back to front, passing one
// generator seeded from the row through the layers. art_splash puts cards and a title over such a
// landscape, while art_backdrop cuts it into two textures. Buttons and logo frames are placed by
// title_button_rect and title_logo_frame, which the drawing code itself uses, so the layout has
// one source.
constexpr double PI = 3.14159265358979323846;
// The dune outlines step across in 8s and the aurora in 10s, and both reach the right edge exactly
// because 640 divides by each. art_backdrop also splits this width by hand as 500 + 140, so a new
// size has to be carried through there too.
constexpr int W = 640;
constexpr int H = 480;

// One landscape as data, with positions in pixels of the 640x480 picture and y growing downwards.
// The same row gives the same picture each time, since the random numbers come from its seed
// alone.
struct scene_recipe {
    const char* name;
    uint32_t seed;
    uint32_t sky[3]; // top, middle, horizon
    // Number of stars. Each takes four numbers from the shared generator, so a new count also
    // changes the shape of the aurora, ridges, trees and dunes drawn after them.
    int stars;
    bool moon; // moon, else sun
    double orb_x, orb_y, orb_r;
    uint32_t orb_colour;
    bool aurora;
    uint32_t ridges[3]; // far to near
    bool castle;
    bool trees;
    // Takes precedence over trees: paint_scene looks at trees only when this is false. A dune
    // scene colours its sand from ridges[1] and leaves ridges[2] unused.
    bool dunes;
    uint32_t mist;
};

// clang-format off
const scene_recipe SCENES[] = {
    // name          seed  sky top, middle, horizon           stars moon   orb x, y, r  orb colour aurora
    //               ridges far to near                  castle trees  dunes  mist
    {"title_dawn",   11, {0x2A3A78, 0xD0708A, 0xF8C070},    0, false, 470, 228, 46, 0xFFE8A0, false,
                         {0x8A6A9A, 0x5A4A78, 0x2A2440}, true,  false, false, 0xF8D0B0},
    {"title_dusk",   23, {0x060818, 0x1C2458, 0x5A4A88},  220, true,  330,  95, 30, 0xF0F0E0, false,
                         {0x34305A, 0x221E40, 0x100E20}, true,  false, false, 0x6A6AA0},
    {"login",        37, {0x020610, 0x0A1838, 0x1A3A60},  260, true,  520,  80, 18, 0xE0F0FF, true,
                         {0x1E3450, 0x14243A, 0x0A1424}, false, true,  false, 0x305A80},
    {"chat",         41, {0x1A2A3A, 0x3A6A6A, 0x9AC0A0},    0, false, 120, 120, 34, 0xFFF4C8, false,
                         {0x4A7A6A, 0x2E5A4A, 0x18382C}, false, true,  false, 0xC0E0C8},
    {"lobby",        53, {0x3A1410, 0xA0402A, 0xF0A050},   40, false, 320, 330, 60, 0xFFD080, false,
                         {0x8A4A30, 0x5A2A1C, 0x2A140E}, false, false, true,  0xF0B070},
    {"table",        79, {0x180C1E, 0x4A2040, 0xB05A50},   90, true,  110, 100, 28, 0xFFE0B0, false,
                         {0x5A3048, 0x3A1E30, 0x1C0E18}, true,  false, true,  0xC08070},
    {"menu",         67, {0x0E1424, 0x283A5A, 0x6A7A9A},  120, true,  560, 120, 24, 0xF4F0E0, false,
                         {0x4A5470, 0x30384E, 0x1A1E2C}, true,  true,  false, 0x8090B0},
    {"shop",         79, {0x2A1030, 0x7A3A48, 0xE08A50},   30, false, 150, 300, 42, 0xFFC870, false,
                         {0x6A3A3A, 0x44242C, 0x22121A}, true,  false, false, 0xE0A080},
};
// clang-format on

const scene_recipe* find_scene(std::string_view name) {
    // A linear search by exact name, case included. An unknown name gives nullptr, which
    // art_backdrop turns into a false return.
    for (const scene_recipe& s : SCENES)
        if (name == s.name) return &s;
    return nullptr;
}

// A ridge line by midpoint displacement, filled down to the bottom of the picture.
void draw_ridge(cairo_t* cr, art_rng& rng, double base, double rough, uint32_t colour) {
    // Must be a power of two plus one, so that halving the step lands on whole indices down to 1.
    // With 65 points the steps are 32, 16, 8, 4, 2, 1 and the points lie 10 pixels apart across
    // the picture.
    const int n = 65;
    double h[n];
    h[0] = base + rng.uniform(-rough, rough);
    h[n - 1] = base + rng.uniform(-rough, rough);
    // Goes from coarse to fine, because each midpoint reads two neighbours that an earlier pass
    // has set. Step 32 fills h[32] from h[0] and h[64], then step 16 fills h[16] and h[48].
    // Shrinking rough by 0.55 per pass keeps the large shapes bold and the small ones fine: 60
    // becomes 33, then about 18.
    for (int step = (n - 1) / 2; step >= 1; step /= 2) {
        for (int i = step; i < n - 1; i += 2 * step)
            h[i] = (h[i - step] + h[i + step]) / 2 + rng.uniform(-rough, rough);
        rough *= 0.55;
    }
    cairo_move_to(cr, 0, H);
    for (int i = 0; i < n; ++i)
        cairo_line_to(cr, W * i / double(n - 1), h[i]);
    cairo_line_to(cr, W, H);
    cairo_close_path(cr);
    // The gradient is fixed to base and not to the actual crest, so higher peaks come out lighter
    // than the low parts of the same ridge.
    cairo_pattern_t* p = cairo_pattern_create_linear(0, base - 60, 0, H);
    add_stop(p, 0, hex_mix(colour, 0xFFFFFF, 0.12));
    add_stop(p, 1, hex_scale(colour, 0.6));
    cairo_set_source(cr, p);
    cairo_fill(cr);
    cairo_pattern_destroy(p);
}

// x is the left edge of the first tower and ground the level the walls rise from. The towers span
// 132 pixels, so the rock is centred at x + 66 and reaches 110 to either side.
void draw_castle(cairo_t* cr, double x, double ground, uint32_t colour) {
    // the rock it stands on
    cairo_save(cr);
    // Squashes a unit circle into a 110 by 30 ellipse. Angles from PI to 2 PI give its upper half,
    // as y points down. The transform is undone before the fill, but the path keeps the shape it
    // was built with.
    cairo_translate(cr, x + 66, ground + 14);
    cairo_scale(cr, 110, 30);
    cairo_arc(cr, 0, 0, 1, PI, 2 * PI);
    cairo_restore(cr);
    set_hex(cr, hex_scale(colour, 0.85));
    cairo_fill(cr);
    set_hex(cr, colour);
    struct tower {
        double dx, w, h;
    };
    const tower towers[] = {{0, 18, 70}, {22, 34, 46}, {60, 16, 96}, {80, 30, 52}, {114, 18, 78}};
    for (const tower& t : towers) {
        cairo_rectangle(cr, x + t.dx, ground - t.h, t.w, t.h);
        for (double b = 0; b < t.w; b += 6)
            cairo_rectangle(cr, x + t.dx + b, ground - t.h - 4, 3.5, 4);
        // Gives spires to the towers 70, 96 and 78 high and leaves the two broad ones, 46 and 52,
        // with bare battlements.
        if (t.h > 65) { // spires
            cairo_move_to(cr, x + t.dx - 2, ground - t.h - 4);
            cairo_line_to(cr, x + t.dx + t.w / 2, ground - t.h - 34);
            cairo_line_to(cr, x + t.dx + t.w + 2, ground - t.h - 4);
            cairo_close_path(cr);
        }
    }
    cairo_fill(cr);
    // The walls have to be filled before this, or they would take the window colour. Windows start
    // 14 below the top and repeat every 18 while more than 10 above ground, so the tower 46 high
    // gets two, at ground - 32 and ground - 14.
    set_hex(cr, 0xFFD070, 0.9); // lit windows
    for (const tower& t : towers)
        for (double wy = ground - t.h + 14; wy < ground - 10; wy += 18)
            cairo_rectangle(cr, x + t.dx + t.w / 2 - 1.5, wy, 3, 5);
    cairo_fill(cr);
}

void draw_trees(cairo_t* cr, art_rng& rng, double ground, uint32_t colour) {
    set_hex(cr, colour);
    // Starts and ends 10 pixels outside the picture, so trees are cut by the edges and the forest
    // does not stop short of them. The spacing is drawn from the generator after each tree, so the
    // number of trees depends on the seed.
    for (double x = -10; x < W + 10; x += rng.uniform(9, 22)) {
        const double h = rng.uniform(30, 75), w = h * rng.uniform(0.28, 0.38);
        const double gy = ground + rng.uniform(-6, 10);
        for (int tier = 0; tier < 3; ++tier) {
            const double top = gy - h + tier * h * 0.22, bottom = gy - h * 0.25 + tier * h * 0.12;
            const double half = w * (0.55 + 0.25 * tier);
            cairo_move_to(cr, x, top);
            cairo_line_to(cr, x + half, bottom);
            cairo_line_to(cr, x - half, bottom);
            cairo_close_path(cr);
        }
        cairo_rectangle(cr, x - 1.5, gy - h * 0.2, 3, h * 0.2 + 12);
    }
    // Solid ground below the trunks. It runs 8 pixels past the bottom of the picture, where the
    // surface cuts it off.
    cairo_rectangle(cr, 0, ground + 8, W, H - ground);
    cairo_fill(cr);
}

// Draws three sine-shaped layers from back to front, each 38 pixels lower and darker than the last
// (brightness 1.0, 0.78, 0.56). Each is filled down to the bottom edge, so a nearer dune covers
// the foot of the one behind.
void draw_dunes(cairo_t* cr, art_rng& rng, double base, uint32_t colour) {
    for (int layer = 0; layer < 3; ++layer) {
        const double y0 = base + layer * 38;
        const double amp = rng.uniform(10, 22), freq = rng.uniform(1.2, 2.4), phase = rng.uniform(0, 2 * PI);
        cairo_move_to(cr, 0, H);
        for (int x = 0; x <= W; x += 8)
            cairo_line_to(cr, x, y0 + amp * std::sin(phase + freq * x * 2 * PI / W));
        cairo_line_to(cr, W, H);
        cairo_close_path(cr);
        set_hex(cr, hex_scale(colour, 1.0 - 0.22 * layer));
        cairo_fill(cr);
    }
}

// Covers the full W x H area. The order of the steps matters twice: later layers hide earlier
// ones, and they all draw from one generator, so moving or adding a random call reshapes whatever
// follows it. The orb and the castle take no random numbers and can change without that effect.
void paint_scene(cairo_t* cr, const scene_recipe& s) {
    art_rng rng(s.seed);
    cairo_pattern_t* sky = cairo_pattern_create_linear(0, 0, 0, H * 0.75);
    add_stop(sky, 0, s.sky[0]);
    add_stop(sky, 0.55, s.sky[1]);
    add_stop(sky, 1, s.sky[2]);
    cairo_set_source(cr, sky);
    cairo_paint(cr);
    cairo_pattern_destroy(sky);

    for (int i = 0; i < s.stars; ++i) {
        const double x = rng.uniform(0, W), y = rng.uniform(0, H * 0.55);
        const double r = rng.uniform(0.4, 1.3);
        // Fades stars towards the horizon. They lie above y = 264 and the fade would reach zero at
        // 288, so the factor stays positive, about 0.08 for the lowest.
        set_hex(cr, 0xFFFFFF, rng.uniform(0.35, 0.95) * (1.0 - y / (H * 0.6)));
        cairo_arc(cr, x, y, r, 0, 2 * PI);
        cairo_fill(cr);
    }
    if (s.aurora) {
        for (int band = 0; band < 3; ++band) {
            const double y0 = 90 + band * 28, amp = rng.uniform(14, 30), phase = rng.uniform(0, 2 * PI);
            cairo_pattern_t* p = cairo_pattern_create_linear(0, y0 - 40, 0, y0 + 40);
            add_stop(p, 0, 0x40FFB0, 0.0);
            add_stop(p, 0.5, band == 1 ? 0x60A0FF : 0x40FFB0, 0.22);
            add_stop(p, 1, 0x40FFB0, 0.0);
            cairo_set_source(cr, p);
            cairo_move_to(cr, 0, y0 - 40);
            for (int x = 0; x <= W; x += 10)
                cairo_line_to(cr, x, y0 - 40 + amp * std::sin(phase + x * 0.012));
            // Comes back from right to left along the same wave 80 pixels lower, which closes the
            // band into a ribbon of even height. The gradient is transparent at both ends, so the
            // ribbon has soft edges.
            for (int x = W; x >= 0; x -= 10)
                cairo_line_to(cr, x, y0 + 40 + amp * std::sin(phase + x * 0.012));
            cairo_close_path(cr);
            cairo_fill(cr);
            cairo_pattern_destroy(p);
        }
    }
    // sun or moon with its glow
    cairo_pattern_t* glow =
        cairo_pattern_create_radial(s.orb_x, s.orb_y, s.orb_r * 0.8, s.orb_x, s.orb_y, s.orb_r * 4);
    // Painting the whole surface is fine here, because Cairo extends a gradient with its last stop
    // and that one is fully transparent. The mist below relies on the same thing at both of its
    // ends.
    add_stop(glow, 0, s.orb_colour, 0.45);
    add_stop(glow, 1, s.orb_colour, 0.0);
    cairo_set_source(cr, glow);
    cairo_paint(cr);
    cairo_pattern_destroy(glow);
    cairo_arc(cr, s.orb_x, s.orb_y, s.orb_r, 0, 2 * PI);
    set_hex(cr, s.orb_colour);
    cairo_fill(cr);
    if (s.moon) {
        // Covers most of the disc with a smaller one in the colour of the upper sky, shifted right
        // and slightly up, which leaves a lit crescent on the left.
        cairo_arc(cr, s.orb_x + s.orb_r * 0.4, s.orb_y - s.orb_r * 0.15, s.orb_r * 0.85, 0, 2 * PI);
        set_hex(cr, s.sky[0], 0.85);
        cairo_fill(cr);
    }

    draw_ridge(cr, rng, H * 0.52, 60, s.ridges[0]);
    // Has to come before the second ridge, which has the same base height of 0.66 H and so hides
    // the castle's foot and rock.
    if (s.castle) draw_castle(cr, 400, H * 0.66, hex_scale(s.ridges[1], 0.8));
    draw_ridge(cr, rng, H * 0.66, 40, s.ridges[1]);
    // mist between the layers
    cairo_pattern_t* mist = cairo_pattern_create_linear(0, H * 0.55, 0, H * 0.8);
    add_stop(mist, 0, s.mist, 0.0);
    add_stop(mist, 0.5, s.mist, 0.28);
    add_stop(mist, 1, s.mist, 0.0);
    cairo_set_source(cr, mist);
    cairo_paint(cr);
    cairo_pattern_destroy(mist);
    if (s.dunes)
        draw_dunes(cr, rng, H * 0.74, s.ridges[1]);
    else if (s.trees)
        draw_trees(cr, rng, H * 0.8, s.ridges[2]);
    else
        draw_ridge(cr, rng, H * 0.82, 22, s.ridges[2]);

    // vignette keeps the edges calm under the interface
    cairo_pattern_t* v = cairo_pattern_create_radial(W / 2.0, H / 2.0, H * 0.35, W / 2.0, H / 2.0, W * 0.62);
    // Darkening starts 168 pixels from the centre and is complete at about 397. The corners, 400
    // away, get the full 0.45, while the middle of the left and right edges gets about 0.30.
    add_stop(v, 0, 0x000000, 0.0);
    add_stop(v, 1, 0x000000, 0.45);
    cairo_set_source(cr, v);
    cairo_paint(cr);
    cairo_pattern_destroy(v);
}

// (cx, cy) is the middle of the card's bottom edge, not its centre. The body is drawn upwards from
// there, from -h to 0, so the angle turns the card about its foot and several cards with nearby
// feet spread into a fan. Shadow, gradient and emblem are set in the turned space and tilt with
// it.
void draw_fan_card(cairo_t* cr, double cx, double cy, double angle, int category, uint32_t seed) {
    cairo_save(cr);
    cairo_translate(cr, cx, cy);
    cairo_rotate(cr, angle);
    const double w = 102, h = 124;
    path_round_rect(cr, -w / 2 + 4, -h + 6, w, h, 8); // shadow
    set_hex(cr, 0x000000, 0.35);
    cairo_fill(cr);
    path_round_rect(cr, -w / 2, -h, w, h, 8);
    const uint32_t col = category_colour(category);
    cairo_pattern_t* p = cairo_pattern_create_linear(0, -h, 0, 0);
    add_stop(p, 0, hex_mix(col, 0xFFFFFF, 0.35));
    add_stop(p, 1, hex_scale(col, 0.45));
    cairo_set_source(cr, p);
    cairo_fill_preserve(cr);
    cairo_pattern_destroy(p);
    set_hex(cr, 0xE8C860);
    cairo_set_line_width(cr, 2.5);
    cairo_stroke(cr);
    path_round_rect(cr, -w / 2 + 6, -h + 6, w - 12, h - 12, 5);
    set_hex(cr, 0xFFFFFF, 0.35);
    cairo_set_line_width(cr, 1);
    cairo_stroke(cr);
    draw_emblem(cr, 0, -h * 0.58, 54, seed, category);
    cairo_restore(cr);
}

} // namespace

cg_image art_splash(const cg_art_context&) {
    art_canvas c = canvas_make(W, H);
    cairo_t* cr = c.cr;
    // Works on a copy, so the table row stays as it is for the backdrop. The lookup is not checked
    // for nullptr, so "title_dusk" must stay in SCENES. Moving the moon and dropping the castle
    // use no random numbers, so stars and ridges match that backdrop.
    scene_recipe s = *find_scene("title_dusk");
    s.orb_x = 560;
    s.orb_y = 70;
    s.castle = false;
    paint_scene(cr, s);

    // a fan of five cards rising from the lower middle
    const int categories[5] = {2, 3, 7, 4, 1};
    const uint32_t seeds[5] = {45, 58, 95, 75, 30};
    for (int i = 0; i < 5; ++i) {
        // Angles run from -0.44 to 0.44 radians with the middle card upright at (320, 420). The
        // first card's foot lands near (303, 426): slightly left and lower, which bends the row
        // into an arc. Cards are drawn from left to right, so each lies over the one before.
        const double a = (i - 2) * 0.22;
        draw_fan_card(cr, W / 2.0 + std::sin(a) * 40, 420 + (1 - std::cos(a)) * 60, a, categories[i],
                      seeds[i]);
    }
    // glow behind the title
    cairo_pattern_t* glow = cairo_pattern_create_radial(W / 2.0, 130, 20, W / 2.0, 130, 300);
    add_stop(glow, 0, 0xF0C060, 0.35);
    add_stop(glow, 1, 0xF0C060, 0.0);
    cairo_set_source(cr, glow);
    cairo_paint(cr);
    cairo_pattern_destroy(glow);

    // title in gold with a dark outline
    use_font(cr, "DejaVuSerif-Bold.ttf", 64);
    // Measured after use_font, because the width depends on the face and size set on the context.
    const std::string title = "Velmora Online";
    const double tw = text_width(cr, title);
    cairo_move_to(cr, (W - tw) / 2, 150);
    cairo_text_path(cr, title.c_str());
    set_hex(cr, 0x1A0C04, 0.9);
    cairo_set_line_width(cr, 6);
    cairo_set_line_join(cr, CAIRO_LINE_JOIN_ROUND);
    // The stroke is centred on the letter edge, so half of its 6 pixels falls inside the letters.
    // The gold fill that follows covers that half and leaves a 3 pixel outline; filling first
    // would thin the letters.
    cairo_stroke_preserve(cr);
    cairo_pattern_t* gold = cairo_pattern_create_linear(0, 100, 0, 152);
    add_stop(gold, 0, 0xFFF6C8);
    add_stop(gold, 0.5, 0xF0C040);
    add_stop(gold, 1, 0xA06010);
    cairo_set_source(cr, gold);
    cairo_fill(cr);
    cairo_pattern_destroy(gold);
    // rule and subtitle
    set_hex(cr, 0xE8C860, 0.8);
    cairo_set_line_width(cr, 1.5);
    cairo_move_to(cr, W / 2.0 - 180, 170);
    cairo_line_to(cr, W / 2.0 + 180, 170);
    cairo_stroke(cr);
    path_star(cr, W / 2.0, 170, 6, 2, 4, 0);
    set_hex(cr, 0xFFF0B0);
    cairo_fill(cr);
    text_centred(cr, "DejaVuSerif.ttf", 17, "Le jeu de cartes à collectionner en ligne", W / 2.0, 196, 520,
                 0xF4E8D0, 1.0, 0x100810, 3);
    text_centred(cr, "DejaVuSans.ttf", 12, "Chargement en cours...", W / 2.0, 470, 300, 0xD8D8E8, 1.0,
                 0x000000, 2.5);
    return canvas_finish(c);
}

namespace {

// Draws one button in one of three looks: 0 is plain, 1 is lighter with a thicker, brighter frame,
// and 2 looks pressed, with the dark end of the gradient on top and the label moved one pixel
// right and down. The outline is inset by 1.5, so even the 2.5 wide frame, reaching 1.25 outwards,
// stays inside the button's rectangle.
void title_button(cairo_t* cr, double x, double y, const char* label, int state) {
    const double w = TITLE_BUTTON_W, h = TITLE_BUTTON_H;
    const uint32_t top = state == 1 ? 0x4A6AA8 : (state == 2 ? 0x1A2A4C : 0x2E4472);
    const uint32_t bottom = state == 2 ? 0x2E4472 : 0x141E38;
    path_round_rect(cr, x + 1.5, y + 1.5, w - 3, h - 3, 10);
    cairo_pattern_t* p = cairo_pattern_create_linear(0, y, 0, y + h);
    add_stop(p, 0, top, 0.95);
    add_stop(p, 1, bottom, 0.95);
    cairo_set_source(cr, p);
    cairo_fill_preserve(cr);
    cairo_pattern_destroy(p);
    set_hex(cr, state == 1 ? 0xFFE08A : 0xC8A050);
    cairo_set_line_width(cr, state == 1 ? 2.5 : 1.8);
    cairo_stroke(cr);
    path_round_rect(cr, x + 5.5, y + 5.5, w - 11, h - 11, 7);
    set_hex(cr, 0xFFFFFF, state == 2 ? 0.08 : 0.18);
    cairo_set_line_width(cr, 1);
    cairo_stroke(cr);
    const double off = state == 2 ? 1 : 0;
    text_centred(cr, "DejaVuSerif-Bold.ttf", 19, label, x + w / 2 + off, y + h / 2 + 7 + off, w - 24,
                 state == 1 ? 0xFFF2C0 : 0xF0E4C8, 1.0, 0x0A0604, 3);
}

// The logo (a gold star holding a "V", then "Velmora Online") in a 200x90 box at (x, y). A shine in
// 0-1 sweeps a band of light from left to right across the letters and lights the star as it passes;
// a negative shine draws the logo at rest.
void title_logo(cairo_t* cr, double x, double y, double shine) {
    const double w = TITLE_LOGO.w, h = TITLE_LOGO.h;
    cairo_save(cr);
    // Keeps glow, flare and band inside the box, as neighbouring logo frames on the sheet are only
    // one pixel apart.
    cairo_rectangle(cr, x, y, w, h);
    cairo_clip(cr);
    // Peaks when shine is 0.1 and falls to nothing 0.2 to either side: 0.5 at shine 0, 1 at 0.1
    // and 0 from 0.3 on.
    const double star_light = shine < 0 ? 0 : std::max(0.0, 1 - std::fabs(shine - 0.1) * 5);
    // an oval glow that dies out inside the box, so the box never shows on the landscape
    cairo_pattern_t* glow = cairo_pattern_create_radial(0, 0, 2, 0, 0, h / 2.0);
    cairo_matrix_t oval;
    // A pattern matrix maps picture coordinates to pattern coordinates, the reverse of a drawing
    // transform. A horizontal factor below 1 therefore stretches the circle sideways. The
    // translation is added second but applied first, moving the middle of the box to the origin
    // before the scaling.
    cairo_matrix_init_scale(&oval, (h - 4) / w, 1);
    cairo_matrix_translate(&oval, -(x + w / 2.0), -(y + h / 2.0));
    cairo_pattern_set_matrix(glow, &oval);
    add_stop(glow, 0, 0xF0C060, 0.45);
    add_stop(glow, 0.6, 0xF0C060, 0.18);
    add_stop(glow, 1, 0xF0C060, 0.0);
    cairo_set_source(cr, glow);
    cairo_rectangle(cr, x, y, w, h);
    cairo_fill(cr);
    cairo_pattern_destroy(glow);
    if (star_light > 0) {
        cairo_pattern_t* flare = cairo_pattern_create_radial(x + 30, y + h / 2.0, 2, x + 30, y + h / 2.0, 40);
        add_stop(flare, 0, 0xFFF8D8, 0.8 * star_light);
        add_stop(flare, 1, 0xFFE8A0, 0.0);
        cairo_set_source(cr, flare);
        cairo_rectangle(cr, x, y, w, h);
        cairo_fill(cr);
        cairo_pattern_destroy(flare);
    }
    path_star(cr, x + 30, y + h / 2.0, 24 + 3 * star_light, 9, 8, star_light * 0.2);
    set_hex(cr, hex_mix(0xE8C060, 0xFFF4C8, star_light));
    cairo_fill_preserve(cr);
    set_hex(cr, 0x2A1404);
    cairo_set_line_width(cr, 1.5);
    cairo_stroke(cr);
    text_centred(cr, "DejaVuSerif-Bold.ttf", 15, "V", x + 30, y + h / 2.0 + 5.5, 20, 0x2A1404);
    // the words: a dark outline, the gold, then the band of light clipped to the letters
    cairo_new_path(cr);
    use_font(cr, "DejaVuSerif-Bold.ttf", 26);
    cairo_move_to(cr, x + 62, y + 40);
    cairo_text_path(cr, "Velmora");
    cairo_move_to(cr, x + 62, y + 66);
    use_font(cr, "DejaVuSerif-Bold.ttf", 20);
    cairo_text_path(cr, "Online");
    // Kept because the fill below uses up the path, and the band of light needs the same letters
    // again as a clip. The copy belongs to this function and is released at the end, with or
    // without a shine.
    cairo_path_t* words = cairo_copy_path(cr);
    set_hex(cr, 0x1A0C04);
    cairo_set_line_width(cr, 4);
    cairo_set_line_join(cr, CAIRO_LINE_JOIN_ROUND);
    cairo_stroke_preserve(cr);
    set_hex(cr, 0xF4D070);
    cairo_fill(cr);
    if (shine >= 0) {
        // The middle of the band moves from x + 40 to x + 220. Its gradient line also drops by h /
        // 3, which slants the light, and its outer stops are transparent, so painting the whole
        // clip lights just the band.
        const double centre = x + 40 + shine * 180;
        cairo_new_path(cr);
        cairo_append_path(cr, words);
        cairo_clip(cr);
        cairo_pattern_t* band = cairo_pattern_create_linear(centre - 30, y, centre + 30, y + h / 3);
        add_stop(band, 0.2, 0xFFFFFF, 0.0);
        add_stop(band, 0.5, 0xFFFFF4, 1.0);
        add_stop(band, 0.8, 0xFFFFFF, 0.0);
        cairo_set_source(cr, band);
        cairo_paint(cr);
        cairo_pattern_destroy(band);
    }
    cairo_path_destroy(words);
    cairo_restore(cr);
}

} // namespace

// Lays the buttons out in two columns with a one pixel gap, counting through the states of one
// button before the next. Button 2 in state 1 has index 7, so it sits in the right column, fourth
// row. button and state are not range-checked.
cg_rect title_button_rect(int button, int state) {
    const int index = 3 * button + state;
    return {1 + (TITLE_BUTTON_W + 1) * (index % 2), 1 + (TITLE_BUTTON_H + 1) * (index / 2), TITLE_BUTTON_W,
            TITLE_BUTTON_H};
}

cg_image art_title_sheet(const cg_art_context&) {
    static const char* const labels[5] = {"Connexion", "Inscription", "Conditions", "Crédits", "Quitter"};
    art_canvas c = canvas_make(512, 512);
    cairo_t* cr = c.cr;
    for (int b = 0; b < 5; ++b)
        for (int s = 0; s < 3; ++s) {
            const cg_rect r = title_button_rect(b, s);
            title_button(cr, r.x, r.y, labels[b], s);
        }
    // small logo for the lower right corner of the title screen
    title_logo(cr, TITLE_LOGO.x, TITLE_LOGO.y, -1);
    return canvas_finish(c);
}

// Two columns like the buttons, filled row by row. With a 200x90 box a 512x512 sheet holds five
// rows, the fifth ending at y = 455, so ten frames is the limit.
cg_rect title_logo_frame(int frame) {
    return {1 + (TITLE_LOGO.w + 1) * (frame % 2), 1 + (TITLE_LOGO.h + 1) * (frame / 2), TITLE_LOGO.w,
            TITLE_LOGO.h};
}

cg_image art_title_logo(const cg_art_context&) {
    art_canvas c = canvas_make(512, 512);
    for (int i = 0; i < TITLE_LOGO_FRAMES; ++i) {
        const cg_rect r = title_logo_frame(i);
        // Frame 0 is the logo at rest, and the others spread shine evenly from 0 to 1, both ends
        // included. With ten frames, frame 5 would get 4 / 8 = 0.5. At least three frames are
        // needed, as two would make the divisor zero.
        title_logo(c.cr, r.x, r.y, i == 0 ? -1 : (i - 1) / double(TITLE_LOGO_FRAMES - 2));
    }
    return canvas_finish(c);
}

// Returns false for a foreign id and leaves out untouched. Otherwise the list has TITLE_LOGO_REST
// + TITLE_LOGO_FRAMES - 1 entries: the rest is made by repeating the position of frame 0, so it
// takes no extra room on the sheet.
bool title_logo_animation(uint32_t id, cg_animation& out) {
    if (id != TITLE_LOGO_ANIMATION) return false;
    out = {};
    out.id = id;
    out.width = TITLE_LOGO.w;
    out.height = TITLE_LOGO.h;
    // A long rest on the still logo, then the shine sweeps across once.
    for (int i = 0; i < TITLE_LOGO_REST; ++i)
        out.frames.push_back({title_logo_frame(0).x, title_logo_frame(0).y});
    for (int i = 1; i < TITLE_LOGO_FRAMES; ++i)
        out.frames.push_back({title_logo_frame(i).x, title_logo_frame(i).y});
    return true;
}

// Gives part 1 the left 500 columns and part 2 the remaining 140, each placed one pixel in from
// the texture's corner. Each call paints the entire scene again, and the halves meet without a
// seam because the seed makes both paintings identical. An unknown scene or part returns false
// before out is changed.
bool art_backdrop(const cg_art_context&, std::string_view scene, int part, cg_image& out) {
    const scene_recipe* s = find_scene(scene);
    if (!s || (part != 1 && part != 2)) return false;
    art_canvas c = canvas_make(W, H);
    paint_scene(c.cr, *s);
    const cg_image full = canvas_finish(c);
    out = image_make(512, 512);
    if (part == 1)
        image_copy_rect(out, 1, 1, full, 0, 0, 500, 480);
    else
        image_copy_rect(out, 1, 1, full, 500, 0, 140, 480);
    return true;
}
