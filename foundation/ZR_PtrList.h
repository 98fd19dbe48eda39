#pragma once

// A singly linked list of untyped pointers behind a sentinel head node. Nodes and the list record
// are malloc'ed; the list never owns the data pointers.

struct ZR_PTRNODE {
    void* data;
    ZR_PTRNODE* next;
};

struct ZR_PTRLIST {
    ZR_PTRNODE* head;
    ZR_PTRNODE* tail;
};

// A new list whose head and tail are one new sentinel node; null when memory runs out.
ZR_PTRLIST* ZR_PtrListNew();
// Links a new node with the data after the tail and answers it; null for a null or freed list or
// when memory runs out.
ZR_PTRNODE* ZR_PtrListAppend(void* data, ZR_PTRLIST* list);
// The sentinel node (the first element is its next); null for a null list.
ZR_PTRNODE* ZR_PtrListHead(ZR_PTRLIST* list);
int ZR_PtrListCount(ZR_PTRLIST* list);
// Frees every node (not the data) and leaves the record empty (head and tail null); the record
// itself is the caller's to free.
void ZR_PtrListFree(ZR_PTRLIST* list);
