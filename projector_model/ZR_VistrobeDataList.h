#pragma once

#include "projector_model/ZR_VistrobeData.h"

#include <cstdint>
#include <memory>
#include <string>
#include <vector>

class CZR_XmlWriter;
class CZR_XmlNode;
class CZR_XmlAttributes;

// The read error of a window tree nested deeper than the readers take.
constexpr int32_t kZR_LoadErrorTooDeep = 8;

// The build outputs of a project: folder, targets, file names and icons.
struct CZR_ProjectOutputs {
    CZR_Path output_folder;
    CZR_Path output_mac_appicon_path;
    std::string output_macppc_filename;
    std::string output_macintel_filename;
    std::string output_macuniversal_filename;
    bool output_mac_appicon = false;
    bool output_macppc = false;
    bool output_macintel = false;
    bool output_macuniversal = false;
    CZR_Path output_win_appicon_path;
    std::string output_win_filename;
    bool output_win_appicon = false;
    bool output_win = false;
    CZR_Path output_linux_appicon_path;
    std::string output_linux_filename;
    bool output_linux_appicon = false;
    bool output_linux = false;
    bool output_default_filenames = false;
};

// A project's windows, outputs and current window (its index) held apart from it, as an undo
// step keeps them.
struct CZR_ProjectCopy {
    std::unique_ptr<CZR_VistrobeData> windows;
    CZR_ProjectOutputs outputs;
    int32_t current = -1;
};

// Window records held apart from a project, in order.
using CZR_WindowRecords = std::vector<std::unique_ptr<CZR_VistrobeData>>;

// A project: the main window with its sub-windows, the window the editor shows and the build
// outputs. Window index 0 is the main window, 1..n its direct sub-windows in order.
class CZR_VistrobeDataList : public CZR_ProjectOutputs {
public:
    CZR_VistrobeDataList();
    virtual ~CZR_VistrobeDataList();
    CZR_VistrobeDataList(const CZR_VistrobeDataList&) = delete;
    CZR_VistrobeDataList& operator=(const CZR_VistrobeDataList&) = delete;

    // The state of a new project (the replace flags are left alone).
    virtual void Reset();
    // Derives the five output file names from the project name (or "Untitled"). Counts nothing.
    virtual void SetDefaultFilenames();
    // Project form attributes of the project element.
    virtual void ReadAttributes(CZR_XmlAttributes& attributes);
    virtual CZR_XmlWriter& WriteAttributes(CZR_XmlWriter& writer);

    // Counting setters.
    void SetOutputFolder(const CZR_Path& path);
    bool SetMacAppIconPath(const CZR_Path& path);
    bool SetWinAppIconPath(const CZR_Path& path);
    bool SetLinuxAppIconPath(const CZR_Path& path);
    void SetOutputMacAppIcon(bool value);
    void SetOutputMacPpc(bool value);
    void SetOutputMacIntel(bool value);
    void SetOutputMacUniversal(bool value);
    void SetOutputWinAppIcon(bool value);
    void SetOutputWin(bool value);
    void SetOutputLinuxAppIcon(bool value);
    void SetOutputLinux(bool value);
    void SetOutputMacPpcFilename(const char* name);
    void SetOutputMacIntelFilename(const char* name);
    void SetOutputMacUniversalFilename(const char* name);
    void SetOutputWinFilename(const char* name);
    void SetOutputLinuxFilename(const char* name);
    // Counts a change of the flag; while it is on, the names are derived again.
    void SetOutputDefaultFilenames(bool value);
    // Not counted: the name follows the project file.
    void SetProjectName(const char* name);
    // Transient, not counted.
    void SetReplaceMacPpc(bool value) { replace_macppc = value; }
    void SetReplaceMacIntel(bool value) { replace_macintel = value; }
    void SetReplaceMacUniversal(bool value) { replace_macuniversal = value; }
    void SetReplaceWin(bool value) { replace_win = value; }
    void SetReplaceLinux(bool value) { replace_linux = value; }

    // The output folder joined with the target's file name.
    bool GetMacPpcOutputPath(CZR_Path& out) const;
    bool GetMacIntelOutputPath(CZR_Path& out) const;
    bool GetMacUniversalOutputPath(CZR_Path& out) const;
    bool GetWinOutputPath(CZR_Path& out) const;
    bool GetLinuxOutputPath(CZR_Path& out) const;

    bool IsMainWindow(const CZR_VistrobeData* data) const { return data == main_data.get(); }
    CZR_VistrobeData* AddSubWindow();
    bool DeleteSubWindow(CZR_VistrobeData* data);
    bool DeleteAllSubWindows();
    bool SetCurrentData(CZR_VistrobeData* data);
    bool SetCurrentDataIndex(int32_t index);
    int32_t IndexOfData(const CZR_VistrobeData* data) const;
    CZR_VistrobeData* FindWindowByName(const char* name) const;
    // RefreshMovieSize of every window, reading each movie file once.
    void RefreshMovieSizes();

    // The windows, outputs and current window, copied (counts no change).
    [[nodiscard]] CZR_ProjectCopy Copy() const;
    // Exchanges them with the copy's; the main record stays the same object. The file names
    // follow the project's name when they are derived from it. Counts no change.
    void Exchange(CZR_ProjectCopy& copy);
    // Exchanges the build outputs alone with these, the file names derived as above. Counts no
    // change.
    void ExchangeOutputs(CZR_ProjectOutputs& outputs);
    // Takes `count` of the main window's sub-windows out from place `at` (0: the first) and puts
    // `records` in their place; answers those taken out. Taking any out leaves no window current,
    // as deleting one does. Counts no change.
    [[nodiscard]] CZR_WindowRecords ExchangeSubWindows(size_t at, size_t count,
                                                       CZR_WindowRecords records);

    // Project form: the element "vistrobe_datalist" written into / read from a project file.
    // The writer collects the text; its Close reports whether the file was saved. A read of a
    // window tree nested too deeply fails with load_error kZR_LoadErrorTooDeep.
    bool WriteProject(CZR_XmlWriter& writer);
    [[nodiscard]] bool ReadProject(CZR_XmlNode& element);
    // Whether ReadProject would take the element whole, found without reading it.
    [[nodiscard]] static bool ProjectFits(CZR_XmlNode& element);
    // Whether the titles and names of the element's windows decode to UTF-8.
    [[nodiscard]] static bool ProjectHoldsText(CZR_XmlNode& element);
    void ReadCurrentDataXml(CZR_XmlNode& element);

    // Runtime settings file "vs.dat". The write replaces the file only once the new one is
    // complete; the read keeps its error code in load_error (1, 2, 3 or 8). A file whose bytes,
    // or a window's title or name once decoded, are not UTF-8 is damaged (1) and read not at all.
    bool WriteRuntimeSettings(const CZR_Path& path);
    [[nodiscard]] bool ReadRuntimeSettings(const CZR_Path& path);

    std::unique_ptr<CZR_VistrobeData> main_data;
    CZR_VistrobeData* current_data = nullptr;
    // Transient: whether the next build may replace each target.
    bool replace_macppc = false;
    bool replace_macintel = false;
    bool replace_macuniversal = false;
    bool replace_win = false;
    bool replace_linux = false;
    std::string project_name;
    int32_t load_error = 0;
    std::string element_name;

private:
    bool OutputPath(CZR_Path& out, const std::string& filename) const;
    void SetPathMember(CZR_Path& member, const CZR_Path& path);
    void SetTextMember(std::string& member, const char* text);
};
