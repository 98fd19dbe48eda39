// The project element of a project file and the runtime settings file "vs.dat".

#include "projector_model/ZR_SettingsXml.h"
#include "projector_model/ZR_VistrobeDataList.h"

#include <string>

namespace {

namespace X = ZR_SettingsXml;

// ReadAttributes uses this for the three icon paths only; output_folder is assigned as written.
CZR_Path AbsolutePath(const std::string& text) {
    CZR_Path absolute;
    ZR_PathMakeAbsolute(absolute, CZR_Path(text.c_str()));
    return absolute;
}

} // namespace

// ---- project form ----

CZR_XmlWriter& CZR_VistrobeDataList::WriteAttributes(CZR_XmlWriter& writer) {
    // The current window is written as its index, -1 when none is current; ReadCurrentDataXml maps
    // it back once the windows exist. project_name and the replace flags are not written.
    X::WriteLong(writer, "current_data", IndexOfData(current_data));
    X::WritePath(writer, "output_folder", output_folder);
    X::WriteBool(writer, "output_macppc", output_macppc);
    X::WriteText(writer, "output_macppc_filename", output_macppc_filename);
    X::WriteBool(writer, "output_macintel", output_macintel);
    X::WriteText(writer, "output_macintel_filename", output_macintel_filename);
    X::WriteBool(writer, "output_macuniversal", output_macuniversal);
    X::WriteText(writer, "output_macuniversal_filename", output_macuniversal_filename);
    X::WriteBool(writer, "output_mac_appicon", output_mac_appicon);
    X::WritePath(writer, "output_mac_appicon_path", output_mac_appicon_path);
    X::WriteBool(writer, "output_win", output_win);
    X::WriteText(writer, "output_win_filename", output_win_filename);
    X::WriteBool(writer, "output_win_appicon", output_win_appicon);
    X::WritePath(writer, "output_win_appicon_path", output_win_appicon_path);
    X::WriteBool(writer, "output_linux", output_linux);
    X::WriteText(writer, "output_linux_filename", output_linux_filename);
    X::WriteBool(writer, "output_linux_appicon", output_linux_appicon);
    X::WritePath(writer, "output_linux_appicon_path", output_linux_appicon_path);
    X::WriteBool(writer, "output_default_filenames", output_default_filenames);
    return writer;
}

void CZR_VistrobeDataList::ReadAttributes(CZR_XmlAttributes& attributes) {
    X::AttributeReader reader(attributes);
    std::string text;
    // Path attributes are applied only when present, so a missing one keeps the value Reset gave
    // it inside ReadProject.
    if (reader.Find("output_folder", text)) {
        output_folder.Assign(text.c_str());
    }
    reader.ReadBool("output_macppc", output_macppc);
    reader.ReadText("output_macppc_filename", output_macppc_filename);
    reader.ReadBool("output_macintel", output_macintel);
    reader.ReadText("output_macintel_filename", output_macintel_filename);
    reader.ReadBool("output_macuniversal", output_macuniversal);
    reader.ReadText("output_macuniversal_filename", output_macuniversal_filename);
    reader.ReadBool("output_mac_appicon", output_mac_appicon);
    if (reader.Find("output_mac_appicon_path", text)) {
        output_mac_appicon_path = AbsolutePath(text);
    }
    reader.ReadBool("output_win", output_win);
    reader.ReadText("output_win_filename", output_win_filename);
    reader.ReadBool("output_win_appicon", output_win_appicon);
    if (reader.Find("output_win_appicon_path", text)) {
        output_win_appicon_path = AbsolutePath(text);
    }
    reader.ReadBool("output_linux", output_linux);
    reader.ReadText("output_linux_filename", output_linux_filename);
    reader.ReadBool("output_linux_appicon", output_linux_appicon);
    if (reader.Find("output_linux_appicon_path", text)) {
        output_linux_appicon_path = AbsolutePath(text);
    }
    // The flag is read last and no names are derived here, so file names come back exactly as
    // stored even with the flag on.
    reader.ReadBool("output_default_filenames", output_default_filenames);
}

bool CZR_VistrobeDataList::WriteProject(CZR_XmlWriter& writer) {
    writer.WriteText("<");
    writer.WriteText(element_name.c_str());
    WriteAttributes(writer);
    // Attributes end before " >", and the window tree is written as children inside the element
    // named by element_name.
    writer.WriteText(" >\n");
    main_data->WriteProjectXml(writer);
    writer.WriteText("</");
    writer.WriteText(element_name.c_str());
    writer.WriteText(">\n");
    return true;
}

bool CZR_VistrobeDataList::ReadProject(CZR_XmlNode& element) {
    // Reset comes first so anything the element lacks takes a new project's value; this also puts
    // project_name back to "Untitled".
    Reset();
    load_error = 0;
    // A window read that answers false stops the walk and is reported as a tree nested too deeply.
    if (!X::ForEachChildNamed(element, "vistrobe", [&](CZR_XmlNode& window) {
            return main_data->ReadProjectXml(window);
        })) {
        load_error = kZR_LoadErrorTooDeep;
        return false;
    }
    CZR_XmlAttributes attributes;
    if (element.GetAttributes(attributes)) {
        ReadAttributes(attributes);
    }
    // The current window is resolved last, because its index refers to sub-windows that exist only
    // once the windows are read.
    ReadCurrentDataXml(element);
    return true;
}

bool CZR_VistrobeDataList::ProjectFits(CZR_XmlNode& element) {
    // Walks the same children as ReadProject but touches no project, so an element can be tested
    // before Reset discards the open one.
    return X::ForEachChildNamed(element, "vistrobe", [](CZR_XmlNode& window) {
        return CZR_VistrobeData::ProjectXmlFits(window);
    });
}

bool CZR_VistrobeDataList::ProjectHoldsText(CZR_XmlNode& element) {
    return X::ForEachChildNamed(element, "vistrobe", [](CZR_XmlNode& window) {
        return CZR_VistrobeData::ProjectXmlHoldsText(window);
    });
}

void CZR_VistrobeDataList::ReadCurrentDataXml(CZR_XmlNode& element) {
    CZR_XmlAttributes attributes;
    std::string text;
    if (element.GetAttributes(attributes) &&
        X::AttributeReader(attributes).Find("current_data", text)) {
        // An index outside 0..n, including the -1 written for no current window, leaves none
        // current through SetCurrentDataIndex.
        SetCurrentDataIndex(static_cast<int32_t>(X::ParseDecimal(text)));
        return;
    }
    current_data = nullptr;
}

// ---- runtime settings file ----

bool CZR_VistrobeDataList::WriteRuntimeSettings(const CZR_Path& path) {
    // A movie or mask without a file name fails the save before the file is touched. The writer
    // saves through a temporary file renamed over the target, so the target is either the old
    // file or the complete new one, and Close reports a failed save.
    if (!main_data->HasRuntimeNames()) {
        return false;
    }
    CZR_XmlWriter writer;
    if (!writer.Open(path, CZR_XmlWriterOptions(), true)) {
        return false;
    }
    writer.WriteText("<windows >\n");
    const bool written = main_data->WriteWindowXml(writer);
    writer.WriteText("</windows>\n");
    // Close is the left operand, so it runs and finishes the file even when a window failed to
    // write; either failure answers false.
    return writer.Close() && written;
}

bool CZR_VistrobeDataList::ReadRuntimeSettings(const CZR_Path& path) {
    CZR_Path base;
    ZR_PathGetParentFolder(path, base);
    // The settings file's parent folder goes to CZR_VistrobeData before any window is read, and
    // the serial counter starts again for this read.
    CZR_VistrobeData::SetMovieBaseFolder(base);
    load_error = 0;
    CZR_VistrobeData::ResetSerialCounter();

    CZR_XmlReader reader;
    // Values that are no text (flipped or cut bytes) make the file as damaged as broken markup.
    if (!reader.Load(path) || !reader.IsUtf8()) {
        load_error = 1;
        return false;
    }
    CZR_XmlNode root;
    if (!reader.GetRoot(root)) {
        load_error = 2;
        return false;
    }
    CZR_XmlNodeList children;
    // The child list itself is not used; failing to get it is what yields code 3.
    if (!root.GetChildren(children)) {
        load_error = 3;
        return false;
    }
    // A first pass checks only the text of every window, so a file with a bad title or name is
    // rejected before ReadWindowXml changes any record.
    const bool text = X::ForEachChildNamed(root, "windows", [&](CZR_XmlNode& windows) {
        return X::ForEachChildNamed(windows, "window", CZR_VistrobeData::WindowXmlHoldsText);
    });
    if (!text) {
        load_error = 1;
        return false;
    }
    const bool read = X::ForEachChildNamed(root, "windows", [&](CZR_XmlNode& windows) {
        return X::ForEachChildNamed(windows, "window", [&](CZR_XmlNode& window) {
            return main_data->ReadWindowXml(window);
        });
    });
    if (!read) {
        // Any failing window read is reported with the too-deep code, whatever stopped it.
        load_error = kZR_LoadErrorTooDeep;
        return false;
    }
    return true;
}
