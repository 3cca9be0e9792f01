// What accounts and characters must be, and what a new character gets: the rules for identifiers,
// passwords and character names (shared by the admin command and the account page, in the client's
// login form limits), the starting kit, and the demo account a fresh data folder receives. Used by the
// Server at start, the admin commands and the web site.
#pragma once

#include <string>

#include "store/store.h"

namespace vlm {

// Empty when `text` (Windows-1252) may be an identifier; otherwise why not, in French.
std::string identifier_problem(const std::string& text);
std::string password_problem(const std::string& text);
std::string character_name_problem(const std::string& text);

// Money, skill stones, ten cards, two skills and a few items.
CharacterKit starter_kit();
// A fresh copy of card `number` (1 to 100) as a new character or an admin's gift gets it.
CardCopy new_card_copy(uint8_t number);

// Makes the demo account (when `identifier` and `password` are given) with two characters, each with
// the starting kit and an avatar. False with `error` when the store refuses.
bool store_seed_demo(Store& store, const std::string& identifier, const std::string& password,
                     std::string& error);
// Gives the demo account `account_id` whichever of the two demo characters it lacks, with their avatars
// (a data folder made before characters existed holds the demo account alone).
bool store_seed_demo_characters(Store& store, int64_t account_id, std::string& error);

} // namespace vlm
