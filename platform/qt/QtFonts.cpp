/*
 * Measures and draws toolbox text with Qt fonts. FontOf turns a toolbox font description into a
 * QFont, sized in pixels, and QtFontEngine answers family, metric and glyph queries from it.
 * DrawPortText renders text into a transparent image and blends each covered pixel into the
 * current port through GetCPixel and SetCPixel. InstallQtFonts must run before the toolbox asks
 * for metrics, and UninstallQtFonts unhooks the engine before freeing it.
 */
#include "platform/qt/QtFonts.h"

#include "platform/toolbox/Fonts.h"
#include "platform/toolbox/QuickDraw.h"

#include <QFontDatabase>
#include <QFontMetricsF>
#include <QImage>
#include <QPainter>
#include <QStringList>

#include <algorithm>
#include <cmath>
#include <memory>

namespace zr::qt {

namespace {

// Adding ±0.5 before the truncating conversion rounds half away from zero: -2.6 becomes -3.1 and
// then -3.
tb::Fixed ToFixed(qreal pixels) {
    return tb::Fixed(pixels * tb::kFixed1 + (pixels < 0 ? -0.5 : 0.5));
}

QFont FontOf(const tb::FontDescription& d) {
    QFont font = d.family.empty() ? QFontDatabase::systemFont(QFontDatabase::GeneralFont)
                                  : QFont(QString::fromStdString(d.family));
    // Sizes below 1 pixel are raised to 1, because the port path reaches here without the size
    // checks the engine makes.
    font.setPixelSize(std::max(1, d.size));
    font.setBold(d.face & tb::bold);
    font.setItalic(d.face & tb::italic);
    font.setUnderline(d.face & tb::underline);
    return font;
}

QString FromUtf8(const std::string& text) {
    return QString::fromUtf8(text.data(), qsizetype(text.size()));
}

int WidthOf(const QFont& font, const std::string& text) {
    return int(std::lround(QFontMetricsF(font).horizontalAdvance(FromUtf8(text))));
}

class QtFontEngine final : public tb::FontEngine {
public:
    std::string SystemFamily() override {
        return QFontDatabase::systemFont(QFontDatabase::GeneralFont).family().toStdString();
    }
    bool HasFamily(const std::string& name) override {
        return QFontDatabase::families().contains(QString::fromStdString(name));
    }
    tb::FontMetricsRec Metrics(const tb::FontDescription& font) override {
        // A non-positive size gets zero metrics rather than a clamped font's.
        if (font.size <= 0)
            return {};
        QFontMetricsF m(FontOf(font));
        return {ToFixed(m.ascent()), ToFixed(m.descent()), ToFixed(m.leading())};
    }
    bool Glyph(const tb::FontDescription& font, char32_t ch, tb::GlyphMetricsRec* out) override {
        // Only characters from space up to 0xFFFF fit in one QChar; control characters and
        // characters beyond 0xFFFF are refused.
        if (!out || font.size <= 0 || ch < 32 || ch > 0xFFFF)
            return false;
        QFontMetricsF m(FontOf(font));
        QChar c{char16_t(ch)};
        if (!m.inFont(c))
            return false;
        // The ink bounds are rounded outward (floor on the left, ceil on the right), so the
        // integer box covers every inked pixel.
        QRectF ink = m.tightBoundingRect(QString(c));
        out->advance = ToFixed(m.horizontalAdvance(c));
        out->leftSideBearing = ToFixed(m.leftBearing(c));
        out->boundsLeft = int(std::floor(ink.left()));
        out->boundsRight = int(std::ceil(ink.right()));
        return true;
    }
    int TextWidth(const tb::FontDescription& font, const std::string& text) override {
        return font.size <= 0 ? 0 : WidthOf(FontOf(font), text);
    }
    std::vector<tb::FontFamilyFaces> InstalledFamilies() override {
        std::vector<tb::FontFamilyFaces> out;
        for (const QString& family : QFontDatabase::families()) {
            // Private families are kept out of the installed list.
            if (QFontDatabase::isPrivateFamily(family))
                continue;
            tb::FontFamilyFaces entry{family.toStdString(), {}};
            for (const QString& style : QFontDatabase::styles(family))
                entry.faces.push_back(tb::FontFace{style.toStdString(), FaceOf(family, style)});
            out.push_back(std::move(entry));
        }
        return out;
    }

private:
    // Only bold and italic come from the font database; underline is no style of a font file.
    static uint8_t FaceOf(const QString& family, const QString& style) {
        return uint8_t((QFontDatabase::bold(family, style) ? tb::bold : 0) |
                       (QFontDatabase::italic(family, style) ? tb::italic : 0));
    }
};

// The toolbox holds only a raw pointer to this engine, so the engine is freed only after the
// pointer is taken back.
std::unique_ptr<QtFontEngine> g_engine;

// A port's font: its family number as the font layer describes it.
QFont PortFont(const tb::TextStyle& style) {
    return FontOf(tb::DescribeFont(style.font, style.size, style.face));
}

// Blends 8-bit channels by coverage and widens the result to 16 bits by 257. For example, white
// under (under8 255) with black over at alpha 128 gives 255*127/255 = 127, which becomes 32639.
uint16_t Blend(uint16_t under, int over8, int alpha) {
    const int under8 = under >> 8;
    return uint16_t((over8 * alpha + under8 * (255 - alpha)) / 255 * 257);
}

// Draws the text with its baseline at the pen of the current port, pixel by pixel through the
// port's own drawing so that its clip holds.
void DrawPortText(tb::GrafPtr, tb::Point pen, const std::string& text, const tb::TextStyle& style) {
    const QString string = FromUtf8(text);
    const QFont font = PortFont(style);
    const QFontMetrics metrics(font);
    const int width = metrics.horizontalAdvance(string);
    const int height = metrics.ascent() + metrics.descent();
    if (width <= 0 || height <= 0)
        return;
    // The glyphs are drawn in black on a transparent image, so each pixel's alpha is its coverage.
    QImage glyphs(width, height, QImage::Format_ARGB32);
    glyphs.fill(Qt::transparent);
    QPainter painter(&glyphs);
    painter.setFont(font);
    painter.setPen(Qt::black); // coverage only: the colour comes from the style
    painter.drawText(0, metrics.ascent(), string);
    painter.end();
    // The style's 16-bit channels are cut to 8 bits for Blend.
    const int red = style.color.red >> 8, green = style.color.green >> 8,
              blue = style.color.blue >> 8;
    for (int y = 0; y < height; ++y)
        for (int x = 0; x < width; ++x) {
            const int alpha = qAlpha(glyphs.pixel(x, y));
            if (alpha == 0)
                continue;
            // Row 0 of the image lies ascent pixels above the baseline at the pen.
            const int h = pen.h + x, v = pen.v - metrics.ascent() + y;
            // Pixels outside the 16-bit coordinate range the pixel calls take are skipped.
            if (h < -32768 || h > 32767 || v < -32768 || v > 32767)
                continue;
            tb::RGBColor under;
            // The pixel underneath is read back so that anti-aliased edges blend over what the
            // port already shows.
            tb::GetCPixel(int16_t(h), int16_t(v), &under);
            tb::SetCPixel(int16_t(h), int16_t(v),
                          tb::RGBColor{Blend(under.red, red, alpha),
                                       Blend(under.green, green, alpha),
                                       Blend(under.blue, blue, alpha)});
        }
}

int PortTextWidth(const std::string& text, const tb::TextStyle& style) {
    return WidthOf(PortFont(style), text);
}

} // namespace

void InstallQtFonts() {
    g_engine = std::make_unique<QtFontEngine>();
    tb::SetFontEngine(g_engine.get());
    tb::SetTextRenderer(tb::TextRenderer{DrawPortText, PortTextWidth});
}

void UninstallQtFonts() {
    tb::SetTextRenderer(tb::TextRenderer{});
    // The engine is cleared only if it is still this one, so an engine installed since is left in
    // place.
    if (tb::GetFontEngine() == g_engine.get())
        tb::SetFontEngine(nullptr);
    // Freed last, once the toolbox no longer points to it.
    g_engine.reset();
}

} // namespace zr::qt
