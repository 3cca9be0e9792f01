// The brute-force slowdown of the login (see throttle.h).
#include "login/throttle.h"

#include <algorithm>

#include "common/base/utils.h"

namespace vlm {

// Slows repeated login failures by counting them per address and per account. failed() raises both
// counts, wait_ms() returns the longer of the two waits, and succeeded() clears the account's
// count but leaves the address's. Past the free failures the delay doubles up to max_delay_ms,
// measured from the last failure, and a record aged forget_ms or more no longer counts.
int64_t LoginThrottle::wait_for(const std::unordered_map<std::string, Record>& map, const std::string& key,
                                int64_t now) const {
    auto it = map.find(key);
    if (it == map.end() || it->second.failures <= policy_.free_failures) return 0;
    if (now - it->second.last_ms >= policy_.forget_ms) return 0;
    // The first failure past the free ones gives shift 0, the third shift 2, so four times
    // first_delay_ms. The cap at 30 bounds the shift.
    uint32_t past = std::min<uint32_t>(it->second.failures - policy_.free_failures - 1, 30);
    int64_t delay = std::min(policy_.first_delay_ms << past, policy_.max_delay_ms);
    return std::max<int64_t>(0, it->second.last_ms + delay - now);
}

int64_t LoginThrottle::wait_ms(const std::string& address, const std::string& account, int64_t now) const {
    return std::max(wait_for(addresses_, address, now), wait_for(accounts_, utils_lower(account), now));
}

void LoginThrottle::failed(const std::string& address, const std::string& account, int64_t now) {
    for (auto [map, key] : {std::pair{&addresses_, address}, std::pair{&accounts_, utils_lower(account)}}) {
        Record& r = (*map)[key];
        if (r.failures && now - r.last_ms >= policy_.forget_ms) r.failures = 0;
        ++r.failures;
        r.last_ms = now;
    }
}

void LoginThrottle::succeeded(const std::string& account) {
    accounts_.erase(utils_lower(account));
}

// Only frees memory: wait_for and failed already disregard the counts of records this old.
void LoginThrottle::forget_old(int64_t now) {
    for (auto* map : {&addresses_, &accounts_})
        std::erase_if(*map,
                      [&](const auto& entry) { return now - entry.second.last_ms >= policy_.forget_ms; });
}

} // namespace vlm
