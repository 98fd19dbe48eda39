#pragma once

#include "swftk/ZR_SwfObj.h"

#include <cstdint>
#include <memory>
#include <span>
#include <string>
#include <vector>

namespace swftk {

class CZR_SwfActionBranch;

// One action of an action list. Read takes everything after the code byte; Write writes the
// complete action; GetLength is the encoded length as Write produces it.
class CZR_SwfActionRecord : public CZR_SwfObj {
public:
    std::int64_t Write(CZR_SwfBitBuffer& buffer) override;
    virtual CZR_SwfActionRecord* AsRecord() { return this; }
    virtual std::uint8_t GetActionCode() const { return 0; }
    virtual void ShiftFrames(int idOffset, int depthOffset, int frameOffset);
    virtual std::uint32_t GetLength() const { return 1; }
    // The record as a branch when it is one (a raw record with a branch's code is not).
    virtual CZR_SwfActionBranch* AsBranch() { return nullptr; }
    // False when writing the record back would not give the bytes it was read from (a value
    // of a kind this toolkit does not know, a count that disagrees with the entries).
    virtual bool WritesAsRead() const { return true; }
};

// Any action kept as its code and raw payload.
class CZR_SwfActionUnknown : public CZR_SwfActionRecord {
public:
    explicit CZR_SwfActionUnknown(std::uint8_t code) : code(code) {}

    std::int64_t Read(CZR_SwfReader& reader) override;
    std::int64_t Write(CZR_SwfBitBuffer& buffer) override;
    std::uint8_t GetActionCode() const override { return code; }
    std::uint32_t GetLength() const override;

    std::uint8_t code;
    std::vector<std::uint8_t> data;
    std::uint16_t declaredLength = 0;
};

class CZR_SwfActionSetVariable : public CZR_SwfActionRecord {
public:
    std::int64_t Write(CZR_SwfBitBuffer& buffer) override;
    std::uint8_t GetActionCode() const override { return 0x1D; }
};

class CZR_SwfActionGotoFrame : public CZR_SwfActionRecord {
public:
    explicit CZR_SwfActionGotoFrame(std::uint16_t frame = 0) : frame(frame) {}

    std::int64_t Read(CZR_SwfReader& reader) override;
    std::int64_t Write(CZR_SwfBitBuffer& buffer) override;
    std::uint8_t GetActionCode() const override { return 0x81; }
    void ShiftFrames(int idOffset, int depthOffset, int frameOffset) override;
    std::uint32_t GetLength() const override { return 5; }

    std::uint16_t frame;
};

class CZR_SwfActionGetUrl : public CZR_SwfActionRecord {
public:
    std::int64_t Read(CZR_SwfReader& reader) override;
    std::int64_t Write(CZR_SwfBitBuffer& buffer) override;
    std::uint8_t GetActionCode() const override { return 0x83; }
    std::uint32_t GetLength() const override;

    std::string url;
    std::string target;
};

class CZR_SwfActionStoreRegister : public CZR_SwfActionRecord {
public:
    explicit CZR_SwfActionStoreRegister(std::uint8_t registerNumber = 0)
        : registerNumber(registerNumber) {}

    std::int64_t Read(CZR_SwfReader& reader) override;
    std::int64_t Write(CZR_SwfBitBuffer& buffer) override;
    std::uint8_t GetActionCode() const override { return 0x87; }
    std::uint32_t GetLength() const override { return 4; }

    std::uint8_t registerNumber;
};

class CZR_SwfActionWaitForFrame2 : public CZR_SwfActionRecord {
public:
    explicit CZR_SwfActionWaitForFrame2(std::uint8_t skipCount = 0) : skipCount(skipCount) {}

    std::int64_t Read(CZR_SwfReader& reader) override;
    std::int64_t Write(CZR_SwfBitBuffer& buffer) override;
    std::uint8_t GetActionCode() const override { return 0x8D; }
    std::uint32_t GetLength() const override { return 4; }

    std::uint8_t skipCount;
};

class CZR_SwfActionGetUrl2 : public CZR_SwfActionRecord {
public:
    explicit CZR_SwfActionGetUrl2(std::uint8_t flags = 0) : flags(flags) {}

    std::int64_t Read(CZR_SwfReader& reader) override;
    std::int64_t Write(CZR_SwfBitBuffer& buffer) override;
    std::uint8_t GetActionCode() const override { return 0x9A; }
    std::uint32_t GetLength() const override { return 4; }

    std::uint8_t flags;
};

class CZR_SwfActionConstantPool : public CZR_SwfActionRecord {
public:
    CZR_SwfActionConstantPool() = default;
    explicit CZR_SwfActionConstantPool(const std::string& text) { AddString(text, 0); }

    std::int64_t Read(CZR_SwfReader& reader) override;
    std::int64_t Write(CZR_SwfBitBuffer& buffer) override;
    std::uint8_t GetActionCode() const override { return 0x88; }
    // Counts the retargeting suffixes too: the bytes Write produces.
    std::uint32_t GetLength() const override;
    bool WritesAsRead() const override { return declaredCount == strings.size(); }

    // Adds the text unless the pool holds it; appends when index is at or past the end.
    void AddString(const std::string& text, std::size_t index);
    int IndexOf(const std::string& text) const;
    // The last string for an index past the end; empty for an empty pool.
    std::string GetString(std::size_t index) const;
    [[nodiscard]] bool RemoveString(std::size_t index);
    void Clear();
    void SetRetarget(const char* newPrefix);

    std::vector<std::string> strings;
    std::string prefix;
    std::size_t declaredCount = 0;
};

class CZR_SwfActionWaitForFrame : public CZR_SwfActionRecord {
public:
    explicit CZR_SwfActionWaitForFrame(std::uint16_t frame = 0, std::uint8_t skipCount = 0)
        : frame(frame), skipCount(skipCount) {}

    std::int64_t Read(CZR_SwfReader& reader) override;
    std::int64_t Write(CZR_SwfBitBuffer& buffer) override;
    std::uint8_t GetActionCode() const override { return 0x8A; }
    void ShiftFrames(int idOffset, int depthOffset, int frameOffset) override;
    std::uint32_t GetLength() const override { return 6; }

    std::uint16_t frame;
    std::uint8_t skipCount;
};

class CZR_SwfActionSetTarget : public CZR_SwfActionRecord {
public:
    std::int64_t Read(CZR_SwfReader& reader) override;
    std::int64_t Write(CZR_SwfBitBuffer& buffer) override;
    std::uint8_t GetActionCode() const override { return 0x8B; }
    std::uint32_t GetLength() const override;
    // Kept only for a target that starts with a slash; null removes it.
    void SetRetarget(const char* newPrefix);

    std::string target;
    std::string prefix;
};

class CZR_SwfActionGotoLabel : public CZR_SwfActionRecord {
public:
    std::int64_t Read(CZR_SwfReader& reader) override;
    std::int64_t Write(CZR_SwfBitBuffer& buffer) override;
    std::uint8_t GetActionCode() const override { return 0x8C; }
    std::uint32_t GetLength() const override;

    std::string label;
};

// `size` is the byte count of the actions of the with-block that follows.
class CZR_SwfActionWith : public CZR_SwfActionRecord {
public:
    explicit CZR_SwfActionWith(const std::string& name = {}) : name(name) {}

    std::int64_t Read(CZR_SwfReader& reader) override;
    std::int64_t Write(CZR_SwfBitBuffer& buffer) override;
    std::uint8_t GetActionCode() const override { return 0x94; }
    std::uint32_t GetLength() const override;

    std::uint16_t size = 0;
    std::string name;
};

// A Push value: the type byte and its payload.
struct CZR_SwfPushValue {
    enum Type : std::uint8_t {
        kString = 0,
        kFloat = 1,
        kNull = 2,
        kUndefined = 3,
        kRegister = 4,
        kBoolean = 5,
        kDouble = 6,
        kInteger = 7,
        kConstant8 = 8,
        kConstant16 = 9,
    };

    // Encoded size, type byte included.
    std::uint32_t Size() const;

    std::uint8_t type = kNull;
    std::string text;
    std::uint32_t bits = 0; // float pattern, integer, register, boolean, constant index
    double number = 0;
};

class CZR_SwfActionPush : public CZR_SwfActionRecord {
public:
    CZR_SwfActionPush() = default;
    explicit CZR_SwfActionPush(const std::string& text) { AddString(text, kEnd); }
    explicit CZR_SwfActionPush(std::int32_t value) { AddInteger(value, kEnd); }
    explicit CZR_SwfActionPush(double value) { AddDouble(value, kEnd); }
    explicit CZR_SwfActionPush(bool value) { AddBoolean(value, kEnd); }
    explicit CZR_SwfActionPush(float value) { AddFloat(value, kEnd); }
    // Register, constant8 or constant16; any other type gives an empty record.
    CZR_SwfActionPush(std::uint32_t value, std::uint8_t type);

    std::int64_t Read(CZR_SwfReader& reader) override;
    std::int64_t Write(CZR_SwfBitBuffer& buffer) override;
    std::uint8_t GetActionCode() const override { return 0x96; }
    std::uint32_t GetLength() const override { return payloadLength + PrefixBytes() + 3; }
    bool WritesAsRead() const override { return !hasForeignValue; }

    static constexpr std::size_t kEnd = static_cast<std::size_t>(-1);
    // Each inserts before index (appends at or past the end); the value's encoded size.
    std::uint32_t AddString(const std::string& text, std::size_t index);
    std::uint32_t AddFloat(float value, std::size_t index);
    std::uint32_t AddNull(std::size_t index);
    std::uint32_t AddUndefined(std::size_t index);
    std::uint32_t AddRegister(std::uint8_t value, std::size_t index);
    std::uint32_t AddBoolean(bool value, std::size_t index);
    std::uint32_t AddDouble(double value, std::size_t index);
    std::uint32_t AddInteger(std::int32_t value, std::size_t index);
    std::uint32_t AddConstant8(std::uint8_t value, std::size_t index);
    std::uint32_t AddConstant16(std::uint16_t value, std::size_t index);
    [[nodiscard]] bool RemoveValue(std::size_t index);
    void Clear();
    void SetRetarget(const char* newPrefix);
    // A wide prefix in the locale's multibyte form; false (nothing changed) when it cannot be
    // converted.
    [[nodiscard]] bool SetRetargetWide(const wchar_t* newPrefix);
    // The bytes the prefix adds to the strings held now.
    std::uint32_t PrefixBytes() const;

    std::vector<CZR_SwfPushValue> values;
    std::uint32_t payloadLength = 0;
    std::string prefix;
    // A type byte above 9 was read; it is kept as null, so the record is not written as read.
    bool hasForeignValue = false;

private:
    std::uint32_t Insert(CZR_SwfPushValue value, std::size_t index);
};

// BranchAlways and BranchIfTrue. The span is the run of records the branch jumps over, as
// indices into the list that holds it (the list resolves it); a list writes a zero offset as
// the bytes of the span.
class CZR_SwfActionBranch : public CZR_SwfActionRecord {
public:
    explicit CZR_SwfActionBranch(std::int16_t offset = 0) : offset(offset) {}
    CZR_SwfActionBranch(const CZR_SwfActionBranch& other)
        : CZR_SwfActionRecord(), offset(other.offset) {}
    CZR_SwfActionBranch& operator=(const CZR_SwfActionBranch& other) {
        offset = other.offset;
        return *this;
    }

    std::int64_t Read(CZR_SwfReader& reader) override;
    std::int64_t Write(CZR_SwfBitBuffer& buffer) override;
    std::uint32_t GetLength() const override { return 5; }
    CZR_SwfActionBranch* AsBranch() override { return this; }
    // Code, length and the given offset.
    void WriteWithOffset(CZR_SwfBitBuffer& buffer, std::int16_t written) const;

    std::int16_t offset;
    std::size_t spanBegin = 0;
    std::size_t spanEnd = 0;
    // The span's lengths add up to the offset exactly.
    bool spanExact = false;
};

class CZR_SwfActionBranchAlways : public CZR_SwfActionBranch {
public:
    using CZR_SwfActionBranch::CZR_SwfActionBranch;
    std::uint8_t GetActionCode() const override { return 0x99; }
};

class CZR_SwfActionBranchIfTrue : public CZR_SwfActionBranch {
public:
    using CZR_SwfActionBranch::CZR_SwfActionBranch;
    std::uint8_t GetActionCode() const override { return 0x9D; }
};

// Built by callers; the list reader keeps code 0x9B as a generic record.
class CZR_SwfActionDefineFunction : public CZR_SwfActionRecord {
public:
    explicit CZR_SwfActionDefineFunction(const std::string& name = {}) : name(name) {}

    std::int64_t Read(CZR_SwfReader& reader) override;
    std::int64_t Write(CZR_SwfBitBuffer& buffer) override;
    std::uint8_t GetActionCode() const override { return 0x9B; }
    std::uint32_t GetLength() const override { return PayloadLength() + 3; }

    void AddParam(const std::string& param, std::size_t index);
    [[nodiscard]] bool SetParam(const std::string& param, std::size_t index);
    [[nodiscard]] bool RemoveParam(std::size_t index);
    // The last parameter for an index past the end; empty when there are none.
    std::string GetParam(std::size_t index) const;
    void Clear();
    std::uint32_t PayloadLength() const;

    std::string name;
    std::vector<std::string> params;
    std::uint16_t codeSize = 0;
};

class CZR_SwfActionGotoFrame2 : public CZR_SwfActionRecord {
public:
    explicit CZR_SwfActionGotoFrame2(std::uint8_t flags = 0) : flags(flags) {}

    std::int64_t Read(CZR_SwfReader& reader) override;
    std::int64_t Write(CZR_SwfBitBuffer& buffer) override;
    std::uint8_t GetActionCode() const override { return 0x9F; }
    std::uint32_t GetLength() const override;

    void SetPlay(bool play);
    void SetTagEnd(std::uint64_t end) { tagEnd = end; }
    bool HasSceneBias() const { return (flags & 0x02) != 0; }

    // The length field the flags call for: the flags byte, and the scene bias when they say so.
    static std::uint16_t DeclaredLength(std::uint8_t flags) { return (flags & 0x02) != 0 ? 3 : 1; }
    // Whether the zero byte at `at`, just after the fields, belongs to the record: it does when
    // the body is known to end after it (tagEnd, 0: not known).
    static bool TakesTrailingZero(std::span<const std::uint8_t> data, std::uint64_t at,
                                  std::uint64_t tagEnd) {
        return tagEnd != 0 && at + 1 < tagEnd && at < data.size() && data[at] == 0;
    }

    std::uint8_t flags;
    std::uint16_t sceneBias = 0;
    std::uint64_t tagEnd = 0;
    bool trailingZero = false;
};

// The record for an action code as the list readers create it.
std::unique_ptr<CZR_SwfActionRecord> CreateActionRecord(std::uint8_t code);

} // namespace swftk
