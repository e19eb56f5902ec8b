// One setup or removal of Tarnwick at a time on the machine: setup.exe and Uninstall.exe take
// the same named lock before they change anything and hold it until their run ends.
#pragma once

namespace tarnwick {

// The lock's name, the same in both programs.
extern const wchar_t* const RunLockName;

// Takes the lock when it is free and holds it for its lifetime; the system lets go of it
// when the process ends, however it ends. Taking it again on the same thread is harmless.
class TRunLock {
public:
    TRunLock();
    ~TRunLock();
    TRunLock(const TRunLock&) = delete;
    TRunLock& operator=(const TRunLock&) = delete;

    // False when another process holds it: another setup or removal is running.
    bool Taken() const { return taken_; }

private:
    void* handle_ = nullptr;
    bool taken_ = false;
};

} // namespace tarnwick
