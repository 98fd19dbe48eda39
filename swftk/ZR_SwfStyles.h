#pragma once

#include "swftk/ZR_SwfObj.h"
#include "swftk/ZR_SwfRecords.h"

#include <cstdint>
#include <memory>
#include <utility>
#include <vector>

namespace swftk {

// Fill types.
enum : std::uint8_t {
    kSwfFillSolid = 0x00,
    kSwfFillLinearGradient = 0x10,
    kSwfFillRadialGradient = 0x12,
    kSwfFillRepeatingBitmap = 0x40,
    kSwfFillClippedBitmap = 0x41,
    kSwfFillRepeatingBitmapHard = 0x42,
    kSwfFillClippedBitmapHard = 0x43,
};

// A style or gradient record held in place in its array, so that the array is one block rather
// than an object per entry. Used like the owning pointer it stands for (get, ->, *, tested as a
// bool); it always holds an entry. Taking an owned entry moves it in; a null one gives a default
// entry.
template <class Entry> class CZR_SwfInPlace {
public:
    CZR_SwfInPlace() = default;
    template <class... Args>
    explicit CZR_SwfInPlace(std::in_place_t, Args&&... args) : held(std::forward<Args>(args)...) {}
    // Implicit, so that an array still takes the owned entries its callers hand it.
    CZR_SwfInPlace(std::unique_ptr<Entry> entry) {
        if (entry) {
            held = std::move(*entry);
        }
    }
    CZR_SwfInPlace& operator=(std::unique_ptr<Entry> entry) {
        held = entry ? std::move(*entry) : Entry();
        return *this;
    }

    [[nodiscard]] Entry* get() { return &held; }
    [[nodiscard]] const Entry* get() const { return &held; }
    Entry* operator->() { return &held; }
    const Entry* operator->() const { return &held; }
    Entry& operator*() { return held; }
    const Entry& operator*() const { return held; }
    explicit operator bool() const { return true; }

private:
    Entry held;
};

// GRADRECORD. Colours are RGBA when hasAlpha, RGB otherwise.
class CZR_SwfGradientRecord : public CZR_SwfObj {
public:
    CZR_SwfGradientRecord() = default;
    CZR_SwfGradientRecord(std::uint8_t ratio, std::unique_ptr<CZR_SwfColor> color, bool hasAlpha);
    // Packed 0x00BBGGRR.
    CZR_SwfGradientRecord(std::uint8_t ratio, std::uint32_t color, bool hasAlpha);
    CZR_SwfGradientRecord(const CZR_SwfGradientRecord& other);
    CZR_SwfGradientRecord& operator=(const CZR_SwfGradientRecord& other);
    CZR_SwfGradientRecord(CZR_SwfGradientRecord&&) noexcept = default;
    CZR_SwfGradientRecord& operator=(CZR_SwfGradientRecord&&) noexcept = default;

    std::int64_t Read(CZR_SwfReader& reader) override;
    // A record without a colour gets the default black colour first.
    std::int64_t Write(CZR_SwfBitBuffer& buffer) override;

    // Held in place; the small fields after it share its tail padding.
    [[no_unique_address]] CZR_SwfColorSlot color;
    std::uint8_t ratio = 0;
    bool hasAlpha = false;
};

// GRADIENT: a byte holding the record count in its low four bits (spread and interpolation
// modes in the high four, kept as read), and the records.
class CZR_SwfGradient : public CZR_SwfObj {
public:
    CZR_SwfGradient() = default;
    CZR_SwfGradient(const CZR_SwfGradient& other);
    CZR_SwfGradient& operator=(const CZR_SwfGradient& other);

    std::int64_t Read(CZR_SwfReader& reader) override;
    // Writes at most 15 records, the most the count bits hold.
    std::int64_t Write(CZR_SwfBitBuffer& buffer) override;
    // Black to white.
    void SetDefault();

    static constexpr std::size_t kMaxRecords = 15;

    bool hasAlpha = false;
    // The high four bits of the count byte.
    std::uint8_t modes = 0;
    std::vector<CZR_SwfInPlace<CZR_SwfGradientRecord>> records;
};

// FILLSTYLE.
class CZR_SwfFillStyle : public CZR_SwfObj {
public:
    explicit CZR_SwfFillStyle(bool hasAlpha = false) : hasAlpha(hasAlpha) {}
    CZR_SwfFillStyle(const CZR_SwfFillStyle& other);
    CZR_SwfFillStyle& operator=(const CZR_SwfFillStyle& other);
    CZR_SwfFillStyle(CZR_SwfFillStyle&&) noexcept = default;
    CZR_SwfFillStyle& operator=(CZR_SwfFillStyle&&) noexcept = default;

    std::int64_t Read(CZR_SwfReader& reader) override;
    // A missing colour, matrix or gradient is written as black, the default matrix or an empty
    // gradient, so the record always has the layout its type announces.
    std::int64_t Write(CZR_SwfBitBuffer& buffer) override;

    // Held in place, so a solid fill is one object; the small fields after it share its tail
    // padding.
    [[no_unique_address]] CZR_SwfColorSlot color;
    bool hasAlpha;
    std::uint8_t type = kSwfFillSolid;
    std::uint16_t bitmapId = 0;
    std::unique_ptr<CZR_SwfGradient> gradient;
    std::unique_ptr<CZR_SwfMatrix> matrix;
};

// FILLSTYLEARRAY. A count of 255 or more is written as 0xFF and a 16-bit count, except where
// extendedCount is clear (the first shape tag, whose count byte has no escape).
class CZR_SwfFillStyleArray : public CZR_SwfObj {
public:
    explicit CZR_SwfFillStyleArray(bool hasAlpha = false) : hasAlpha(hasAlpha) {}
    CZR_SwfFillStyleArray(const CZR_SwfFillStyleArray& other);
    CZR_SwfFillStyleArray& operator=(const CZR_SwfFillStyleArray& other);

    std::int64_t Read(CZR_SwfReader& reader) override;
    // Writes the number of entries, which every builder keeps in `count`.
    std::int64_t Write(CZR_SwfBitBuffer& buffer) override;
    void Add(std::unique_ptr<CZR_SwfFillStyle> style);
    void ShiftCharacterIds(int idOffset, int depthOffset, int frameOffset);

    std::uint16_t count = 0;
    std::vector<CZR_SwfInPlace<CZR_SwfFillStyle>> styles;
    bool hasAlpha;
    bool extendedCount = true;
};

// LINESTYLE.
class CZR_SwfLineStyle : public CZR_SwfObj {
public:
    // The colour is copied in place as it is, RGB or RGBA.
    CZR_SwfLineStyle(std::uint16_t width = 0, std::unique_ptr<CZR_SwfColor> color = nullptr,
                     bool hasAlpha = false);
    CZR_SwfLineStyle(const CZR_SwfLineStyle& other);
    CZR_SwfLineStyle& operator=(const CZR_SwfLineStyle& other);
    CZR_SwfLineStyle(CZR_SwfLineStyle&&) noexcept = default;
    CZR_SwfLineStyle& operator=(CZR_SwfLineStyle&&) noexcept = default;

    std::int64_t Read(CZR_SwfReader& reader) override;
    // Without a colour the line is written black.
    std::int64_t Write(CZR_SwfBitBuffer& buffer) override;

    // Held in place; the small fields after it share its tail padding.
    [[no_unique_address]] CZR_SwfColorSlot color;
    std::uint16_t width;
    bool hasAlpha;
};

// LINESTYLEARRAY; counts as for the fill style array.
class CZR_SwfLineStyleArray : public CZR_SwfObj {
public:
    explicit CZR_SwfLineStyleArray(bool hasAlpha = false) : hasAlpha(hasAlpha) {}
    CZR_SwfLineStyleArray(const CZR_SwfLineStyleArray& other);
    CZR_SwfLineStyleArray& operator=(const CZR_SwfLineStyleArray& other);

    std::int64_t Read(CZR_SwfReader& reader) override;
    std::int64_t Write(CZR_SwfBitBuffer& buffer) override;
    void Add(std::unique_ptr<CZR_SwfLineStyle> style);

    std::uint16_t count = 0;
    std::vector<CZR_SwfInPlace<CZR_SwfLineStyle>> styles;
    bool hasAlpha;
    bool extendedCount = true;
};

// Style array counts: a byte, or 0xFF and a 16-bit count where the escape is allowed.
std::uint16_t ReadStyleCount(CZR_SwfReader& reader, bool extended);
void WriteStyleCount(CZR_SwfBitBuffer& buffer, std::size_t count, bool extended);

} // namespace swftk
