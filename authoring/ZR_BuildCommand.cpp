#include "authoring/ZR_BuildCommand.h"

#include "authoring/ZR_AppPreferences.h"
#include "authoring/ZR_MainDialog.h"
#include "authoring/ZR_VistrobeBuilder.h"
#include "foundation/ZR_SpecialFolders.h"
#include "ui/ZR_FileReplaceDialog.h"
#include "ui/ZR_MessageBox.h"

#include <algorithm>

namespace {

constexpr int kNoAnswer = 0;

bool IsApplyToAll(int answer) {
    return answer == kZR_ReplaceAll || answer == kZR_DontReplaceAll;
}

} // namespace

ZR_ReplacePromptResult ZR_AskReplaceOutputs(const ZR_TargetFlags& enabled,
                                            const ZR_TargetFlags& exists, bool alwaysOverwrite,
                                            const ZR_ReplacePrompt& prompt) {
    ZR_ReplacePromptResult result;
    if (alwaysOverwrite)
        return result;
    int kept = kNoAnswer;
    for (int target = 0; target < kZR_TargetCount; ++target) {
        if (!enabled[size_t(target)] || !exists[size_t(target)])
            continue;
        if (!IsApplyToAll(kept)) {
            result.prompted.push_back(target);
            kept = prompt(target);
        }
        if (kept == kZR_ReplaceStop) {
            result.stopped = true;
            return result;
        }
        result.replace[size_t(target)] = kept == kZR_ReplaceThis || kept == kZR_ReplaceAll;
    }
    return result;
}

ZR_TargetFlags ZR_GetEnabledTargets(const CZR_VistrobeDataList& project) {
    return {project.output_macppc, project.output_macintel, project.output_macuniversal,
            project.output_win, project.output_linux};
}

namespace {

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

bool CZR_MainDialog::Build() {
    if (!CommitPaneEdits())
        return false;
    const ZR_TargetFlags enabled = ZR_GetEnabledTargets(project);
    if (std::none_of(enabled.begin(), enabled.end(), [](bool on) { return on; })) {
        ZR_ErrorBoxFromIds(window, 10000, 3004);
        return false;
    }
    std::array<CZR_Path, kZR_TargetCount> outputs;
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
    if (answers.stopped)
        return true;
    for (int target = 0; target < kZR_TargetCount; ++target)
        ZR_SetTargetReplace(project, target, answers.replace[size_t(target)]);

    CZR_VistrobeBuilder builder;
    CZR_Path templateFolder;
    // Without the template the builder reports what is missing.
    if (ZR_GetBundleResourcePath(templateFolder, "pr_tmp"))
        builder.SetTemplateFolder(templateFolder);
    const bool built =
        builder.Build(&project, [this](const char* text) { statusText.SetText(text, true); });
    statusText.ClearText(true);
    if (built)
        ZR_InfoBoxFromIds(window, 3003, 3002);
    else
        ZR_ErrorBoxFromIds(window, 10000, 3001, builder.GetErrorText().c_str());
    return built;
}
