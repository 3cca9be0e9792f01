// The brute-force slowdown of the login: failed password checks are counted per address and per
// account; past a few free failures, the next check of that address or account waits, twice as long
// after each further failure, up to a cap. The login area parks an attempt that must wait and answers
// it when its time comes, on the server's clock: nothing sleeps, and other clients are not held up.
// Counts are forgotten a while after the last failure. Pure: the caller passes the time.
#pragma once

#include <cstdint>
#include <string>
#include <unordered_map>

namespace vlm {

struct ThrottlePolicy {
    uint32_t free_failures = 3;         // failures answered without waiting
    int64_t first_delay_ms = 1000;      // the wait after the first failure past them; doubles with each
    int64_t max_delay_ms = 16000;       // the Server keeps it under half the login deadline
    int64_t forget_ms = 15 * 60 * 1000; // a count this old since its last failure is dropped
};

class LoginThrottle {
  public:
    explicit LoginThrottle(ThrottlePolicy policy = {}) : policy_(policy) {}
    // Milliseconds from `now` before an attempt from `address` on `account` may be checked; 0: at once.
    int64_t wait_ms(const std::string& address, const std::string& account, int64_t now) const;
    void failed(const std::string& address, const std::string& account, int64_t now);
    // A right password: the account's count goes (the address keeps its own, so that an attacker
    // cannot clear it by logging into an account of his).
    void succeeded(const std::string& account);
    // Drops the counts that are old enough to be forgotten.
    void forget_old(int64_t now);
    size_t tracked() const { return addresses_.size() + accounts_.size(); }

  private:
    struct Record {
        uint32_t failures = 0;
        int64_t last_ms = 0;
    };
    int64_t wait_for(const std::unordered_map<std::string, Record>& map, const std::string& key,
                     int64_t now) const;
    ThrottlePolicy policy_;
    std::unordered_map<std::string, Record> addresses_;
    std::unordered_map<std::string, Record> accounts_; // by identifier, lower case
};

} // namespace vlm
