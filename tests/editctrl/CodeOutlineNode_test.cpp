// The outline tree without a window: nodes following inserted and deleted text, adding
// and removing nodes, the collapsed-node cache's window, and the text model's rows and
// columns around collapsed blocks.
#include "editctrl/CodeOutlineNode.h"
#include "editctrl/CodeTextModel.h"
#include "framework/base/Archive.h"
#include "framework/base/MemFile.h"

#include <gtest/gtest.h>

#include <ostream>
#include <string>
#include <vector>

namespace {

CCodeOutlineNode* NewNode(int start, int end, int header = 0)
{
    auto* pNode = new CCodeOutlineNode;
    pNode->m_nStart = start;
    pNode->m_nEnd = end;
    pNode->m_nHeaderLength = header;
    return pNode;
}

struct EditCase {
    const char* name;
    bool insert;
    int a, b;   // insert: offset and length; delete: [a, b)
    int start, end, header;
};

std::ostream& operator<<(std::ostream& os, const EditCase& c)
{
    return os << c.name;
}

class NodeFollowsEdit : public testing::TestWithParam<EditCase> {};

// The node covers [10, 20] with a 4-character header from 6.
TEST_P(NodeFollowsEdit, RangeAndHeader)
{
    const EditCase& c = GetParam();
    CCodeOutlineBaseNode node;
    node.m_nStart = 10;
    node.m_nEnd = 20;
    node.m_nHeaderLength = 4;
    if (c.insert)
        node.UpdateOnInsert(c.a, c.b);
    else
        node.UpdateOnDelete(c.a, c.b);
    EXPECT_EQ(c.start, node.m_nStart);
    EXPECT_EQ(c.end, node.m_nEnd);
    EXPECT_EQ(c.header, node.m_nHeaderLength);
}

INSTANTIATE_TEST_SUITE_P(
    Edits, NodeFollowsEdit,
    testing::Values(EditCase{"insert after the end", true, 21, 3, 10, 20, 4},
                    EditCase{"insert inside", true, 15, 3, 10, 23, 4},
                    EditCase{"insert at the block start grows the header", true, 10, 3, 13, 23, 7},
                    EditCase{"insert inside the header grows it", true, 8, 3, 13, 23, 7},
                    EditCase{"insert at the header start moves it", true, 6, 3, 13, 23, 4},
                    EditCase{"insert before the header", true, 2, 3, 13, 23, 4},
                    EditCase{"delete before the header", false, 0, 2, 8, 18, 4},
                    EditCase{"delete from before the header into it", false, 4, 8, 6, 16, 2},
                    EditCase{"delete inside the header", false, 7, 9, 8, 18, 2},
                    EditCase{"delete the header's end up to the block", false, 8, 10, 8, 18, 2},
                    EditCase{"delete over the block start", false, 8, 12, 8, 16, 2},
                    EditCase{"delete inside the block", false, 12, 15, 10, 17, 4},
                    EditCase{"delete the block's end", false, 15, 21, 10, 14, 4},
                    EditCase{"delete up to the last character, keeping it", false, 15, 20, 10, 15, 4},
                    EditCase{"delete after the block", false, 25, 30, 10, 20, 4}));

TEST(OutlineNode, AddChildNestsAndRemovesOverlaps)
{
    CCodeOutlineNode root;
    CODE_EDIT_OUTLINE_CHANGES changes;
    root.AddChild(NewNode(10, 20), &changes);
    root.AddChild(NewNode(30, 40), &changes);
    root.AddChild(NewNode(12, 14), &changes);   // inside the first
    CCodeOutlineNode* pOuter = NewNode(5, 45);
    root.AddChild(pOuter, &changes);             // encloses both
    ASSERT_EQ(1u, root.GetChildren().size());
    EXPECT_EQ(pOuter, root.GetChildren()[0]);
    EXPECT_EQ(2u, pOuter->GetChildren().size());
    EXPECT_EQ(4, root.CountDescendants(TRUE));
    EXPECT_TRUE(root.Check());

    // A node overlapping [10, 20] takes its place; [12, 14] stays in the tree.
    root.AddChild(NewNode(15, 25), &changes);
    CString reason;
    EXPECT_TRUE(root.Check(&reason)) << reason.GetString();
    std::vector<CCodeOutlineNode*> all;
    root.CollectDescendants(all, TRUE);
    std::vector<std::pair<int, int>> ranges;
    for (const CCodeOutlineNode* pNode : all)
        ranges.emplace_back(pNode->m_nStart, pNode->m_nEnd);
    EXPECT_EQ((std::vector<std::pair<int, int>>{{5, 45}, {12, 14}, {15, 25}, {30, 40}}), ranges);
    ASSERT_EQ(1u, changes.m_lstRemoved.size());
    EXPECT_EQ(10, changes.m_lstRemoved[0]->m_nStart);

    // Removing a range takes whole blocks with their children.
    EXPECT_EQ(2, root.RemoveNodesInRange(12, 26, &changes));
    EXPECT_EQ(1u, pOuter->GetChildren().size());
}

TEST(OutlineNode, OnlyCompleteNodesCollapse)
{
    CCodeOutlineNode node;
    node.m_nFlags = OUTLINE_NODE_OPEN;
    node.SetCollapsed(TRUE);
    EXPECT_FALSE(node.IsCollapsed());
    node.m_nFlags = OUTLINE_NODE_COMPLETE;
    node.SetCollapsed(TRUE);
    EXPECT_TRUE(node.IsCollapsed());
}

TEST(OutlineCache, WindowOfTwoThousandAndOneOffsets)
{
    CCodeOutlineNode root;
    CODE_EDIT_OUTLINE_CHANGES changes;
    CCodeOutlineNode* pNode = NewNode(4000, 5500);
    root.AddChild(pNode, &changes);
    pNode->SetCollapsed(TRUE);
    COutlineCasheManager cache;
    const int length = 20000;

    EXPECT_EQ(pNode, cache.Lookup(&root, 5000, length));
    EXPECT_EQ(4000, cache.GetWindowStart());
    EXPECT_EQ(2001, cache.GetWindowLength());
    EXPECT_EQ(nullptr, cache.Lookup(&root, 6000, length));   // 1000 past the centre: same window
    EXPECT_EQ(4000, cache.GetWindowStart());
    EXPECT_EQ(pNode, cache.Lookup(&root, 4000, length));
    EXPECT_EQ(nullptr, cache.Lookup(&root, 6001, length));   // 1001 past it: rebuilt
    EXPECT_EQ(5001, cache.GetWindowStart());
    EXPECT_EQ(pNode, cache.Lookup(&root, 5500, length));
    EXPECT_EQ(nullptr, cache.Lookup(&root, 5501, length));

    // Near the text's ends the window is cut; an empty text has no entries.
    EXPECT_EQ(nullptr, cache.Lookup(&root, 19990, length));
    EXPECT_EQ(18990, cache.GetWindowStart());
    EXPECT_EQ(1010, cache.GetWindowLength());
    EXPECT_EQ(nullptr, cache.Lookup(&root, 0, 0));
    EXPECT_EQ(0, cache.GetWindowLength());

    // Expanded, the node is found only after the cache is invalidated.
    cache.Lookup(&root, 5000, length);
    pNode->SetCollapsed(FALSE);
    EXPECT_EQ(pNode, cache.Lookup(&root, 5000, length));
    cache.Invalidate();
    EXPECT_EQ(nullptr, cache.Lookup(&root, 5000, length));
}

// The text model with a fixed set of collapsed blocks, labelled "..." (3 columns).
class CCollapsedModel : public CCodeTextModel {
public:
    std::vector<CollapsedBlock> m_blocks;
    BOOL GetCollapsedBlockAt(int nOffset, CollapsedBlock& block) const override
    {
        for (const CollapsedBlock& b : m_blocks)
            if (b.nStart <= nOffset && nOffset <= b.nEnd) {
                block = b;
                return TRUE;
            }
        return FALSE;
    }
    BOOL FindCollapsedBlockInRange(int nFirst, int nLast, CollapsedBlock& block) const override
    {
        for (const CollapsedBlock& b : m_blocks)
            if (b.nStart <= nLast && nFirst <= b.nEnd) {
                block = b;
                return TRUE;
            }
        return FALSE;
    }
    BOOL HasCollapsedBlocks() const override { return !m_blocks.empty(); }
};

TEST(CollapsedRows, LinesRowsAndColumnsSkipTheBlock)
{
    // Rows: "ab{" 0-3, "x" 4-5, "}cd" 6-9, "ef" 10-11; the block [2, 6] is collapsed.
    CCollapsedModel model;
    model.SetTextRaw(L"ab{\nx\n}cd\nef");
    model.m_blocks.push_back({2, 6, 3});

    EXPECT_EQ(0, model.GetLineStart(8, TRUE));
    EXPECT_EQ(6, model.GetLineStart(8, FALSE));
    EXPECT_EQ(9, model.GetLineEnd(0, TRUE));
    EXPECT_EQ(3, model.GetLineEnd(0, FALSE));
    EXPECT_EQ(1, model.GetRowOfOffset(10, TRUE, TRUE));
    EXPECT_EQ(3, model.GetRowOfOffset(10, TRUE, FALSE));
    EXPECT_EQ(10, model.GetRowStartOffset(1, TRUE));
    EXPECT_EQ(4, model.GetRowStartOffset(1, FALSE));
    EXPECT_EQ(1, model.GetVisibleRowOfRow(3, TRUE));
    EXPECT_EQ(1, model.CountCharInRange(0, 11, L'\n', TRUE));
    EXPECT_EQ(3, model.CountCharInRange(0, 11, L'\n', FALSE));

    // After the block the column counts its label: "ab" + "..." + "c".
    EXPECT_EQ(6, model.GetColumnOfOffset(8, TRUE));
    EXPECT_EQ(2, model.GetColumnOfOffset(2, TRUE));
    EXPECT_EQ(8, model.GetOffsetOfColumn(6, 0, FALSE, TRUE));
    EXPECT_EQ(2, model.GetOffsetOfColumn(3, 0, FALSE, TRUE));   // inside the label: the block
}

} // namespace

// --- Stored form ---

namespace {

// Root [-1, -1] with a: [0, 50] (collapsed, header 3, its own label and type) holding
// b: [10, 20] (an open node), and c: [60, 70].
void BuildTree(CCodeOutlineNode& root)
{
    CCodeOutlineNode* pA = NewNode(0, 50, 3);
    pA->m_bCollapsed = TRUE;
    pA->m_strReplacement = L"{ label }";
    pA->m_nBlockType = 4;
    root.AddChild(pA, nullptr);
    CCodeOutlineNode* pB = NewNode(10, 20);
    pB->m_nFlags = OUTLINE_NODE_OPEN;
    pB->m_nBlockType = 7;
    root.AddChild(pB, nullptr);
    root.AddChild(NewNode(60, 70), nullptr);
}

void ExpectSameTree(const CCodeOutlineNode& expected, const CCodeOutlineNode& actual)
{
    EXPECT_EQ(expected.m_nStart, actual.m_nStart);
    EXPECT_EQ(expected.m_nEnd, actual.m_nEnd);
    EXPECT_EQ(expected.m_nHeaderLength, actual.m_nHeaderLength);
    EXPECT_EQ(expected.m_bCollapsed, actual.m_bCollapsed);
    EXPECT_EQ(expected.m_strReplacement, actual.m_strReplacement);
    EXPECT_EQ(expected.m_nBlockType, actual.m_nBlockType);
    EXPECT_EQ(expected.m_nFlags, actual.m_nFlags);
    EXPECT_TRUE(actual.m_rectLabel.IsRectEmpty());
    ASSERT_EQ(expected.GetChildren().size(), actual.GetChildren().size());
    for (size_t i = 0; i < actual.GetChildren().size(); ++i) {
        EXPECT_EQ(&actual, actual.GetChildren()[i]->GetParent());
        ExpectSameTree(*expected.GetChildren()[i], *actual.GetChildren()[i]);
    }
}

} // namespace

TEST(OutlineNodeArchive, ATreeSurvivesARoundTrip)
{
    CCodeOutlineNode root;
    BuildTree(root);
    root.GetChildren()[0]->m_rectLabel.SetRect(1, 2, 3, 4);
    CMemFile file;
    {
        CArchive store(&file, CArchive::store);
        root.Serialize(store);
    }
    file.SeekToBegin();
    CCodeOutlineNode loaded;
    loaded.AddChild(NewNode(200, 300), nullptr);   // replaced by the loaded children
    CArchive load(&file, CArchive::load);
    loaded.Serialize(load);
    ExpectSameTree(root, loaded);
    EXPECT_TRUE(loaded.Check());
    EXPECT_EQ(file.GetLength(), file.GetPosition()) << "everything stored was read";
}

TEST(OutlineNodeArchive, DamagedArchivesThrowAndLeakNothing)
{
    CCodeOutlineNode root;
    BuildTree(root);
    CMemFile file;
    {
        CArchive store(&file, CArchive::store);
        root.Serialize(store);
    }
    std::vector<BYTE> bytes(static_cast<size_t>(file.GetLength()));
    file.SeekToBegin();
    file.Read(bytes.data(), static_cast<UINT>(bytes.size()));

    // Cut anywhere: the end of the file is reached. A huge string length is refused
    // before anything is allocated; another class name is no node.
    struct Damage {
        const char* name;
        size_t keep;
        size_t patchAt;
        std::vector<BYTE> patch;
        int cause;
    };
    // The root's four numbers, its label "...", type, flags, null data and child count.
    const size_t classNameAt = 4 * 4 + (4 + 3 * 2) + 4 + 4 + 4 + 4;
    const Damage damages[] = {
        {"cut in a child", bytes.size() - 5, 0, {}, CArchiveException::endOfFile},
        {"huge label length", bytes.size(), 16, {0xFF, 0xFF, 0xFF, 0x7F}, CArchiveException::endOfFile},
        {"unknown class", bytes.size(), classNameAt + 4, {'X'}, CArchiveException::badClass},
    };
    for (const Damage& d : damages) {
        SCOPED_TRACE(d.name);
        std::vector<BYTE> damaged(bytes.begin(), bytes.begin() + static_cast<long>(d.keep));
        for (size_t i = 0; i < d.patch.size(); ++i)
            damaged[d.patchAt + i] = d.patch[i];
        CMemFile in;
        in.Write(damaged.data(), static_cast<UINT>(damaged.size()));
        in.SeekToBegin();
        CArchive load(&in, CArchive::load);
        CCodeOutlineNode loaded;
        int cause = -1;
        try {
            loaded.Serialize(load);
        } catch (CArchiveException* e) {
            cause = e->m_cause;
            e->Delete();
        }
        EXPECT_EQ(d.cause, cause);
        EXPECT_TRUE(loaded.Check());
    }
}
