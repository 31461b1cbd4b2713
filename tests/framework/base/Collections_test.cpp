#include "framework/base/Collections.h"

#include <gtest/gtest.h>

namespace {

TEST(CStringArray, AddInsertRemoveAndBounds)
{
    CStringArray a;
    EXPECT_EQ(0, a.Add(L"one"));
    EXPECT_EQ(1, a.Add(L"three"));
    a.InsertAt(1, CString(L"two"));
    ASSERT_EQ(3, a.GetSize());
    EXPECT_STREQ(L"two", a[1].GetString());
    a.RemoveAt(0);
    EXPECT_STREQ(L"two", a.GetAt(0).GetString());
    EXPECT_EQ(1, a.GetUpperBound());
    a.SetAtGrow(4, L"five");
    EXPECT_EQ(5, a.GetSize());
    EXPECT_TRUE(a[3].IsEmpty());

    for (INT_PTR bad : {INT_PTR(-1), INT_PTR(5)}) {
        try {
            a.GetAt(bad);
            ADD_FAILURE() << "index " << bad << " was accepted";
        } catch (CException* e) {
            EXPECT_TRUE(e->IsKindOf(RUNTIME_CLASS(CInvalidArgException)));
            e->Delete();
        }
    }
}

TEST(CPtrArray, CopyAndAppend)
{
    int x = 1, y = 2;
    CPtrArray a, b;
    a.Add(&x);
    b.Add(&y);
    EXPECT_EQ(1, a.Append(b));
    CPtrArray c;
    c.Copy(a);
    ASSERT_EQ(2, c.GetSize());
    EXPECT_EQ(&y, c[1]);
    EXPECT_TRUE(c.IsKindOf(RUNTIME_CLASS(CObject)));
    EXPECT_STREQ("CPtrArray", c.GetRuntimeClass()->m_lpszClassName);
}

} // namespace
