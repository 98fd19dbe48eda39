#pragma once

#include "foundation/ZR_FolderEnum.h"
#include "foundation/ZR_Path.h"

#include <cstdint>
#include <memory>
#include <string>
#include <vector>

class CZR_XmlWriter;
class CZR_XmlNode;

// The settings of one window, without its place in the tree: what an undo step keeps of it.
struct CZR_VistrobeSettings {
    CZR_Path swf;
    CZR_PathList more_files;
    std::string window_name;
    std::string window_title;
    CZR_Path window_mask;
    int32_t window_x = 0;
    int32_t window_y = 0;
    int32_t window_width = 0;
    int32_t window_height = 0;
    int32_t window_width_percent = 0;
    int32_t window_height_percent = 0;
    int32_t window_type = 0;
    int32_t window_style = 0;
    int32_t window_size = 0;
    int32_t window_position = 0;
    bool window_has_minimize = false;
    bool window_has_maximize = false;
    bool window_has_close = false;
    bool window_is_resizable = false;
    bool window_is_visible = false;
    bool window_has_menu = false;
    bool window_fullscreen = false;
    int32_t right_mouse_action = 0;
    int32_t left_mouse_action = 0;
    bool exit_on_escape = false;
    bool use_flash_bgcolor = false;
    uint32_t flash_bgcolor = 0;
    uint32_t flash_quality = 0;
    int32_t flash_scale = 0;
    bool flash_show_menu = false;
    bool flash_loop_movie = false;
    int32_t native_width = 0;
    int32_t native_height = 0;
};

// The settings of one projector window and, below it, its sub-windows. Both programs share it:
// the authoring application edits it through the counting setters, the runtime opens its windows
// from it. Members are read and, by the XML readers, written directly.
class CZR_VistrobeData : public CZR_VistrobeSettings {
public:
    // Enumeration values (the index of their word in the XML forms).
    enum WindowType : int32_t { kTypeStandard = 0, kTypeMask = 1, kTypeTransparent = 2 };
    enum WindowStyle : int32_t {
        kStyleNormal = 0,
        kStyleModal = 1,
        kStyleTool = 2,
        kStyleNoBorder = 3
    };
    enum WindowSize : int32_t { kSizeCustom = 0, kSizeSwf = 1, kSizeScreenPercent = 2 };
    // A new window's size in pixels, which the runtime also gives a width or height below one.
    static constexpr int32_t kDefaultWidth = 320;
    static constexpr int32_t kDefaultHeight = 240;
    enum WindowPosition : int32_t { kPositionCustom = 0, kPositionCenter = 1 };
    enum MouseAction : int32_t {
        kMouseDrag = 0,
        kMouseFlash = 1,
        kMouseIgnore = 2,
        kMouseCustomMenu = 3
    };
    enum FlashQuality : uint32_t {
        kQualityLow = 0,
        kQualityAutoLow = 1,
        kQualityAutoHigh = 2,
        kQualityMedium = 3,
        kQualityHigh = 4,
        kQualityBest = 5
    };
    enum FlashScale : int32_t { kScaleShowAll = 0, kScaleNoBorder = 1, kScaleExactFit = 2 };

    explicit CZR_VistrobeData(CZR_VistrobeData* parent);
    virtual ~CZR_VistrobeData();
    CZR_VistrobeData(const CZR_VistrobeData&) = delete;
    CZR_VistrobeData& operator=(const CZR_VistrobeData&) = delete;

    // Binds a movie: checks it is a readable SWF movie, takes its frame size as the native size
    // and re-applies the window size mode. False, with the record untouched, when it is not.
    virtual bool SetSwf(const CZR_Path& path);
    // Reads the bound movie's frame size again, as its file may have been replaced since, and
    // re-applies the window size mode. False, with the record untouched, when there is no movie
    // or it no longer reads. Counts the changes it makes.
    bool RefreshMovieSize();

    // Every member back to its default; deletes the sub-windows. Counts no change.
    void SetDefaults();
    // A new last sub-window of this record. Counts no change.
    CZR_VistrobeData* AddSubWindow();
    void DeleteSubWindows();
    // A copy of the record and its sub-windows, as a sub-window of parent. Counts no change.
    [[nodiscard]] std::unique_ptr<CZR_VistrobeData> CopyTree(CZR_VistrobeData* parent) const;
    // Exchanges settings and sub-windows with other; each record stays where it is. Counts no
    // change.
    void ExchangeTree(CZR_VistrobeData& other);

    // Counting setters: each adds one to the change counter only when the value changes.
    bool SetWindowX(int32_t value);
    bool SetWindowY(int32_t value);
    bool SetWindowWidth(int32_t value);
    bool SetWindowHeight(int32_t value);
    bool SetWindowWidthPercent(int32_t value);
    bool SetWindowHeightPercent(int32_t value);
    void SetWindowType(int32_t value);
    void SetWindowStyle(int32_t value);
    void SetWindowPosition(int32_t value);
    // Also makes the window as large as the movie when the mode is swf_size.
    void SetWindowSize(int32_t value);
    void SetWindowHasMinimize(bool value);
    void SetWindowHasMaximize(bool value);
    void SetWindowHasClose(bool value);
    void SetWindowIsResizable(bool value);
    void SetWindowIsVisible(bool value);
    void SetWindowHasMenu(bool value);
    void SetWindowFullscreen(bool value);
    void SetLeftMouseAction(int32_t value);
    void SetRightMouseAction(int32_t value);
    void SetExitOnEscape(bool value);
    void SetUseFlashBgcolor(bool value);
    void SetFlashShowMenu(bool value);
    void SetFlashLoopMovie(bool value);
    void SetFlashBgcolor(uint32_t value);
    void SetFlashQuality(uint32_t value);
    void SetFlashScale(int32_t value);
    void SetWindowTitle(const char* text);
    void SetWindowName(const char* text);
    // Compared by absolute form, ignoring case.
    bool SetWindowMask(const CZR_Path& path);

    // Extra files; every effective change counts one.
    bool AddMoreFile(const CZR_Path& path);
    bool RemoveMoreFile(CZR_Path* entry);
    bool RemoveMoreFileAt(int32_t index);
    bool ClearMoreFiles();

    static void ResetChangeCount();
    static int32_t GetChangeCount(bool reset);
    static void ResetSerialCounter();

    // Project form: window element "vistrobe" with full paths, extra files and sub-windows. A
    // read fails, with the windows read so far kept, when the tree nests deeper than 256 windows.
    bool WriteProjectXml(CZR_XmlWriter& writer) const;
    [[nodiscard]] bool ReadProjectXml(CZR_XmlNode& element);
    // Whether ReadProjectXml of the element would read it whole: false when its windows nest
    // deeper than the reader takes. Reads no setting.
    [[nodiscard]] static bool ProjectXmlFits(CZR_XmlNode& element);
    // Whether the titles and names of the element's windows decode to UTF-8; text that is not
    // would reach the screen as replacement characters. Reads no setting.
    [[nodiscard]] static bool ProjectXmlHoldsText(CZR_XmlNode& element);
    void ReadMoreFilesXml(CZR_XmlNode& element);
    [[nodiscard]] bool ReadProjectSubWindowsXml(CZR_XmlNode& element);

    // Runtime form ("vs.dat"): window element "window", movie and mask by file name. The write
    // fails when a movie or mask of the tree has no file name to store.
    [[nodiscard]] bool HasRuntimeNames() const;
    bool WriteWindowXml(CZR_XmlWriter& writer) const;
    [[nodiscard]] bool ReadWindowXml(CZR_XmlNode& element);
    // As ProjectXmlHoldsText, for the runtime form.
    [[nodiscard]] static bool WindowXmlHoldsText(CZR_XmlNode& element);
    [[nodiscard]] bool ReadSubWindowsXml(CZR_XmlNode& element);

    // The folder against which the runtime form's movie names are resolved; set by
    // CZR_VistrobeDataList::ReadRuntimeSettings.
    static void SetMovieBaseFolder(const CZR_Path& folder);
    static const CZR_Path& GetMovieBaseFolder();

    CZR_VistrobeData* parent = nullptr;
    std::vector<std::unique_ptr<CZR_VistrobeData>> sub_data;
    int32_t serial = 0;

private:
    friend class CZR_VistrobeDataList;

    // One effective change.
    static void CountChange();
    // The next load serial number.
    static int32_t TakeSerial();
    template <class T> static bool Change(T& member, const T& value) {
        if (member == value) {
            return false;
        }
        member = value;
        CountChange();
        return true;
    }

    bool ReadProjectXmlAt(CZR_XmlNode& element, int depth);
    bool ReadProjectSubWindowsXmlAt(CZR_XmlNode& element, int depth);
    static bool ProjectXmlFitsAt(CZR_XmlNode& element, int depth);
    bool ReadWindowXmlAt(CZR_XmlNode& element, int depth);
    bool ReadSubWindowsXmlAt(CZR_XmlNode& element, int depth);
};
