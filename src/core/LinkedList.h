#pragma once

namespace talvex {

// A node of an intrusive doubly linked list: the links live in the element, so linking and
// unlinking never allocate. A node is linked exactly when its next link is set; it can be in
// one list at a time. Misuse (linking twice, unlinking an unlinked node) is fatal.
class LinkedNode {
public:
    LinkedNode() = default;
    // A copy is a new, unlinked node: links belong to the place in a list, not to the value.
    LinkedNode(const LinkedNode&) : LinkedNode() {}
    LinkedNode& operator=(const LinkedNode&) { return *this; }
    // Called by a list that is destroyed while still holding this node (after unlinking it).
    virtual void OnListDestroyed() {}
    // Clears the node's own links only: remove a linked node from its list before destroying it.
    virtual ~LinkedNode();

    // Links this node in front of / behind other; returns other.
    LinkedNode* AddBefore(LinkedNode* other);
    LinkedNode* AddBehind(LinkedNode* other);
    // Unlinks this node from whatever list holds it; returns this node.
    LinkedNode* Remove();

    // The neighbouring element, or nullptr at either end of the list.
    LinkedNode* Next() const;
    LinkedNode* Prev() const;

    bool IsLinked() const { return next_ != nullptr; }

private:
    friend class LinkedList;
    LinkedNode* next_ = nullptr;
    LinkedNode* prev_ = nullptr;
};

// The list around two sentinel nodes of its own; it never owns its elements and has no lock.
class LinkedList {
public:
    LinkedList();
    LinkedList(const LinkedList&) = delete;
    LinkedList& operator=(const LinkedList&) = delete;
    // Unlinks every element still held and calls its OnListDestroyed; deletes nothing.
    virtual ~LinkedList();

    void AddTail(LinkedNode* node) { node->AddBefore(&tail_); }
    void AddHead(LinkedNode* node) { node->AddBehind(&head_); }

    LinkedNode* First() const;
    LinkedNode* Last() const;
    LinkedNode* PopFirst();
    LinkedNode* PopLast();

    bool IsEmpty() const { return First() == nullptr; }

private:
    LinkedNode head_;
    LinkedNode tail_;
};

} // namespace talvex
