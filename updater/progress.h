// Progress display: turns the update pass's reports into the status text, the counter text and the
// width of the progress bar, and says when the window must repaint. Plain record and free functions,
// so the tests check the texts and the rounding without a window.
// Called by the main window (frm_main.cpp).
#pragma once

#include "update.h"

#include <string>

constexpr int PROGRESS_BAR_WIDTH = 441;

struct s_progress_display {
    std::string info;    // status text (Windows-1252)
    std::string percent; // counter text
    int bar_width = 0;   // 0 to PROGRESS_BAR_WIDTH
    int last_whole = -1; // whole part of 441 f at the last update of this item
};

// Applies one report; true when the texts or the bar changed and the window should repaint.
bool progress_apply(s_progress_display& display, const s_update_report& report);
// The status text of a stage's item k of n ("... de la mise à jour ..." when n is 1).
std::string progress_stage_text(int code, int item, int count);
// round(x) with halves to the even neighbour.
int progress_round(double x);
