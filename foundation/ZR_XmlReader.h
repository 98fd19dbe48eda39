#pragma once

#include "foundation/ZR_Path.h"
#include "foundation/ZR_String.h"
#include "platform/cf/XmlTree.h"

#include <cstdint>
#include <memory>
#include <optional>
#include <string>
#include <string_view>
#include <vector>

class CZR_XmlNode;
class CZR_XmlNodeList;
class CZR_XmlAttributes;

// Resolves the writer's references in place, in one pass: the five named entities and "&#x"
// hexadecimal references (the low 8 bits as one byte). Anything else stays as written.
void ZR_XmlDecodeEntities(CZR_String& text);
// Removes every line feed; carriage returns stay.
void ZR_XmlStripNewlines(CZR_String& text);
// Whether the bytes are UTF-8 (no stray, cut or overlong sequences, no surrogates). A decoded
// value needs its own check: the file may spell any byte as a reference.
[[nodiscard]] bool ZR_IsUtf8(std::string_view text);
// An attribute value as written taken into `text` the way GetText gives it: line feeds dropped,
// references resolved, and what a resolved NUL ends cut off.
void ZR_XmlAttributeText(std::string_view value, std::string& text);
// The same text as a view: `value` itself when nothing in it needs resolving, else `buffer`
// holding the result.
std::string_view ZR_XmlAttributeView(std::string_view value, std::string& buffer);

// Owns a loaded file's bytes and the tree parsed over them.
class CZR_XmlDocument {
public:
    CZR_XmlDocument() = default;
    ~CZR_XmlDocument();
    CZR_XmlDocument(const CZR_XmlDocument&) = delete;
    CZR_XmlDocument& operator=(const CZR_XmlDocument&) = delete;

    // Reads and parses the whole file; false when it cannot be read or is not well-formed, or when
    // a "&#x" reference in a text or value would put a NUL there or stands for no character (a
    // surrogate, U+FFFE, U+FFFF, beyond U+10FFFF). Control characters other than NUL are read as
    // their bytes; comments are not looked at.
    [[nodiscard]] bool LoadFile(const CZR_Path& filePath);
    bool Free();
    // The document's first top-level node, with the file's path as base path. False when there
    // is none or when `node` already holds an element.
    [[nodiscard]] bool GetFirstChild(CZR_XmlNode& node) const;

protected:
    std::unique_ptr<zr::cf::XmlTree> tree;
    std::vector<char, zr::cf::BulkAllocator<char>> fileData;
    // Shared with every handle filled from the document: a tree of many nodes gives out many.
    std::shared_ptr<const CZR_Path> path;
};

class CZR_XmlReader : public CZR_XmlDocument {
public:
    // LoadFile, then the root element's "encoding" attribute: 1 for "UTF-8", 2 for "UTF-16".
    [[nodiscard]] bool Load(const CZR_Path& filePath);
    [[nodiscard]] bool GetRoot(CZR_XmlNode& node) const { return GetFirstChild(node); }
    // Whether the whole file loaded is UTF-8 (no stray, cut or overlong sequences, no surrogates):
    // text that is not would reach the screen as replacement characters.
    [[nodiscard]] bool IsUtf8() const;

    int encoding = 0;
};

// One element of a document, or one attribute value. Borrows from the document, which must
// outlive it; copies are shallow.
class CZR_XmlNode {
public:
    // Always true; the list takes this node's element when there is one.
    [[nodiscard]] bool GetChildren(CZR_XmlNodeList& list) const;
    [[nodiscard]] bool GetFirstChild(CZR_XmlNode& node) const;
    [[nodiscard]] bool GetAttributes(CZR_XmlAttributes& attributes) const;
    [[nodiscard]] bool GetName(CZR_String& name) const;
    std::string GetNameString() const;
    // The element's name as the document spells it; empty without an element.
    std::string_view GetNameView() const;

    // The element's text (its first child), else the attribute value with line feeds removed,
    // references resolved. Without either, `out` takes `defaultText` (unless null) and the result
    // is false.
    [[nodiscard]] bool GetText(CZR_String& out, const char* defaultText) const;
    std::string GetTextString(const char* defaultText) const;
    // GetText with the references resolved a second time.
    [[nodiscard]] bool GetTextDecoded(CZR_String& out, const char* defaultText) const;
    std::string GetTextDecodedString(const char* defaultText) const;
    int GetInt(int defaultValue) const;
    int32_t GetLong(int32_t defaultValue) const;
    uint32_t GetULong(uint32_t defaultValue) const;
    double GetDouble(double defaultValue) const;
    bool GetBool() const;
    // The text as a path; a relative text is taken from the folder of the document's file.
    [[nodiscard]] bool GetPath(CZR_Path& out) const;
    // Base64 bytes into the buffer when they fit into `size`; their count through `length`.
    [[nodiscard]] bool GetData(void* buffer, int size, int* length) const;
    [[nodiscard]] bool GetBase64Text(CZR_String& out, const char* defaultText) const;
    std::string GetBase64String(const char* defaultText) const;

    [[nodiscard]] bool SetTree(const zr::cf::XmlTreeNode* element, const CZR_Path& basePath);
    [[nodiscard]] bool AttachTree(const zr::cf::XmlTreeNode* const* element,
                                  const CZR_Path& basePath);
    [[nodiscard]] bool SetAttribute(const std::string_view* value, const CZR_Path& basePath);
    [[nodiscard]] bool SetAttributeFrom(const std::string_view* const* value,
                                        const CZR_Path& basePath);
    void Clear();

private:
    friend class CZR_XmlDocument;
    friend class CZR_XmlNodeList;
    friend class CZR_XmlAttributes;

    const zr::cf::XmlTreeNode* tree = nullptr;
    // The attribute's characters in the document, when the node holds one.
    std::optional<std::string_view> attributeValue;
    std::shared_ptr<const CZR_Path> basePath;
};

// The children of one element.
class CZR_XmlNodeList {
public:
    int GetCount() const;
    // Child `index` into `node` unless it already holds an element (then it stays as it was and
    // the result is still true). False when there is no such child.
    [[nodiscard]] bool GetItem(int index, CZR_XmlNode& node) const;
    [[nodiscard]] bool Attach(const zr::cf::XmlTreeNode* const* element, const CZR_Path& basePath);

private:
    friend class CZR_XmlNode;

    const zr::cf::XmlTreeNode* tree = nullptr;
    std::shared_ptr<const CZR_Path> basePath;
};

// The attributes of one element.
class CZR_XmlAttributes {
public:
    // Case-sensitive lookup. When found, `node` takes the value; otherwise it stays exactly as it
    // was (a reused node keeps the last value found) and the result is false. Although const,
    // each lookup moves the set's cursor (where the next one starts looking) and so writes the
    // set: it is no safe concurrent read, and a set shared between threads needs its callers to
    // hold one lock around it. The answer does not depend on the cursor.
    [[nodiscard]] bool Find(const char* name, CZR_XmlNode& node) const;
    // The text of the attribute `name` exactly as Find then GetText give it, without a node:
    // false, with `text` untouched, when there is no such attribute. Moves the cursor as Find
    // does.
    [[nodiscard]] bool FindText(const char* name, std::string& text) const;
    // The value of the attribute `name` as written (ZR_XmlAttributeView gives its text), found
    // as FindText finds it.
    [[nodiscard]] bool FindValue(const char* name, std::string_view& value) const;
    // Calls visit(name, value) for every attribute in document order, the value as written
    // (ZR_XmlAttributeText gives its text): one pass where a reader wants most of them.
    template <class Visit> void ForEach(Visit visit) const {
        if (!attributes) {
            return;
        }
        for (const auto& [name, value] : *attributes) {
            visit(name, value);
        }
    }

private:
    friend class CZR_XmlNode;

    const zr::cf::XmlAttributeList* attributes = nullptr;
    const zr::cf::XmlTreeNode* node = nullptr;
    std::shared_ptr<const CZR_Path> basePath;
    // Where the next lookup starts: the readers ask for attributes in the order they are written.
    mutable std::size_t next = 0;
};
