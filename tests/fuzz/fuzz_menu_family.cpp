// The "Menu." family on any sequence of requests: each input line, split at ",", is a method
// after "Menu." and its arguments (texts in base64 where the method takes them). One window with
// a context menu runs them all; every answer is "<true/>", "<false/>" or none, every command the
// bar holds belongs to a movie's menu, and the window's going leaves the bar empty.

#include "platform/toolbox/Menus.h"
#include "platform/toolbox/Toolbox.h"
#include "projector_model/ZR_VistrobeData.h"
#include "runtime/ZR_ApiMenu.h"
#include "runtime/ZR_Vistrobe.h"
#include "runtime/ZR_VistrobeWindow.h"
#include "tests/fuzz/FuzzText.h"

#include <cstdint>
#include <cstdlib>
#include <memory>
#include <string>
#include <string_view>
#include <vector>

namespace {

using zr::fuzz::Check;
using zr::fuzz::Split;

void Run(CZR_VistrobeWindow& window, const std::string& line) {
    const std::vector<std::string> pieces = Split(line, ',');
    std::vector<NPVariant> args(pieces.size() - 1);
    for (size_t i = 1; i < pieces.size(); ++i) {
        args[i - 1].type = NPVariantType_String;
        args[i - 1].value.stringValue = {pieces[i].data(), uint32_t(pieces[i].size())};
    }
    const std::string name = "Menu." + pieces[0];
    char* answer = window.Dispatch(nullptr, name.c_str(), uint32_t(args.size()), args.data());
    if (answer) {
        const std::string_view text(answer);
        Check(text == "<true/>" || text == "<false/>");
        std::free(answer);
    }
}

// Every item of the bar's menus is a separator or a command the window's movie answers for.
void CheckBar(CZR_VistrobeWindow& window) {
    const auto* family =
        dynamic_cast<const CZR_ApiMenu*>(window.GetFamilies().Find(ZR_ApiFamilyId::Menu));
    Check(family != nullptr);
    for (zr::tb::MenuRef menu : zr::tb::GetCurrentMenuBarMenus()) {
        for (zr::tb::MenuItemIndex i = 1; i <= zr::tb::CountMenuItems(menu); ++i) {
            zr::tb::MenuCommand command = 0;
            zr::tb::GetMenuItemCommandID(menu, i, &command);
            if (command == 0) {
                continue;
            }
            std::string title;
            std::string text;
            Check(family->FindCommand(command, &title, &text));
            // Without an instance the call reaches no movie; the window's own path must hold.
            window.OnCommand(command, nullptr);
        }
    }
}

} // namespace

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size) {
    const std::string_view input(reinterpret_cast<const char*>(data), size);
    zr::tb::ResetToolbox();
    auto app = std::make_unique<CZR_Vistrobe>();
    CZR_VistrobeData& main = *app->GetProject().main_data;
    main.window_width = 60;
    main.window_height = 40;
    CZR_VistrobeWindow* window = app->CreateProjectorWindow(&main);
    Check(window != nullptr);
    Check(window->GetContextMenu().Create(2100, "Projector"));

    for (const std::string& line : Split(input, '\n')) {
        Run(*window, line);
    }
    CheckBar(*window);
    app->Shutdown();
    Check(zr::tb::GetCurrentMenuBarMenus().empty());
    app.reset();
    zr::tb::ResetToolbox();
    return 0;
}
