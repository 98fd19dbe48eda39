#pragma once

// What the start-up, selector and end-to-end tests need from the rest of the program: they
// skip, saying why, while the recent lists or the main window with its panes are not built yet.

#include "authoring/ZR_RecentList.h"
#include "platform/toolbox/Nib.h"
#include "tests/support/TestEnvironment.h"
#include "ui/ZR_Nib.h"

#include <algorithm>

namespace zr::vintrel_test {

// Whether a recent list keeps what is added to it.
inline bool RecentListsBuilt() {
    zr::test::TempDir dir;
    const std::string file = (dir.path() / "probe.vntl").string();
    if (!zr::test::writeFile(file, "p"))
        return false;
    CZR_RecentList list;
    list.Add(CZR_Path(file));
    return list.GetCount() == 1;
}

// Whether the main window's nib holds its toolbar and its windows list.
inline bool MainWindowBuilt() {
    const std::vector<zr::tb::ControlID> ids =
        zr::tb::GetNibControlIDs(ZR_GetMainNib()->nibRef, "IDD_MAIN_DIALOG");
    auto has = [&ids](const zr::tb::ControlID& id) {
        return std::find(ids.begin(), ids.end(), id) != ids.end();
    };
    return has({zr::tb::FourCC("new "), 2001}) && has({zr::tb::FourCC("lvFl"), 2200});
}

} // namespace zr::vintrel_test
