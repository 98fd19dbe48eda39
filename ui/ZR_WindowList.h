#pragma once

// A snapshot of the windows on screen, those of the current workspace and those of every
// program, read from the desktop's window manager through the toolbox (CopyDesktopWindows);
// the window under a screen point; and the snapshot written to a text file. A desktop without
// a window manager to ask gives an empty snapshot.

#include "platform/files/FileTypes.h"
#include "platform/toolbox/Types.h"
#include "ui/ZR_WindowServer.h"

#include <memory>
#include <string>
#include <vector>

struct ZR_WINDOWINFO {
    int number = 0;
    int level = 0;
    ZR_CGRect bounds;
    std::string name; // UTF-8, as the window's title shows it
};

struct ZR_PROCESSWINDOWS {
    ProcessSerialNumber psn;
    // Bottom to top, as the window server stacks them.
    std::vector<std::unique_ptr<ZR_WINDOWINFO>> windows;
};

class CZR_WindowList {
public:
    CZR_WindowList() = default;
    CZR_WindowList(const CZR_WindowList&) = delete;
    CZR_WindowList& operator=(const CZR_WindowList&) = delete;

    // Takes a new snapshot in place of the old one; always true.
    bool Refresh();
    // The window under a global point: the first workspace window holding it, else of all the
    // programs' windows holding it the one of the highest level (the upper of equals). Edges
    // are inside. Null for none; the record stays the list's.
    const ZR_WINDOWINFO* FindWindowAt(const zr::tb::Point* point) const;
    void Clear();
    // Writes each program's windows to "wlist.txt" in the user's state folder, replacing it
    // through a temporary file; false when it cannot be written.
    [[nodiscard]] bool Dump() const;

    // Windows of the current workspace at the normal level or below it, top first.
    const std::vector<std::unique_ptr<ZR_WINDOWINFO>>& GetWorkspaceWindows() const {
        return workspace_;
    }
    // The programs that have windows on screen, by process id.
    const std::vector<std::unique_ptr<ZR_PROCESSWINDOWS>>& GetProcesses() const {
        return processes_;
    }

private:
    std::vector<std::unique_ptr<ZR_WINDOWINFO>> workspace_;
    std::vector<std::unique_ptr<ZR_PROCESSWINDOWS>> processes_;
};

// The path Dump writes; "" when the state folder cannot be had.
std::string ZR_WindowListDumpPath();
