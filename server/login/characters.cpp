// Account and character rules, the starting kit and the demo account (see characters.h).
#include "login/characters.h"

#include "login/avatars.h"

namespace vlm {

namespace {

// 3 to 31 bytes (the client's 32-byte fields), no control byte, no blank at either end (two names
// that differ only there would look the same in every list).
bool well_formed(const std::string& text) {
    if (text.size() < 3 || text.size() > 31) return false;
    for (unsigned char c : text)
        if (c < 32 || c == 127) return false;
    return text.front() != ' ' && text.back() != ' ';
}

} // namespace

std::string identifier_problem(const std::string& text) {
    if (text.size() < 3 || text.size() > 31) return "L'identifiant doit comporter de 3 à 31 caractères.";
    if (!well_formed(text))
        return "L'identifiant ne peut contenir que des caractères imprimables, sans espace au début ni à la "
               "fin.";
    return "";
}

std::string password_problem(const std::string& text) {
    if (text.size() < 3 || text.size() > 31) return "Le mot de passe doit comporter de 3 à 31 caractères.";
    for (unsigned char c : text)
        if (c < 32 || c == 127) return "Le mot de passe ne peut contenir que des caractères imprimables.";
    return "";
}

std::string character_name_problem(const std::string& text) {
    if (text.size() < 3 || text.size() > 31)
        return "Le nom du personnage doit comporter de 3 à 31 caractères.";
    if (!well_formed(text))
        return "Le nom du personnage ne peut contenir que des caractères imprimables, sans espace au début "
               "ni à "
               "la fin.";
    return "";
}

// Statistics as glyph indices: attack, kind (glyph 16 "P" physical, 17 "M" magical, 18 "X" both),
// physical and magical defence; arrows spread by the card number, at least two each.
CardCopy new_card_copy(uint8_t n) {
    CardCopy c;
    c.card_number = n;
    c.stats = {uint8_t(1 + n % 5), uint8_t(n % 5 == 0 ? 18 : 16 + n % 2), uint8_t(1 + (n * 3) % 5),
               uint8_t(1 + (n * 7) % 5)};
    for (size_t a = 0; a < 8; ++a)
        c.arrows[a] = ((n * 37u + a * 11u) % 3u == 0) || a == size_t(n % 8) || a == size_t((n + 4) % 8);
    c.progress_max = 10;
    return c;
}

CharacterKit starter_kit() {
    CharacterKit kit;
    kit.money = 1500;
    kit.level = 1;
    kit.stones = {2, 2, 1, 1};
    // Cards 1 to 10 (the monsters).
    for (uint8_t n = 1; n <= 10; ++n)
        kit.cards.push_back(new_card_copy(n));
    kit.skills = {{101, 1, 0, 0, false, 0}, {112, 1, 0, 20, false, 0}};
    kit.items = {{101, 3}, {102, 2}, {103, 1}};
    return kit;
}

namespace {
const char* const DEMO_NAMES[] = {"Aldric", "Maelis"};
} // namespace

bool store_seed_demo(Store& store, const std::string& identifier, const std::string& password,
                     std::string& error) {
    if (store.create_account_with_character(identifier, password, DEMO_NAMES[0], starter_kit()) !=
        StoreResult::Done) {
        error = "cannot create the demo account";
        return false;
    }
    std::optional<AccountInfo> account = store.find_account(identifier);
    if (!account) {
        error = "cannot create the demo account";
        return false;
    }
    return store_seed_demo_characters(store, account->id, error);
}

bool store_seed_demo_characters(Store& store, int64_t account_id, std::string& error) {
    for (int i = 0; i < 2; ++i) {
        std::optional<CharacterInfo> c = store.find_character(DEMO_NAMES[i]);
        if (!c) {
            if (store.create_character(account_id, DEMO_NAMES[i], starter_kit()) != StoreResult::Done) {
                error = "cannot create the demo characters";
                return false;
            }
            c = store.find_character(DEMO_NAMES[i]);
        }
        std::vector<uint8_t> data = avatar_compress(avatar_demo_block(i));
        if (!c || data.empty() || !store.set_avatar(c->id, data)) {
            error = "cannot store the demo avatars";
            return false;
        }
    }
    return true;
}

} // namespace vlm
