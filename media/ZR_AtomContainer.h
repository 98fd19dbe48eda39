#pragma once

// An in-memory atom container in the published movie-toolkit layout: a tree of atoms, each
// with a four-character type and a 32-bit id, holding either data or child atoms. Children are
// found by type and index (1-based among the children of that type) or by type and id. The
// stored form is a 12-byte header (10 reserved bytes and a lock count) and a root atom 'sean'
// id 1; every atom has a 20-byte big-endian header (size, type, id, reserved, child count,
// reserved) followed by its data or its children.

#include <cstdint>
#include <memory>
#include <vector>

using ZR_AtomType = uint32_t;
using ZR_AtomID = int32_t;

struct ZR_AtomNode {
    ZR_AtomType type = 0;
    ZR_AtomID id = 0;
    std::vector<unsigned char> data;
    std::vector<std::unique_ptr<ZR_AtomNode>> children;
    ZR_AtomNode* parent = nullptr;
};

// An atom of a container; null names none. Atoms stay valid until they or an ancestor are
// removed, or the container is replaced by Parse.
using ZR_Atom = ZR_AtomNode*;

class CZR_AtomContainer {
public:
    CZR_AtomContainer();

    // The root atom: the parent of the container's top-level atoms.
    ZR_Atom Root() const { return root.get(); }
    bool IsEmpty() const { return root->children.empty(); }

    int CountChildrenOfType(ZR_Atom parent, ZR_AtomType type) const;
    // The index-th child (from 1) of the type; its id into `id` when given. Null when none.
    ZR_Atom FindChildByIndex(ZR_Atom parent, ZR_AtomType type, int index, ZR_AtomID* id) const;
    ZR_Atom FindChildByID(ZR_AtomType type, ZR_Atom parent, ZR_AtomID id) const;
    // Inserts a child at `index` (from 1) among the children of its type, or last when index is
    // past them. Id 0 takes one above every id of that type under the parent. Null when the
    // parent holds data, the index is below 1, or the id is in use for that type.
    ZR_Atom InsertChild(ZR_Atom parent, ZR_AtomType type, ZR_AtomID id, int index, const void* data,
                        size_t size);
    // False for an atom that has children.
    [[nodiscard]] bool SetAtomData(ZR_Atom atom, const void* data, size_t size);
    // The atom's data (empty for a parent atom).
    const std::vector<unsigned char>& AtomData(ZR_Atom atom) const { return atom->data; }
    // Removes the atom and everything under it; false for the root or a null atom.
    [[nodiscard]] bool RemoveAtom(ZR_Atom atom);

    // The stored form.
    std::vector<unsigned char> Serialize() const;
    // Replaces the contents with a stored container; false (contents empty) when the bytes are
    // not one: sizes are checked against their parents, nothing is read past the end.
    [[nodiscard]] bool Parse(const unsigned char* bytes, size_t size);

private:
    std::unique_ptr<ZR_AtomNode> root;
};

constexpr ZR_AtomType ZR_FourCC(const char (&code)[5]) {
    return ZR_AtomType(uint8_t(code[0])) << 24 | ZR_AtomType(uint8_t(code[1])) << 16 |
           ZR_AtomType(uint8_t(code[2])) << 8 | ZR_AtomType(uint8_t(code[3]));
}
