/*
 * Reads and writes the individual action records of an action list, one class per known action
 * code plus a raw record for every other code. A reader hands each record's Read the bytes after
 * the code byte, and Read returns how many bytes it consumed. Write emits the whole action, and
 * GetLength predicts exactly what Write emits, so list code can size jumps and blocks before
 * writing. Push, ConstantPool and SetTarget also hold a retargeting prefix that Write splices into
 * path strings; their GetLength counts those added bytes, so the length field stays in step with
 * the output. CreateActionRecord maps a code byte to the record class that reads it.
 */
#include "swftk/ZR_SwfActionRecords.h"

#include "swftk/ZR_SwfBitBuffer.h"
#include "swftk/ZR_SwfReader.h"

#include <bit>
#include <cstdlib>

namespace swftk {

namespace {

// Codes at or above this value carry a 16-bit length field and a payload; codes below it are a
// single byte.
constexpr std::uint8_t kFirstLongCode = 0x80;

// Bytes consumed since `start`; variable-length Read methods return this so their count follows
// the reader rather than the declared length.
std::int64_t Since(const CZR_SwfReader& reader, std::uint64_t start) {
    return static_cast<std::int64_t>(reader.position - start);
}

// Code and length field of an action with a payload.
void WriteActionHeader(CZR_SwfBitBuffer& buffer, std::uint8_t code, std::uint32_t payload) {
    buffer.WriteUI8(code);
    buffer.WriteUI16(static_cast<std::uint16_t>(payload));
}

// Writes the string and its NUL terminator: TextSize's size + 1 counts exactly these bytes.
void WriteText(CZR_SwfBitBuffer& buffer, const std::string& text) {
    buffer.WriteString(text);
    buffer.WriteUI8(0);
}

std::uint32_t TextSize(const std::string& text) {
    return static_cast<std::uint32_t>(text.size()) + 1;
}

// Bytes this Write appended to the buffer, returned as the record's written length.
std::int64_t Grown(const CZR_SwfBitBuffer& buffer, std::size_t before) {
    return static_cast<std::int64_t>(buffer.GetByteCount() - before);
}

// Only an exact match counts: "_root.a" or "_ROOT" do not.
bool IsRoot(const std::string& text) {
    return text == "_root";
}

bool IsSlashPath(const std::string& text) {
    return !text.empty() && text[0] == '/';
}

// The retargeting prefix with its first character replaced: "/" before a slash path, "."
// after "_root".
std::string PrefixAs(const std::string& prefix, char first) {
    // The output keeps the prefix's length, which is why GetLength can add prefix.size() per
    // rewritten string. For example, prefix "Xclip" gives "/clip" with '/' and ".clip" with '.'.
    // An empty prefix adds nothing.
    return prefix.empty() ? std::string() : first + prefix.substr(1);
}

// Clamps the index, so kEnd or any index past the end appends; returns the position actually used.
template <class T> std::size_t InsertAt(std::vector<T>& items, T item, std::size_t index) {
    const std::size_t at = index >= items.size() ? items.size() : index;
    items.insert(items.begin() + std::ptrdiff_t(at), std::move(item));
    return at;
}

} // namespace

// The default record is a one-byte action: the code and no length field.
std::int64_t CZR_SwfActionRecord::Write(CZR_SwfBitBuffer& buffer) {
    buffer.WriteUI8(GetActionCode());
    return 1;
}

// Records holding no frame number ignore frame shifts.
void CZR_SwfActionRecord::ShiftFrames(int, int, int) {}

// Only long codes read a payload: the length field, then that many bytes, kept verbatim with the
// declared length.
std::int64_t CZR_SwfActionUnknown::Read(CZR_SwfReader& reader) {
    const std::uint64_t start = reader.position;
    data.clear();
    declaredLength = 0;
    if (code >= kFirstLongCode) {
        declaredLength = reader.ReadUI16();
        reader.ReadBytes(data, declaredLength);
    }
    return Since(reader, start);
}

// The length field is recomputed from data.size() rather than taken from declaredLength.
std::int64_t CZR_SwfActionUnknown::Write(CZR_SwfBitBuffer& buffer) {
    const std::size_t before = buffer.GetByteCount();
    buffer.WriteUI8(code);
    if (code >= kFirstLongCode) {
        buffer.WriteUI16(static_cast<std::uint16_t>(data.size()));
        buffer.AppendBytes(data);
    }
    return Grown(buffer, before);
}

// 3 is the code byte plus the two-byte length field.
std::uint32_t CZR_SwfActionUnknown::GetLength() const {
    return code >= kFirstLongCode ? 3 + static_cast<std::uint32_t>(data.size()) : 1;
}

// A single byte with no payload, matching the base GetLength of 1.
std::int64_t CZR_SwfActionSetVariable::Write(CZR_SwfBitBuffer& buffer) {
    buffer.WriteUI8(0x1D);
    return 1;
}

// The length field is skipped unchecked and the payload is taken as the frame alone, so the fixed
// count 4 is returned.
std::int64_t CZR_SwfActionGotoFrame::Read(CZR_SwfReader& reader) {
    reader.ReadUI16();
    frame = reader.ReadUI16();
    return 4;
}

// 5 bytes: the code, the length field of 2, and the frame.
std::int64_t CZR_SwfActionGotoFrame::Write(CZR_SwfBitBuffer& buffer) {
    WriteActionHeader(buffer, 0x81, 2);
    buffer.WriteUI16(frame);
    return 5;
}

// The result is cast to 16 bits, so it wraps: frame 65535 shifted by 2 becomes 1.
void CZR_SwfActionGotoFrame::ShiftFrames(int, int, int frameOffset) {
    frame = static_cast<std::uint16_t>(frame + frameOffset);
}

// The length field is skipped; the two strings' NUL terminators decide where the record ends.
std::int64_t CZR_SwfActionGetUrl::Read(CZR_SwfReader& reader) {
    const std::uint64_t start = reader.position;
    reader.ReadUI16();
    reader.ReadString(url, 0, false);
    reader.ReadString(target, 0, false);
    return Since(reader, start);
}

// The payload is both strings with their NULs; for example, url "a" and target "" give a payload
// of 3 and 6 bytes in all.
std::int64_t CZR_SwfActionGetUrl::Write(CZR_SwfBitBuffer& buffer) {
    const std::size_t before = buffer.GetByteCount();
    WriteActionHeader(buffer, 0x83, TextSize(url) + TextSize(target));
    WriteText(buffer, url);
    WriteText(buffer, target);
    return Grown(buffer, before);
}

std::uint32_t CZR_SwfActionGetUrl::GetLength() const {
    return TextSize(url) + TextSize(target) + 3;
}

// One-byte payload: the register number; the return value of 3 covers the length field and that
// byte.
std::int64_t CZR_SwfActionStoreRegister::Read(CZR_SwfReader& reader) {
    reader.ReadUI16();
    registerNumber = reader.ReadUI8();
    return 3;
}

std::int64_t CZR_SwfActionStoreRegister::Write(CZR_SwfBitBuffer& buffer) {
    WriteActionHeader(buffer, 0x87, 1);
    buffer.WriteUI8(registerNumber);
    return 4;
}

std::int64_t CZR_SwfActionWaitForFrame2::Read(CZR_SwfReader& reader) {
    reader.ReadUI16();
    skipCount = reader.ReadUI8();
    return 3;
}

std::int64_t CZR_SwfActionWaitForFrame2::Write(CZR_SwfBitBuffer& buffer) {
    WriteActionHeader(buffer, 0x8D, 1);
    buffer.WriteUI8(skipCount);
    return 4;
}

// One-byte payload of flags, read and written unchanged.
std::int64_t CZR_SwfActionGetUrl2::Read(CZR_SwfReader& reader) {
    reader.ReadUI16();
    flags = reader.ReadUI8();
    return 3;
}

std::int64_t CZR_SwfActionGetUrl2::Write(CZR_SwfBitBuffer& buffer) {
    WriteActionHeader(buffer, 0x9A, 1);
    buffer.WriteUI8(flags);
    return 4;
}

// The count field is kept only to compare against the strings actually read (WritesAsRead); the
// loop is driven by bytes, not by the count.
std::int64_t CZR_SwfActionConstantPool::Read(CZR_SwfReader& reader) {
    const std::uint64_t start = reader.position;
    const std::uint16_t length = reader.ReadUI16();
    declaredCount = reader.ReadUI16();
    // The strings end where the declared length does; a string that runs over it ends the pool.
    const std::uint64_t end = start + 2 + length;
    while (reader.position < end && reader.position < reader.Bytes().size()) {
        reader.ReadString(strings.emplace_back(), 0, true);
    }
    return Since(reader, start);
}

// The strings go into a separate buffer first, so the length field, written before them, can be
// taken from its byte count.
std::int64_t CZR_SwfActionConstantPool::Write(CZR_SwfBitBuffer& buffer) {
    const std::size_t before = buffer.GetByteCount();
    CZR_SwfBitBuffer block(buffer.version);
    const std::string suffix = PrefixAs(prefix, '.');
    for (const std::string& text : strings) {
        block.WriteString(text);
        // Each "_root" entry gets the suffix, e.g. prefix "Xclip" writes "_root.clip".
        if (IsRoot(text)) {
            block.WriteString(suffix);
        }
        block.WriteUI8(0);
    }
    // The length field is the strings' block plus 2 for the count field; the count written is
    // strings.size(), not declaredCount.
    WriteActionHeader(buffer, 0x88, static_cast<std::uint32_t>(block.GetByteCount()) + 2);
    buffer.WriteUI16(static_cast<std::uint16_t>(strings.size()));
    buffer.AppendBuffer(block);
    return Grown(buffer, before);
}

// 5 covers the code, the length field and the count field. A "_root" entry adds prefix.size()
// bytes, the same length as the suffix Write appends.
std::uint32_t CZR_SwfActionConstantPool::GetLength() const {
    std::uint32_t length = 5;
    for (const std::string& text : strings) {
        length += TextSize(text) + (IsRoot(text) ? std::uint32_t(prefix.size()) : 0);
    }
    return length;
}

// Duplicates are skipped, so each string appears once in the pool; the search is linear.
void CZR_SwfActionConstantPool::AddString(const std::string& text, std::size_t index) {
    if (IndexOf(text) < 0) {
        InsertAt(strings, text, index);
    }
}

// Index of the first match, or -1.
int CZR_SwfActionConstantPool::IndexOf(const std::string& text) const {
    for (std::size_t i = 0; i < strings.size(); ++i) {
        if (strings[i] == text) {
            return static_cast<int>(i);
        }
    }
    return -1;
}

// Out-of-range indices clamp to the last string instead of failing.
std::string CZR_SwfActionConstantPool::GetString(std::size_t index) const {
    if (strings.empty()) {
        return {};
    }
    return strings[index < strings.size() ? index : strings.size() - 1];
}

// declaredCount is left as read, so WritesAsRead compares it against the shortened list.
bool CZR_SwfActionConstantPool::RemoveString(std::size_t index) {
    if (index >= strings.size()) {
        return false;
    }
    strings.erase(strings.begin() + std::ptrdiff_t(index));
    return true;
}

// Resetting declaredCount along with the strings keeps an emptied pool reporting WritesAsRead as
// true.
void CZR_SwfActionConstantPool::Clear() {
    strings.clear();
    prefix.clear();
    declaredCount = 0;
}

// A null prefix clears it, so Write adds no suffix.
void CZR_SwfActionConstantPool::SetRetarget(const char* newPrefix) {
    prefix = newPrefix != nullptr ? newPrefix : "";
}

// Payload of 3 bytes: the frame and the skip count; the 5 returned includes the length field.
std::int64_t CZR_SwfActionWaitForFrame::Read(CZR_SwfReader& reader) {
    reader.ReadUI16();
    frame = reader.ReadUI16();
    skipCount = reader.ReadUI8();
    return 5;
}

std::int64_t CZR_SwfActionWaitForFrame::Write(CZR_SwfBitBuffer& buffer) {
    WriteActionHeader(buffer, 0x8A, 3);
    buffer.WriteUI16(frame);
    buffer.WriteUI8(skipCount);
    return 6;
}

// Wraps at 16 bits, as GotoFrame's shift does.
void CZR_SwfActionWaitForFrame::ShiftFrames(int, int, int frameOffset) {
    frame = static_cast<std::uint16_t>(frame + frameOffset);
}

std::int64_t CZR_SwfActionSetTarget::Read(CZR_SwfReader& reader) {
    const std::uint64_t start = reader.position;
    reader.ReadUI16();
    reader.ReadString(target, 0, true);
    return Since(reader, start);
}

// The prefix goes directly before the target, sharing one NUL. For example, prefix "/a" and target
// "/b" write "/a/b\0", a payload of 5.
std::int64_t CZR_SwfActionSetTarget::Write(CZR_SwfBitBuffer& buffer) {
    const std::size_t before = buffer.GetByteCount();
    WriteActionHeader(buffer, 0x8B, GetLength() - 3);
    buffer.WriteString(prefix);
    WriteText(buffer, target);
    return Grown(buffer, before);
}

std::uint32_t CZR_SwfActionSetTarget::GetLength() const {
    return static_cast<std::uint32_t>(prefix.size()) + TextSize(target) + 3;
}

// The target is checked at the time of the call; changing the target later does not add or drop
// the prefix.
void CZR_SwfActionSetTarget::SetRetarget(const char* newPrefix) {
    prefix = newPrefix != nullptr && IsSlashPath(target) ? newPrefix : "";
}

// The length field is skipped; the label ends at its NUL.
std::int64_t CZR_SwfActionGotoLabel::Read(CZR_SwfReader& reader) {
    const std::uint64_t start = reader.position;
    reader.ReadUI16();
    reader.ReadString(label, 0, false);
    return Since(reader, start);
}

std::int64_t CZR_SwfActionGotoLabel::Write(CZR_SwfBitBuffer& buffer) {
    const std::size_t before = buffer.GetByteCount();
    WriteActionHeader(buffer, 0x8C, TextSize(label));
    WriteText(buffer, label);
    return Grown(buffer, before);
}

std::uint32_t CZR_SwfActionGotoLabel::GetLength() const {
    return TextSize(label) + 3;
}

// A length above 2 means a name follows the two-byte size; at exactly 2 only the size is present.
std::int64_t CZR_SwfActionWith::Read(CZR_SwfReader& reader) {
    const std::uint64_t start = reader.position;
    const std::uint16_t length = reader.ReadUI16();
    size = reader.ReadUI16();
    name.clear();
    if (length > 2) {
        reader.ReadString(name, 0, false);
    }
    return Since(reader, start);
}

// The name, with its NUL, is written only when it is non-empty; otherwise the payload is the size
// alone.
std::int64_t CZR_SwfActionWith::Write(CZR_SwfBitBuffer& buffer) {
    const std::size_t before = buffer.GetByteCount();
    WriteActionHeader(buffer, 0x94, GetLength() - 3);
    buffer.WriteUI16(size);
    if (!name.empty()) {
        WriteText(buffer, name);
    }
    return Grown(buffer, before);
}

// 5 covers the code, the length field and the size field.
std::uint32_t CZR_SwfActionWith::GetLength() const {
    return name.empty() ? 5 : TextSize(name) + 5;
}

// Includes the type byte; a string also counts its NUL, so "ab" takes 4 bytes. Unknown types count
// 1, the type byte alone.
std::uint32_t CZR_SwfPushValue::Size() const {
    switch (type) {
    case kString:
        return static_cast<std::uint32_t>(text.size()) + 2;
    case kFloat:
    case kInteger:
        return 5;
    case kRegister:
    case kBoolean:
    case kConstant8:
        return 2;
    case kDouble:
        return 9;
    case kConstant16:
        return 3;
    default:
        return 1;
    }
}

// The value is truncated to the chosen type's width: 300 as a register stores 44.
CZR_SwfActionPush::CZR_SwfActionPush(std::uint32_t value, std::uint8_t type) {
    switch (type) {
    case CZR_SwfPushValue::kRegister:
        AddRegister(static_cast<std::uint8_t>(value), kEnd);
        break;
    case CZR_SwfPushValue::kConstant8:
        AddConstant8(static_cast<std::uint8_t>(value), kEnd);
        break;
    case CZR_SwfPushValue::kConstant16:
        AddConstant16(static_cast<std::uint16_t>(value), kEnd);
        break;
    default:
        break;
    }
}

// Every Add goes through here, so payloadLength stays the sum of the values' Size().
std::uint32_t CZR_SwfActionPush::Insert(CZR_SwfPushValue value, std::size_t index) {
    const std::uint32_t size = value.Size();
    InsertAt(values, std::move(value), index);
    payloadLength += size;
    return size;
}

std::uint32_t CZR_SwfActionPush::AddString(const std::string& text, std::size_t index) {
    CZR_SwfPushValue value;
    value.type = CZR_SwfPushValue::kString;
    value.text = text;
    return Insert(std::move(value), index);
}

std::uint32_t CZR_SwfActionPush::AddFloat(float number, std::size_t index) {
    // bit_cast keeps the float's exact bit pattern, which Write emits unchanged.
    return Insert({CZR_SwfPushValue::kFloat, {}, std::bit_cast<std::uint32_t>(number), 0}, index);
}

std::uint32_t CZR_SwfActionPush::AddNull(std::size_t index) {
    return Insert({CZR_SwfPushValue::kNull, {}, 0, 0}, index);
}

std::uint32_t CZR_SwfActionPush::AddUndefined(std::size_t index) {
    return Insert({CZR_SwfPushValue::kUndefined, {}, 0, 0}, index);
}

std::uint32_t CZR_SwfActionPush::AddRegister(std::uint8_t number, std::size_t index) {
    return Insert({CZR_SwfPushValue::kRegister, {}, number, 0}, index);
}

std::uint32_t CZR_SwfActionPush::AddBoolean(bool flag, std::size_t index) {
    // The boolean is stored as 1 or 0.
    return Insert({CZR_SwfPushValue::kBoolean, {}, flag ? 1u : 0u, 0}, index);
}

std::uint32_t CZR_SwfActionPush::AddDouble(double number, std::size_t index) {
    return Insert({CZR_SwfPushValue::kDouble, {}, 0, number}, index);
}

std::uint32_t CZR_SwfActionPush::AddInteger(std::int32_t number, std::size_t index) {
    // A negative integer is stored as its two's-complement pattern: -1 becomes 0xFFFFFFFF.
    return Insert({CZR_SwfPushValue::kInteger, {}, static_cast<std::uint32_t>(number), 0}, index);
}

std::uint32_t CZR_SwfActionPush::AddConstant8(std::uint8_t number, std::size_t index) {
    return Insert({CZR_SwfPushValue::kConstant8, {}, number, 0}, index);
}

std::uint32_t CZR_SwfActionPush::AddConstant16(std::uint16_t number, std::size_t index) {
    return Insert({CZR_SwfPushValue::kConstant16, {}, number, 0}, index);
}

// The value's size is subtracted before it is erased, keeping payloadLength equal to the sum over
// the remaining values.
bool CZR_SwfActionPush::RemoveValue(std::size_t index) {
    if (index >= values.size()) {
        return false;
    }
    payloadLength -= values[index].Size();
    values.erase(values.begin() + std::ptrdiff_t(index));
    return true;
}

void CZR_SwfActionPush::Clear() {
    values.clear();
    payloadLength = 0;
    prefix.clear();
    hasForeignValue = false;
}

// Each string that is a slash path or exactly "_root" gains prefix.size() bytes, as Write emits.
// For example, prefix "Xclip" with "/a", "_root" and "b" adds 10.
std::uint32_t CZR_SwfActionPush::PrefixBytes() const {
    if (prefix.empty()) {
        return 0;
    }
    std::uint32_t count = 0;
    for (const CZR_SwfPushValue& value : values) {
        if (value.type == CZR_SwfPushValue::kString &&
            (IsSlashPath(value.text) || IsRoot(value.text))) {
            ++count;
        }
    }
    return count * static_cast<std::uint32_t>(prefix.size());
}

void CZR_SwfActionPush::SetRetarget(const char* newPrefix) {
    prefix = newPrefix != nullptr ? newPrefix : "";
}

// Two passes: first ask wcstombs for the converted length (the terminator excluded), then convert
// into a string of that size.
bool CZR_SwfActionPush::SetRetargetWide(const wchar_t* newPrefix) {
    if (newPrefix == nullptr) {
        SetRetarget(nullptr);
        return true;
    }
    const std::size_t size = std::wcstombs(nullptr, newPrefix, 0);
    if (size == static_cast<std::size_t>(-1)) {
        return false;
    }
    std::string converted(size, '\0');
    std::wcstombs(converted.data(), newPrefix, size + 1);
    SetRetarget(converted.c_str());
    return true;
}

// The length field serves as a byte budget: values are read until it is used up or the data ends.
std::int64_t CZR_SwfActionPush::Read(CZR_SwfReader& reader) {
    const std::uint64_t start = reader.position;
    Clear();
    std::int64_t budget = reader.ReadUI16();
    while (budget > 0 && reader.position < reader.Bytes().size()) {
        CZR_SwfPushValue value;
        value.type = reader.ReadUI8();
        switch (value.type) {
        case CZR_SwfPushValue::kString:
            reader.ReadString(value.text, 0, true);
            break;
        case CZR_SwfPushValue::kFloat:
        case CZR_SwfPushValue::kInteger:
            value.bits = reader.ReadUI32();
            break;
        case CZR_SwfPushValue::kRegister:
        case CZR_SwfPushValue::kBoolean:
        case CZR_SwfPushValue::kConstant8:
            value.bits = reader.ReadUI8();
            break;
        case CZR_SwfPushValue::kConstant16:
            value.bits = reader.ReadUI16();
            break;
        case CZR_SwfPushValue::kDouble: {
            const std::uint64_t high = reader.ReadUI32();
            const std::uint64_t low = reader.ReadUI32();
            // Doubles are read as the high 32-bit word first, then the low word.
            value.number = std::bit_cast<double>(high << 32 | low);
            break;
        }
        case CZR_SwfPushValue::kNull:
        case CZR_SwfPushValue::kUndefined:
            break;
        default:
            // The unknown type's payload is not read; the value counts as a 1-byte null from here
            // on.
            hasForeignValue = true;
            value.type = CZR_SwfPushValue::kNull;
            break;
        }
        budget -= value.Size();
        // A string that overruns the budget is rewound so the reader stops where the length field
        // ends. For example, budget 3 and "abcd" (size 6) seek back 3 bytes, while the text still
        // holds all of "abcd".
        if (value.type == CZR_SwfPushValue::kString && budget < 0) {
            reader.Seek(reader.position - static_cast<std::uint64_t>(-budget));
        }
        // Insert adds the value's Size back into payloadLength, which Clear zeroed, so after Read
        // it is the sum of the sizes read.
        Insert(std::move(value), kEnd);
    }
    return Since(reader, start);
}

// The length field includes PrefixBytes, matching the prefix bytes written below.
std::int64_t CZR_SwfActionPush::Write(CZR_SwfBitBuffer& buffer) {
    const std::size_t before = buffer.GetByteCount();
    WriteActionHeader(buffer, 0x96, payloadLength + PrefixBytes());
    const std::string lead = PrefixAs(prefix, '/');
    const std::string after = PrefixAs(prefix, '.');
    for (const CZR_SwfPushValue& value : values) {
        buffer.WriteUI8(value.type);
        switch (value.type) {
        case CZR_SwfPushValue::kString:
            // With prefix "Xclip", "/a" is written as "/clip/a" and "_root" as "_root.clip".
            if (IsSlashPath(value.text)) {
                buffer.WriteString(lead);
            }
            buffer.WriteString(value.text);
            if (IsRoot(value.text)) {
                buffer.WriteString(after);
            }
            buffer.WriteUI8(0);
            break;
        case CZR_SwfPushValue::kFloat:
        case CZR_SwfPushValue::kInteger:
            buffer.WriteUI32(value.bits);
            break;
        case CZR_SwfPushValue::kRegister:
        case CZR_SwfPushValue::kBoolean:
        case CZR_SwfPushValue::kConstant8:
            buffer.WriteUI8(static_cast<std::uint8_t>(value.bits));
            break;
        case CZR_SwfPushValue::kConstant16:
            buffer.WriteUI16(static_cast<std::uint16_t>(value.bits));
            break;
        case CZR_SwfPushValue::kDouble: {
            const auto bits = std::bit_cast<std::uint64_t>(value.number);
            buffer.WriteUI32(static_cast<std::uint32_t>(bits >> 32));
            buffer.WriteUI32(static_cast<std::uint32_t>(bits));
            break;
        }
        // A type byte outside the known set writes only that byte, matching Size's count of 1.
        default:
            break;
        }
    }
    return Grown(buffer, before);
}

// The offset is signed: 0xFFFB reads as -5.
std::int64_t CZR_SwfActionBranch::Read(CZR_SwfReader& reader) {
    reader.ReadUI16();
    offset = static_cast<std::int16_t>(reader.ReadUI16());
    return 4;
}

// Lets the list write an offset it computed from the span instead of the stored one.
void CZR_SwfActionBranch::WriteWithOffset(CZR_SwfBitBuffer& buffer, std::int16_t written) const {
    WriteActionHeader(buffer, GetActionCode(), 2);
    buffer.WriteSI16(written);
}

std::int64_t CZR_SwfActionBranch::Write(CZR_SwfBitBuffer& buffer) {
    WriteWithOffset(buffer, offset);
    return 5;
}

// Reads the name, the parameter count, the parameters, and the size of the body that follows.
std::int64_t CZR_SwfActionDefineFunction::Read(CZR_SwfReader& reader) {
    const std::uint64_t start = reader.position;
    Clear();
    reader.ReadUI16();
    reader.ReadString(name, 0, false);
    const std::uint16_t count = reader.ReadUI16();
    // Each parameter takes at least its NUL: the count never reads past the data.
    for (std::uint32_t i = 0; i < count && reader.position < reader.Bytes().size(); ++i) {
        std::string param;
        reader.ReadString(param, 0, false);
        params.push_back(std::move(param));
    }
    codeSize = reader.ReadUI16();
    return Since(reader, start);
}

// The parameter count is written from params.size().
std::int64_t CZR_SwfActionDefineFunction::Write(CZR_SwfBitBuffer& buffer) {
    const std::size_t before = buffer.GetByteCount();
    WriteActionHeader(buffer, 0x9B, PayloadLength());
    WriteText(buffer, name);
    buffer.WriteUI16(static_cast<std::uint16_t>(params.size()));
    for (const std::string& param : params) {
        WriteText(buffer, param);
    }
    buffer.WriteUI16(codeSize);
    return Grown(buffer, before);
}

// The 5 covers the name's NUL, the count field and the code-size field. For example, name "f" with
// params "x" and "y" gives 1+5+2+2 = 10, or 13 with GetLength's header.
std::uint32_t CZR_SwfActionDefineFunction::PayloadLength() const {
    std::uint32_t length = static_cast<std::uint32_t>(name.size()) + 5;
    for (const std::string& param : params) {
        length += TextSize(param);
    }
    return length;
}

// Unlike the constant pool, duplicate parameters are allowed.
void CZR_SwfActionDefineFunction::AddParam(const std::string& param, std::size_t index) {
    InsertAt(params, param, index);
}

bool CZR_SwfActionDefineFunction::SetParam(const std::string& param, std::size_t index) {
    if (index >= params.size()) {
        return false;
    }
    params[index] = param;
    return true;
}

bool CZR_SwfActionDefineFunction::RemoveParam(std::size_t index) {
    if (index >= params.size()) {
        return false;
    }
    params.erase(params.begin() + std::ptrdiff_t(index));
    return true;
}

std::string CZR_SwfActionDefineFunction::GetParam(std::size_t index) const {
    if (params.empty()) {
        return {};
    }
    return params[index < params.size() ? index : params.size() - 1];
}

// codeSize is left as it is; Read overwrites it.
void CZR_SwfActionDefineFunction::Clear() {
    name.clear();
    params.clear();
}

// tagEnd must be set through SetTagEnd before Read for a trailing zero to be considered. For
// example, with tagEnd 20, a zero at 18 is taken, while one at 19 is not, since 19+1 < 20 fails.
std::int64_t CZR_SwfActionGotoFrame2::Read(CZR_SwfReader& reader) {
    const std::uint64_t start = reader.position;
    reader.ReadUI16();
    flags = reader.ReadUI8();
    sceneBias = HasSceneBias() ? reader.ReadUI16() : 0;
    trailingZero = TakesTrailingZero(reader.Bytes(), reader.position, tagEnd);
    if (trailingZero) {
        reader.ReadUI8();
    }
    return Since(reader, start);
}

// The length field comes from the flags alone; the trailing zero is written after the declared
// payload and not counted in it.
std::int64_t CZR_SwfActionGotoFrame2::Write(CZR_SwfBitBuffer& buffer) {
    const std::size_t before = buffer.GetByteCount();
    WriteActionHeader(buffer, 0x9F, DeclaredLength(flags));
    buffer.WriteUI8(flags);
    if (HasSceneBias()) {
        buffer.WriteUI16(sceneBias);
    }
    if (trailingZero) {
        buffer.WriteUI8(0);
    }
    return Grown(buffer, before);
}

// For example, flags 0x03 with a trailing zero give 3 + 3 + 1 = 7.
std::uint32_t CZR_SwfActionGotoFrame2::GetLength() const {
    return 3 + DeclaredLength(flags) + (trailingZero ? 1 : 0);
}

// Only bit 0x01 changes; the scene-bias bit and any others are kept.
void CZR_SwfActionGotoFrame2::SetPlay(bool play) {
    flags = static_cast<std::uint8_t>(play ? flags | 0x01 : flags & ~0x01);
}

// Any code not listed here gets a raw record that keeps its code and payload.
std::unique_ptr<CZR_SwfActionRecord> CreateActionRecord(std::uint8_t code) {
    switch (code) {
    case 0x1D:
        return std::make_unique<CZR_SwfActionSetVariable>();
    case 0x81:
        return std::make_unique<CZR_SwfActionGotoFrame>();
    case 0x83:
        return std::make_unique<CZR_SwfActionGetUrl>();
    case 0x87:
        return std::make_unique<CZR_SwfActionStoreRegister>();
    case 0x88:
        return std::make_unique<CZR_SwfActionConstantPool>();
    case 0x8A:
        return std::make_unique<CZR_SwfActionWaitForFrame>();
    case 0x8B:
        return std::make_unique<CZR_SwfActionSetTarget>();
    case 0x8C:
        return std::make_unique<CZR_SwfActionGotoLabel>();
    case 0x8D:
        return std::make_unique<CZR_SwfActionWaitForFrame2>();
    case 0x94:
        return std::make_unique<CZR_SwfActionWith>();
    case 0x96:
        return std::make_unique<CZR_SwfActionPush>();
    case 0x99:
        return std::make_unique<CZR_SwfActionBranchAlways>();
    case 0x9A:
        return std::make_unique<CZR_SwfActionGetUrl2>();
    case 0x9D:
        return std::make_unique<CZR_SwfActionBranchIfTrue>();
    case 0x9F:
        return std::make_unique<CZR_SwfActionGotoFrame2>();
    default:
        return std::make_unique<CZR_SwfActionUnknown>(code);
    }
}

} // namespace swftk
