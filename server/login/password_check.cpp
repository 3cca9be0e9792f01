// Password checks on worker threads (see password_check.h).
#include "login/password_check.h"

#include <sodium.h>

namespace vlm {

namespace {

// Zeroes the whole buffer, including what a move or a shorter assignment left past the end.
void wipe(std::string& s) {
    sodium_memzero(s.data(), s.capacity());
    s.clear();
}

} // namespace

PasswordCheck::PasswordCheck(unsigned threads, std::function<void()> wake) : wake_(std::move(wake)) {
    for (unsigned i = 0; i < threads; ++i)
        threads_.emplace_back([this] { work(); });
}

PasswordCheck::~PasswordCheck() {
    {
        std::lock_guard lock(mutex_);
        stopping_ = true;
    }
    ready_.notify_all();
    for (std::thread& t : threads_)
        t.join();
    for (Job& job : jobs_)
        wipe(job.password);
}

bool PasswordCheck::verify(Job& job) {
    // An empty or malformed hash (no account, a broken row) never matches.
    bool matches = !job.hash.empty() &&
                   crypto_pwhash_str_verify(job.hash.c_str(), job.password.data(), job.password.size()) == 0;
    wipe(job.password);
    return matches;
}

void PasswordCheck::submit(uint64_t connection, const std::string& hash, const std::string& password) {
    Job job{connection, hash, password};
    if (threads_.empty()) {
        bool matches = verify(job);
        std::lock_guard lock(mutex_);
        verdicts_.push_back({connection, matches});
        ++pending_;
        return;
    }
    {
        std::lock_guard lock(mutex_);
        jobs_.push_back(std::move(job));
        ++pending_;
    }
    wipe(job.password);
    ready_.notify_one();
}

std::vector<PasswordCheck::Verdict> PasswordCheck::take() {
    std::lock_guard lock(mutex_);
    std::vector<Verdict> out;
    out.swap(verdicts_);
    pending_ -= out.size();
    return out;
}

size_t PasswordCheck::pending() const {
    std::lock_guard lock(mutex_);
    return pending_;
}

void PasswordCheck::work() {
    for (;;) {
        Job job;
        {
            std::unique_lock lock(mutex_);
            ready_.wait(lock, [this] { return stopping_ || !jobs_.empty(); });
            if (stopping_) return;
            job = std::move(jobs_.front());
            wipe(jobs_.front().password);
            jobs_.pop_front();
        }
        bool matches = verify(job);
        {
            std::lock_guard lock(mutex_);
            verdicts_.push_back({job.connection, matches});
        }
        if (wake_) wake_();
    }
}

} // namespace vlm
