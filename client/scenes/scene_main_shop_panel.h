// The shop's two panels, buying (Scene_Main_Shop_Buy) and selling (Scene_Main_Shop_Sell): the list of
// entries with their prices, the "Informations" and "Description" boxes, the cursor, the prompt line, the
// confirmation box and the timed queue that plays the server's answer. Both panels work the same way with
// their own words and list; the buying panel also presents the cards a pack gave.
// Created, entered, left, updated and drawn by the shop view (scene_main_shop.cpp); its packet handler
// passes each answer to the panel it concerns. Internal to the shop's three files.
#pragma once

#include <cstdint>
#include <string>
#include <vector>

#include "client/game/gamestuff.h"
#include "client/ui/dialogs.h"
#include "client/ui/userinterface.h"

constexpr int32_t SHOP_BUY_GROUP = 341;  // control group and animation key of the buying panel
constexpr int32_t SHOP_SELL_GROUP = 342; // and of the selling panel
constexpr int32_t SHOP_ROWS = 15;
constexpr int32_t SHOP_CARDS = 10; // the presentation's card objects

enum : uint8_t { SHOP_PANEL_NONE = 0, SHOP_PANEL_BUY = 1, SHOP_PANEL_SELL = 2 };
// What a panel is doing.
enum : uint8_t {
    SHOP_STATE_CLOSED = 0,
    SHOP_STATE_OPEN = 1,       // the prompt is shown
    SHOP_STATE_CONFIRMING = 2, // the question with two buttons
    SHOP_STATE_PENDING = 3,    // "Transaction en cours ...", the request sent or about to be
    SHOP_STATE_PLAYING = 4,    // a result sequence runs
};

// The queue's entries: a call of the panel's event procedure, or a wait.
struct s_shop_event {
    bool wait;
    int32_t code, param;
    double duration_ms;
    double ends_ms; // < 0 while the wait has not started
};
// Runs at most one entry per frame, in order; a wait holds the queue until the millisecond clock has
// passed its end. Emptied when the last entry has run.
struct s_shop_queue {
    std::vector<s_shop_event> entries;
    size_t next;
};

// One entry of a list: the item and its price (the catalogue's buy price, the inventory's sell price).
struct s_shop_entry {
    uint16_t item;
    uint32_t price;
};

struct s_shop_panel;
struct s_shop_row {
    c_userinterface_label name, price;
    s_control_ref region;
    s_shop_panel* panel;
    int32_t number; // 1 to 15
    bool available; // shown as such (money enough, or one owned)
};

struct s_shop_panel {
    uint8_t kind; // SHOP_PANEL_BUY or SHOP_PANEL_SELL
    int32_t group;
    uint8_t state;
    bool sent;                         // the pending request has gone out
    uint16_t asked;                    // the item the question was about
    std::vector<s_shop_entry> entries; // in list order; the rows show them from `first`
    int32_t first;
    int32_t selected; // row 1 to 15, 0 when the list is empty
    s_userinterface_screen screen;
    c_userinterface_frame list_frame, info_frame, desc_frame, prompt_frame;
    s_shop_row rows[SHOP_ROWS];
    s_control_ref wheel;
    c_userinterface_scrollbar bar;
    c_userinterface_image cursor;
    c_userinterface_label info_labels, money, owned, description, prompt;
    c_dialogs_messagebox box;
    s_shop_queue queue;
    std::string prompt_text;
    // The presentation (buying panel only).
    c_gamestuff_card cards[SHOP_CARDS];
    uint8_t card_values[SHOP_CARDS][14]; // the 0x8003 entries: definition, glyphs, badge, arrows
    int32_t card_count;
    bool presenting; // holds the layer entry of group 341
    c_userinterface_image overlay;
    c_dialogs_dialogbox card_box;
};

// Words of a panel.
struct s_shop_words {
    const char* question; // "Êtes vous sûr de vouloir acheter \x03" ...
    const char* prompt;
    const char* done;
    const char* refusals[2]; // codes 1 and 2
};
const s_shop_words& shop_words(uint8_t kind);

void shop_panel_create(s_shop_panel& p, uint8_t kind);
void shop_panel_free(s_shop_panel& p);
// Refills the list from the shared player data (the catalogue or the inventory).
void shop_panel_fill(s_shop_panel& p);
void shop_panel_enter(s_shop_panel& p);
void shop_panel_leave(s_shop_panel& p);
void shop_panel_update(s_shop_panel& p);
void shop_panel_draw(s_shop_panel& p);
// The server's answers.
void shop_panel_refused(s_shop_panel& p, uint8_t code);
void shop_panel_succeeded(s_shop_panel& p);
void shop_panel_cards_obtained(s_shop_panel& p, const uint8_t* entries, int32_t count);
void shop_panel_cards_bought(s_shop_panel& p);

// For the buying file: the refreshes of a success (rows, boxes; the box closes, the queue is emptied and
// the panel plays), the queue's entries, and the texts of a success.
void shop_panel_refresh(s_shop_panel& p);
void shop_panel_queue(s_shop_panel& p, int32_t code, int32_t param = 0);
void shop_panel_queue_wait(s_shop_panel& p, double seconds);
// "Achat effectué !" with its sound (done), or the prompt (which reopens the panel).
void shop_panel_queue_text(s_shop_panel& p, bool done);
// The codes the buying file's events take (past the panel's own); SHOP_EVENT_END_NOW ends a presentation
// at once (the panel is left).
constexpr int32_t SHOP_EVENT_END_NOW = 0;
constexpr int32_t SHOP_EVENT_FIRST_BUY = 10;

// Defined by the buying and selling files: the lists' contents, and the presentation's parts.
void shop_buy_fill(s_shop_panel& p);
void shop_sell_fill(s_shop_panel& p);
void shop_buy_create(s_shop_panel& p);
void shop_buy_free(s_shop_panel& p);
void shop_buy_draw(s_shop_panel& p);
void shop_buy_event(s_shop_panel& p, int32_t code, int32_t param);

// The sound effects the shop played since its creation, in order (tests).
std::vector<int32_t>& shop_sounds();
void shop_play(int32_t effect);
