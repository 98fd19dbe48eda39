// The two XML forms of a window record: the project form ("vistrobe") and the runtime form
// ("window" in "vs.dat"). Both write the same attributes in the same order except for the movie
// and the mask, and share one table of them.

#include "projector_model/ZR_SettingsXml.h"
#include "projector_model/ZR_VistrobeData.h"

#include "foundation/ZR_SpecialFolders.h"

#include <optional>
#include <span>
#include <string_view>
#include <type_traits>
#include <variant>

namespace {

using D = CZR_VistrobeData;
namespace X = ZR_SettingsXml;

// Deeper trees than this fail the read, so that a hostile file cannot exhaust the stack.
constexpr int kMaxWindowDepth = 256;

struct WordMember {
    const ZR_SettingsWords* words;
    int32_t D::*member;
};
struct UWordMember {
    const ZR_SettingsWords* words;
    uint32_t D::*member;
};
using Member =
    std::variant<std::string D::*, bool D::*, int32_t D::*, uint32_t D::*, WordMember, UWordMember>;

struct WindowField {
    std::string_view name; // a literal: its data() ends in a NUL
    Member member;
};

// The attributes both forms share, in their written order. The movie comes first in both; the
// project form puts its mask before window_type, the runtime form after it.
const WindowField kWindowFields[] = {
    {"window_name", &D::window_name},
    {"window_title", &D::window_title},
    {"window_type", WordMember{&ZR_Words::windowType, &D::window_type}},
    {"window_style", WordMember{&ZR_Words::windowStyle, &D::window_style}},
    {"window_has_maximize", &D::window_has_maximize},
    {"window_has_minimize", &D::window_has_minimize},
    {"window_has_close", &D::window_has_close},
    {"window_is_resizable", &D::window_is_resizable},
    {"window_is_visible", &D::window_is_visible},
    {"window_has_menu", &D::window_has_menu},
    {"window_size", WordMember{&ZR_Words::windowSize, &D::window_size}},
    {"window_position", WordMember{&ZR_Words::windowPosition, &D::window_position}},
    {"window_x", &D::window_x},
    {"window_y", &D::window_y},
    {"window_width", &D::window_width},
    {"window_height", &D::window_height},
    {"window_width_percent", &D::window_width_percent},
    {"window_height_percent", &D::window_height_percent},
    {"window_fullscreen", &D::window_fullscreen},
    {"left_mouse_action", WordMember{&ZR_Words::mouseAction, &D::left_mouse_action}},
    {"right_mouse_action", WordMember{&ZR_Words::mouseAction, &D::right_mouse_action}},
    {"exit_on_escape", &D::exit_on_escape},
    {"use_flash_bgcolor", &D::use_flash_bgcolor},
    {"flash_bgcolor", &D::flash_bgcolor},
    {"flash_quality", UWordMember{&ZR_Words::flashQuality, &D::flash_quality}},
    {"flash_scale", WordMember{&ZR_Words::flashScale, &D::flash_scale}},
    {"flash_show_menu", &D::flash_show_menu},
    {"flash_loop_movie", &D::flash_loop_movie},
};

constexpr size_t kProjectMaskBefore = 2; // before window_type
constexpr size_t kRuntimeMaskBefore = 3; // after window_type

template <class... F> struct Overloaded : F... { using F::operator()...; };
template <class... F> Overloaded(F...) -> Overloaded<F...>;

void WriteField(CZR_XmlWriter& writer, const D& data, const WindowField& field) {
    std::visit(Overloaded{
                   [&](std::string D::*m) { X::WriteText(writer, field.name.data(), data.*m); },
                   [&](bool D::*m) { X::WriteBool(writer, field.name.data(), data.*m); },
                   [&](int32_t D::*m) { X::WriteLong(writer, field.name.data(), data.*m); },
                   [&](uint32_t D::*m) { X::WriteULong(writer, field.name.data(), data.*m); },
                   [&](WordMember w) {
                       X::WriteWord(writer, field.name.data(), *w.words, data.*w.member);
                   },
                   [&](UWordMember w) {
                       X::WriteWord(writer, field.name.data(), *w.words, data.*w.member);
                   },
               },
               field.member);
}

void TakeField(std::string_view value, D& data, const WindowField& field) {
    std::visit(Overloaded{
                   [&](std::string D::*m) { data.*m = value; },
                   [&](bool D::*m) { X::TakeBool(value, data.*m); },
                   [&](int32_t D::*m) { X::TakeLong(value, data.*m); },
                   [&](uint32_t D::*m) { X::TakeULong(value, data.*m); },
                   [&](WordMember w) { X::TakeWord(value, *w.words, data.*w.member); },
                   [&](UWordMember w) { X::TakeWord(value, *w.words, data.*w.member); },
               },
               field.member);
}

// The field of that name, looked for at `next` first (the writer keeps the fields' order, so
// that is where the next one stands) and then among all; null for another name.
const WindowField* FindField(std::string_view name, size_t& next) {
    const std::span<const WindowField> fields(kWindowFields);
    if (next < fields.size() && name == fields[next].name) {
        return &fields[next++];
    }
    for (size_t i = 0; i < fields.size(); ++i) {
        if (name == fields[i].name) {
            next = i + 1;
            return &fields[i];
        }
    }
    return nullptr;
}

// Reads the window's attributes in one pass over its start tag: each field found is taken, any
// other attribute is given to other(name, value) as written. A missing one leaves its member as
// it was.
template <class Other> void ReadWindowAttributes(CZR_XmlNode& element, D& data, Other other) {
    CZR_XmlAttributes attributes;
    if (!element.GetAttributes(attributes)) {
        return;
    }
    size_t next = 0;
    std::string buffer; // one for every value of the window that needs resolving
    attributes.ForEach([&](std::string_view name, std::string_view value) {
        if (const WindowField* field = FindField(name, next)) {
            TakeField(ZR_XmlAttributeView(value, buffer), data, *field);
        } else {
            other(name, value);
        }
    });
}

// Writes the shared attributes with the movie first and the mask at its place.
template <class WriteMask>
void WriteWindowFields(CZR_XmlWriter& writer, const D& data, size_t maskBefore,
                       WriteMask writeMask) {
    const std::span<const WindowField> fields(kWindowFields);
    for (size_t i = 0; i < fields.size(); ++i) {
        if (i == maskBefore) {
            writeMask();
        }
        WriteField(writer, data, fields[i]);
    }
}

// Whether the window's title and name, and those of the windows under it (`windowName`
// elements in its "sub_data"), decode to UTF-8; not looked at below the depth the readers take.
bool TextsAreUtf8(CZR_XmlNode& window, const char* windowName, int depth) {
    CZR_XmlAttributes attributes;
    if (window.GetAttributes(attributes)) {
        std::string_view value;
        std::string buffer;
        for (const char* name : {"window_name", "window_title"}) {
            if (attributes.FindValue(name, value) &&
                !ZR_IsUtf8(ZR_XmlAttributeView(value, buffer))) {
                return false;
            }
        }
    }
    return depth + 1 >= kMaxWindowDepth ||
           X::ForEachChildNamed(window, "sub_data", [&](CZR_XmlNode& subData) {
               return X::ForEachChildNamed(subData, windowName, [&](CZR_XmlNode& sub) {
                   return TextsAreUtf8(sub, windowName, depth + 1);
               });
           });
}

CZR_Path& MovieBaseFolder() {
    static CZR_Path folder;
    return folder;
}

// A path made absolute; the empty path stays empty.
CZR_Path AbsolutePath(const std::string& text) {
    CZR_Path absolute;
    ZR_PathMakeAbsolute(absolute, CZR_Path(text.c_str()));
    return absolute;
}

// The file name the runtime form stores for a movie or mask ("" for none). False when the path
// has no name of a file: the runtime would take the folder itself.
bool RuntimeName(const CZR_Path& path, std::string& name) {
    if (path.IsEmpty()) {
        name.clear();
        return true;
    }
    name = ZR_PathGetFileName(path, false);
    return !name.empty() && name != "/" && name != "." && name != "..";
}

// Where a file named in the runtime form lies in `folder`. The empty name is a window without
// a movie or mask and stays empty, never naming the folder itself.
CZR_Path RuntimePath(const std::string& name, const CZR_Path& folder, bool absolute) {
    CZR_Path path;
    if (name.empty()) {
        return path;
    }
    if (absolute) {
        ZR_PathCombineAbsolute(path, name.c_str(), folder);
    } else {
        ZR_PathCombine(path, name.c_str(), folder);
    }
    return path;
}

} // namespace

void CZR_VistrobeData::SetMovieBaseFolder(const CZR_Path& folder) {
    MovieBaseFolder() = folder;
}

const CZR_Path& CZR_VistrobeData::GetMovieBaseFolder() {
    return MovieBaseFolder();
}

// ---- project form ----

bool CZR_VistrobeData::WriteProjectXml(CZR_XmlWriter& writer) const {
    writer.WriteText("<vistrobe");
    X::WritePath(writer, "swf", swf);
    WriteWindowFields(writer, *this, kProjectMaskBefore,
                      [&] { X::WritePath(writer, "window_mask", window_mask); });
    writer.WriteText(">\n<more_files>\n");
    for (const auto& file : more_files.paths) {
        writer.WriteText("<path src=\"");
        writer.WritePath(*file);
        writer.WriteText("\" />\n");
    }
    writer.WriteText("</more_files>\n<sub_data>\n");
    for (const auto& sub : sub_data) {
        sub->WriteProjectXml(writer);
    }
    writer.WriteText("</sub_data>\n</vistrobe>\n");
    return true;
}

bool CZR_VistrobeData::ReadProjectXml(CZR_XmlNode& element) {
    return ReadProjectXmlAt(element, 0);
}

bool CZR_VistrobeData::ReadProjectXmlAt(CZR_XmlNode& element, int depth) {
    // The movie and the mask are taken after the fields, so that a window of the movie's size
    // takes the size of the movie as it is now. An unreadable movie is dropped; no movie at all
    // is not looked for on disk.
    std::optional<std::string> movie;
    std::optional<std::string> mask;
    ReadWindowAttributes(element, *this, [&](std::string_view name, std::string_view value) {
        if (name == "swf") {
            ZR_XmlAttributeText(value, movie.emplace());
        } else if (name == "window_mask") {
            ZR_XmlAttributeText(value, mask.emplace());
        }
    });
    if (mask) {
        window_mask = AbsolutePath(*mask);
    }
    if (movie && !movie->empty()) {
        SetSwf(AbsolutePath(*movie));
    }
    CZR_XmlNodeList children;
    if (!element.GetChildren(children)) {
        return true;
    }
    const int count = children.GetCount();
    for (int i = 0; i < count; ++i) {
        CZR_XmlNode child;
        if (!children.GetItem(i, child)) {
            continue;
        }
        const std::string_view name = child.GetNameView();
        if (name == "more_files") {
            ReadMoreFilesXml(child);
        } else if (name == "sub_data" && !ReadProjectSubWindowsXmlAt(child, depth)) {
            return false;
        }
    }
    return true;
}

bool CZR_VistrobeData::ProjectXmlFits(CZR_XmlNode& element) {
    return ProjectXmlFitsAt(element, 0);
}

// The walk of ReadProjectXmlAt over the windows alone.
bool CZR_VistrobeData::ProjectXmlFitsAt(CZR_XmlNode& element, int depth) {
    return X::ForEachChildNamed(element, "sub_data", [&](CZR_XmlNode& subData) {
        return X::ForEachChildNamed(subData, "vistrobe", [&](CZR_XmlNode& window) {
            return depth + 1 < kMaxWindowDepth && ProjectXmlFitsAt(window, depth + 1);
        });
    });
}

bool CZR_VistrobeData::ProjectXmlHoldsText(CZR_XmlNode& element) {
    return TextsAreUtf8(element, "vistrobe", 0);
}

void CZR_VistrobeData::ReadMoreFilesXml(CZR_XmlNode& element) {
    more_files.Clear();
    X::ForEachChildNamed(element, "path", [&](CZR_XmlNode& path) {
        CZR_XmlAttributes attributes;
        std::string src;
        if (path.GetAttributes(attributes) && X::AttributeReader(attributes).Find("src", src)) {
            more_files.Append(AbsolutePath(src));
        }
        return true;
    });
}

bool CZR_VistrobeData::ReadProjectSubWindowsXml(CZR_XmlNode& element) {
    return ReadProjectSubWindowsXmlAt(element, 0);
}

bool CZR_VistrobeData::ReadProjectSubWindowsXmlAt(CZR_XmlNode& element, int depth) {
    return X::ForEachChildNamed(element, "vistrobe", [&](CZR_XmlNode& window) {
        // Too deep a tree fails the read: a cut tree saved again would lose the deeper windows.
        return depth + 1 < kMaxWindowDepth && AddSubWindow()->ReadProjectXmlAt(window, depth + 1);
    });
}

// ---- runtime form ----

bool CZR_VistrobeData::HasRuntimeNames() const {
    std::string name;
    if (!RuntimeName(swf, name) || !RuntimeName(window_mask, name)) {
        return false;
    }
    for (const auto& sub : sub_data) {
        if (!sub->HasRuntimeNames()) {
            return false;
        }
    }
    return true;
}

bool CZR_VistrobeData::WriteWindowXml(CZR_XmlWriter& writer) const {
    std::string movie;
    std::string mask;
    if (!RuntimeName(swf, movie) || !RuntimeName(window_mask, mask)) {
        return false;
    }
    writer.WriteText("<window");
    X::WriteText(writer, "swf", movie);
    WriteWindowFields(writer, *this, kRuntimeMaskBefore,
                      [&] { X::WriteText(writer, "mask", mask); });
    writer.WriteText(" >\n<sub_data>\n");
    bool written = true;
    for (const auto& sub : sub_data) {
        written = sub->WriteWindowXml(writer) && written;
    }
    writer.WriteText("</sub_data>\n</window>\n");
    return written;
}

bool CZR_VistrobeData::WindowXmlHoldsText(CZR_XmlNode& element) {
    return TextsAreUtf8(element, "window", 0);
}

bool CZR_VistrobeData::ReadWindowXml(CZR_XmlNode& element) {
    return ReadWindowXmlAt(element, 0);
}

bool CZR_VistrobeData::ReadWindowXmlAt(CZR_XmlNode& element, int depth) {
    serial = TakeSerial();
    std::string text;
    ReadWindowAttributes(element, *this, [&](std::string_view name, std::string_view value) {
        if (name == "swf") {
            ZR_XmlAttributeText(value, text);
            swf = RuntimePath(text, MovieBaseFolder(), true);
        } else if (name == "mask") {
            ZR_XmlAttributeText(value, text);
            CZR_Path maskFolder; // stays empty without the bundle's mask folder
            static_cast<void>(ZR_GetBundleResourcePath(maskFolder, "_mask_"));
            window_mask = RuntimePath(text, maskFolder, false);
        }
    });
    return X::ForEachChildNamed(element, "sub_data", [&](CZR_XmlNode& subData) {
        return ReadSubWindowsXmlAt(subData, depth);
    });
}

bool CZR_VistrobeData::ReadSubWindowsXml(CZR_XmlNode& element) {
    return ReadSubWindowsXmlAt(element, 0);
}

bool CZR_VistrobeData::ReadSubWindowsXmlAt(CZR_XmlNode& element, int depth) {
    return X::ForEachChildNamed(element, "window", [&](CZR_XmlNode& window) {
        // Too deep a tree fails the read instead of exhausting the stack.
        return depth + 1 < kMaxWindowDepth && AddSubWindow()->ReadWindowXmlAt(window, depth + 1);
    });
}
