#include "platform/qt/QtServices.h"

#include "platform/qt/QtMessageText.h"
#include "platform/qt/QtMnemonic.h"
#include "platform/qt/QtPeers.h"
#include "platform/toolbox/Services.h"

#include <QApplication>
#include <QColorDialog>
#include <QFileDialog>
#include <QFileInfo>
#include <QFileSystemModel>
#include <QGridLayout>
#include <QHeaderView>
#include <QLabel>
#include <QMessageBox>
#include <QPointer>
#include <QPushButton>
#include <QScopeGuard>
#include <QScreen>
#include <QSortFilterProxyModel>
#include <QSpacerItem>
#include <QTreeView>

#include <algorithm>
#include <utility>

namespace zr::qt {

namespace {

QMessageBox::Icon IconOf(tb::AlertType type) {
    switch (type) {
    case tb::kAlertStopAlert:
        return QMessageBox::Critical;
    case tb::kAlertCautionAlert:
        return QMessageBox::Warning;
    case tb::kAlertNoteAlert:
        return QMessageBox::Information;
    default:
        return QMessageBox::NoIcon;
    }
}

// A message box is at least this wide, so that its text reads as lines rather than a column.
constexpr int kMinMessageWidth = 400;

// Qt sizes a message box to its first line and wraps the rest into that width, anywhere in a
// word. Each text shows as written with its paths whole (most of the screen is the room of a
// line), and the box gets a width it reads at.
void FitMessageText(QMessageBox& box) {
    const QScreen* screen = box.screen();
    const int most = screen ? screen->availableGeometry().width() * 3 / 4 : 900;
    for (QLabel* label : box.findChildren<QLabel*>()) {
        if (!label->text().isEmpty())
            ShowMessageText(*label, most);
    }
    if (auto* grid = qobject_cast<QGridLayout*>(box.layout()))
        grid->addItem(new QSpacerItem(std::min(most, kMinMessageWidth), 0), grid->rowCount(), 0, 1,
                      grid->columnCount());
}

// The notices still up; they go with their window, or at the latest with the services.
QList<QPointer<QMessageBox>>& Notices() {
    static QList<QPointer<QMessageBox>> notices;
    return notices;
}

// A notice runs no loop of its own: the program goes on while it is up. Modal to its window
// alone; without a window it blocks nothing.
tb::DialogItemIndex ShowNotice(const tb::AlertRequest& request) {
    QWidget* parent = request.parent ? WindowPeer(request.parent) : nullptr;
    if (parent && !parent->isVisible())
        parent = nullptr;
    auto* box =
        new QMessageBox(IconOf(request.type), QString(), QString::fromStdString(request.title),
                        QMessageBox::NoButton, parent);
    box->setAttribute(Qt::WA_DeleteOnClose);
    box->setInformativeText(QString::fromStdString(request.text));
    FitMessageText(*box);
    QString taken;
    box->setDefaultButton(box->addButton(
        WithMnemonic(request.defaultText.empty() ? QStringLiteral("OK")
                                                 : QString::fromStdString(request.defaultText),
                     taken),
        QMessageBox::AcceptRole));
    box->setWindowModality(parent ? Qt::WindowModal : Qt::NonModal);
    Notices().removeAll(nullptr);
    Notices().append(box);
    box->show();
    return tb::kAlertStdAlertOKButton;
}

tb::DialogItemIndex ShowAlert(const tb::AlertRequest& request) {
    if (!QApplication::instance())
        return tb::DialogItemIndex(0);
    if (!request.waits)
        return ShowNotice(request);
    QWidget* parent = request.parent ? WindowPeer(request.parent) : nullptr;
    if (request.parent && (!parent || !parent->isVisible()))
        return tb::DialogItemIndex(0); // no window to carry the sheet
    QMessageBox box(IconOf(request.type), QString(), QString::fromStdString(request.title),
                    QMessageBox::NoButton, parent);
    box.setInformativeText(QString::fromStdString(request.text));
    FitMessageText(box);
    QString defaultText = request.defaultText.empty() ? QStringLiteral("OK")
                                                      : QString::fromStdString(request.defaultText);
    // Alt+letter (or the letter alone, as a message box takes it) presses a button.
    QString taken;
    QPushButton* ok = box.addButton(WithMnemonic(defaultText, taken), QMessageBox::AcceptRole);
    QPushButton* cancel = nullptr;
    QPushButton* other = nullptr;
    if (!request.cancelText.empty())
        cancel = box.addButton(WithMnemonic(QString::fromStdString(request.cancelText), taken),
                               QMessageBox::RejectRole);
    if (!request.otherText.empty())
        other = box.addButton(WithMnemonic(QString::fromStdString(request.otherText), taken),
                              QMessageBox::DestructiveRole);
    box.setDefaultButton(ok);
    box.setEscapeButton(cancel ? cancel : ok);
    if (parent)
        box.setWindowModality(Qt::WindowModal);
    box.exec();
    QAbstractButton* clicked = box.clickedButton();
    if (clicked == ok)
        return tb::kAlertStdAlertOKButton;
    if (cancel && clicked == cancel)
        return tb::kAlertStdAlertCancelButton;
    if (other && clicked == other)
        return tb::kAlertStdAlertOtherButton;
    return cancel ? tb::kAlertStdAlertCancelButton : tb::kAlertStdAlertOKButton;
}

// Asks the request's object filter about every file the panel would show; folders always show.
class ObjectFilterProxy : public QSortFilterProxyModel {
public:
    explicit ObjectFilterProxy(const tb::FilePanelRequest& request) : request_(request) {}

protected:
    bool filterAcceptsRow(int row, const QModelIndex& parent) const override {
        auto* files = qobject_cast<QFileSystemModel*>(sourceModel());
        if (!files)
            return true;
        QModelIndex index = files->index(row, 0, parent);
        if (files->isDir(index))
            return true;
        return request_.objectFilter(files->filePath(index).toStdString(), false);
    }

private:
    const tb::FilePanelRequest& request_;
};

QString FilterText(const tb::FilePanelFilter& filter) {
    QStringList patterns;
    for (const std::string& ext : filter.extensions)
        patterns << "*." + QString::fromStdString(ext);
    if (patterns.isEmpty())
        patterns << "*";
    return QString::fromStdString(filter.name) + " (" + patterns.join(' ') + ")";
}

// Room for the name with its size, type and date beside it; never more than most of the screen.
QSize PanelSize(const QWidget* parent) {
    constexpr int kWidth = 860;
    constexpr int kHeight = 540;
    const QScreen* screen = parent ? parent->screen() : QGuiApplication::primaryScreen();
    if (!screen)
        return {kWidth, kHeight};
    const QRect room = screen->availableGeometry();
    return {std::min(kWidth, room.width() * 9 / 10), std::min(kHeight, room.height() * 9 / 10)};
}

// The window a panel belongs to and is centred over: its own when that is on screen, else the
// active one; a hidden window's place is no place on screen to centre over.
QWidget* PanelOwner(tb::WindowRef window) {
    QWidget* own = window ? WindowPeer(window) : nullptr;
    if (own && own->window()->isVisible())
        return own->window();
    QWidget* active = QApplication::activeWindow();
    return active && active->isVisible() ? active : nullptr;
}

bool ShowFilePanel(const tb::FilePanelRequest& request, tb::FilePanelResult* out) {
    if (!QApplication::instance())
        return false;
    QWidget* parent = PanelOwner(request.parent);
    // The panel goes with its window should that be disposed of while the panel is up.
    QPointer<QFileDialog> dialog =
        new QFileDialog(parent, QString::fromStdString(request.windowTitle),
                        QString::fromStdString(request.startFolder));
    const auto release = qScopeGuard([&dialog] { delete dialog.data(); });
    dialog->setOption(QFileDialog::DontUseNativeDialog);
    dialog->resize(PanelSize(parent));
    // Size, type and date as wide as their titles and entries; the name takes the rest.
    if (auto* details = dialog->findChild<QTreeView*>(QStringLiteral("treeView"))) {
        for (int column = 1; column < details->header()->count(); ++column)
            details->header()->setSectionResizeMode(column, QHeaderView::ResizeToContents);
    }
    if (!request.message.empty())
        dialog->setLabelText(QFileDialog::LookIn, QString::fromStdString(request.message));
    if (!request.actionButtonLabel.empty())
        dialog->setLabelText(QFileDialog::Accept,
                             QString::fromStdString(request.actionButtonLabel));
    if (!request.cancelButtonLabel.empty())
        dialog->setLabelText(QFileDialog::Reject,
                             QString::fromStdString(request.cancelButtonLabel));
    switch (request.mode) {
    case tb::FilePanelMode::Save:
        dialog->setAcceptMode(QFileDialog::AcceptSave);
        dialog->setFileMode(QFileDialog::AnyFile);
        dialog->selectFile(QString::fromStdString(request.saveFileName));
        // Added before the panel asks about replacing, so it asks about the file to be written.
        dialog->setDefaultSuffix(QString::fromStdString(request.defaultExtension));
        break;
    case tb::FilePanelMode::Open:
        dialog->setFileMode(request.allowMultiple ? QFileDialog::ExistingFiles
                                                  : QFileDialog::ExistingFile);
        break;
    case tb::FilePanelMode::ChooseFile:
        dialog->setFileMode(QFileDialog::ExistingFile);
        break;
    case tb::FilePanelMode::ChooseFolder:
        dialog->setFileMode(QFileDialog::Directory);
        dialog->setOption(QFileDialog::ShowDirsOnly);
        break;
    }
    if (request.objectFilter)
        dialog->setProxyModel(new ObjectFilterProxy(request));
    QStringList filters;
    for (const tb::FilePanelFilter& filter : request.filters)
        filters << FilterText(filter);
    if (!filters.isEmpty()) {
        dialog->setNameFilters(filters);
        if (request.selectedFilter >= 0 && request.selectedFilter < filters.size())
            dialog->selectNameFilter(filters[request.selectedFilter]);
        if (request.filterChanged) {
            QObject::connect(dialog, &QFileDialog::filterSelected, [&](const QString& chosen) {
                request.filterChanged(int(filters.indexOf(chosen)));
            });
        }
    }
    out->accepted = dialog->exec() == QDialog::Accepted;
    if (!dialog) {
        out->accepted = false;
        return true;
    }
    out->selectedFilter =
        filters.isEmpty() ? 0 : int(filters.indexOf(dialog->selectedNameFilter()));
    if (!out->accepted)
        return true;
    QStringList chosen = dialog->selectedFiles();
    if (request.mode == tb::FilePanelMode::Save && !chosen.isEmpty()) {
        QFileInfo info(chosen.first());
        out->paths = {info.absolutePath().toStdString() + "/"};
        out->saveFileName = info.fileName().toStdString();
        return true;
    }
    for (const QString& path : chosen)
        out->paths.push_back(path.toStdString());
    return true;
}

bool ShowColorPicker(const std::string& prompt, const tb::RGBColor& initial, tb::RGBColor* out) {
    if (!QApplication::instance())
        return false;
    QColor start = QColor::fromRgba64(initial.red, initial.green, initial.blue);
    QColor chosen =
        QColorDialog::getColor(start, QApplication::activeWindow(), QString::fromStdString(prompt));
    if (!chosen.isValid())
        return false;
    QRgba64 c = chosen.rgba64();
    *out = tb::RGBColor{c.red(), c.green(), c.blue()};
    return true;
}

} // namespace

void InstallQtServices() {
    tb::SetAlertService(&ShowAlert);
    tb::SetFilePanelService(&ShowFilePanel);
    tb::SetColorPickerService(&ShowColorPicker);
    InstallQtFontPanel();
    InstallQtDesktopServices();
}

void UninstallQtServices() {
    for (const QPointer<QMessageBox>& notice : std::exchange(Notices(), {}))
        delete notice.data();
    tb::SetAlertService(nullptr);
    tb::SetFilePanelService(nullptr);
    tb::SetColorPickerService(nullptr);
    UninstallQtFontPanel();
    UninstallQtDesktopServices();
}

} // namespace zr::qt
