/*
 * Links and unlinks elements by rewriting pointers inside the nodes, between two sentinels that
 * belong to the list. A linked element has a neighbour on both sides, so insertion and removal
 * need no special case for an empty list or an end. Walking and popping report a sentinel as
 * nullptr.
 */
#include "core/LinkedList.h"

#include "core/Assert.h"

namespace talvex {

LinkedNode::~LinkedNode()
{
    next_ = nullptr;
    prev_ = nullptr;
}

LinkedNode* LinkedNode::AddBefore(LinkedNode* other)
{
    Assert(next_ == nullptr, "AddBefore: node already linked");
    next_ = other;
    prev_ = other->prev_;
    // Needs other->prev_ while it still names the old predecessor, so it comes before the next
    // line.
    other->prev_->next_ = this;
    other->prev_ = this;
    return other;
}

LinkedNode* LinkedNode::AddBehind(LinkedNode* other)
{
    Assert(next_ == nullptr, "AddBehind: node already linked");
    next_ = other->next_;
    prev_ = other;
    other->next_->prev_ = this;
    other->next_ = this;
    return other;
}

LinkedNode* LinkedNode::Remove()
{
    Assert(next_ != nullptr, "Remove: node is not linked");
    next_->prev_ = prev_;
    prev_->next_ = next_;
    // With the links cleared IsLinked is false and the node can be added again.
    next_ = nullptr;
    prev_ = nullptr;
    return this;
}

// A sentinel is the node whose outer link is unset: the tail has no next, the head no prev.
LinkedNode* LinkedNode::Next() const
{
    LinkedNode* n = next_;
    return (n != nullptr && n->next_ != nullptr) ? n : nullptr;
}

LinkedNode* LinkedNode::Prev() const
{
    LinkedNode* n = prev_;
    return (n != nullptr && n->prev_ != nullptr) ? n : nullptr;
}

LinkedList::LinkedList()
{
    head_.next_ = &tail_;
    tail_.prev_ = &head_;
}

LinkedList::~LinkedList()
{
    // A node is unlinked before its callback and not touched after it.
    while (LinkedNode* node = PopFirst()) {
        node->OnListDestroyed();
    }
    head_.next_ = nullptr;
    tail_.prev_ = nullptr;
}

LinkedNode* LinkedList::First() const
{
    // In an empty list this is the tail sentinel, whose next link is unset.
    LinkedNode* n = head_.next_;
    return n->next_ != nullptr ? n : nullptr;
}

LinkedNode* LinkedList::Last() const
{
    LinkedNode* n = tail_.prev_;
    return n->prev_ != nullptr ? n : nullptr;
}

LinkedNode* LinkedList::PopFirst()
{
    LinkedNode* n = First();
    return n != nullptr ? n->Remove() : nullptr;
}

LinkedNode* LinkedList::PopLast()
{
    LinkedNode* n = Last();
    return n != nullptr ? n->Remove() : nullptr;
}

} // namespace talvex
