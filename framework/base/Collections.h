// The framework's arrays: CPtrArray (untyped pointers), CObArray (CObject pointers,
// not owned), CStringArray. Indexes are 0-based; an index out of range
// throws CInvalidArgException; SetAtGrow and SetSize grow the array.
#pragma once

#include "framework/base/Exception.h"
#include "framework/base/Object.h"
#include "framework/base/String.h"

#include <vector>

template <typename T>
class CArrayImpl : public CObject {
public:
    INT_PTR GetSize() const { return static_cast<INT_PTR>(m_data.size()); }
    INT_PTR GetCount() const { return GetSize(); }
    INT_PTR GetUpperBound() const { return GetSize() - 1; }
    BOOL IsEmpty() const { return m_data.empty(); }

    void SetSize(INT_PTR newSize, INT_PTR /*growBy*/ = -1)
    {
        if (newSize < 0)
            AfxThrowInvalidArgException();
        m_data.resize(static_cast<size_t>(newSize));
    }
    void FreeExtra() { m_data.shrink_to_fit(); }
    void RemoveAll() { m_data.clear(); }

    const T& GetAt(INT_PTR index) const { return m_data[Checked(index)]; }
    T& ElementAt(INT_PTR index) { return m_data[Checked(index)]; }
    void SetAt(INT_PTR index, const T& value) { m_data[Checked(index)] = value; }
    void SetAtGrow(INT_PTR index, const T& value)
    {
        if (index < 0)
            AfxThrowInvalidArgException();
        if (index >= GetSize())
            m_data.resize(static_cast<size_t>(index) + 1);
        m_data[index] = value;
    }
    const T& operator[](INT_PTR index) const { return GetAt(index); }
    T& operator[](INT_PTR index) { return ElementAt(index); }
    T* GetData() { return m_data.empty() ? nullptr : m_data.data(); }
    const T* GetData() const { return m_data.empty() ? nullptr : m_data.data(); }

    INT_PTR Add(const T& value)
    {
        m_data.push_back(value);
        return GetSize() - 1;
    }
    INT_PTR Append(const CArrayImpl& other)
    {
        INT_PTR old = GetSize();
        m_data.insert(m_data.end(), other.m_data.begin(), other.m_data.end());
        return old;
    }
    void Copy(const CArrayImpl& other)
    {
        if (this != &other)
            m_data = other.m_data;
    }
    void InsertAt(INT_PTR index, const T& value, INT_PTR count = 1)
    {
        if (index < 0 || count < 0)
            AfxThrowInvalidArgException();
        if (index > GetSize())
            m_data.resize(static_cast<size_t>(index));
        m_data.insert(m_data.begin() + index, static_cast<size_t>(count), value);
    }
    void RemoveAt(INT_PTR index, INT_PTR count = 1)
    {
        if (index < 0 || count < 0 || index + count > GetSize())
            AfxThrowInvalidArgException();
        m_data.erase(m_data.begin() + index, m_data.begin() + index + count);
    }

protected:
    size_t Checked(INT_PTR index) const
    {
        if (index < 0 || index >= GetSize())
            AfxThrowInvalidArgException();
        return static_cast<size_t>(index);
    }

    std::vector<T> m_data;
};

class CPtrArray : public CArrayImpl<void*> {
    DECLARE_DYNAMIC(CPtrArray)
};

class CObArray : public CArrayImpl<CObject*> {
    DECLARE_DYNAMIC(CObArray)
};

class CStringArray : public CArrayImpl<CString> {
    DECLARE_DYNAMIC(CStringArray)
public:
    INT_PTR Add(LPCWSTR text) { return CArrayImpl<CString>::Add(CString(text)); }
    INT_PTR Add(const CString& text) { return CArrayImpl<CString>::Add(text); }
};
