#pragma once

// The Build command's questions before a build: which outputs are enabled, and for each enabled
// output that exists already whether it may be replaced. The prompt loop is kept apart from the
// window so its rules can be checked alone.

#include "foundation/ZR_Path.h"

#include <array>
#include <functional>
#include <string>
#include <vector>

class CZR_VistrobeDataList;

// The outputs in the order the command examines them.
enum ZR_BuildTarget : int {
    kZR_TargetMacPpc = 0,
    kZR_TargetMacIntel,
    kZR_TargetMacUniversal,
    kZR_TargetWin,
    kZR_TargetLinux,
    kZR_TargetCount
};
using ZR_TargetFlags = std::array<bool, kZR_TargetCount>;

struct ZR_ReplacePromptResult {
    std::vector<int> prompted; // the targets the user was asked about, in order
    ZR_TargetFlags replace{true, true, true, true, true};
    bool stopped = false; // the user chose Stop: nothing is built
};

// Shows the replace prompt for one target and answers kZR_ReplaceThis ... kZR_ReplaceStop, or -1
// when the prompt could not be shown.
using ZR_ReplacePrompt = std::function<int(int target)>;

// Asks once per enabled, existing output unless `alwaysOverwrite`; an "Apply To All" answer is
// taken again for the later outputs without a prompt. Only Replace lets an existing output be
// replaced: a prompt that could not be shown keeps it.
ZR_ReplacePromptResult ZR_AskReplaceOutputs(const ZR_TargetFlags& enabled,
                                            const ZR_TargetFlags& exists, bool alwaysOverwrite,
                                            const ZR_ReplacePrompt& prompt);

ZR_TargetFlags ZR_GetEnabledTargets(const CZR_VistrobeDataList& project);
// The output folder joined with the target's file name; false when the name is not one path
// component (empty, ".", "..", or holding "/").
[[nodiscard]] bool ZR_GetTargetOutputPath(const CZR_VistrobeDataList& project, int target,
                                          CZR_Path& out);
void ZR_SetTargetReplace(CZR_VistrobeDataList& project, int target, bool replace);
// The message of a build that succeeded: "The build finished." when every enabled projector was
// built and every window has a movie; otherwise what was kept and which windows have no movie,
// or that nothing was built when every projector was kept.
std::string ZR_BuildReport(const CZR_VistrobeDataList& project, const ZR_TargetFlags& enabled,
                           const ZR_TargetFlags& replace,
                           const std::array<CZR_Path, kZR_TargetCount>& outputs);
