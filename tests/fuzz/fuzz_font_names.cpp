// Font family and face names as the system's font database gives them: each input line is a
// family, its name and face names split at "|" (a face's style is its name's length, cut to the
// style bits). The font menu, the font dialog's lists, its selection and the font button's title
// are made from them; names of any length and bytes are kept whole where they are kept, and
// every list row leads back to the family it names.

#include "platform/toolbox/FontMenu.h"
#include "platform/toolbox/Toolbox.h"
#include "tests/fuzz/FuzzText.h"
#include "tests/support/toolbox/FakeFontEngine.h"
#include "ui/ZR_ControlFontButton.h"
#include "ui/ZR_Font.h"
#include "ui/ZR_FontDialog.h"

#include <cstdint>
#include <cstdlib>
#include <cstring>
#include <string>
#include <string_view>
#include <vector>

namespace tb = zr::tb;

namespace {

using zr::fuzz::Check;
using zr::fuzz::Split;

std::vector<tb::FontFamilyFaces> Families(std::string_view input) {
    std::vector<tb::FontFamilyFaces> families;
    for (const std::string& line : Split(input, '\n')) {
        std::vector<std::string> names = Split(line, '|');
        tb::FontFamilyFaces family;
        family.family = names[0];
        for (size_t i = 1; i < names.size(); ++i)
            family.faces.push_back(
                tb::FontFace{names[i], uint8_t(names[i].size() & (kZR_FontBold | kZR_FontItalic))});
        families.push_back(std::move(family));
    }
    return families;
}

void CheckTransliteration(const std::string& name) {
    std::vector<char> buffer(name.begin(), name.end());
    buffer.push_back('\0');
    ZR_TransliterateName(buffer.data(), int(buffer.size()));
    Check(std::strlen(buffer.data()) <= name.size());
}

void CheckDialog(CZR_FontDialog& dialog, CZR_ControlFontButton& button) {
    const auto& records = dialog.GetFamilies();
    Check(dialog.FamilyList().GetItemCount() == int(records.size()));
    for (size_t row = 0; row < records.size(); ++row) {
        dialog.FamilyList().SelectItem(int(row), true);
        const ZR_FONTFAMILYENTRY& record = *records[row];
        Check(dialog.GetSelectedFamily() == record.family);
        const int faces = dialog.TypefaceList().GetItemCount();
        Check(faces == (record.faces.empty() ? 1 : int(record.faces.size())));
        for (int face = 0; face < faces; ++face) {
            // Showing a font below may have picked another row of the same family.
            dialog.FamilyList().SelectItem(int(row), true);
            dialog.TypefaceList().SelectItem(face, true);
            if (!record.faces.empty())
                Check(dialog.GetSelectedStyle() == record.faces[size_t(face)]->style);
            CZR_Font font;
            dialog.ApplySelection(&font);
            Check(font.GetFamily() == record.family);
            button.SetFont(&font, false);
            std::vector<char> title(512);
            int size = int(title.size());
            Check(button.GetText(title.data(), &size));
            const std::string_view text(title.data());
            Check(text.size() <= 255);
            dialog.SelectFont(&font);
            Check(dialog.GetSelectedFamily() == record.family);
        }
    }
}

} // namespace

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size) {
    const std::string_view input(reinterpret_cast<const char*>(data), size);
    tb::ResetToolbox();
    ZR_SetUseFontPanel(false);
    const std::vector<tb::FontFamilyFaces> families = Families(input);
    for (const tb::FontFamilyFaces& family : families) {
        CheckTransliteration(family.family);
        CZR_Font font;
        font.SetFamilyByName(family.family.c_str());
    }
    {
        tb::FakeFontEngine engine(families);
        CZR_FontDialog dialog;
        Check(dialog.Create(10, 10, 500, 320, kZR_DialogMovableModal | kZR_DialogResizable, nullptr,
                            0));
        CZR_ControlFontButton button;
        const tb::Rect bounds = tb::MakeRect(400, 200, 80, 20);
        Check(button.Create(&dialog, tb::FourCC("fBtn"), &bounds, ""));
        CheckDialog(dialog, button);
    }
    tb::ResetToolbox();
    return 0;
}
