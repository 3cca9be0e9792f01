// Wire packets (see packets.h).
#include "common/wire/packets.h"

// Looks up a module's printable name by its enum value.
const char* wire_module_name(e_wire_module module) {
    // Must follow e_wire_module's order; too few names would leave null entries.
    static const char* const names[WIRE_MODULE_COUNT] = {
        "Network",          "Scene_Login",     "Scene_Main",     "Scene_Main_Chat",
        "Scene_Main_Lobby", "Scene_Main_Menu", "Scene_Main_Shop"};
    return module < WIRE_MODULE_COUNT ? names[module] : "?";
}
