// Password checks off the game loop. An Argon2id verification takes a sizeable fraction of a second of
// CPU by design; done on the loop's thread it would stall every player for each login. The login area
// hands the stored hash and the given password to a few worker threads and collects the verdicts at
// its next tick; the transport's wake() ends the loop's wait as soon as a verdict is ready.
// With zero threads the check runs at once inside submit() (used where one thread is wanted, such as
// the fuzz target).
#pragma once

#include <condition_variable>
#include <cstdint>
#include <deque>
#include <functional>
#include <mutex>
#include <string>
#include <thread>
#include <vector>

namespace vlm {

class PasswordCheck {
  public:
    struct Verdict {
        uint64_t connection = 0;
        bool matches = false;
    };

    // `wake` is called from a worker thread after each verdict (the transport's wake()).
    PasswordCheck(unsigned threads, std::function<void()> wake);
    ~PasswordCheck();
    PasswordCheck(const PasswordCheck&) = delete;
    PasswordCheck& operator=(const PasswordCheck&) = delete;

    // Queues the check of `password` against the Argon2id `hash` for connection `connection`. The
    // password is wiped from every copy once checked. At most one check per connection is pending,
    // which the login sequence guarantees (a session waits in one stage for its answer).
    void submit(uint64_t connection, const std::string& hash, const std::string& password);
    // The verdicts ready so far, in no set order; the loop's thread only.
    std::vector<Verdict> take();
    // Checks submitted and not yet taken.
    size_t pending() const;

  private:
    struct Job {
        uint64_t connection;
        std::string hash;
        std::string password;
    };
    static bool verify(Job& job);
    void work();

    std::function<void()> wake_;
    mutable std::mutex mutex_;
    std::condition_variable ready_;
    std::deque<Job> jobs_;
    std::vector<Verdict> verdicts_;
    size_t pending_ = 0;
    bool stopping_ = false;
    std::vector<std::thread> threads_;
};

} // namespace vlm
