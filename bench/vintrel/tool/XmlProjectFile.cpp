// zr_xml_project write FILE WINDOWS: a project file of that many windows, written the way the
// project writes its windows (each attribute as a blank, its name, "=" and its value).
// zr_xml_project read FILE: the file loaded and parsed, and every window's attributes found by
// name in their written order, as the project reads them. Both run the XML layer alone, to time
// beside zr_pugixml_project doing the same work on the same file.
#include "foundation/ZR_XmlReader.h"
#include "foundation/ZR_XmlWriter.h"

#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <string>
#include <vector>

namespace {

// Thirty attribute names in the order Window writes them and Visit looks them up. Window picks
// them by position: 0 to 5 hold text, 6 to 11 booleans, 12 and 13 text, 14 to 19 numbers, and 20
// to 29 come from its `rest` array.
const char* const kNames[] = {
    "swf",
    "window_name",
    "window_title",
    "window_mask",
    "window_type",
    "window_style",
    "window_has_maximize",
    "window_has_minimize",
    "window_has_close",
    "window_is_resizable",
    "window_is_visible",
    "window_has_menu",
    "window_size",
    "window_position",
    "window_x",
    "window_y",
    "window_width",
    "window_height",
    "window_width_percent",
    "window_height_percent",
    "window_fullscreen",
    "left_mouse_action",
    "right_mouse_action",
    "exit_on_escape",
    "use_flash_bgcolor",
    "flash_bgcolor",
    "flash_quality",
    "flash_scale",
    "flash_show_menu",
    "flash_loop_movie",
};

// The length of every window attribute found under `element`, walked without recursion.
size_t Visit(const CZR_XmlNode& element) {
    size_t seen = 0;
    // A stack of nodes still to visit; taking from the back makes the walk depth-first.
    std::vector<CZR_XmlNode> open = {element};
    // One string reused by every lookup, so a found value overwrites the previous one.
    std::string text;
    while (!open.empty()) {
        const CZR_XmlNode node = open.back();
        open.pop_back();
        CZR_XmlAttributes attributes;
        // Only `vistrobe` elements are counted, the outer main window included, and a missing
        // attribute adds 0. For example, the main window adds 0 for `swf=""` and 10 for
        // "MainWindow".
        if (node.GetNameView() == "vistrobe" && node.GetAttributes(attributes)) {
            for (const char* name : kNames) {
                seen += attributes.FindText(name, text) ? text.size() : 0;
            }
        }
        CZR_XmlNodeList children;
        if (!node.GetChildren(children)) {
            continue;
        }
        // Children are pushed last to first so the first child is popped first, keeping document
        // order; a count of 0 leaves the loop empty.
        for (int i = children.GetCount() - 1; i >= 0; --i) {
            CZR_XmlNode child;
            if (children.GetItem(i, child)) {
                open.push_back(child);
            }
        }
    }
    return seen;
}

// Leaves the opening quote open; the caller writes the value and then the closing quote.
void Attribute(CZR_XmlWriter& writer, const char* name) {
    writer.WriteText(" ");
    writer.WriteText(name);
    writer.WriteText("=\"");
}

void Text(CZR_XmlWriter& writer, const char* name, const std::string& value) {
    Attribute(writer, name);
    writer.WriteEscaped(value.c_str());
    writer.WriteText("\"");
}

void Window(CZR_XmlWriter& writer, int i) {
    writer.WriteText("<vistrobe");
    const std::string name = "Window" + std::to_string(i);
    // The first six values; `swf` and `window_mask` are written empty.
    const std::string texts[] = {"", name, "Title of " + name, "", "standard", "normal"};
    for (size_t k = 0; k < std::size(texts); ++k) {
        Text(writer, kNames[k], texts[k]);
    }
    for (size_t k = 6; k < 12; ++k) {
        Attribute(writer, kNames[k]);
        // WriteBool returns the writer, so the closing quote chains onto it.
        writer.WriteBool(true).WriteText("\"");
    }
    Text(writer, kNames[12], "swf_size");
    Text(writer, kNames[13], "custom");
    for (size_t k = 14; k < 20; ++k) {
        Attribute(writer, kNames[k]);
        // Values run from 100 to 106 in a cycle; for example, window 9 gets 100 + 9 % 7 = 102.
        writer.WriteLong(100 + i % 7).WriteText("\"");
    }
    const char* const rest[] = {"false", "flash", "flash",    "true", "false",
                                "0",     "high",  "show_all", "true", "false"};
    for (size_t k = 20; k < std::size(kNames); ++k) {
        Text(writer, kNames[k], rest[k - 20]);
    }
    // The empty `more_files` and `sub_data` children are still visited by Visit, but they are not
    // `vistrobe` elements and add nothing.
    writer.WriteText(">\n<more_files>\n</more_files>\n<sub_data>\n</sub_data>\n</vistrobe>\n");
}

bool Write(const char* file, int windows) {
    CZR_XmlWriter writer;
    if (!writer.Open(CZR_Path(file), CZR_XmlWriterOptions(), true)) {
        return false;
    }
    // The windows are written inside the main window's `sub_data`, so they sit one level below it.
    writer.WriteText("<vintrel version_major=\"1\" version_minor=\"7\">\n<vistrobe_datalist "
                     "current_data=\"-1\" >\n<vistrobe swf=\"\" window_name=\"MainWindow\">\n"
                     "<more_files>\n</more_files>\n<sub_data>\n");
    // Starts at 1 because the main window counts as one: WINDOWS = n gives n − 1 extra windows,
    // and 0, a negative count or a non-number (atoi gives 0) gives only the main one.
    for (int i = 1; i < windows; ++i) {
        Window(writer, i);
    }
    writer.WriteText("</sub_data>\n</vistrobe>\n</vistrobe_datalist>\n</vintrel>\n");
    return writer.Close();
}

} // namespace

int main(int argc, char** argv) {
    if (argc == 4 && std::strcmp(argv[1], "write") == 0) {
        // Exit status is 0 on success, 1 on a write or read failure, and 2 on bad usage.
        return Write(argv[2], std::atoi(argv[3])) ? 0 : 1;
    }
    if (argc != 3 || std::strcmp(argv[1], "read") != 0) {
        std::fprintf(stderr, "usage: zr_xml_project write FILE WINDOWS | read FILE\n");
        return 2;
    }
    CZR_XmlReader reader;
    CZR_XmlNode root;
    if (!reader.Load(CZR_Path(argv[2])) || !reader.GetRoot(root)) {
        std::fprintf(stderr, "zr_xml_project: %s could not be read\n", argv[2]);
        return 1;
    }
    // The summed length serves as a check value, so both tools can be compared on the same file.
    std::printf("%zu\n", Visit(root));
    return 0;
}
