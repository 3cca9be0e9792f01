// The shop area: purchases and sales of a playing character, one unit at a time.
//
//   PACKET_SHOP_BUY (item number 2 at 6, quantity 1 at 8)
//       an item: its price leaves the money, one unit joins the inventory
//           -> PACKET_CHARACTER_STATS, PACKET_PLAYER_ITEMS, then PACKET_SHOP_ITEM_BOUGHT
//       a card pack: its price leaves the money, its cards (drawn by packs.h) join the collection
//           -> PACKET_CHARACTER_STATS, PACKET_PLAYER_CARDS, PACKET_SHOP_CARDS_OBTAINED,
//           PACKET_SHOP_CARD_BOUGHT
//       refused -> PACKET_SHOP_BUY with the code, nothing changed
//   PACKET_SHOP_SELL (item number 2 at 6, quantity 1 at 8)
//       one unit leaves the inventory, the catalogue's sell price joins the money
//           -> PACKET_CHARACTER_STATS, PACKET_PLAYER_ITEMS, then PACKET_SHOP_SOLD
//       refused -> PACKET_SHOP_SELL with the code, nothing changed
// Each change is one store transaction; the changed data goes out before the answer, because the
// client redraws its panel when the answer arrives. Which entries are packs, and how they draw, is
// the store's (RULES.md beside this file); the wire shows only the catalogue's names and prices.
// The character is the session's; a request before the character is chosen ends the connection, as
// the other areas do for packets out of turn.
#pragma once

#include <atomic>
#include <cstdint>
#include <map>
#include <string>
#include <vector>

#include "net/packet_table.h"
#include "net/transport.h"
#include "store/store.h"

namespace vlm {

// Refusal codes (one byte at 6 of PACKET_SHOP_BUY and PACKET_SHOP_SELL from the server). The client
// words 1 and 2; the others it shows without a text.
enum ShopRefusal : uint8_t {
    SHOP_UNKNOWN = 1,   // not in the catalogue; selling: the shop does not buy it
    SHOP_NO_MONEY = 2,  // buying: not enough Orins
    SHOP_NOT_OWNED = 2, // selling: no unit left
    SHOP_CANNOT = 3,    // collection or inventory full, money at its limit, a quantity other than 1,
                        // or requests coming faster than SHOP_REFILL_MS
    SHOP_FAILED = 4,    // the store refused
};

// Requests a player may make in a burst, and the time that gives one back.
inline constexpr int64_t SHOP_BURST = 4;
inline constexpr int64_t SHOP_REFILL_MS = 250;

using Packets = std::vector<std::vector<uint8_t>>;

// A player's allowance of requests: SHOP_BURST at once, one more every SHOP_REFILL_MS.
struct ShopAllowance {
    int64_t credit_ms = SHOP_BURST * SHOP_REFILL_MS; // a request costs SHOP_REFILL_MS of it
    int64_t refilled_ms = -1;                        // -1: never used
    // Takes one request at `now_ms` (the game loop's clock); false when none is left.
    bool take(int64_t now_ms);
};

class ShopArea {
  public:
    // `seed`: the first seed of the pack draws; 0 takes one from the system.
    explicit ShopArea(Store& store, uint64_t seed = 0);
    void install(Transport& transport, PacketTable& table);
    // The seed the next pack draws from (in-process tests, before their players buy: safe from any thread).
    void set_seed(uint64_t seed) { seed_ = seed; }
    // The packets answering one request of the named character, in the order they are sent.
    Packets buy(const std::string& character, uint16_t id, uint8_t quantity);
    Packets sell(const std::string& character, uint16_t id, uint8_t quantity);

  private:
    void on_request(Transport& t, Session& s, const PacketReader& p);

    Store& store_;
    std::atomic<uint64_t> seed_;
    std::map<uint64_t, ShopAllowance> allowances_; // by connection id
};

} // namespace vlm
