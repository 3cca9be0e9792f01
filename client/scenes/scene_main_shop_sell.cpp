// Scene_Main_Shop_Sell: the selling panel's list, the player's inventory (see scene_main_shop_panel.h);
// everything else the selling panel shares with the buying one.
#include "client/resources/player_infos.h"
#include "client/scenes/scene_main_shop_panel.h"

// The inventory in order, only what the player holds and the shop pays for.
void shop_sell_fill(s_shop_panel& p) {
    for (const s_pinfos_item& i : pinfos_items)
        if (i.quantity > 0 && i.sell_price > 0) p.entries.push_back({i.id, i.sell_price});
}
