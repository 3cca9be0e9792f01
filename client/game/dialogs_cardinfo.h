// The card information panel: what one copy of the player's collection carries (its rarity marks,
// its skill with the player's progress on it as an icon, its progression gauge and, in the large
// form, the sign it is drawn to). The card selection shows the compact form beside its card viewer;
// the collection menus show the large form. It has no input of its own: its owner creates it with
// its control group and animation key, sets the copy to describe, shows, draws and frees it.
#pragma once

#include <cstdint>
#include <string>

#include "client/ui/dialogs.h"

enum : uint8_t { CARDINFO_LARGE = 0, CARDINFO_COMPACT = 1 };

struct c_dialogs_cardinfo {
    s_dialogs_header d;
    bool shown = false;
    uint8_t style = CARDINFO_LARGE; // fixed at creation
    int32_t x = 0, y = 0;
    s_userinterface_screen screen; // the frame, the marks, the icon, the text and the gauge, in draw order
    c_userinterface_frame frame;
    s_graphic_sprite mark{};
    c_userinterface_image icon;
    c_userinterface_label text;
    c_userinterface_gauge gauge;
    int32_t marks = 0; // the copy's marks, drawn in a row
};

void dialogs_cardinfo_create(c_dialogs_cardinfo& p, int32_t group, int32_t key, int32_t x, int32_t y,
                             uint8_t style);
void dialogs_cardinfo_free(c_dialogs_cardinfo& p);
void dialogs_cardinfo_show(c_dialogs_cardinfo& p, bool shown);
// Describes collection copy `copy` (an index into pinfos_cards); -1, or any index the collection
// does not hold, empties the panel.
void dialogs_cardinfo_set(c_dialogs_cardinfo& p, int32_t copy);
void dialogs_cardinfo_draw(c_dialogs_cardinfo& p);
// The panel's text as last set (tests, tutorials).
const std::string& dialogs_cardinfo_text(const c_dialogs_cardinfo& p);
