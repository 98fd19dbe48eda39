#include "platform/qt/QtServices.h"

#include "platform/toolbox/FontPanel.h"

#include <QApplication>
#include <QFontDialog>
#include <QSignalBlocker>

namespace zr::qt {

namespace {

// The font panel: a modeless font dialog without OK and Cancel, as the panel has none. Each font
// the user settles on in it is a choice; closing it is the panel closing.
class FontPanel {
public:
    void Present(bool visible, const tb::FontPanelSelection& current) {
        if (!visible) {
            if (dialog_) {
                const QSignalBlocker blocker(dialog_);
                dialog_->hide();
            }
            return;
        }
        if (!dialog_ && !Make())
            return;
        Show(current);
    }

    void Drop() {
        delete dialog_;
        dialog_ = nullptr;
    }

private:
    bool Make() {
        if (!QApplication::instance())
            return false;
        dialog_ = new QFontDialog;
        dialog_->setObjectName(QStringLiteral("zrFontPanel"));
        dialog_->setWindowTitle(QStringLiteral("Fonts"));
        dialog_->setOptions(QFontDialog::DontUseNativeDialog | QFontDialog::NoButtons);
        dialog_->setModal(false);
        QObject::connect(dialog_, &QFontDialog::currentFontChanged,
                         [](const QFont& font) { tb::input::FontPanelChoose(ChoiceOf(font)); });
        QObject::connect(dialog_, &QDialog::finished, [] { tb::input::FontPanelClosed(); });
        return true;
    }

    void Show(const tb::FontPanelSelection& current) {
        QFont font = dialog_->currentFont();
        std::string family;
        if (current.family && tb::FMGetFontFamilyName(*current.family, &family))
            font.setFamily(QString::fromStdString(family));
        if (current.style) {
            font.setBold(*current.style & tb::bold);
            font.setItalic(*current.style & tb::italic);
            font.setUnderline(*current.style & tb::underline);
        }
        if (current.size && *current.size > 0)
            font.setPointSize(*current.size);
        {
            const QSignalBlocker blocker(dialog_);
            dialog_->setCurrentFont(font);
        }
        dialog_->show();
        dialog_->raise();
    }

    static tb::FontPanelSelection ChoiceOf(const QFont& font) {
        tb::FontPanelSelection choice;
        const tb::FMFontFamily family = tb::FMGetFontFamilyFromName(font.family().toStdString());
        if (family != tb::kFMSystemFontFamily)
            choice.family = family;
        choice.style =
            tb::FMFontStyle((font.bold() ? tb::bold : 0) | (font.italic() ? tb::italic : 0) |
                            (font.underline() ? tb::underline : 0));
        const int points = font.pointSize() > 0 ? font.pointSize() : font.pixelSize();
        if (points > 0 && points <= 0x7FFF)
            choice.size = int16_t(points);
        return choice;
    }

    // Freed when the backend stops; a process that ends with the backend running leaves it to
    // the application, like every other window (nothing is destroyed after QApplication).
    QFontDialog* dialog_ = nullptr;
};

FontPanel g_panel;

} // namespace

void InstallQtFontPanel() {
    tb::SetFontPanelPresenter([](bool visible, const tb::FontPanelSelection& current) {
        g_panel.Present(visible, current);
    });
}

void UninstallQtFontPanel() {
    tb::SetFontPanelPresenter(nullptr);
    g_panel.Drop();
}

} // namespace zr::qt
