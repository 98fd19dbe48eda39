/*
 * Each Refresh builds a two-part snapshot of the desktop's windows. The first part is a top-first
 * list of windows at the normal level or below. The second groups every window by process id, each
 * group bottom to top. FindWindowAt searches the first list, then the second, and Dump writes only
 * the second to a text file. Every record is owned through unique_ptr, so a pointer from
 * FindWindowAt stays valid until the next Refresh or Clear.
 */
#include "ui/ZR_WindowList.h"

#include "foundation/ZR_Files.h"
#include "platform/files/SpecialFolders.h"
#include "platform/system/Processes.h"
#include "platform/toolbox/Desktop.h"

#include <charconv>
#include <map>

namespace {

// Copies one desktop window into a record the list will own, with the number narrowed to int and
// the bounds kept as floats.
std::unique_ptr<ZR_WINDOWINFO> MakeInfo(const zr::tb::DesktopWindow& window) {
    auto info = std::make_unique<ZR_WINDOWINFO>();
    info->number = int(window.number);
    info->level = window.level;
    info->bounds = {window.x, window.y, window.width, window.height};
    info->name = window.name;
    return info;
}

// Edges count as inside: bounds at x 10 and width 100 hold both x 10 and x 110.
bool Contains(const ZR_CGRect& bounds, float x, float y) {
    return bounds.x <= x && x <= bounds.x + bounds.width && bounds.y <= y &&
           y <= bounds.y + bounds.height;
}

// "%f" whatever the locale: six decimals.
std::string Fixed(float value) {
    // 64 bytes fit the longest float written this way, 47 characters for -3.4e38 with six
    // decimals; 12.5 becomes "12.500000".
    char text[64];
    const auto result =
        std::to_chars(text, text + sizeof(text), double(value), std::chars_format::fixed, 6);
    return std::string(text, result.ptr);
}

void AppendWindow(std::string& text, const ZR_WINDOWINFO& window) {
    const ZR_CGRect& b = window.bounds;
    text += "\tid: " + std::to_string(window.number) + "\n";
    text += "\tlevel : " + std::to_string(window.level) + "\n";
    text += "\tbounds: " + Fixed(b.x) + ", " + Fixed(b.y) + ", " + Fixed(b.width) + ", " +
            Fixed(b.height) + "\n";
}

} // namespace

bool CZR_WindowList::Refresh() {
    Clear();
    const std::vector<zr::tb::DesktopWindow> windows = zr::tb::CopyDesktopWindows();
    const int32_t normal = zr::tb::CGWindowLevelForKey(zr::tb::kCGNormalWindowLevelKey);
    // The workspace list runs top first, so its first hit is what the user sees at a point.
    for (auto it = windows.rbegin(); it != windows.rend(); ++it) {
        // The normal level is compared for equality, so a window just above it is left out, while
        // any negative level is kept.
        if (it->level == normal || it->level < 0)
            workspace_.push_back(MakeInfo(*it));
    }
    // Windows that name no process have no program to be listed under.
    std::map<int, std::unique_ptr<ZR_PROCESSWINDOWS>> byProcess;
    for (const zr::tb::DesktopWindow& window : windows) {
        // A pid of zero or below is skipped here, even though such a window may already be in the
        // workspace list.
        if (window.pid <= 0)
            continue;
        // operator[] makes an empty slot on a pid's first window, so each process gets one record;
        // the map keeps pids ascending, and processes_ takes that order.
        auto& process = byProcess[window.pid];
        if (!process) {
            process = std::make_unique<ZR_PROCESSWINDOWS>();
            // The pid goes in the serial number's low word with a zero high word, and Dump reads
            // it back from there.
            process->psn = {0, UInt32(window.pid)};
        }
        process->windows.push_back(MakeInfo(window));
    }
    // Moving leaves the map's entries null, but the map is dropped on return.
    for (auto& [pid, process] : byProcess)
        processes_.push_back(std::move(process));
    return true;
}

const ZR_WINDOWINFO* CZR_WindowList::FindWindowAt(const zr::tb::Point* point) const {
    if (!point)
        return nullptr;
    const float x = point->h;
    const float y = point->v;
    // A workspace hit returns at once, even when some process window of a higher level also holds
    // the point.
    for (const auto& window : workspace_) {
        if (Contains(window->bounds, x, y))
            return window.get();
    }
    const ZR_WINDOWINFO* best = nullptr;
    for (const auto& process : processes_) {
        for (const auto& window : process->windows) {
            // Through >=, of equal levels the one met later wins: within a process the higher in
            // its stack, across processes the one with the larger pid.
            if (Contains(window->bounds, x, y) && (!best || window->level >= best->level))
                best = window.get();
        }
    }
    return best;
}

void CZR_WindowList::Clear() {
    workspace_.clear();
    processes_.clear();
}

bool CZR_WindowList::Dump() const {
    // An empty path means no state folder, and nothing is written.
    const std::string path = ZR_WindowListDumpPath();
    if (path.empty())
        return false;
    std::string text;
    for (const auto& process : processes_) {
        text += std::string(43, '-') + "\n";
        // The program's name is looked up from the pid kept in the serial number's low word.
        text += zr::platform::ProcessName(int(process->psn.lowLongOfPSN)) + "\n";
        for (const auto& window : process->windows)
            AppendWindow(text, *window);
    }
    // With no processes the text is empty, and an empty file is still saved.
    return ZR_FileSaveAtomically(CZR_Path(path), text.data(), text.size(), nullptr, true);
}

std::string ZR_WindowListDumpPath() {
    const std::string folder = ZR_UserStateFolder(true);
    return folder.empty() ? std::string() : folder + "/wlist.txt";
}
