// Widget gallery: a scene that shows every element kind of the widget set in its states, on two
// pages (F1, F2 or the page buttons), in either skin (F3). Not reachable from the player's menus; the test
// harness and `vlm_demo --gallery` open it to look at the skin and to check the golden pictures.
#pragma once

#include <cstdint>

constexpr int32_t GALLERY_GROUP = 900; // control group, super-group and animation key

void gallery_scene(uint8_t message);
// Registers the gallery scene and makes it current.
void gallery_open();
void gallery_set_page(int32_t page); // 0 or 1
int32_t gallery_page();
// The last event an element of the gallery reported: (kind, group, code, value).
struct s_gallery_event {
    uint8_t kind, group, code;
    int32_t value;
    int32_t count; // events seen so far
};
const s_gallery_event& gallery_last_event();
