#include "app/jobs/SortableObArray.h"

#include <utility>

CSortableObArray::~CSortableObArray()
{
    if (!m_bOwnsItems)
        return;
    for (CObject* item : m_data)
        delete item;
}

void CSortableObArray::Sort()
{
    if (!m_pfnCompare)
        return;
    INT_PTR n = GetSize();
    INT_PTR h = 1;
    while (h <= n)
        h = 3 * h + 1;
    for (;;) {
        INT_PTR gap = h / 3;
        if (h <= 2)
            break;
        for (INT_PTR i = gap; i < n; ++i) {
            for (INT_PTR j = i - gap; j >= 0 && m_pfnCompare(m_data[j + gap], m_data[j], m_compareUser) < 0; j -= gap)
                std::swap(m_data[j + gap], m_data[j]);
        }
        h = gap;
    }
}
