// A player's side of a match by clicks (see match_play.h).
#include "client/harness/match_play.h"

#include "client/game/gamestuff.h"
#include "client/game/scene_main_lobby_end.h"
#include "client/game/scene_main_lobby_game.h"
#include "client/harness/harness.h"
#include "client/resources/definitions.h"
#include "client/resources/player_infos.h"
#include "common/wire/packets.h"

namespace {

void point_and_click(int32_t x, int32_t y) {
    harness_mouse_move(x, y);
    harness_step(2);
    harness_click(x, y);
    harness_step(2);
}

} // namespace

bool match_play_step() {
    s_match_state& s = game_state();
    int32_t x, y;
    if (s.target_pending && s.board.choosing) {
        game_cell_point(s.default_target, x, y);
        point_and_click(x, y);
        return true;
    }
    if (!s.my_turn || s.placing || s.target_pending) return false;
    int32_t slot = 0;
    for (int32_t k = 1; k <= MATCH_HAND && !slot; k++)
        if (s.hand_ids[k - 1] != -1 && s.hand[k - 1].enabled) slot = k;
    if (!slot) return false;
    game_hand_point(slot, x, y);
    point_and_click(x, y);
    if (!s.placing) return false;
    for (int32_t cell = 0; cell < gameboard_cell_count(s.board); cell++) {
        if (gamestuff_boardcell_get_type(*gameboard_cell(s.board, cell)) != GAMESTUFF_BOARDCELLTYPE_EMPTY)
            continue;
        game_cell_point(cell, x, y);
        point_and_click(x, y);
        return true;
    }
    return false;
}

int32_t match_take_winnings() {
    constexpr int32_t ROWS = 4, COLUMNS = 5;
    auto any_enabled = [] {
        for (int32_t row = 0; row < ROWS; row++)
            for (int32_t column = 0; column < COLUMNS; column++)
                if (end_card_enabled(row, column)) return true;
        return false;
    };
    for (int32_t i = 0; i < 200 && !any_enabled(); i++) // the view's fade-in
        harness_step(1);
    int32_t clicked = 0, x, y;
    for (int32_t row = 0; row < ROWS; row++)
        for (int32_t column = 0; column < COLUMNS && end_box_text().empty(); column++)
            if (end_card_enabled(row, column)) {
                end_card_point(row, column, x, y);
                point_and_click(x, y);
                clicked++;
            }
    if (!clicked) return 0;
    harness_step(14); // the confirmation opens
    end_box_button_point(false, x, y);
    point_and_click(x, y);
    return clicked;
}

void match_play_four_players(uint16_t table) {
    definitions_load_cards();
    definitions_load_skills();
    pinfos_free();
    for (uint32_t k = 0; k < 5; k++) {
        s_pinfos_card c;
        c.uid = 900 + k;
        c.card_number = uint8_t(20 + k);
        c.stats[0] = 9, c.stats[1] = 16, c.stats[2] = 4, c.stats[3] = 7;
        c.arrows[0] = c.arrows[3] = c.arrows[6] = 1;
        pinfos_cards.push_back(c);
    }
    s_pinfos_room room;
    room.number = table;
    const char* names[4] = {"Moi", "Brunehilde", "Corentin", "Ysolde"};
    for (int s = 0; s < 4; s++)
        room.seats[s].name = names[s];
    pinfos_rooms.push_back(room);
    my_colour = 1;
}

void match_play_feed(uint16_t id, const std::vector<uint8_t>& payload) {
    const uint32_t n = uint32_t(payload.size());
    std::vector<uint8_t> p = {uint8_t(id),     uint8_t(id >> 8), uint8_t(n),
                              uint8_t(n >> 8), uint8_t(n >> 16), uint8_t(n >> 24)};
    p.insert(p.end(), payload.begin(), payload.end());
    game_receive(id, p.data(), uint32_t(p.size()));
}

void match_play_feed_setup(uint8_t starting) {
    std::vector<uint8_t> setup = {1, starting, 3, 0, 30, 0, 0, 0, 0};
    for (uint32_t k = 0; k < 5; k++)
        for (int i = 0; i < 4; i++)
            setup.push_back(uint8_t((900 + k) >> (8 * i)));
    setup.insert(setup.end(), {1, 2, 3});
    match_play_feed(PACKET_MATCH_SETUP, setup);
    harness_step(300); // the opening
}
