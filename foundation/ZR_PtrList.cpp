/*
 * Keeps a malloc'ed list record whose head stays on a sentinel node and whose tail points at the
 * last node, so appending takes constant time and the elements start at head->next. Free releases
 * every node including the sentinel and nulls head and tail. After that, Append refuses the record
 * and Count answers 0.
 */
#include "foundation/ZR_PtrList.h"

#include <cstdlib>

namespace {

ZR_PTRNODE* NewNode(void* data) {
    auto* node = static_cast<ZR_PTRNODE*>(malloc(sizeof(ZR_PTRNODE)));
    if (!node)
        return nullptr;
    node->data = data;
    node->next = nullptr;
    return node;
}

} // namespace

ZR_PTRLIST* ZR_PtrListNew() {
    auto* list = static_cast<ZR_PTRLIST*>(malloc(sizeof(ZR_PTRLIST)));
    if (!list)
        return nullptr;
    ZR_PTRNODE* sentinel = NewNode(nullptr);
    // If the sentinel cannot be had, the record is freed too, so the caller gets null and nothing
    // leaks.
    if (!sentinel) {
        free(list);
        return nullptr;
    }
    list->head = sentinel;
    list->tail = sentinel;
    return list;
}

ZR_PTRNODE* ZR_PtrListAppend(void* data, ZR_PTRLIST* list) {
    if (!list || !list->tail)
        return nullptr;
    ZR_PTRNODE* node = NewNode(data);
    if (!node)
        return nullptr;
    list->tail->next = node;
    list->tail = node;
    return node;
}

ZR_PTRNODE* ZR_PtrListHead(ZR_PTRLIST* list) {
    return list ? list->head : nullptr;
}

int ZR_PtrListCount(ZR_PTRLIST* list) {
    if (!list || !list->head)
        return 0;
    int count = 0;
    // Starts past the sentinel, so a new list counts 0.
    for (ZR_PTRNODE* node = list->head->next; node; node = node->next)
        ++count;
    return count;
}

void ZR_PtrListFree(ZR_PTRLIST* list) {
    if (!list)
        return;
    ZR_PTRNODE* node = list->head;
    while (node) {
        ZR_PTRNODE* next = node->next;
        free(node);
        node = next;
    }
    list->head = nullptr;
    list->tail = nullptr;
}
