#include "platform/qt/QtStyle.h"

#include <QApplication>
#include <QIconEngine>
#include <QPainter>
#include <QPointer>
#include <QProxyStyle>
#include <QWidget>

namespace zr::qt {

namespace {

// An icon the base style makes the first time it is drawn or measured. Qt hands this engine sizes
// in device pixels already, so the made icon is asked at a ratio of one.
class DeferredIconEngine : public QIconEngine {
public:
    DeferredIconEngine(const QProxyStyle* style, QStyle::StandardPixmap which,
                       const QWidget* widget)
        : style_(const_cast<QProxyStyle*>(style)), which_(which),
          widget_(const_cast<QWidget*>(widget)) {}

    QIconEngine* clone() const override { return new DeferredIconEngine(*this); }
    QString key() const override { return QStringLiteral("DeferredIconEngine"); }

    void paint(QPainter* painter, const QRect& rect, QIcon::Mode mode,
               QIcon::State state) override {
        Icon().paint(painter, rect, Qt::AlignCenter, mode, state);
    }
    QPixmap pixmap(const QSize& size, QIcon::Mode mode, QIcon::State state) override {
        return Icon().pixmap(size, 1.0, mode, state);
    }
    QSize actualSize(const QSize& size, QIcon::Mode mode, QIcon::State state) override {
        return Icon().pixmap(size, 1.0, mode, state).size();
    }
    QList<QSize> availableSizes(QIcon::Mode mode, QIcon::State state) override {
        return Icon().availableSizes(mode, state);
    }

private:
    const QIcon& Icon() {
        if (!made_ && style_) {
            icon_ = style_->baseStyle()->standardIcon(which_, nullptr, widget_);
            made_ = true;
        }
        return icon_;
    }

    QPointer<QProxyStyle> style_;
    QStyle::StandardPixmap which_;
    QPointer<QWidget> widget_;
    QIcon icon_;
    bool made_ = false;
};

class DeferredIconStyle : public QProxyStyle {
public:
    using QProxyStyle::QProxyStyle;

    QIcon standardIcon(StandardPixmap which, const QStyleOption* option,
                       const QWidget* widget) const override {
        // The bars ask without an option; one given could not be kept for later.
        if (option || (which != SP_ToolBarHorizontalExtensionButton &&
                       which != SP_ToolBarVerticalExtensionButton))
            return QProxyStyle::standardIcon(which, option, widget);
        return QIcon(new DeferredIconEngine(this, which, widget));
    }
};

} // namespace

void InstallQtStyle() {
    QStyle* current = QApplication::style();
    if (!current || dynamic_cast<DeferredIconStyle*>(current))
        return;
    // The proxy takes the current style as its base, so setting it does not delete that style.
    QApplication::setStyle(new DeferredIconStyle(current));
}

} // namespace zr::qt
