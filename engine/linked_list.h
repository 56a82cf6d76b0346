// The linked lists the engine keeps its records in: a head pointer and nodes with a
// `next` member (and `prev` where the list is doubly linked), the list owning its nodes.
#pragma once

namespace sotto {

// Puts `node` in front of a doubly linked list.
template <typename Node> void link_first(Node *&head, Node *node) noexcept {
    node->prev = nullptr;
    node->next = head;
    if (head != nullptr) {
        head->prev = node;
    }
    head = node;
}

// Takes `node` out of a doubly linked list; it keeps no links into it.
template <typename Node> void unlink_node(Node *&head, Node *node) noexcept {
    if (node->prev != nullptr) {
        node->prev->next = node->next;
    } else {
        head = node->next;
    }
    if (node->next != nullptr) {
        node->next->prev = node->prev;
    }
    node->prev = node->next = nullptr;
}

// Deletes every node, head first, and leaves the list empty.
template <typename Node> void delete_all(Node *&head) noexcept {
    while (head != nullptr) {
        Node *next = head->next;
        delete head;
        head = next;
    }
}

} // namespace sotto
