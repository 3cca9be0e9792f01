// A player's side of a match by clicks (see match_play.h).
#include "client/harness/match_play.h"

#include "client/game/gamestuff.h"
#include "client/game/scene_main_lobby_end.h"
#include "client/game/scene_main_lobby_game.h"
#include "client/harness/harness.h"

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
