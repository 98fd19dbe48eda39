/*
 * Keeps one projector window's settings in a tree of records; each record owns its sub-windows
 * through unique_ptr and points back to its parent. Setters go through Change, which compares,
 * assigns and counts a change only when the value actually differs. Defaults, copy and exchange of
 * a tree bypass the counting. The change counter and the serial counter are file-level globals
 * shared by every record, so they count across all trees rather than per record.
 */
#include "projector_model/ZR_VistrobeData.h"

#include <utility>

namespace {
int32_t gChangeCount = 0;
int32_t gSerialCounter = 0;
} // namespace

CZR_VistrobeData::CZR_VistrobeData(CZR_VistrobeData* parentRecord) : parent(parentRecord) {
    // SetDefaults is called here, and its DeleteSubWindows has nothing to delete on the new, empty
    // vector.
    SetDefaults();
}

CZR_VistrobeData::~CZR_VistrobeData() {
    DeleteSubWindows();
}

void CZR_VistrobeData::SetDefaults() {
    // Clearing the vector destroys each child, whose destructor clears its own sub-windows, so the
    // whole subtree goes.
    DeleteSubWindows();
    window_name.clear();
    swf.Assign(nullptr);
    more_files.Clear();
    // The native size stays 100 by 100 until a movie supplies its frame size.
    native_width = 100;
    native_height = 100;
    window_type = kTypeStandard;
    window_style = kStyleNormal;
    window_size = kSizeSwf;
    window_position = kPositionCustom;
    window_title = "Window";
    window_mask.Assign(nullptr);
    window_x = 20;
    window_y = 60;
    window_width = kDefaultWidth;
    window_height = kDefaultHeight;
    window_width_percent = 100;
    window_height_percent = 100;
    window_has_minimize = true;
    window_has_maximize = true;
    window_has_close = true;
    window_is_resizable = false;
    window_is_visible = false;
    window_has_menu = false;
    window_fullscreen = false;
    left_mouse_action = kMouseFlash;
    right_mouse_action = kMouseFlash;
    exit_on_escape = true;
    use_flash_bgcolor = false;
    flash_bgcolor = 0;
    flash_quality = kQualityHigh;
    flash_show_menu = true;
    flash_loop_movie = false;
    flash_scale = kScaleShowAll;
}

CZR_VistrobeData* CZR_VistrobeData::AddSubWindow() {
    sub_data.push_back(std::make_unique<CZR_VistrobeData>(this));
    return sub_data.back().get();
}

void CZR_VistrobeData::DeleteSubWindows() {
    sub_data.clear();
}

std::unique_ptr<CZR_VistrobeData> CZR_VistrobeData::CopyTree(CZR_VistrobeData* parentRecord) const {
    auto copy = std::make_unique<CZR_VistrobeData>(parentRecord);
    // The settings are copied by assignment through the base class. serial lives only in the
    // derived class and must be copied separately. parent comes from the constructor. Each child
    // is copied recursively with the copy as its parent, so every back pointer in the new tree
    // points into the new tree.
    static_cast<CZR_VistrobeSettings&>(*copy) = *this;
    copy->serial = serial;
    copy->sub_data.reserve(sub_data.size());
    for (const auto& sub : sub_data) {
        copy->sub_data.push_back(sub->CopyTree(copy.get()));
    }
    return copy;
}

void CZR_VistrobeData::ExchangeTree(CZR_VistrobeData& other) {
    // Only the settings base, serial and sub_data are exchanged, and parent stays, so each record
    // keeps its place. The loops below re-point the moved children at their new owners; without
    // them each child would still name its former parent.
    std::swap(static_cast<CZR_VistrobeSettings&>(*this), static_cast<CZR_VistrobeSettings&>(other));
    std::swap(serial, other.serial);
    sub_data.swap(other.sub_data);
    for (const auto& sub : sub_data) {
        sub->parent = this;
    }
    for (const auto& sub : other.sub_data) {
        sub->parent = &other;
    }
}

void CZR_VistrobeData::CountChange() {
    // Wraps like the 32-bit counter it models instead of overflowing.
    gChangeCount = static_cast<int32_t>(static_cast<uint32_t>(gChangeCount) + 1u);
}

bool CZR_VistrobeData::SetWindowX(int32_t value) {
    Change(window_x, value);
    return true;
}

bool CZR_VistrobeData::SetWindowY(int32_t value) {
    Change(window_y, value);
    return true;
}

bool CZR_VistrobeData::SetWindowWidth(int32_t value) {
    Change(window_width, value);
    return true;
}

bool CZR_VistrobeData::SetWindowHeight(int32_t value) {
    Change(window_height, value);
    return true;
}

bool CZR_VistrobeData::SetWindowWidthPercent(int32_t value) {
    Change(window_width_percent, value);
    return true;
}

bool CZR_VistrobeData::SetWindowHeightPercent(int32_t value) {
    Change(window_height_percent, value);
    return true;
}

void CZR_VistrobeData::SetWindowType(int32_t value) {
    Change(window_type, value);
}
void CZR_VistrobeData::SetWindowStyle(int32_t value) {
    Change(window_style, value);
}
void CZR_VistrobeData::SetWindowPosition(int32_t value) {
    Change(window_position, value);
}

void CZR_VistrobeData::SetWindowSize(int32_t value) {
    Change(window_size, value);
    // The test reads the stored mode after Change, so choosing swf_size again, which counts
    // nothing itself, still re-applies the native size. For example, native 550 by 400 with width
    // 320 sets the width to 550 and counts that change.
    if (window_size == kSizeSwf) {
        SetWindowWidth(native_width);
        SetWindowHeight(native_height);
    }
}

void CZR_VistrobeData::SetWindowHasMinimize(bool value) {
    Change(window_has_minimize, value);
}
void CZR_VistrobeData::SetWindowHasMaximize(bool value) {
    Change(window_has_maximize, value);
}
void CZR_VistrobeData::SetWindowHasClose(bool value) {
    Change(window_has_close, value);
}
void CZR_VistrobeData::SetWindowIsResizable(bool value) {
    Change(window_is_resizable, value);
}
void CZR_VistrobeData::SetWindowIsVisible(bool value) {
    Change(window_is_visible, value);
}
void CZR_VistrobeData::SetWindowHasMenu(bool value) {
    Change(window_has_menu, value);
}
void CZR_VistrobeData::SetWindowFullscreen(bool value) {
    Change(window_fullscreen, value);
}
void CZR_VistrobeData::SetLeftMouseAction(int32_t value) {
    Change(left_mouse_action, value);
}
void CZR_VistrobeData::SetRightMouseAction(int32_t value) {
    Change(right_mouse_action, value);
}
void CZR_VistrobeData::SetExitOnEscape(bool value) {
    Change(exit_on_escape, value);
}
void CZR_VistrobeData::SetUseFlashBgcolor(bool value) {
    Change(use_flash_bgcolor, value);
}
void CZR_VistrobeData::SetFlashShowMenu(bool value) {
    Change(flash_show_menu, value);
}
void CZR_VistrobeData::SetFlashLoopMovie(bool value) {
    Change(flash_loop_movie, value);
}
void CZR_VistrobeData::SetFlashBgcolor(uint32_t value) {
    Change(flash_bgcolor, value);
}
void CZR_VistrobeData::SetFlashQuality(uint32_t value) {
    Change(flash_quality, value);
}
void CZR_VistrobeData::SetFlashScale(int32_t value) {
    Change(flash_scale, value);
}

void CZR_VistrobeData::SetWindowTitle(const char* text) {
    // A null pointer is stored as an empty string. Strings compare by contents, so setting the
    // same title again counts nothing.
    Change(window_title, std::string(text ? text : ""));
}

void CZR_VistrobeData::SetWindowName(const char* text) {
    Change(window_name, std::string(text ? text : ""));
}

bool CZR_VistrobeData::SetWindowMask(const CZR_Path& path) {
    // A change is counted only when ZR_PathsDiffer reports a difference; otherwise the stored path
    // is kept as it was.
    if (ZR_PathsDiffer(window_mask, path)) {
        window_mask = path;
        CountChange();
    }
    return true;
}

bool CZR_VistrobeData::AddMoreFile(const CZR_Path& path) {
    // Appending always counts one change, even for a path that is already in the list.
    more_files.Append(path);
    CountChange();
    return true;
}

bool CZR_VistrobeData::RemoveMoreFile(CZR_Path* entry) {
    if (!more_files.Remove(entry)) {
        return false;
    }
    CountChange();
    return true;
}

bool CZR_VistrobeData::RemoveMoreFileAt(int32_t index) {
    if (!more_files.RemoveAt(index)) {
        return false;
    }
    CountChange();
    return true;
}

bool CZR_VistrobeData::ClearMoreFiles() {
    // An empty list counts nothing. The change is counted before the list is cleared.
    if (!more_files.paths.empty()) {
        CountChange();
        more_files.Clear();
    }
    return true;
}

void CZR_VistrobeData::ResetChangeCount() {
    gChangeCount = 0;
}

int32_t CZR_VistrobeData::GetChangeCount(bool reset) {
    // Reading and optionally clearing in one call lets a caller take the edits made since its last
    // check without losing one in between.
    const int32_t count = gChangeCount;
    if (reset) {
        gChangeCount = 0;
    }
    return count;
}

void CZR_VistrobeData::ResetSerialCounter() {
    gSerialCounter = 0;
}

int32_t CZR_VistrobeData::TakeSerial() {
    // The increment happens after the read, so the first serial after ResetSerialCounter is 0.
    return gSerialCounter++;
}
