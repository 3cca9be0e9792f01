// UserInterface inside: the module state, the helpers every kind builds its parts with, and the
// per-kind operations that the element operations of userinterface.cpp switch to. Included by the
// userinterface*.cpp files only; screens and dialogs include userinterface.h.
#pragma once

#include <cmath>
#include <initializer_list>
#include <string>

#include "client/ui/userinterface.h"
#include "content/skin.h"

struct s_userinterface_state {
    s_userinterface_resources res;
    int32_t group; // control group of the elements being created
    int32_t key;   // animation key of the elements being created
    uint8_t layer;
    bool started; // the shared resources are loaded
    bool quiet;   // an element is switching its own regions: no owner events
};
extern s_userinterface_state s_ui;

constexpr uint32_t UI_WHITE = 0xFFFFFFFFu;

// [SECTION] Helpers (userinterface.cpp) -----------------------------------------------------------

inline int32_t ui_round_even(double v) {
    return int32_t(std::nearbyint(v));
}
// Clears the header and names the record it heads (the element operations reach the kind's record
// through it).
void ui_header_init(s_userinterface_header& h, void* self, uint8_t kind, ui_proc proc, intptr_t user);
// Appends a sprite part: a (w, h) piece of the texture at (u, v) shown at (x, y).
int32_t ui_add_sprite(s_userinterface_header& h, int32_t texture, int32_t x, int32_t y, int32_t w,
                      int32_t hgt, int32_t u, int32_t v, int32_t size = SKIN_SIZE,
                      uint32_t colour = UI_WHITE);
// A skin piece stretched over (w, h).
void ui_stretch(s_graphic_sprite& s, int32_t x, int32_t y, int32_t w, int32_t h, const s_skin_rect& piece,
                uint32_t colour = UI_WHITE);
// Appends a text part attached to the renderer.
int32_t ui_add_text(s_userinterface_header& h, const std::string& text, int32_t x, int32_t y, uint32_t colour,
                    int32_t font);
void ui_set_text(s_userinterface_header& h, int32_t part, const std::string& text);
s_text_record& ui_text_of(s_userinterface_header& h, int32_t part);
s_graphic_sprite& ui_sprite_of(s_userinterface_header& h, int32_t part);
// An input region in the current control group, in the element's layer.
void ui_region(s_userinterface_header& h, int32_t x, int32_t y, int32_t w, int32_t hgt, control_proc proc,
               intptr_t user, s_control_ref& ref);
// Enables or disables a region; the owner hears the leave event only when the pointer was on it.
void ui_region_enable(s_control_ref ref, bool enabled);
void ui_regions_enable(std::initializer_list<s_control_ref> refs, bool enabled);
void ui_delete_region(s_control_ref& ref);
void ui_set_visible(s_userinterface_header& h, bool visible);
void ui_free_header(s_userinterface_header& h);
// The owner event an input event of the controls becomes.
uint8_t ui_map_event(uint8_t kind, uint8_t code, int32_t param);
void ui_report(const s_userinterface_header& h, uint8_t group, uint8_t code);
// Forwards the ends of animations started on an element's parts to its owner.
void ui_element_adapter(uint8_t kind, uint8_t code, intptr_t user, uint8_t tag);
void ui_push(const s_graphic_sprite& s);

// [SECTION] The shared scroll window (userinterface_scrolled.cpp) ----------------------------------

// Position for a scroll bar: first / (count - shown), 0 when everything is shown.
double ui_scroll_position(const s_userinterface_scrollwindow& w, int32_t count);
// Each returns true when the window moved.
bool ui_scroll_up(s_userinterface_scrollwindow& w);
bool ui_scroll_down(s_userinterface_scrollwindow& w, int32_t count);
bool ui_scroll_to(s_userinterface_scrollwindow& w, int32_t count, double fraction);
// The window showing the last `shown` of count.
void ui_scroll_to_end(s_userinterface_scrollwindow& w, int32_t count);

// [SECTION] Per-kind operations, for the kinds that do more than their parts ----------------------

void ui_imagebutton_show(c_userinterface_imagebutton& e);
void ui_imagebutton_hide(c_userinterface_imagebutton& e);
void ui_imagebutton_free(c_userinterface_imagebutton& e);
void ui_textbutton_show(c_userinterface_textbutton& e);
void ui_textbutton_hide(c_userinterface_textbutton& e);
void ui_textbutton_free(c_userinterface_textbutton& e);
void ui_editbox_show(c_userinterface_editbox& e);
void ui_editbox_hide(c_userinterface_editbox& e);
void ui_editbox_free(c_userinterface_editbox& e);
void ui_layerset_show(c_userinterface_simplelayerset& e);
void ui_layerset_hide(c_userinterface_simplelayerset& e);
void ui_layerset_draw(c_userinterface_simplelayerset& e);
void ui_layerset_free(c_userinterface_simplelayerset& e);
void ui_animimage_draw(c_userinterface_animimage& e);
void ui_frame_draw(c_userinterface_frame& e);
void ui_frame_free(c_userinterface_frame& e);
void ui_tristate_draw(c_userinterface_tristate& e);
void ui_scrollbar_show(c_userinterface_scrollbar& e);
void ui_scrollbar_hide(c_userinterface_scrollbar& e);
void ui_scrollbar_draw(c_userinterface_scrollbar& e);
void ui_scrollbar_free(c_userinterface_scrollbar& e);
void ui_chat_draw(c_userinterface_chat& e);
void ui_chat_free(c_userinterface_chat& e);
void ui_list_show(c_userinterface_list& e);
void ui_list_hide(c_userinterface_list& e);
void ui_list_draw(c_userinterface_list& e);
void ui_list_free(c_userinterface_list& e);
void ui_menu_show(c_userinterface_menu& e);
void ui_menu_hide(c_userinterface_menu& e);
void ui_menu_draw(c_userinterface_menu& e);
void ui_menu_free(c_userinterface_menu& e);
void ui_cardsgrid_show(c_userinterface_cardsgrid& e);
void ui_cardsgrid_hide(c_userinterface_cardsgrid& e);
void ui_cardsgrid_draw(c_userinterface_cardsgrid& e);
void ui_cardsgrid_free(c_userinterface_cardsgrid& e);
