#include "platform/qt/QtFonts.h"

#include "platform/toolbox/Fonts.h"

#include <QFontDatabase>
#include <QFontMetricsF>
#include <QStringList>
#include <cmath>

#include <memory>

namespace zr::qt {

namespace {

tb::Fixed ToFixed(qreal pixels) {
    return tb::Fixed(pixels * tb::kFixed1 + (pixels < 0 ? -0.5 : 0.5));
}

QFont FontOf(const tb::FontDescription& d) {
    QFont font = d.family.empty() ? QFontDatabase::systemFont(QFontDatabase::GeneralFont)
                                  : QFont(QString::fromStdString(d.family));
    font.setPixelSize(std::max(1, d.size));
    font.setBold(d.face & tb::bold);
    font.setItalic(d.face & tb::italic);
    font.setUnderline(d.face & tb::underline);
    return font;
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
        if (font.size <= 0)
            return {};
        QFontMetricsF m(FontOf(font));
        return {ToFixed(m.ascent()), ToFixed(m.descent()), ToFixed(m.leading())};
    }
    bool Glyph(const tb::FontDescription& font, char32_t ch, tb::GlyphMetricsRec* out) override {
        if (!out || font.size <= 0 || ch < 32 || ch > 0xFFFF)
            return false;
        QFontMetricsF m(FontOf(font));
        QChar c{char16_t(ch)};
        if (!m.inFont(c))
            return false;
        QRectF ink = m.tightBoundingRect(QString(c));
        out->advance = ToFixed(m.horizontalAdvance(c));
        out->leftSideBearing = ToFixed(m.leftBearing(c));
        out->boundsLeft = int(std::floor(ink.left()));
        out->boundsRight = int(std::ceil(ink.right()));
        return true;
    }
    int TextWidth(const tb::FontDescription& font, const std::string& text) override {
        if (font.size <= 0)
            return 0;
        return int(std::lround(
            QFontMetricsF(FontOf(font)).horizontalAdvance(QString::fromStdString(text))));
    }
};

std::unique_ptr<QtFontEngine> g_engine;

} // namespace

void InstallQtFontEngine() {
    g_engine = std::make_unique<QtFontEngine>();
    tb::SetFontEngine(g_engine.get());
}

void UninstallQtFontEngine() {
    if (tb::GetFontEngine() == g_engine.get())
        tb::SetFontEngine(nullptr);
    g_engine.reset();
}

} // namespace zr::qt
