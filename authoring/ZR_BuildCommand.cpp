/*
 * Runs the Build command of the main dialog. It commits pending pane edits, finds which enabled
 * outputs already exist, asks through the replace prompt which of them may be overwritten, and
 * stores those answers on the project. It then runs the builder with live status text and shows a
 * report. ZR_AskReplaceOutputs takes the prompt as a callback and has no window of its own, so
 * Build only supplies a lambda that shows the file replace dialog. The report reads the same
 * enabled flags, replace answers and output paths that Build computed before building.
 */
#include "authoring/ZR_BuildCommand.h"

#include "authoring/ZR_AppPreferences.h"
#include "authoring/ZR_MainDialog.h"
#include "authoring/ZR_VistrobeBuilder.h"
#include "foundation/ZR_SpecialFolders.h"
#include "ui/ZR_ControlStaticText.h"
#include "ui/ZR_Cursor.h"
#include "ui/ZR_FileReplaceDialog.h"
#include "ui/ZR_MessageBox.h"

#include <algorithm>

namespace {

// The answer held before any prompt has been shown; it is tested with IsApplyToAll like any real
// answer.
constexpr int kNoAnswer = 0;
// Localized string ids for the report texts and the status line shown while building.
constexpr int kBuildFinished = 3002;
constexpr int kNothingBuilt = 3005;
constexpr int kKeptOutputs = 3006;
constexpr int kWindowsWithoutMovie = 3007;
constexpr int kBuildingStatus = 3008;

// Replace All and Don't Replace All are the two answers reused for every later output without
// prompting again.
bool IsApplyToAll(int answer) {
    return answer == kZR_ReplaceAll || answer == kZR_DontReplaceAll;
}

} // namespace

ZR_ReplacePromptResult ZR_AskReplaceOutputs(const ZR_TargetFlags& enabled,
                                            const ZR_TargetFlags& exists, bool alwaysOverwrite,
                                            const ZR_ReplacePrompt& prompt) {
    // The result starts with every target marked for replacement. A disabled or absent output
    // therefore keeps true, and alwaysOverwrite returns all true with nothing prompted.
    ZR_ReplacePromptResult result;
    if (alwaysOverwrite)
        return result;
    // kept holds the most recent answer; once it is an Apply To All answer, the later outputs take
    // it unchanged.
    int kept = kNoAnswer;
    for (int target = 0; target < kZR_TargetCount; ++target) {
        if (!enabled[size_t(target)] || !exists[size_t(target)])
            continue;
        if (!IsApplyToAll(kept)) {
            // The target is recorded before the prompt is shown, so prompted lists the targets in
            // the order they were asked about.
            result.prompted.push_back(target);
            kept = prompt(target);
        }
        // Stop returns at once, and the later targets keep their initial true; stopped tells the
        // caller to build nothing. Example: MacPpc and Win both exist and the answer at MacPpc is
        // Don't Replace All. Then prompted is {MacPpc}, and both replace flags are false without a
        // second prompt.
        if (kept == kZR_ReplaceStop) {
            result.stopped = true;
            return result;
        }
        // Only Replace This or Replace All gives true. Any other answer, including -1 from a
        // prompt that could not be shown, keeps the existing output.
        result.replace[size_t(target)] = kept == kZR_ReplaceThis || kept == kZR_ReplaceAll;
    }
    return result;
}

// The flags are in ZR_BuildTarget order, so index i is target i.
ZR_TargetFlags ZR_GetEnabledTargets(const CZR_VistrobeDataList& project) {
    return {project.output_macppc, project.output_macintel, project.output_macuniversal,
            project.output_win, project.output_linux};
}

namespace {

// Points at the project's own filename field; null for an index that names no target.
const std::string* TargetFilename(const CZR_VistrobeDataList& project, int target) {
    switch (target) {
    case kZR_TargetMacPpc:
        return &project.output_macppc_filename;
    case kZR_TargetMacIntel:
        return &project.output_macintel_filename;
    case kZR_TargetMacUniversal:
        return &project.output_macuniversal_filename;
    case kZR_TargetWin:
        return &project.output_win_filename;
    case kZR_TargetLinux:
        return &project.output_linux_filename;
    default:
        return nullptr;
    }
}

} // namespace

// When the name check fails, out is left as the caller passed it; otherwise the project's path
// getter decides both out and the answer.
bool ZR_GetTargetOutputPath(const CZR_VistrobeDataList& project, int target, CZR_Path& out) {
    // A name such as "" or ".." would name the output folder or its parent: never offered for
    // replacing (the builder refuses to build it).
    const std::string* name = TargetFilename(project, target);
    if (!name || !ZR_IsSafeOutputName(*name))
        return false;
    switch (target) {
    case kZR_TargetMacPpc:
        return project.GetMacPpcOutputPath(out);
    case kZR_TargetMacIntel:
        return project.GetMacIntelOutputPath(out);
    case kZR_TargetMacUniversal:
        return project.GetMacUniversalOutputPath(out);
    case kZR_TargetWin:
        return project.GetWinOutputPath(out);
    case kZR_TargetLinux:
        return project.GetLinuxOutputPath(out);
    default:
        return false;
    }
}

// An index that names no target is ignored.
void ZR_SetTargetReplace(CZR_VistrobeDataList& project, int target, bool replace) {
    switch (target) {
    case kZR_TargetMacPpc:
        return project.SetReplaceMacPpc(replace);
    case kZR_TargetMacIntel:
        return project.SetReplaceMacIntel(replace);
    case kZR_TargetMacUniversal:
        return project.SetReplaceMacUniversal(replace);
    case kZR_TargetWin:
        return project.SetReplaceWin(replace);
    case kZR_TargetLinux:
        return project.SetReplaceLinux(replace);
    default:
        return;
    }
}

namespace {

// Example: {"a", "b"} gives "a", "b" with each name in double quotes, joined by a comma and a
// space; an empty list gives an empty string.
std::string JoinedNames(const std::vector<std::string>& names) {
    std::string joined;
    for (const std::string& name : names)
        joined += (joined.empty() ? "\"" : ", \"") + name + "\"";
    return joined;
}

// Depth-first: the window itself comes first, then each sub-window's subtree in the order of
// sub_data.
void CollectWindowsWithoutMovie(const CZR_VistrobeData& data, std::vector<std::string>& out) {
    if (data.swf.IsEmpty())
        out.push_back(data.window_name);
    for (const auto& sub : data.sub_data)
        CollectWindowsWithoutMovie(*sub, out);
}

// The localized format with the one text filled in.
std::string Formatted(int formatId, const std::string& text) {
    const std::string format = ZR_LocalizedOrEmpty(formatId);
    const size_t at = format.find("%s");
    // Only the first "%s" is filled in; a format without one is returned unchanged and the text is
    // dropped.
    return at == std::string::npos ? format : format.substr(0, at) + text + format.substr(at + 2);
}

} // namespace

// What a build that succeeded did: the standard text when every enabled projector was made from
// windows that all have a movie; otherwise which outputs were kept and which windows show nothing.
std::string ZR_BuildReport(const CZR_VistrobeDataList& project, const ZR_TargetFlags& enabled,
                           const ZR_TargetFlags& replace,
                           const std::array<CZR_Path, kZR_TargetCount>& outputs) {
    // kept collects the file names of enabled outputs that were left as they were.
    std::vector<std::string> kept;
    bool anyBuilt = false;
    // The builder makes no Linux projector.
    for (int target = 0; target < kZR_TargetLinux; ++target) {
        if (!enabled[size_t(target)])
            continue;
        if (replace[size_t(target)])
            anyBuilt = true;
        else
            kept.push_back(ZR_PathGetFileName(outputs[size_t(target)], false));
    }
    // If no enabled projector was replaced, only the nothing-built text is given, even though the
    // build reported success. Example: Win is replaced and MacPpc is kept, so the result is the
    // finished text followed by the kept text naming the MacPpc file.
    if (!anyBuilt)
        return ZR_LocalizedOrEmpty(kNothingBuilt);
    std::string report = ZR_LocalizedOrEmpty(kBuildFinished);
    if (!kept.empty())
        report += " " + Formatted(kKeptOutputs, JoinedNames(kept));
    std::vector<std::string> silent;
    if (project.main_data)
        CollectWindowsWithoutMovie(*project.main_data, silent);
    if (!silent.empty())
        report += " " + Formatted(kWindowsWithoutMovie, JoinedNames(silent));
    return report;
}

// Returns false when the pane edits do not commit, when no target is enabled, or when the builder
// fails. Returns true when the user stops at a prompt or the build succeeds.
bool CZR_MainDialog::Build() {
    if (!CommitPaneEdits())
        return false;
    // A movie file replaced since it was bound builds, and shows, at the size it has now.
    project.RefreshMovieSizes();
    // The settings window is shown again so that it reflects the refreshed movie sizes.
    settingsWindow.SetData(project.current_data);
    const ZR_TargetFlags enabled = ZR_GetEnabledTargets(project);
    if (std::none_of(enabled.begin(), enabled.end(), [](bool on) { return on; })) {
        ZR_ErrorBoxFromIds(window, 10000, 3004);
        return false;
    }
    std::array<CZR_Path, kZR_TargetCount> outputs;
    // An output whose name is not a single path component, or whose path cannot be had, counts as
    // absent and is never offered for replacing.
    ZR_TargetFlags exists{};
    for (int target = 0; target < kZR_TargetCount; ++target) {
        exists[size_t(target)] = ZR_GetTargetOutputPath(project, target, outputs[size_t(target)]) &&
                                 ZR_FileExists(outputs[size_t(target)]);
    }
    const ZR_ReplacePromptResult answers = ZR_AskReplaceOutputs(
        enabled, exists, ZR_GetAppPreferences().always_overwrite, [&](int target) {
            CZR_FileReplaceDialog prompt(&outputs[size_t(target)], 1);
            return prompt.DoModal(window);
        });
    // Stop counts as handled: nothing is built, and the project's replace flags stay as they were.
    if (answers.stopped)
        return true;
    // Every target, enabled or not, receives a flag from the answers before the builder runs.
    for (int target = 0; target < kZR_TargetCount; ++target)
        ZR_SetTargetReplace(project, target, answers.replace[size_t(target)]);

    CZR_VistrobeBuilder builder;
    CZR_Path templateFolder;
    // Without the template the builder reports what is missing.
    if (ZR_GetBundleResourcePath(templateFolder, "pr_tmp"))
        builder.SetTemplateFolder(templateFolder);
    bool built = false;
    {
        CZR_WaitCursor busy;
        statusText.SetTextFromStringId(kBuildingStatus, true);
        built =
            builder.Build(&project, [this](const char* text) { statusText.SetText(text, true); });
    }
    statusText.ClearText(true);
    if (!built) {
        ZR_ErrorBoxFromIds(window, 10000, 3001, builder.GetErrorText().c_str());
        return false;
    }
    // The report reads the answers just given rather than the flags stored on the project.
    const std::string report = ZR_BuildReport(project, enabled, answers.replace, outputs);
    ZR_MessageBox(window, kZR_MB_OK | kZR_MB_IconNote, ZR_LocalizedOrEmpty(3003).c_str(),
                  report.c_str());
    return true;
}
