#include "core/SecureRandom.h"

#include <windows.h>

#include <bcrypt.h>

#include <cstdlib>

void SecureRandomBytes(void* out, size_t count)
{
    auto* p = static_cast<unsigned char*>(out);
    while (count) {
        ULONG chunk = count > 0x40000000u ? 0x40000000u : static_cast<ULONG>(count);
        if (!BCRYPT_SUCCESS(BCryptGenRandom(nullptr, p, chunk, BCRYPT_USE_SYSTEM_PREFERRED_RNG)))
            abort();
        p += chunk;
        count -= chunk;
    }
}
