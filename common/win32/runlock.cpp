#include "common/win32/runlock.h"

#include <windows.h>

namespace tarnwick {

// Global: one install per machine, so a run in another session (another user) counts too;
// any user may make a mutex there (only file mappings need a privilege).
const wchar_t* const RunLockName = L"Global\\Quarnel.Tarnwick.SetupOrRemoval";

TRunLock::TRunLock() {
    HANDLE lock = CreateMutexW(nullptr, FALSE, RunLockName);
    if (!lock) {
        // An elevated run's lock cannot even be opened by a run without those rights. Any
        // other failure leaves nothing to share, and no reason to stop the run.
        taken_ = GetLastError() != ERROR_ACCESS_DENIED;
        return;
    }
    switch (WaitForSingleObject(lock, 0)) {
    case WAIT_OBJECT_0:
    case WAIT_ABANDONED: // its holder ended without letting go: that run is over
        handle_ = lock;
        taken_ = true;
        return;
    default: CloseHandle(lock); return;
    }
}

TRunLock::~TRunLock() {
    if (!handle_) return;
    ReleaseMutex(handle_);
    CloseHandle(handle_);
}

} // namespace tarnwick
