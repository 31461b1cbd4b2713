// Keys held down for a test in the thread's own key state, the state that GetKeyState
// reads and key handlers go by, without any input: the display's keyboard, other
// programs and the keys' asynchronous state see nothing of it.
#pragma once

#include <windows.h>

#include <vector>

// The keys (virtual-key codes) down in this thread's key state for the object's lifetime;
// the whole state as it was before comes back at the end.
class CThreadKeysDown {
public:
    explicit CThreadKeysDown(const std::vector<BYTE>& keys);
    ~CThreadKeysDown();
    CThreadKeysDown(const CThreadKeysDown&) = delete;
    CThreadKeysDown& operator=(const CThreadKeysDown&) = delete;

private:
    BYTE m_before[256]{};
};
