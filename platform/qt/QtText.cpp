/*
 * Draws and measures toolbox text with Qt fonts. Draw renders the string once into an off-screen
 * image, reads each pixel's alpha as coverage and blends the style's colour over the port's pixels
 * through GetCPixel and SetCPixel. Width measures with the same FontFor font, so a measured width
 * matches a drawn one. Install hands both functions to the toolbox; Uninstall sets a
 * default-constructed renderer.
 */
#include "platform/qt/QtText.h"

#include "platform/toolbox/QuickDraw.h"

#include <QFont>
#include <QFontDatabase>
#include <QFontMetrics>
#include <QGuiApplication>
#include <QImage>
#include <QPainter>

#include <algorithm>

namespace zr::qt {

namespace {

QFont FontFor(const tb::TextStyle& style) {
    QFont font = style.font == tb::kFontIDSystem
                     ? QGuiApplication::font()
                     : QFontDatabase::systemFont(QFontDatabase::GeneralFont);
    // Qt takes only a positive pixel size, so a size of zero or less becomes one pixel.
    font.setPixelSize(std::max<int>(1, style.size));
    font.setBold(style.face & tb::bold);
    font.setItalic(style.face & tb::italic);
    font.setUnderline(style.face & tb::underline);
    return font;
}

// Blends in 8 bits and widens back to 16 by multiplying by 257, so 255 maps to 0xFFFF. Example:
// black over white at alpha 128 gives (0 + 255 * 127) / 255 = 127, then 127 * 257 = 32639.
uint16_t Blend(uint16_t under, int over8, int alpha) {
    const int under8 = under >> 8;
    return uint16_t((over8 * alpha + under8 * (255 - alpha)) / 255 * 257);
}

// Draws the text with its baseline at the pen of the current port, pixel by pixel through the
// port's own drawing so that its clip holds.
void Draw(tb::GrafPtr, tb::Point pen, const std::string& text, const tb::TextStyle& style) {
    const QString string = QString::fromUtf8(text.data(), qsizetype(text.size()));
    const QFont font = FontFor(style);
    const QFontMetrics metrics(font);
    const int width = metrics.horizontalAdvance(string);
    const int height = metrics.ascent() + metrics.descent();
    // Empty text, or a font with no height, draws nothing.
    if (width <= 0 || height <= 0)
        return;
    QImage glyphs(width, height, QImage::Format_ARGB32);
    glyphs.fill(Qt::transparent);
    QPainter painter(&glyphs);
    painter.setFont(font);
    painter.setPen(Qt::black); // coverage only: the colour comes from the style
    painter.drawText(0, metrics.ascent(), string);
    painter.end();
    // Only the top 8 bits of each channel are used, matching Blend's 8-bit arithmetic.
    const int red = style.color.red >> 8, green = style.color.green >> 8,
              blue = style.color.blue >> 8;
    for (int y = 0; y < height; ++y)
        for (int x = 0; x < width; ++x) {
            const int alpha = qAlpha(glyphs.pixel(x, y));
            if (alpha == 0)
                continue;
            // Row y of the image lies ascent rows above the baseline, so image row ascent lands on
            // pen.v.
            const int h = pen.h + x, v = pen.v - metrics.ascent() + y;
            // The pixel calls take 16-bit coordinates; a pixel outside that range is skipped.
            if (h < -32768 || h > 32767 || v < -32768 || v > 32767)
                continue;
            tb::RGBColor under;
            tb::GetCPixel(int16_t(h), int16_t(v), &under);
            tb::SetCPixel(int16_t(h), int16_t(v),
                          tb::RGBColor{Blend(under.red, red, alpha),
                                       Blend(under.green, green, alpha),
                                       Blend(under.blue, blue, alpha)});
        }
}

int Width(const std::string& text, const tb::TextStyle& style) {
    return QFontMetrics(FontFor(style))
        .horizontalAdvance(QString::fromUtf8(text.data(), qsizetype(text.size())));
}

} // namespace

void InstallQtTextRenderer() {
    tb::SetTextRenderer(tb::TextRenderer{Draw, Width});
}

void UninstallQtTextRenderer() {
    tb::SetTextRenderer(tb::TextRenderer{});
}

} // namespace zr::qt
