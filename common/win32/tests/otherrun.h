// The run lock held by another thread of the test, as another run would hold it.
#pragma once

#include "common/win32/runlock.h"

#include <future>
#include <thread>

class LockHeldElsewhere {
public:
    LockHeldElsewhere() {
        std::promise<bool> taken;
        std::future<bool> answer = taken.get_future();
        thread_ = std::thread([this, &taken] {
            tarnwick::TRunLock lock;
            taken.set_value(lock.Taken());
            release_.get_future().wait();
        });
        Taken = answer.get();
    }
    ~LockHeldElsewhere() {
        release_.set_value();
        thread_.join();
    }
    LockHeldElsewhere(const LockHeldElsewhere&) = delete;
    LockHeldElsewhere& operator=(const LockHeldElsewhere&) = delete;

    bool Taken = false;

private:
    std::promise<void> release_;
    std::thread thread_;
};
