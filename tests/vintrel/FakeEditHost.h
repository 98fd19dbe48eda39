#pragma once

// A stand-in for the main window, so one pane can be driven alone: it keeps a project, collects
// the undo steps pushed on it and counts the other services asked of it.

#include "authoring/ZR_EditHost.h"
#include "authoring/ZR_UndoList.h"
#include "projector_model/ZR_VistrobeDataList.h"

#include <functional>
#include <memory>
#include <string>
#include <vector>

namespace zr::vintrel_test {

class FakeEditHost : public CZR_EditHost {
public:
    CZR_VistrobeDataList& GetProject() override { return project; }
    void PushUndoStep(std::unique_ptr<CZR_UndoCommand> step) override {
        steps.push_back(std::move(step));
    }
    void MarkModified() override { ++modifiedMarks; }
    void SelectWindowData(CZR_VistrobeData* data) override {
        project.SetCurrentData(data);
        selected.push_back(data);
    }
    void RefreshWindowPanes() override { ++windowPaneRefreshes; }
    void RefreshPanes() override { ++paneRefreshes; }
    bool CommitPaneEdits() override { return ++commits, !commitEdits || commitEdits(); }
    bool AddRecentSwf(const CZR_Path& path) override {
        recentSwf.push_back(path.c_str());
        return true;
    }
    bool ChooseSwf(CZR_Path& path, zr::tb::WindowRef) override {
        if (chosenSwf.empty())
            return false;
        path.Assign(chosenSwf.c_str());
        return true;
    }
    bool OpenProject(const CZR_Path& path) override {
        opened.push_back(path.c_str());
        return openAnswer;
    }

    CZR_VistrobeDataList project;
    std::vector<std::unique_ptr<CZR_UndoCommand>> steps;
    std::vector<CZR_VistrobeData*> selected;
    std::vector<std::string> recentSwf;
    std::vector<std::string> opened;
    std::string chosenSwf; // what ChooseSwf answers; empty: the panel was cancelled
    bool openAnswer = true;
    std::function<bool()> commitEdits; // the panes' commits CommitPaneEdits runs, when set
    int modifiedMarks = 0;
    int windowPaneRefreshes = 0;
    int paneRefreshes = 0;
    int commits = 0;
};

} // namespace zr::vintrel_test
