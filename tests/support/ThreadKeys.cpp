#include "tests/support/ThreadKeys.h"

#include <algorithm>
#include <iterator>

CThreadKeysDown::CThreadKeysDown(const std::vector<BYTE>& keys)
{
    ::GetKeyboardState(m_before);
    BYTE state[256];
    std::copy(std::begin(m_before), std::end(m_before), std::begin(state));
    for (BYTE key : keys)
        state[key] |= 0x80;
    ::SetKeyboardState(state);
}

CThreadKeysDown::~CThreadKeysDown()
{
    ::SetKeyboardState(m_before);
}
