#pragma once

// The set-up the Qt tests share: each test gets a fresh toolbox model with the Qt backend
// started on it (offscreen unless QT_QPA_PLATFORM names a platform) and stopped after it, shown
// windows, the application's events of chosen kinds handed to the test, and list views of
// numbered rows.

#include "platform/qt/QtBackend.h"
#include "platform/qt/QtPeers.h"
#include "platform/toolbox/Backend.h"
#include "platform/toolbox/Controls.h"
#include "platform/toolbox/DataBrowser.h"
#include "platform/toolbox/EventLoop.h"
#include "platform/toolbox/Events.h"
#include "platform/toolbox/Windows.h"

#include <QApplication>
#include <QTreeView>

#include <gtest/gtest.h>

#include <span>
#include <string>
#include <vector>

namespace zr::qt {

// The program's arguments, which QApplication keeps for its whole life.
inline int g_qtArgc = 1;
inline char g_qtName[] = "zr_qt_tests";
inline char* g_qtArgv[] = {g_qtName, nullptr};

// The four-character code of a signature written as text ("bAdd").
inline tb::OSType Code(const char* sig) {
    tb::OSType code = 0;
    for (int i = 0; i < 4; ++i)
        code = (code << 8) | uint8_t(sig[i]);
    return code;
}

// The signature of a control's ID as text.
inline std::string Sig(tb::ControlRef c) {
    tb::ControlID id;
    tb::GetControlID(c, &id);
    return tb::FourCCString(id.signature);
}

// Starts the Qt backend on a fresh toolbox model, offscreen unless QT_QPA_PLATFORM names a
// platform.
[[nodiscard]] inline bool StartTestBackend() {
    if (!qEnvironmentVariableIsSet("QT_QPA_PLATFORM"))
        qputenv("QT_QPA_PLATFORM", "offscreen");
    tb::ResetToolbox();
    return StartQtBackend(g_qtArgc, g_qtArgv);
}

inline void StopTestBackend() {
    StopQtBackend();
    tb::ResetToolbox();
}

// Lets Qt and the model catch up with each other.
inline void PumpEvents(int rounds) {
    for (int i = 0; i < rounds; ++i) {
        QCoreApplication::processEvents();
        tb::RunPendingEvents();
    }
}

class QtTestFixture : public ::testing::Test {
protected:
    void SetUp() override { ASSERT_TRUE(StartTestBackend()); }
    void TearDown() override {
        if (QWidget* popup = QApplication::activePopupWidget())
            popup->close();
        StopTestBackend();
    }

    static void Pump() { PumpEvents(4); }

    // A shown window.
    static tb::WindowRef NewWindow(tb::WindowClass cls = tb::kDocumentWindowClass,
                                   tb::WindowAttributes attributes = tb::kWindowCloseBoxAttribute,
                                   const tb::Rect& bounds = tb::MakeRect(30, 50, 400, 300)) {
        tb::WindowRef w;
        tb::CreateNewWindow(cls, attributes, bounds, &w);
        tb::ShowWindow(w);
        return w;
    }

    // Hands the application's events of these kinds to Record.
    void RecordEvents(std::span<const tb::EventTypeSpec> kinds) {
        tb::InstallEventHandler(
            tb::GetApplicationEventTarget(),
            [this](tb::EventHandlerCallRef, tb::EventRef e) { return Record(e); }, kinds, nullptr);
    }
    virtual tb::OSStatus Record(tb::EventRef) { return tb::eventNotHandledErr; }

    std::vector<std::string> events;
};

// List views of numbered rows: one text column "Name" with the texts "row <id>" and then
// RowSuffix(), sorted by number.
inline std::string& RowSuffix() {
    static std::string suffix;
    return suffix;
}

inline tb::ControlRef NewNumberedList(tb::WindowRef w, tb::UInt16 maximumWidth = 0) {
    constexpr auto text = [](tb::ControlRef, tb::DataBrowserItemID item, tb::DataBrowserPropertyID,
                             tb::DataBrowserItemDataRef data, bool setValue) {
        if (!setValue)
            tb::SetDataBrowserItemDataText(data, "row " + std::to_string(item) + RowSuffix());
        return tb::noErr;
    };
    constexpr auto byNumber = [](tb::ControlRef, tb::DataBrowserItemID a, tb::DataBrowserItemID b,
                                 tb::DataBrowserPropertyID) { return a < b; };
    tb::ControlRef list;
    tb::CreateDataBrowserControl(w, tb::MakeRect(10, 10, 400, 200), 0, &list);
    tb::DataBrowserCallbacks callbacks;
    callbacks.itemDataCallback = text;
    callbacks.itemCompareCallback = byNumber;
    tb::SetDataBrowserCallbacks(list, callbacks);
    tb::DataBrowserListViewColumnDesc column;
    column.propertyID = 1;
    column.title = "Name";
    column.maximumWidth = maximumWidth;
    tb::AddDataBrowserListViewColumn(list, column, tb::kDataBrowserListViewAppendColumn);
    tb::AddDataBrowserItems(list, 0, {1, 2, 3, 4}, 0);
    return list;
}

// The ids of the rows the peer shows, top to bottom.
inline std::vector<tb::DataBrowserItemID> ShownRows(const QTreeView* view) {
    std::vector<tb::DataBrowserItemID> ids;
    const QAbstractItemModel* model = view->model();
    for (int i = 0; i < model->rowCount(); ++i)
        ids.push_back(model->index(i, 0).data(Qt::UserRole).toUInt());
    return ids;
}

// A row of the peer (below `parent`, the top level by default).
inline QModelIndex Row(const QTreeView* view, int row, const QModelIndex& parent = {}) {
    return view->model()->index(row, 0, parent);
}

inline QString RowText(const QTreeView* view, int row, int column = 0) {
    return view->model()->index(row, column).data().toString();
}

} // namespace zr::qt
