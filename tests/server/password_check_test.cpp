// The password checker: verdicts for right and wrong passwords, on the caller's thread and on workers.
#include "login/password_check.h"

#include <gtest/gtest.h>
#include <sodium.h>

#include <atomic>
#include <chrono>
#include <map>
#include <thread>

namespace {

using vlm::PasswordCheck;

// A real Argon2id hash with the smallest work factors, so the test stays quick.
std::string cheap_hash(const std::string& password) {
    char out[crypto_pwhash_STRBYTES];
    EXPECT_EQ(crypto_pwhash_str(out, password.data(), password.size(), crypto_pwhash_OPSLIMIT_MIN,
                                crypto_pwhash_MEMLIMIT_MIN),
              0);
    return out;
}

TEST(PasswordCheck, EachConnectionGetsItsVerdictOnTheLoopOrOnWorkers) {
    ASSERT_GE(sodium_init(), 0);
    const std::string hash = cheap_hash("right");
    for (unsigned threads : {0u, 2u}) {
        SCOPED_TRACE(threads);
        std::atomic<int> wakes{0};
        PasswordCheck check(threads, [&] { ++wakes; });
        check.submit(1, hash, "right");
        check.submit(2, hash, "wrong");
        check.submit(3, "", "right");           // no account: never matches
        check.submit(4, "not a hash", "right"); // a broken row: never matches
        std::map<uint64_t, bool> verdicts;
        for (int i = 0; i < 2000 && verdicts.size() < 4; ++i) {
            for (const PasswordCheck::Verdict& v : check.take())
                verdicts[v.connection] = v.matches;
            if (verdicts.size() < 4) std::this_thread::sleep_for(std::chrono::milliseconds(5));
        }
        EXPECT_EQ(verdicts, (std::map<uint64_t, bool>{{1, true}, {2, false}, {3, false}, {4, false}}));
        EXPECT_EQ(check.pending(), 0u);
        // Workers wake the loop once per verdict; on the loop there is nothing to wake.
        EXPECT_EQ(wakes.load(), threads ? 4 : 0);
    }
}

TEST(PasswordCheck, StopsWithChecksStillQueued) {
    ASSERT_GE(sodium_init(), 0);
    const std::string hash = cheap_hash("right");
    PasswordCheck check(1, nullptr);
    for (uint64_t c = 1; c <= 50; ++c)
        check.submit(c, hash, "right");
    // Destroyed here with most of the queue unchecked: the workers stop without a crash or a hang.
}

} // namespace
