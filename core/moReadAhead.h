#pragma once

#include <functional>
#include <future>
#include <malloc.h>
#include <map>
#include <mutex>
#include <optional>
#include <string>

// Work started early on a thread of its own and taken, once, by whoever
// needs its result, by a key (the file it reads). Taking waits for the work
// to end; a key never started, or taken already, answers nothing and the
// caller does the work itself. The work must not touch what the main thread
// owns (the device, the log, the resource stores) nor make engine objects
// (every moBase registers its class in a registry of the main thread's).
template <class Result> class moReadAhead {
public:
    moReadAhead() = default;
    moReadAhead(const moReadAhead&) = delete;
    moReadAhead& operator=(const moReadAhead&) = delete;
    ~moReadAhead() { clear(); }

    // Starts the work unless work for the key is waiting already.
    void start(const std::string& key, std::function<Result()> work) {
        std::lock_guard lock(mutex_);
        if (pending_.count(key) != 0)
            return;
        pending_.emplace(key, std::async(std::launch::async, [work = std::move(work)] {
                             Result result = work();
                             // What the work freed on its thread's own heap is
                             // given back to the system now, not at some later
                             // allocation there.
                             malloc_trim(0);
                             return result;
                         }));
    }

    std::optional<Result> take(const std::string& key) {
        std::future<Result> result;
        {
            std::lock_guard lock(mutex_);
            const auto found = pending_.find(key);
            if (found == pending_.end())
                return std::nullopt;
            result = std::move(found->second);
            pending_.erase(found);
        }
        return result.get();
    }

    // Waits for what was started and not taken, and drops it.
    void clear() {
        std::map<std::string, std::future<Result>> left;
        {
            std::lock_guard lock(mutex_);
            left.swap(pending_);
        }
        for (auto& [key, result] : left)
            if (result.valid())
                result.wait();
    }

private:
    std::mutex mutex_;
    std::map<std::string, std::future<Result>> pending_;
};
