/*
 * Keeps the atom tree in memory as nodes that own their children through unique_ptr, each holding
 * a pointer back to its parent, and converts it to and from the stored big-endian form. Serialize
 * writes a zeroed container header, then Store writes each atom's header followed by its data or,
 * depth first, its children. Parse runs Load over the bytes and installs the tree only when the
 * whole root atom checks out. Lookups and inserts work on one parent's direct children, matched by
 * type and by index or id.
 */
#include "media/ZR_AtomContainer.h"

#include <algorithm>
#include <cstring>
#include <limits>

namespace {

// The 12-byte container header is written as zeros and skipped unread by Parse.
constexpr size_t kContainerHeader = 12;
constexpr size_t kAtomHeader = 20;
constexpr ZR_AtomType kRootType = ZR_FourCC("sean");
// Nesting beyond this is refused, so a crafted container cannot exhaust the stack.
constexpr int kMaxDepth = 64;

void PutBE(std::vector<unsigned char>& out, uint32_t value, int bytes) {
    // Most significant byte first: PutBE(out, 0x0102, 2) appends 01 then 02. GetBE reads the same
    // order back.
    for (int i = bytes - 1; i >= 0; --i) {
        out.push_back(uint8_t(value >> (8 * i)));
    }
}

uint32_t GetBE(const unsigned char* p, int bytes) {
    uint32_t value = 0;
    for (int i = 0; i < bytes; ++i) {
        value = value << 8 | p[i];
    }
    return value;
}

size_t StoredSize(const ZR_AtomNode& atom) {
    // Recomputed for every atom Store writes, so each subtree is summed once per ancestor.
    size_t size = kAtomHeader + atom.data.size();
    for (const auto& child : atom.children) {
        size += StoredSize(*child);
    }
    return size;
}

void Store(std::vector<unsigned char>& out, const ZR_AtomNode& atom) {
    // Header layout is size, type, id, two reserved bytes, the 16-bit child count and four
    // reserved bytes. InsertChild keeps the child count below 65536.
    PutBE(out, uint32_t(StoredSize(atom)), 4);
    PutBE(out, atom.type, 4);
    PutBE(out, uint32_t(atom.id), 4);
    PutBE(out, 0, 2);
    PutBE(out, uint32_t(atom.children.size()), 2);
    PutBE(out, 0, 4);
    out.insert(out.end(), atom.data.begin(), atom.data.end());
    for (const auto& child : atom.children) {
        Store(out, *child);
    }
}

// Reads one atom from [p, end) into `atom`; its stored size into `used`.
bool Load(const unsigned char* p, const unsigned char* end, ZR_AtomNode& atom, size_t& used,
          int depth) {
    const size_t room = size_t(end - p);
    if (room < kAtomHeader || depth > kMaxDepth) {
        return false;
    }
    const size_t size = GetBE(p, 4);
    // The size includes the header, so it is at least 20, and it may not pass the parent's end,
    // which keeps every child inside its parent.
    if (size < kAtomHeader || size > room) {
        return false;
    }
    atom.type = GetBE(p + 4, 4);
    atom.id = ZR_AtomID(GetBE(p + 8, 4));
    // Offset 14 is the child count, after the size, type, id and two reserved bytes.
    const unsigned childCount = GetBE(p + 14, 2);
    const unsigned char* body = p + kAtomHeader;
    const unsigned char* atomEnd = p + size;
    used = size;
    // A childless atom takes its whole body as data; an empty body gives an empty leaf.
    if (childCount == 0) {
        atom.data.assign(body, atomEnd);
        return true;
    }
    for (unsigned i = 0; i < childCount; ++i) {
        auto child = std::make_unique<ZR_AtomNode>();
        size_t childUsed = 0;
        if (!Load(body, atomEnd, *child, childUsed, depth + 1)) {
            return false;
        }
        child->parent = &atom;
        atom.children.push_back(std::move(child));
        body += childUsed;
    }
    // The children must fill the parent's body exactly; leftover bytes fail the atom.
    return body == atomEnd;
}

} // namespace

CZR_AtomContainer::CZR_AtomContainer() : root(std::make_unique<ZR_AtomNode>()) {
    root->type = kRootType;
    root->id = 1;
}

int CZR_AtomContainer::CountChildrenOfType(ZR_Atom parent, ZR_AtomType type) const {
    // Only direct children are counted.
    if (!parent) {
        return 0;
    }
    return int(std::count_if(parent->children.begin(), parent->children.end(),
                             [type](const auto& child) { return child->type == type; }));
}

ZR_Atom CZR_AtomContainer::FindChildByIndex(ZR_Atom parent, ZR_AtomType type, int index,
                                            ZR_AtomID* id) const {
    if (!parent || index < 1) {
        return nullptr;
    }
    for (const auto& child : parent->children) {
        // The index counts down at each child of the type. Example: index 2 skips the first match
        // and returns the second.
        if (child->type == type && --index == 0) {
            if (id) {
                *id = child->id;
            }
            return child.get();
        }
    }
    return nullptr;
}

ZR_Atom CZR_AtomContainer::FindChildByID(ZR_AtomType type, ZR_Atom parent, ZR_AtomID id) const {
    if (!parent) {
        return nullptr;
    }
    for (const auto& child : parent->children) {
        if (child->type == type && child->id == id) {
            return child.get();
        }
    }
    return nullptr;
}

ZR_Atom CZR_AtomContainer::InsertChild(ZR_Atom parent, ZR_AtomType type, ZR_AtomID id, int index,
                                       const void* data, size_t size) {
    if (!parent || !parent->data.empty() || index < 1 ||
        parent->children.size() >= std::numeric_limits<uint16_t>::max()) {
        return nullptr;
    }
    // Id 0 takes one above the largest id of that type, counting from 0. Ids 3 and 7 give 8, no
    // children of the type give 1, and negative ids never raise the result.
    if (id == 0) {
        for (const auto& child : parent->children) {
            if (child->type == type) {
                id = std::max(id, child->id);
            }
        }
        id += 1;
    } else if (FindChildByID(type, parent, id)) {
        return nullptr;
    }
    auto atom = std::make_unique<ZR_AtomNode>();
    atom->type = type;
    atom->id = id;
    atom->parent = parent;
    if (size) {
        const auto* bytes = static_cast<const unsigned char*>(data);
        atom->data.assign(bytes, bytes + size);
    }
    auto place = parent->children.end();
    int seen = 0;
    // The new atom goes in front of the index-th existing child of its type. With children A1, B1,
    // A2 and index 2 for type A, it lands between B1 and A2; a larger index leaves `place` at the
    // end.
    for (auto it = parent->children.begin(); it != parent->children.end(); ++it) {
        if ((*it)->type == type && ++seen == index) {
            place = it;
            break;
        }
    }
    return parent->children.insert(place, std::move(atom))->get();
}

bool CZR_AtomContainer::SetAtomData(ZR_Atom atom, const void* data, size_t size) {
    // The root and atoms with children cannot take data, which keeps each atom either a leaf or a
    // parent.
    if (!atom || !atom->children.empty() || atom == root.get()) {
        return false;
    }
    const auto* bytes = static_cast<const unsigned char*>(data);
    atom->data.assign(bytes, bytes + size);
    return true;
}

bool CZR_AtomContainer::RemoveAtom(ZR_Atom atom) {
    // The root has no parent, so it is refused here.
    if (!atom || !atom->parent) {
        return false;
    }
    auto& siblings = atom->parent->children;
    const auto it = std::find_if(siblings.begin(), siblings.end(),
                                 [atom](const auto& child) { return child.get() == atom; });
    if (it == siblings.end()) {
        return false;
    }
    // Erasing the unique_ptr destroys the atom and its subtree, leaving every ZR_Atom that points
    // into them dangling.
    siblings.erase(it);
    return true;
}

std::vector<unsigned char> CZR_AtomContainer::Serialize() const {
    std::vector<unsigned char> out(kContainerHeader, 0);
    Store(out, *root);
    return out;
}

bool CZR_AtomContainer::Parse(const unsigned char* bytes, size_t size) {
    // The root is reset first, so a failed parse leaves an empty container.
    root = std::make_unique<ZR_AtomNode>();
    root->type = kRootType;
    root->id = 1;
    if (!bytes || size < kContainerHeader) {
        return false;
    }
    auto loaded = std::make_unique<ZR_AtomNode>();
    size_t used = 0;
    const unsigned char* end = bytes + size;
    // Bytes after the root atom are not examined; the loaded root must be a 'sean' atom carrying
    // no data.
    if (!Load(bytes + kContainerHeader, end, *loaded, used, 0) || loaded->type != kRootType ||
        !loaded->data.empty()) {
        return false;
    }
    root = std::move(loaded);
    return true;
}
