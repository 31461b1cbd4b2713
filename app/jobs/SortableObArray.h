// CSortableObArray: an object array that sorts itself with a compare callback and, while
// its owning flag is set (the default), deletes its items when it goes. The typed form
// CTypedSortableObArray<T*> gives the items back as T*; the file lists of the jobs are
// CTypedSortableObArray<CAddInfo*>.
#pragma once

#include "framework/base/Collections.h"

// Negative when `a` sorts before `b`, zero when they are equal, positive after.
using SortCompareFunc = int (*)(CObject* a, CObject* b, LPARAM user);

class CSortableObArray : public CObArray {
public:
    CSortableObArray() = default;
    // Deletes every non-null item when the array owns its items.
    ~CSortableObArray() override;
    CSortableObArray(const CSortableObArray&) = delete;
    CSortableObArray& operator=(const CSortableObArray&) = delete;

    // Shell sort with the gaps 1, 4, 13, 40, ...; does nothing without a callback.
    // Equal items are never swapped, but the sort is not stable across gaps.
    void Sort();

    SortCompareFunc m_pfnCompare = nullptr;
    LPARAM m_compareUser = 0;
    BOOL m_bOwnsItems = TRUE;
};

template <typename T>
class CTypedSortableObArray : public CSortableObArray {
public:
    void SetCompareFunction(SortCompareFunc compare, LPARAM user)
    {
        m_pfnCompare = compare;
        m_compareUser = user;
    }

    T GetAt(INT_PTR index) const { return static_cast<T>(CSortableObArray::GetAt(index)); }
    T operator[](INT_PTR index) const { return GetAt(index); }
    INT_PTR Add(T item) { return CSortableObArray::Add(item); }
    void InsertAt(INT_PTR index, T item) { CSortableObArray::InsertAt(index, item); }
};
