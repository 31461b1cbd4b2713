// CISArray: the image library's owning array, and ISPtrVector, its owning vector of
// pointers. Allocation failures never throw: they leave an empty array, and every
// caller tests IsEmpty (or the data pointer) after a resize and reports error 1.
#pragma once

#include "imaging/BaseTypes.h"

#include <cstring>
#include <memory>
#include <new>
#include <vector>

namespace VevArevoz {

// Invariant: Data() is null exactly when Count() is 0.
template <typename T>
class CISArray {
public:
    CISArray() = default;
    explicit CISArray(UINT count) { Resize(count); }
    ~CISArray() { Free(); }
    CISArray(const CISArray&) = delete;
    CISArray& operator=(const CISArray&) = delete;

    // The same count with a block held keeps the contents; any other count discards
    // them and allocates a new block (elements of class type are constructed, others
    // left uninitialised). A block of more than 0xFFFFFFFF bytes is never asked for.
    // Answers whether the array now holds `count` elements.
    bool Resize(UINT count)
    {
        if (count == m_count && m_data)
            return true;
        Free();
        if (count == 0)
            return true;
        if (static_cast<uint64_t>(count) * sizeof(T) > 0xFFFFFFFFull)
            return false;
        m_data = new (std::nothrow) T[count];
        if (m_data)
            m_count = count;
        return m_data != nullptr;
    }

    void Free()
    {
        delete[] m_data;
        m_data = nullptr;
        m_count = 0;
    }

    bool IsEmpty() const { return m_data == nullptr; }
    UINT Count() const { return m_count; }
    T* Data() { return m_data; }
    const T* Data() const { return m_data; }
    T& operator[](UINT index) { return m_data[index]; }
    const T& operator[](UINT index) const { return m_data[index]; }

    void Fill(const T& value)
    {
        for (UINT i = 0; i < m_count; ++i)
            m_data[i] = value;
    }

    // Resizes to `count` and copies the values in; false when no block is held after.
    bool Assign(const T* values, UINT count)
    {
        Resize(count);
        if (!m_data)
            return false;
        std::memcpy(m_data, values, static_cast<size_t>(count) * sizeof(T));
        return true;
    }

    // Becomes a copy of `other` (empty when `other` is).
    bool CopyFrom(const CISArray& other)
    {
        if (&other == this)
            return true;
        Resize(other.m_count);
        if (other.m_data && m_data)
            std::memcpy(m_data, other.m_data, static_cast<size_t>(m_count) * sizeof(T));
        return m_count == other.m_count;
    }

private:
    UINT m_count = 0;
    T* m_data = nullptr;
};

// A vector that owns the objects it points to: clearing or destroying it deletes them.
template <typename T>
using ISPtrVector = std::vector<std::unique_ptr<T>>;

} // namespace VevArevoz
