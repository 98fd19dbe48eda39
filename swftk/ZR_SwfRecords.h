#pragma once

#include "swftk/ZR_SwfObj.h"

#include <cstddef>
#include <cstdint>
#include <variant>

namespace swftk {

// RECT, twips.
class CZR_SwfRect : public CZR_SwfObj {
public:
    CZR_SwfRect(std::int32_t xmin = 0, std::int32_t ymin = 0, std::int32_t xmax = 0,
                std::int32_t ymax = 0)
        : xmin(xmin), xmax(xmax), ymin(ymin), ymax(ymax) {}

    // Both minima first; pixels are stored as twips when inPixels.
    void Set(std::int32_t xmin, std::int32_t ymin, std::int32_t xmax, std::int32_t ymax,
             bool inPixels);
    std::int64_t Read(CZR_SwfReader& reader) override;
    std::int64_t Write(CZR_SwfBitBuffer& buffer) override;

    std::int32_t xmin, xmax, ymin, ymax;
};

// RGB.
class CZR_SwfColor : public CZR_SwfObj {
public:
    CZR_SwfColor(std::uint8_t red = 0, std::uint8_t green = 0, std::uint8_t blue = 0)
        : red(red), green(green), blue(blue) {}

    std::int64_t Read(CZR_SwfReader& reader) override;
    std::int64_t Write(CZR_SwfBitBuffer& buffer) override;
    // Copies red, green and blue only.
    virtual void SetRgb(const CZR_SwfColor& other);

    std::uint8_t red, green, blue;
};

// RGBA.
class CZR_SwfColorAlpha : public CZR_SwfColor {
public:
    CZR_SwfColorAlpha(std::uint8_t red = 0, std::uint8_t green = 0, std::uint8_t blue = 0,
                      std::uint8_t alpha = 0)
        : CZR_SwfColor(red, green, blue), alpha(alpha) {}

    std::int64_t Read(CZR_SwfReader& reader) override;
    std::int64_t Write(CZR_SwfBitBuffer& buffer) override;

    std::uint8_t alpha;
};

// An RGB or RGBA colour held in place, or none: a style's colour without a heap object of its
// own. Used like the owning pointer it stands for (get, ->, *, tested as a bool); assigning a
// colour keeps its kind.
class CZR_SwfColorSlot {
public:
    CZR_SwfColorSlot& operator=(const CZR_SwfColor& color);
    CZR_SwfColorSlot& operator=(std::nullptr_t) {
        held = std::monostate{};
        return *this;
    }
    // Opaque black, RGBA when hasAlpha.
    CZR_SwfColor& Emplace(bool hasAlpha);

    [[nodiscard]] CZR_SwfColor* get();
    [[nodiscard]] const CZR_SwfColor* get() const;
    CZR_SwfColor* operator->() { return get(); }
    const CZR_SwfColor* operator->() const { return get(); }
    CZR_SwfColor& operator*() { return *get(); }
    const CZR_SwfColor& operator*() const { return *get(); }
    explicit operator bool() const { return !std::holds_alternative<std::monostate>(held); }

private:
    // Potentially overlapping, so that a holder's next small fields may take its tail padding.
    [[no_unique_address]] std::variant<std::monostate, CZR_SwfColor, CZR_SwfColorAlpha> held;
};

// MATRIX: 16.16 scale and rotate terms, translation in twips.
class CZR_SwfMatrix : public CZR_SwfObj {
public:
    std::int64_t Read(CZR_SwfReader& reader) override;
    std::int64_t Write(CZR_SwfBitBuffer& buffer) override;

    void SetIdentity();
    void SetRotateSkew0(std::int32_t value, bool rotate);
    void SetRotateSkew1(std::int32_t value, bool rotate);
    void SetRotateSkew(std::int32_t value, std::int32_t second, bool rotate);
    float GetRotateSkew(bool second) const;

    std::int32_t scaleX = 0, scaleY = 0, rotateSkew0 = 0, rotateSkew1 = 0;
    std::int32_t translateX = 0, translateY = 0;
    bool hasScale = false, hasRotate = false;
};

// A new matrix owned by the caller; angles in degrees.
CZR_SwfMatrix* CreateMatrix(std::int32_t translateX, std::int32_t translateY, double scaleX,
                            double scaleY, double angleX, double angleY);

// CXFORM: multiply terms 256 = 1.0.
class CZR_SwfColorTransform : public CZR_SwfObj {
public:
    std::int64_t Read(CZR_SwfReader& reader) override;
    std::int64_t Write(CZR_SwfBitBuffer& buffer) override;

    virtual void Reset();
    virtual void SetMultiply(std::int32_t red, std::int32_t green, std::int32_t blue);
    // Colours are packed 0x00BBGGRR.
    virtual void SetSolidColor(std::uint32_t color);
    virtual void SetBrightness(float factor);
    virtual void SetTint(std::uint32_t color);

    std::int32_t redMult = 0, greenMult = 0, blueMult = 0;
    std::int32_t redAdd = 0, greenAdd = 0, blueAdd = 0;
    bool hasAdd = false, hasMult = false;
};

// CXFORMWITHALPHA.
class CZR_SwfColorTransformAlpha : public CZR_SwfColorTransform {
public:
    std::int64_t Read(CZR_SwfReader& reader) override;
    std::int64_t Write(CZR_SwfBitBuffer& buffer) override;

    using CZR_SwfColorTransform::SetMultiply;
    void Reset() override;
    void SetSolidColor(std::uint32_t color) override;
    void SetBrightness(float factor) override;
    void SetTint(std::uint32_t color) override;
    void SetAlphaMultiply(std::int32_t value, bool resetRgb);
    void SetMultiply(std::int32_t red, std::int32_t green, std::int32_t blue, std::int32_t alpha);
    void SetAlpha(float factor);

    std::int32_t alphaMult = 0, alphaAdd = 0;
};

} // namespace swftk
