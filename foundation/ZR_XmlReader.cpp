#include "foundation/ZR_XmlReader.h"

#include "foundation/ZR_Base64.h"
#include "foundation/ZR_Path.h"
#include "platform/cf/ByteScan.h"
#include "platform/files/FileErrors.h"
#include "platform/files/FileHandles.h"

#include <cerrno>
#include <charconv>
#include <cstdlib>
#include <cstring>
#include <new>

#include <fcntl.h>
#include <sys/stat.h>
#include <unistd.h>

namespace {

bool IsHexDigit(char c) {
    return (c >= '0' && c <= '9') || (c >= 'a' && c <= 'f') || (c >= 'A' && c <= 'F');
}

int HexValue(char c) {
    if (c <= '9') {
        return c - '0';
    }
    return (c | 0x20) - 'a' + 10;
}

// The value of a "&#x" reference: its hexadecimal digits up to the first other character, read
// the way a 32-bit strtol reads them (no digit gives 0; a value too large saturates). Its low 8
// bits are the byte the reference stands for.
uint32_t ReferenceValue(const char* digits) {
    uint32_t value = 0;
    for (; IsHexDigit(*digits); ++digits) {
        if (value > 0x7FFFFFF) {
            return 0x7FFFFFFF;
        }
        value = value << 4 | static_cast<uint32_t>(HexValue(*digits));
    }
    return value;
}

// Whether a reference of that value stands for text: its byte is no NUL, which would end the
// text there, and it names a character at all (no NUL, surrogate, U+FFFE or U+FFFF, nothing
// beyond U+10FFFF). Control characters are characters: their bytes are kept as the file gives
// them.
bool IsTextCharacter(uint32_t value) {
    if ((value & 0xFF) == 0) {
        return false;
    }
    return value <= 0xD7FF || (value >= 0xE000 && value <= 0xFFFD) ||
           (value >= 0x10000 && value <= 0x10FFFF);
}

// The "&#x" references of one text as the decoder resolves them: the digits after "&#x" up to
// the next ";", which the reference ends with.
class HexReferences {
public:
    explicit HexReferences(std::string_view text) : text_(text) {}

    // The reference at `at` (where "&#x" stands): its value and the place after its ";". False
    // when no ";" follows: the reference then stays as written.
    bool Resolve(size_t at, uint32_t& value, size_t& next) {
        if (semicolon_ != std::string_view::npos && semicolon_ < at + 3) {
            semicolon_ = text_.find(';', at + 3);
        }
        if (semicolon_ == std::string_view::npos) {
            return false;
        }
        // The digits end at the ";" at the latest, which is not a hexadecimal digit.
        value = ReferenceValue(text_.data() + at + 3);
        next = semicolon_ + 1;
        return true;
    }

private:
    std::string_view text_;
    // The next ";" at or after the place looked at; kept so that many unterminated references
    // cost one scan, not one each.
    size_t semicolon_ = 0;
};

struct NamedEntity {
    std::string_view reference;
    char byte;
};

constexpr NamedEntity kNamedEntities[] = {
    {"&quot;", '"'}, {"&apos;", '\''}, {"&amp;", '&'}, {"&lt;", '<'}, {"&gt;", '>'},
};

// Decodes the NUL-terminated text in place; the result is never longer than the text.
void DecodeInPlace(char* text) {
    const size_t length = std::strlen(text);
    const std::string_view all(text, length);
    HexReferences references(all);
    size_t read = 0;
    size_t write = 0;
    while (read < length) {
        if (text[read] != '&') {
            text[write++] = text[read++];
            continue;
        }
        const std::string_view rest = all.substr(read);
        bool named = false;
        for (const auto& entity : kNamedEntities) {
            if (rest.starts_with(entity.reference)) {
                text[write++] = entity.byte;
                read += entity.reference.size();
                named = true;
                break;
            }
        }
        if (named) {
            continue;
        }
        uint32_t value = 0;
        if (rest.starts_with("&#x") && references.Resolve(read, value, read)) {
            text[write++] = static_cast<char>(value & 0xFF);
            continue;
        }
        text[write++] = text[read++];
    }
    text[write] = '\0';
}

// Whether every "&#x" reference that DecodeInPlace resolves in the text stands for text. Named
// references never hold "&#x", so looking from one "&#x" to the next meets the same ones.
bool ReferencesAreText(std::string_view text) {
    HexReferences references(text);
    for (size_t at = text.find("&#x"); at != std::string_view::npos; at = text.find("&#x", at)) {
        uint32_t value = 0;
        if (!references.Resolve(at, value, at)) {
            return true;
        }
        if (!IsTextCharacter(value)) {
            return false;
        }
    }
    return true;
}

// The same for an attribute value, which loses its line feeds before it is decoded.
bool ValueReferencesAreText(std::string_view value) {
    if (value.find('\n') == std::string_view::npos) {
        return ReferencesAreText(value);
    }
    std::string stripped(value);
    std::erase(stripped, '\n');
    return ReferencesAreText(stripped);
}

// The same for every value of one tag.
bool ValuesResolveToText(const zr::cf::XmlAttributeList& attributes) {
    for (const auto& [name, value] : attributes) {
        if (!ValueReferencesAreText(value)) {
            return false;
        }
    }
    return true;
}

// Whether every reference that the reader resolves in the document's texts and values stands for
// text: a reference to a NUL would cut what it is in, and one to no character makes the file as
// damaged as that character written raw. Comments and processing instructions are notes, not
// read: what they hold refuses nothing.
bool ResolvesToText(const zr::cf::XmlTree& tree, std::string_view bytes) {
    using zr::cf::XmlNodeKind;
    // Only a text or a tag that holds a "&#x" is looked into: the next one in the file is kept at
    // hand, and whatever ends before it is passed by.
    size_t next = bytes.find("&#x");
    for (const zr::cf::XmlTreeNode& node : tree.Nodes()) {
        if (next == std::string_view::npos) {
            return true;
        }
        const bool text = node.kind == XmlNodeKind::Text || node.kind == XmlNodeKind::CDataSection;
        if (!text && !node.IsElement()) {
            continue;
        }
        const std::string_view span = text ? node.string : node.attributes.text();
        const auto start = static_cast<size_t>(span.data() - bytes.data());
        const size_t end = start + span.size();
        if (next < start) {
            next = bytes.find("&#x", start);
        }
        if (next >= end) {
            continue;
        }
        if (text ? !ReferencesAreText(node.string) : !ValuesResolveToText(node.attributes)) {
            return false;
        }
        next = bytes.find("&#x", end);
    }
    return true;
}

bool SetFromView(CZR_String& out, std::string_view text) {
    return out.Set(std::string(text).c_str());
}

bool IsCSpace(char c) {
    return c == ' ' || (c >= '\t' && c <= '\r');
}

// strtod in the classic form whatever the program's locale is: leading white space, a sign,
// then the longest decimal number; 0 when there is none.
double ParseDouble(const char* text) {
    while (IsCSpace(*text)) {
        ++text;
    }
    if (*text == '+' && text[1] != '-') {
        ++text;
    }
    double value = 0;
    const char* end = text + std::strlen(text);
    const auto [next, error] = std::from_chars(text, end, value);
    if (error == std::errc::result_out_of_range) {
        return std::strtod(text, nullptr);
    }
    return error == std::errc() ? value : 0.0;
}

bool ReadFailed(int error) {
    ZR_SetLastFileError(ZR_OSErrFromErrno(error));
    return false;
}

// Reads a whole regular file into `data`; false on any failure, with the system's reason in the
// last file error. Opened without waiting, so that a pipe in its place is refused, not waited on.
bool ReadWholeFile(const std::string& file, std::vector<char, zr::cf::BulkAllocator<char>>& data) {
    if (file.empty()) {
        return ReadFailed(ENOENT);
    }
    if (const int fault = zr::files::injectedFault(ZR_FileOp::Open, file)) {
        return ReadFailed(fault);
    }
    const zr::files::UniqueFd fd(open(file.c_str(), O_RDONLY | O_CLOEXEC | O_NONBLOCK));
    struct stat st {};
    if (!fd.valid() || fstat(fd.get(), &st) != 0) {
        return ReadFailed(errno);
    }
    if (!S_ISREG(st.st_mode)) {
        return ReadFailed(S_ISDIR(st.st_mode) ? EISDIR : EINVAL);
    }
    try {
        data.resize(static_cast<size_t>(st.st_size));
    } catch (const std::bad_alloc&) {
        return ReadFailed(ENOMEM);
    }
    size_t done = 0;
    while (done < data.size()) {
        if (const int fault = zr::files::injectedFault(ZR_FileOp::Read, file)) {
            return ReadFailed(fault);
        }
        const ssize_t n = read(fd.get(), data.data() + done, data.size() - done);
        if (n < 0 && errno == EINTR) {
            continue;
        }
        if (n < 0) {
            return ReadFailed(errno);
        }
        if (n == 0) {
            return false; // cut short while it was read
        }
        done += size_t(n);
    }
    return true;
}

} // namespace

void ZR_XmlDecodeEntities(CZR_String& text) {
    DecodeInPlace(text.GetBuffer());
}

void ZR_XmlStripNewlines(CZR_String& text) {
    char* s = text.GetBuffer();
    char* out = s;
    for (; *s; ++s) {
        if (*s != '\n') {
            *out++ = *s;
        }
    }
    *out = '\0';
}

// --- Document and reader -----------------------------------------------------------------

CZR_XmlDocument::~CZR_XmlDocument() {
    Free();
}

bool CZR_XmlDocument::LoadFile(const CZR_Path& filePath) {
    Free();
    path = std::make_shared<const CZR_Path>(filePath);
    if (!ReadWholeFile(zr::fileSystemPath(filePath), fileData)) {
        Free();
        return false;
    }
    const std::string_view bytes(fileData.data(), fileData.size());
    tree = zr::cf::XmlTree::Parse(bytes);
    if (!tree || !ResolvesToText(*tree, bytes)) {
        Free();
        return false;
    }
    return true;
}

bool CZR_XmlDocument::Free() {
    tree.reset();
    decltype(fileData)().swap(fileData);
    return true;
}

bool CZR_XmlDocument::GetFirstChild(CZR_XmlNode& node) const {
    if (!tree || tree->Document().children.empty() || node.tree) {
        return false;
    }
    node.tree = tree->Document().children.front();
    node.basePath = path;
    return true;
}

bool CZR_XmlReader::Load(const CZR_Path& filePath) {
    if (!LoadFile(filePath)) {
        return false;
    }
    CZR_XmlNode root;
    CZR_XmlAttributes attributes;
    CZR_XmlNode value;
    if (GetFirstChild(root) && root.GetAttributes(attributes) &&
        attributes.Find("encoding", value)) {
        const std::string name = value.GetTextString(nullptr);
        encoding = name == "UTF-8" ? 1 : name == "UTF-16" ? 2 : 0;
    }
    return true;
}

bool CZR_XmlReader::IsUtf8() const {
    return ZR_IsUtf8(std::string_view(fileData.data(), fileData.size()));
}

bool ZR_IsUtf8(std::string_view text) {
    const auto* byte = reinterpret_cast<const unsigned char*>(text.data());
    const auto* end = byte + text.size();
    while (byte < end) {
        // Most text is ASCII: a word of it is passed at a time.
        byte = zr::cf::bytes::SkipAsciiWords(byte, end);
        if (byte == end)
            break;
        const unsigned lead = *byte++;
        if (lead < 0x80)
            continue;
        int more = 0;
        unsigned low = 0x80;  // the least the second byte may be (no overlong forms)
        unsigned high = 0xBF; // the most (nothing above U+10FFFF, no surrogates)
        if (lead >= 0xC2 && lead <= 0xDF) {
            more = 1;
        } else if (lead >= 0xE0 && lead <= 0xEF) {
            more = 2;
            low = lead == 0xE0 ? 0xA0 : 0x80;
            high = lead == 0xED ? 0x9F : 0xBF;
        } else if (lead >= 0xF0 && lead <= 0xF4) {
            more = 3;
            low = lead == 0xF0 ? 0x90 : 0x80;
            high = lead == 0xF4 ? 0x8F : 0xBF;
        } else {
            return false;
        }
        if (end - byte < more || *byte < low || *byte > high)
            return false;
        for (++byte, --more; more > 0; ++byte, --more) {
            if ((*byte & 0xC0) != 0x80)
                return false;
        }
    }
    return true;
}

// --- Node ----------------------------------------------------------------------------------

bool CZR_XmlNode::GetChildren(CZR_XmlNodeList& list) const {
    if (tree) {
        list.tree = tree;
        list.basePath = basePath;
    }
    return true;
}

bool CZR_XmlNode::GetFirstChild(CZR_XmlNode& node) const {
    if (!tree || tree->children.empty() || node.tree) {
        return false;
    }
    node.tree = tree->children.front();
    node.basePath = basePath;
    return true;
}

bool CZR_XmlNode::GetAttributes(CZR_XmlAttributes& attributes) const {
    if (!tree || !tree->IsElement()) {
        return false;
    }
    attributes.attributes = &tree->attributes;
    attributes.node = tree;
    attributes.basePath = basePath;
    attributes.next = 0;
    return true;
}

bool CZR_XmlNode::GetName(CZR_String& name) const {
    return tree && SetFromView(name, tree->string);
}

std::string CZR_XmlNode::GetNameString() const {
    return std::string(GetNameView());
}

std::string_view CZR_XmlNode::GetNameView() const {
    return tree ? tree->string : std::string_view();
}

bool CZR_XmlNode::GetText(CZR_String& out, const char* defaultText) const {
    if (tree) {
        if (tree->children.empty() || !SetFromView(out, tree->children.front()->string)) {
            return false;
        }
        ZR_XmlDecodeEntities(out);
        return true;
    }
    if (attributeValue) {
        if (!SetFromView(out, *attributeValue)) {
            return false;
        }
        // Raw line breaks in a value are layout, not content; a line feed the writer escaped
        // as a reference is the author's and must survive the round trip.
        ZR_XmlStripNewlines(out);
        ZR_XmlDecodeEntities(out);
        return true;
    }
    if (defaultText) {
        out.Set(defaultText);
    }
    return false;
}

std::string CZR_XmlNode::GetTextString(const char* defaultText) const {
    CZR_String text;
    return GetText(text, defaultText) ? std::string(text.GetString()) : std::string();
}

bool CZR_XmlNode::GetTextDecoded(CZR_String& out, const char* defaultText) const {
    if (!GetText(out, defaultText)) {
        return false;
    }
    ZR_XmlDecodeEntities(out);
    return true;
}

std::string CZR_XmlNode::GetTextDecodedString(const char* defaultText) const {
    CZR_String text;
    return GetTextDecoded(text, defaultText) ? std::string(text.GetString()) : std::string();
}

int CZR_XmlNode::GetInt(int defaultValue) const {
    CZR_String text;
    if (!GetText(text, nullptr)) {
        return defaultValue;
    }
    return text.ToLong();
}

int32_t CZR_XmlNode::GetLong(int32_t defaultValue) const {
    CZR_String text;
    if (!GetText(text, nullptr)) {
        return defaultValue;
    }
    return text.ToLongAuto();
}

uint32_t CZR_XmlNode::GetULong(uint32_t defaultValue) const {
    CZR_String text;
    return GetText(text, nullptr) ? text.ToULong() : defaultValue;
}

double CZR_XmlNode::GetDouble(double defaultValue) const {
    CZR_String text;
    return GetText(text, nullptr) ? ParseDouble(text.GetString()) : defaultValue;
}

bool CZR_XmlNode::GetBool() const {
    CZR_String text;
    return GetText(text, nullptr) && text.IsTrue();
}

bool CZR_XmlNode::GetPath(CZR_Path& out) const {
    CZR_String text;
    if (!GetText(text, nullptr)) {
        return false;
    }
    const CZR_Path value(text.GetString());
    if (!ZR_PathIsRelative(value)) {
        out = value;
        return true;
    }
    const CZR_Path resolved(ZR_PathResolve(value, basePath ? *basePath : CZR_Path()).c_str());
    ZR_PathMakeAbsolute(out, resolved);
    return true;
}

bool CZR_XmlNode::GetData(void* buffer, int size, int* length) const {
    CZR_String text;
    CZR_Base64 codec;
    if (!GetText(text, nullptr) || !codec.Decode(text.GetString(), text.GetLength())) {
        return false;
    }
    const size_t count = codec.result.size();
    if (size < 0 || count > static_cast<size_t>(size) || (count > 0 && !buffer)) {
        return false;
    }
    if (count > 0) {
        std::memcpy(buffer, codec.result.data(), count);
    }
    if (length) {
        *length = static_cast<int>(count);
    }
    return true;
}

bool CZR_XmlNode::GetBase64Text(CZR_String& out, const char* defaultText) const {
    CZR_String text;
    CZR_Base64 codec;
    if (!GetText(text, nullptr) || !codec.Decode(text.GetString(), text.GetLength())) {
        if (defaultText) {
            out.Set(defaultText);
        }
        return false;
    }
    return out.Set(std::string(codec.result.begin(), codec.result.end()).c_str());
}

std::string CZR_XmlNode::GetBase64String(const char* defaultText) const {
    CZR_String text;
    return GetBase64Text(text, defaultText) ? std::string(text.GetString()) : std::string();
}

bool CZR_XmlNode::SetTree(const zr::cf::XmlTreeNode* element, const CZR_Path& base) {
    if (!element) {
        return false;
    }
    tree = element;
    basePath = std::make_shared<const CZR_Path>(base);
    return true;
}

bool CZR_XmlNode::AttachTree(const zr::cf::XmlTreeNode* const* element, const CZR_Path& base) {
    if (!element || tree) {
        return false;
    }
    return SetTree(*element, base);
}

bool CZR_XmlNode::SetAttribute(const std::string_view* value, const CZR_Path& base) {
    if (!value) {
        return false;
    }
    attributeValue = *value;
    basePath = std::make_shared<const CZR_Path>(base);
    return true;
}

bool CZR_XmlNode::SetAttributeFrom(const std::string_view* const* value, const CZR_Path& base) {
    return value && SetAttribute(*value, base);
}

void CZR_XmlNode::Clear() {
    tree = nullptr;
    attributeValue.reset();
}

// --- Node list and attributes --------------------------------------------------------------

int CZR_XmlNodeList::GetCount() const {
    return tree ? static_cast<int>(tree->children.size()) : 0;
}

bool CZR_XmlNodeList::GetItem(int index, CZR_XmlNode& node) const {
    if (!tree || index < 0 || static_cast<size_t>(index) >= tree->children.size()) {
        return false;
    }
    if (!node.tree) {
        node.tree = tree->children[static_cast<size_t>(index)];
        node.basePath = basePath;
    }
    return true;
}

bool CZR_XmlNodeList::Attach(const zr::cf::XmlTreeNode* const* element, const CZR_Path& base) {
    if (!element || !*element) {
        return false;
    }
    tree = *element;
    basePath = std::make_shared<const CZR_Path>(base);
    return true;
}

bool CZR_XmlAttributes::Find(const char* name, CZR_XmlNode& node) const {
    if (!name || !attributes) {
        return false;
    }
    const auto found = attributes->find(std::string_view(name), next);
    if (found == attributes->end()) {
        return false;
    }
    node.attributeValue = found->second;
    node.basePath = basePath;
    return true;
}

bool CZR_XmlAttributes::FindText(const char* name, std::string& text) const {
    std::string_view value;
    if (!FindValue(name, value)) {
        return false;
    }
    ZR_XmlAttributeText(value, text);
    return true;
}

bool CZR_XmlAttributes::FindValue(const char* name, std::string_view& value) const {
    if (!name || !attributes) {
        return false;
    }
    const auto found = attributes->find(std::string_view(name), next);
    if (found == attributes->end()) {
        return false;
    }
    value = found->second;
    return true;
}

namespace {

// Whether an attribute value as written is its text: no line feed to drop, no reference to
// resolve.
bool IsPlainValue(std::string_view value) {
    return !zr::cf::bytes::HoldsEither(value, '\n', '&');
}

} // namespace

void ZR_XmlAttributeText(std::string_view value, std::string& text) {
    text.assign(value);
    if (IsPlainValue(value)) {
        return;
    }
    // The tree holds no NUL as written, so what a resolved NUL ends is cut off.
    std::erase(text, '\n');
    DecodeInPlace(text.data());
    text.resize(std::strlen(text.c_str()));
}

std::string_view ZR_XmlAttributeView(std::string_view value, std::string& buffer) {
    if (IsPlainValue(value)) {
        return value;
    }
    ZR_XmlAttributeText(value, buffer);
    return buffer;
}
