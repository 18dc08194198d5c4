/*
 * Tests an intrusive doubly linked list, in which the elements carry the links themselves and the
 * list doesn't own them. Helpers walk the list from either end and collect ids, so both link
 * directions can be compared with an expected order. A node may be in one list at a time and must
 * be unlinked before it is added again; the death tests show that breaking this ends the process
 * with a message.
 */
#include "core/LinkedList.h"

#include <gtest/gtest.h>
#include <vector>

namespace talvex {
namespace {

// Test element with an id to recognise it by. The notified vector is borrowed, may be null, and
// must outlive the list that reports to it.
struct Item : LinkedNode {
    explicit Item(int id_, std::vector<int>* notified_ = nullptr) : id(id_), notified(notified_) {}
    // Called when a list is destroyed while this element is still linked; the recorded ids show
    // which elements were told, and in what order.
    void OnListDestroyed() override
    {
        if (notified != nullptr) {
            notified->push_back(id);
        }
    }
    int id;
    std::vector<int>* notified;
};

int Id(LinkedNode* node)
{
    // The downcast is valid because the nodes linked in these tests are Items. -1 stands for no
    // node.
    return node != nullptr ? static_cast<Item*>(node)->id : -1;
}

std::vector<int> Forward(const LinkedList& list)
{
    std::vector<int> ids;
    for (LinkedNode* n = list.First(); n != nullptr; n = n->Next()) {
        ids.push_back(Id(n));
    }
    return ids;
}

std::vector<int> Backward(const LinkedList& list)
{
    std::vector<int> ids;
    // Follows the previous links on its own, since a wrong one would go unnoticed in a forward
    // walk.
    for (LinkedNode* n = list.Last(); n != nullptr; n = n->Prev()) {
        ids.push_back(Id(n));
    }
    return ids;
}

TEST(LinkedList, EmptyListAnswersNoneAndStaysEmpty)
{
    LinkedList list;
    EXPECT_EQ(list.First(), nullptr);
    EXPECT_EQ(list.Last(), nullptr);
    EXPECT_EQ(list.PopFirst(), nullptr);
    EXPECT_EQ(list.PopLast(), nullptr);
    EXPECT_TRUE(list.IsEmpty());

    Item a(1);
    list.AddTail(&a);
    // Taking the single element from the tail must leave the head empty too.
    EXPECT_EQ(list.PopLast(), &a);
    EXPECT_EQ(list.PopFirst(), nullptr);
    EXPECT_FALSE(a.IsLinked());
}

TEST(LinkedList, KeepsOrderAndStopsAtTheEnds)
{
    LinkedList list;
    Item a(1), b(2), c(3), d(4);
    list.AddTail(&b);
    list.AddTail(&c);
    list.AddHead(&a);
    list.AddTail(&d);
    EXPECT_EQ(Forward(list), (std::vector<int>{1, 2, 3, 4}));
    EXPECT_EQ(Backward(list), (std::vector<int>{4, 3, 2, 1}));
    EXPECT_EQ(d.Next(), nullptr);
    EXPECT_EQ(a.Prev(), nullptr);

    EXPECT_EQ(c.Remove(), &c);
    EXPECT_FALSE(c.IsLinked());
    EXPECT_EQ(Forward(list), (std::vector<int>{1, 2, 4}));

    // Node operations link relative to any element.
    EXPECT_EQ(c.AddBefore(&b), &b);
    EXPECT_EQ(Forward(list), (std::vector<int>{1, 3, 2, 4}));
    // c has to leave its place before it can be linked behind d. AddBefore and AddBehind return
    // the node passed in, whereas Remove returns the node taken out.
    c.Remove();
    EXPECT_EQ(c.AddBehind(&d), &d);
    EXPECT_EQ(Backward(list), (std::vector<int>{3, 4, 2, 1}));

    // First in, first out: the mailbox queue.
    EXPECT_EQ(Id(list.PopFirst()), 1);
    EXPECT_EQ(Id(list.PopFirst()), 2);
    EXPECT_EQ(Id(list.PopLast()), 3);
    EXPECT_EQ(Id(list.PopFirst()), 4);
    EXPECT_TRUE(list.IsEmpty());
}

TEST(LinkedList, DestroyingAListUnlinksAndNotifiesButKeepsItsElements)
{
    std::vector<int> notified;
    // Declared outside the inner block so that the elements outlive the list.
    Item a(1, &notified), b(2, &notified);
    {
        LinkedList list;
        list.AddTail(&a);
        list.AddTail(&b);
    }
    EXPECT_EQ(notified, (std::vector<int>{1, 2}));
    EXPECT_FALSE(a.IsLinked());
    EXPECT_FALSE(b.IsLinked());

    // Both can be linked again.
    LinkedList other;
    other.AddTail(&b);
    other.AddTail(&a);
    EXPECT_EQ(Forward(other), (std::vector<int>{2, 1}));
    other.PopFirst();
    other.PopFirst();
}

TEST(LinkedList, CopyOfALinkedNodeIsUnlinked)
{
    LinkedList list;
    Item a(1);
    list.AddTail(&a);
    // The copy takes the id but not the links; with copied links it would claim a place in a list
    // whose neighbours still point to a.
    Item copy = a;
    EXPECT_FALSE(copy.IsLinked());
    EXPECT_EQ(copy.id, 1);
    copy = a; // assignment keeps the target's own (absent) links
    EXPECT_FALSE(copy.IsLinked());
    list.PopFirst();
}

class LinkedListDeathTest : public ::testing::Test {
protected:
    // In this style the child process runs the test binary afresh instead of continuing from a
    // fork, which also works when threads exist.
    void SetUp() override { GTEST_FLAG_SET(death_test_style, "threadsafe"); }
};

TEST_F(LinkedListDeathTest, MisuseEndsTheProcessWithWhereAndWhat)
{
    // Same list and another list alike.
    EXPECT_DEATH(
        {
            LinkedList list;
            Item a(1);
            list.AddTail(&a);
            list.AddTail(&a);
        },
        "LinkedList\\.cpp:[0-9]+: .*Assert failure.*AddBefore: node already linked");
    // AddTail reports itself as AddBefore, the operation that does the linking, and AddHead in the
    // next case as AddBehind.
    EXPECT_DEATH(
        {
            LinkedList list;
            LinkedList other;
            Item a(1);
            list.AddTail(&a);
            other.AddTail(&a);
        },
        "AddBefore: node already linked");
    EXPECT_DEATH(
        {
            LinkedList list;
            LinkedList other;
            Item a(1);
            list.AddTail(&a);
            other.AddHead(&a);
        },
        "AddBehind: node already linked");
    EXPECT_DEATH(
        {
            Item a(1);
            a.Remove();
        },
        "Remove: node is not linked");
    // A popped node counts as unlinked, just like one that was never added.
    EXPECT_DEATH(
        {
            LinkedList list;
            Item a(1);
            list.AddTail(&a);
            list.PopFirst();
            a.Remove();
        },
        "Remove: node is not linked");
}

} // namespace
} // namespace talvex
