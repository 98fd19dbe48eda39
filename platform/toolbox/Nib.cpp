/*
 * Loads nib files written as XML into an in-memory description and builds windows, controls and
 * menus from it on request. CreateNibReferenceInFolder parses the file with cf::XmlTree, and
 * Reader checks every element and attribute strictly, stopping at the first fault and leaving its
 * message in the registry's lastError. Parsed descriptions live in one process-wide registry keyed
 * by a counter id carried in NibRef. The Create*FromNib functions look a description up by that id
 * and a name, then call the toolbox constructors, recursing through nested controls and submenus.
 */
#include "platform/toolbox/Nib.h"

#include "platform/cf/XmlTree.h"
#include "platform/toolbox/DataBrowser.h"
#include "platform/toolbox/Windows.h"

#include <charconv>
#include <fstream>
#include <map>
#include <memory>
#include <optional>
#include <set>
#include <sstream>
#include <vector>

namespace zr::tb {

namespace {

// Declared ahead so an item can own a nested submenu through a shared_ptr, which makes a menu a
// recursive tree.
struct MenuDesc;

// One <item> or <separator>. The defaults are what an absent attribute means: enabled, unchecked,
// no key, no command.
struct ItemDesc {
    std::string title;
    MenuCommand command = 0;
    UInt16 key = 0;
    // Bitwise OR of the kMenu*Modifier flags named in the modifiers attribute; 0 means none were
    // listed and BuildMenu skips setting them.
    uint8_t modifiers = 0;
    bool separator = false;
    bool enabled = true;
    bool checked = false;
    // Read as a 32-bit SInt32 and widened; 0 means none, so BuildMenu leaves the item's refCon
    // alone.
    intptr_t refCon = 0;
    std::shared_ptr<MenuDesc> submenu;
};

struct MenuDesc {
    std::string name;
    MenuID id = 0;
    std::string title;
    std::vector<ItemDesc> items;
};

struct MenuBarDesc {
    std::string name;
    std::vector<MenuDesc> menus;
};

// One <control> with its nested children. The optionals stay empty when their attribute is absent,
// so BuildControl keeps whatever the constructor set instead of forcing 0.
struct ControlDesc {
    ControlKind kind = ControlKind::PushButton;
    // A signature and id both zero means no ID: such a control is never checked for duplicates and
    // GetNibControlIDs leaves it out.
    ControlID cid;
    UInt32 command = 0;
    Rect bounds;
    std::string title;
    std::string text;
    std::optional<SInt32> value, minimum, maximum;
    bool visible = true;
    bool enabled = true;
    // Empty means the builder's default for the kind: check boxes toggle themselves, radio buttons
    // do not.
    std::optional<bool> autoToggle;
    bool isDefault = false;
    bool isCancel = false;
    bool password = false;
    // 0 leaves the control's view size unset.
    SInt32 viewSize = 0;
    OSType labelFor = 0;            // a static text's field, by signature (its id is the label's)
    std::vector<std::string> items; // pop-up items, tab titles
    std::vector<DataBrowserListViewColumnDesc> columns;
    std::vector<ControlDesc> children;
};

// With class and attributes absent a window is a document window with only the standard handler
// attribute. It starts hidden unless visible="true".
struct WindowDesc {
    std::string name;
    WindowClass windowClass = kDocumentWindowClass;
    WindowAttributes attributes = kWindowStandardHandlerAttribute;
    Rect content;
    std::string title;
    bool visible = false;
    std::vector<ControlDesc> controls;
};

// Windows, menu bars and standalone menus draw on one pool of names, which Reader::Read keeps
// unique across all three lists.
struct NibDesc {
    std::vector<WindowDesc> windows;
    std::vector<MenuBarDesc> bars;
    std::vector<MenuDesc> menus;
};

// Holds the parsed nibs by id, the next id to hand out (starting at 1 and only ever incremented),
// the default folder, and the last load's error message.
struct NibRegistry {
    std::map<uint64_t, std::shared_ptr<NibDesc>> nibs;
    uint64_t nextId = 1;
    std::string folder;
    std::string lastError;
};

// A function-local static, so the registry is built on first use.
NibRegistry& Nibs() {
    static NibRegistry registry;
    return registry;
}

// Null for an id that was never issued or has been disposed.
std::shared_ptr<NibDesc> Find(NibRef nib) {
    auto it = Nibs().nibs.find(nib.Id());
    return it == Nibs().nibs.end() ? nullptr : it->second;
}

// Encodes one code point as one to four UTF-8 bytes chosen by range. For example, 233 (0xE9) is
// below 0x800, so it becomes 0xC0|(233>>6) = 0xC3 followed by 0x80|(233&0x3F) = 0xA9. Decode only
// passes values from 1 to 0x10FFFF.
std::string Utf8(uint32_t cp) {
    std::string s;
    if (cp < 0x80) {
        s += char(cp);
    } else if (cp < 0x800) {
        s += char(0xC0 | (cp >> 6));
        s += char(0x80 | (cp & 0x3F));
    } else if (cp < 0x10000) {
        s += char(0xE0 | (cp >> 12));
        s += char(0x80 | ((cp >> 6) & 0x3F));
        s += char(0x80 | (cp & 0x3F));
    } else {
        s += char(0xF0 | (cp >> 18));
        s += char(0x80 | ((cp >> 12) & 0x3F));
        s += char(0x80 | ((cp >> 6) & 0x3F));
        s += char(0x80 | (cp & 0x3F));
    }
    return s;
}

// Deeper nesting of controls or submenus than any real window or menu bar uses; the reader, the
// builders and the model all walk these trees recursively.
constexpr int kMaxNibNesting = 32;

// Reads one nib file; every fault ends the reading with a message.
class Reader {
public:
    // Fills out from the <nib> root element. On false, Error() holds the first fault's message and
    // out may already be partly filled.
    [[nodiscard]] bool Read(const cf::XmlTreeNode& root, NibDesc* out);
    const std::string& Error() const { return error_; }

private:
    // Keeps only the first message, because a failure passes up through callers that may each call
    // Fail again. It always returns false so callers can return it directly.
    [[nodiscard]] bool Fail(const std::string& message) {
        if (error_.empty())
            error_ = message;
        return false;
    }
    // Counts one level of nesting for as long as it lives.
    class Nesting {
    public:
        // Raises the shared depth on construction and lowers it on destruction, so every early
        // return along a recursive read restores the count.
        explicit Nesting(int& depth) : depth_(++depth) {}
        ~Nesting() { --depth_; }
        Nesting(const Nesting&) = delete;
        Nesting& operator=(const Nesting&) = delete;
        // The check follows the increment, so the 33rd level is the first to fail.
        bool TooDeep() const { return depth_ > kMaxNibNesting; }

    private:
        int& depth_;
    };

    [[nodiscard]] bool Check(const cf::XmlTreeNode& node,
                             std::initializer_list<std::string_view> allowed);
    std::optional<std::string> Attr(const cf::XmlTreeNode& node, std::string_view name);
    std::optional<std::string_view> Raw(const cf::XmlTreeNode& node, std::string_view name);
    [[nodiscard]] bool Decode(std::string_view raw, std::string* out);
    [[nodiscard]] bool Int(const cf::XmlTreeNode& node, std::string_view name, SInt32* out);
    [[nodiscard]] bool Bool(const cf::XmlTreeNode& node, std::string_view name, bool* out);
    [[nodiscard]] bool Code(const std::string& text, OSType* out, bool allowNumber);
    [[nodiscard]] bool ReadMenu(const cf::XmlTreeNode& node, MenuDesc* out);
    [[nodiscard]] bool ReadItem(const cf::XmlTreeNode& node, ItemDesc* out);
    [[nodiscard]] bool ReadWindow(const cf::XmlTreeNode& node, WindowDesc* out);
    [[nodiscard]] bool ReadControl(const cf::XmlTreeNode& node, ControlDesc* out,
                                   std::set<std::pair<OSType, SInt32>>& ids);
    [[nodiscard]] bool ReadBounds(const cf::XmlTreeNode& node, Rect* out);
    [[nodiscard]] bool CheckLabels(const std::vector<ControlDesc>& controls,
                                   const std::set<std::pair<OSType, SInt32>>& ids);

    // Stays empty while reading succeeds. Int, Bool and ReadControl test it to tell an absent
    // attribute from one whose decoding failed, since Attr answers nullopt for both.
    std::string error_;
    int depth_ = 0;
    // The attributes of the node last asked about, read once: a control is asked for a score of
    // names, most of them absent.
    const cf::XmlTreeNode* readNode_ = nullptr;
    std::vector<cf::XmlAttributeList::value_type> read_;
};

// Rejects any attribute not in allowed, so a misspelled name is an error rather than silently
// ignored; an empty list forbids every attribute.
bool Reader::Check(const cf::XmlTreeNode& node, std::initializer_list<std::string_view> allowed) {
    for (const auto& [name, value] : node.attributes) {
        bool known = false;
        for (std::string_view a : allowed)
            known = known || a == name;
        if (!known)
            return Fail("unknown attribute \"" + std::string(name) + "\" on <" +
                        std::string(node.string) + ">");
    }
    return true;
}

// Expands the five named XML entities and decimal or hex character references; text without '&' is
// copied unchanged. For example, "a&#x41;&amp;" yields "aA&".
bool Reader::Decode(std::string_view raw, std::string* out) {
    if (raw.find('&') == std::string_view::npos) {
        out->assign(raw);
        return true;
    }
    out->clear();
    for (size_t i = 0; i < raw.size(); ++i) {
        if (raw[i] != '&') {
            *out += raw[i];
            continue;
        }
        // A reference runs to the next ';'. After it is handled, i is set to that ';' and the
        // loop's increment resumes just past it.
        size_t end = raw.find(';', i);
        if (end == std::string_view::npos)
            return Fail("unterminated reference in \"" + std::string(raw) + "\"");
        std::string_view ref = raw.substr(i + 1, end - i - 1);
        static const std::map<std::string_view, char> named{
            {"amp", '&'}, {"lt", '<'}, {"gt", '>'}, {"quot", '"'}, {"apos", '\''}};
        if (auto it = named.find(ref); it != named.end()) {
            *out += it->second;
        } else if (ref.size() > 1 && ref[0] == '#') {
            bool hex = ref[1] == 'x' || ref[1] == 'X';
            std::string_view digits = ref.substr(hex ? 2 : 1);
            uint32_t cp = 0;
            auto [ptr, ec] =
                std::from_chars(digits.data(), digits.data() + digits.size(), cp, hex ? 16 : 10);
            // Every digit must be consumed. An empty digit string, as in "&#x;", fails in
            // from_chars, and 0 and anything above 0x10FFFF are refused.
            if (ec != std::errc() || ptr != digits.data() + digits.size() || cp == 0 ||
                cp > 0x10FFFF)
                return Fail("bad character reference &" + std::string(ref) + ";");
            *out += Utf8(cp);
        } else {
            return Fail("unknown reference &" + std::string(ref) + ";");
        }
        i = end;
    }
    return true;
}

// Copies the node's attributes into read_ only when the node differs from the last one asked
// about, then scans the copy linearly. It returns the first match, undecoded, or nullopt.
std::optional<std::string_view> Reader::Raw(const cf::XmlTreeNode& node, std::string_view name) {
    if (readNode_ != &node) {
        read_.assign(node.attributes.begin(), node.attributes.end());
        readNode_ = &node;
    }
    for (const auto& [key, value] : read_) {
        if (key == name)
            return value;
    }
    return std::nullopt;
}

// Gives nullopt both when the attribute is absent and when decoding fails; callers that must tell
// these apart check error_.
std::optional<std::string> Reader::Attr(const cf::XmlTreeNode& node, std::string_view name) {
    const std::optional<std::string_view> raw = Raw(node, name);
    if (!raw)
        return std::nullopt;
    std::string value;
    if (!Decode(*raw, &value))
        return std::nullopt;
    return value;
}

// Leaves *out untouched when the attribute is absent, so the caller's initial value acts as the
// default. The whole text must parse: "-3" is accepted, while "12px" and "+3" fail.
bool Reader::Int(const cf::XmlTreeNode& node, std::string_view name, SInt32* out) {
    std::optional<std::string> text = Attr(node, name);
    if (!text)
        return error_.empty();
    const char* first = text->data();
    const char* last = first + text->size();
    auto [ptr, ec] = std::from_chars(first, last, *out);
    if (ec != std::errc() || ptr != last)
        return Fail("attribute " + std::string(name) + "=\"" + *text + "\" is not a number");
    return true;
}

// Accepts only the exact words true and false; when the attribute is absent, *out keeps its prior
// value.
bool Reader::Bool(const cf::XmlTreeNode& node, std::string_view name, bool* out) {
    std::optional<std::string> text = Attr(node, name);
    if (!text)
        return error_.empty();
    if (*text != "true" && *text != "false")
        return Fail("attribute " + std::string(name) + "=\"" + *text + "\" is not true or false");
    *out = *text == "true";
    return true;
}

// Packs four characters first byte highest, so "abcd" gives 0x61626364, and empty text gives 0.
// With allowNumber, '#' followed by decimal digits is a number, e.g. "#42" gives 42. If those
// digits don't parse, the text is read as a code instead, so "#abc" becomes a four-character code.
bool Reader::Code(const std::string& text, OSType* out, bool allowNumber) {
    if (allowNumber && text.size() > 1 && text[0] == '#') {
        auto [ptr, ec] = std::from_chars(text.data() + 1, text.data() + text.size(), *out);
        if (ec == std::errc() && ptr == text.data() + text.size())
            return true;
    }
    if (text.empty()) {
        *out = 0;
        return true;
    }
    if (text.size() != 4)
        return Fail("\"" + text + "\" is not a four-character code");
    *out = (OSType(uint8_t(text[0])) << 24) | (OSType(uint8_t(text[1])) << 16) |
           (OSType(uint8_t(text[2])) << 8) | OSType(uint8_t(text[3]));
    return true;
}

// A <separator> takes no attributes and sets nothing else. An <item> may hold one nested <menu> as
// its submenu, read through ReadMenu.
bool Reader::ReadItem(const cf::XmlTreeNode& node, ItemDesc* out) {
    if (node.string == "separator") {
        out->separator = true;
        return Check(node, {});
    }
    if (node.string != "item")
        return Fail("unexpected <" + std::string(node.string) + "> in a menu");
    if (!Check(node, {"title", "command", "key", "modifiers", "enabled", "checked", "refcon"}))
        return false;
    out->title = Attr(node, "title").value_or("");
    if (auto command = Attr(node, "command"); command && !Code(*command, &out->command, true))
        return false;
    // The key is one byte stored as its unsigned value. A character that decodes to several UTF-8
    // bytes has a size above 1 and is refused.
    if (auto key = Attr(node, "key")) {
        if (key->size() != 1)
            return Fail("menu key \"" + *key + "\" is not one character");
        out->key = UInt16(uint8_t((*key)[0]));
    }
    if (auto mods = Attr(node, "modifiers")) {
        // Space-separated words are ORed together, so repeating a word changes nothing.
        std::istringstream words(*mods);
        for (std::string word; words >> word;) {
            if (word == "shift")
                out->modifiers |= kMenuShiftModifier;
            else if (word == "option")
                out->modifiers |= kMenuOptionModifier;
            else if (word == "control")
                out->modifiers |= kMenuControlModifier;
            else if (word == "noCommand")
                out->modifiers |= kMenuNoCommandModifier;
            else
                return Fail("unknown menu modifier \"" + word + "\"");
        }
    }
    // Read as an SInt32, so a refcon outside that range fails to parse.
    SInt32 refCon = 0;
    if (!Bool(node, "enabled", &out->enabled) || !Bool(node, "checked", &out->checked) ||
        !Int(node, "refcon", &refCon))
        return false;
    out->refCon = refCon;
    for (const cf::XmlTreeNode* child : node.children) {
        if (!child->IsElement())
            continue;
        // Any child element other than <menu>, or a second <menu>, is an error; non-element
        // children are skipped.
        if (child->string != "menu" || out->submenu)
            return Fail("an item holds one <menu> at most");
        out->submenu = std::make_shared<MenuDesc>();
        if (!ReadMenu(*child, out->submenu.get()))
            return false;
    }
    return true;
}

// Depth is counted here rather than in ReadItem, so each submenu level costs one nesting step. An
// absent id reads as 0.
bool Reader::ReadMenu(const cf::XmlTreeNode& node, MenuDesc* out) {
    Nesting nesting(depth_);
    if (nesting.TooDeep())
        return Fail("menus nested too deeply");
    if (!Check(node, {"name", "id", "title"}))
        return false;
    out->name = Attr(node, "name").value_or("");
    SInt32 id = 0;
    if (!Int(node, "id", &id))
        return false;
    out->id = MenuID(id);
    out->title = Attr(node, "title").value_or("");
    for (const cf::XmlTreeNode* child : node.children) {
        if (!child->IsElement())
            continue;
        ItemDesc item;
        if (!ReadItem(*child, &item))
            return false;
        out->items.push_back(std::move(item));
    }
    return true;
}

// Any of x, y, width and height may be absent and then counts as 0; only a negative width or
// height is refused.
bool Reader::ReadBounds(const cf::XmlTreeNode& node, Rect* out) {
    SInt32 x = 0, y = 0, w = 0, h = 0;
    if (!Int(node, "x", &x) || !Int(node, "y", &y) || !Int(node, "width", &w) ||
        !Int(node, "height", &h))
        return false;
    if (w < 0 || h < 0)
        return Fail("negative size on <" + std::string(node.string) + ">");
    *out = MakeRect(x, y, w, h);
    return true;
}

// Scans the enum by integer from PushButton to Separator, comparing with ControlKindName. The
// lookup depends on those being the first and last kinds with contiguous values between them.
std::optional<ControlKind> KindByName(const std::string& name) {
    for (int k = int(ControlKind::PushButton); k <= int(ControlKind::Separator); ++k) {
        if (name == ControlKindName(ControlKind(k)))
            return ControlKind(k);
    }
    return std::nullopt;
}

// ids gathers each nonzero ControlID read so far in the window and is passed into nested controls,
// so a duplicate anywhere in the window is caught.
bool Reader::ReadControl(const cf::XmlTreeNode& node, ControlDesc* out,
                         std::set<std::pair<OSType, SInt32>>& ids) {
    if (node.string != "control")
        return Fail("unexpected <" + std::string(node.string) + "> in a window");
    Nesting nesting(depth_);
    if (nesting.TooDeep())
        return Fail("controls nested too deeply");
    if (!Check(node,
               {"kind",    "sig",        "id",      "command", "x",        "y",        "width",
                "height",  "title",      "text",    "value",   "min",      "max",      "visible",
                "enabled", "autotoggle", "default", "cancel",  "password", "viewsize", "for"}))
        return false;
    // An absent kind is looked up as an empty name.
    std::string kindName = Attr(node, "kind").value_or("");
    std::optional<ControlKind> kind = KindByName(kindName);
    if (!kind)
        return Fail("unknown control kind \"" + kindName + "\"");
    out->kind = *kind;
    if (auto sig = Attr(node, "sig"); sig && !Code(*sig, &out->cid.signature, false))
        return false;
    if (auto command = Attr(node, "command"); command && !Code(*command, &out->command, true))
        return false;
    // "for" gives only the labelled field's signature; its id is the label's own id. CheckLabels
    // later requires that pair to be a control of the same window.
    if (auto field = Attr(node, "for")) {
        if (out->kind != ControlKind::StaticText)
            return Fail("\"for\" on a control that is no static text");
        if (!Code(*field, &out->labelFor, false))
            return false;
    }
    SInt32 value = 0, minimum = 0, maximum = 0;
    if (!Int(node, "id", &out->cid.id) || !ReadBounds(node, &out->bounds) ||
        !Int(node, "viewsize", &out->viewSize) || !Bool(node, "visible", &out->visible) ||
        !Bool(node, "enabled", &out->enabled) || !Bool(node, "default", &out->isDefault) ||
        !Bool(node, "cancel", &out->isCancel) || !Bool(node, "password", &out->password))
        return false;
    // These four optionals are set only when the attribute is present and parses. A parse failure
    // leaves error_ set without ending the function, which is why error_ is tested right after.
    bool autoToggle = false;
    if (Raw(node, "autotoggle") && Bool(node, "autotoggle", &autoToggle))
        out->autoToggle = autoToggle;
    if (Raw(node, "value") && Int(node, "value", &value))
        out->value = value;
    if (Raw(node, "min") && Int(node, "min", &minimum))
        out->minimum = minimum;
    if (Raw(node, "max") && Int(node, "max", &maximum))
        out->maximum = maximum;
    if (!error_.empty())
        return false;
    out->title = Attr(node, "title").value_or("");
    out->text = Attr(node, "text").value_or("");
    // Only nonzero IDs must be unique, so any number of controls without an ID can coexist.
    if (out->cid.signature != 0 || out->cid.id != 0) {
        if (!ids.insert({out->cid.signature, out->cid.id}).second)
            return Fail("ControlID '" + FourCCString(out->cid.signature) + "' " +
                        std::to_string(out->cid.id) + " used twice");
    }
    for (const cf::XmlTreeNode* child : node.children) {
        if (!child->IsElement())
            continue;
        // Which child elements are accepted depends on the kind: <item> for pop-ups, <tab> for
        // tabs, <column> for data browsers. Any other element is read as a nested control and
        // fails unless it is <control>.
        if (child->string == "item" && out->kind == ControlKind::PopupButton) {
            if (!Check(*child, {"title"}))
                return false;
            out->items.push_back(Attr(*child, "title").value_or(""));
        } else if (child->string == "tab" && out->kind == ControlKind::Tabs) {
            if (!Check(*child, {"title"}))
                return false;
            out->items.push_back(Attr(*child, "title").value_or(""));
        } else if (child->string == "column" && out->kind == ControlKind::DataBrowser) {
            if (!Check(*child, {"property", "title", "width"}))
                return false;
            DataBrowserListViewColumnDesc column;
            // The defaults are the column's 1-based position and a width of 100: the third
            // <column> with no attributes gets property 3 and maximum width 100.
            SInt32 property = SInt32(out->columns.size() + 1), width = 100;
            if (!Int(*child, "property", &property) || !Int(*child, "width", &width))
                return false;
            column.propertyID = DataBrowserPropertyID(property);
            column.title = Attr(*child, "title").value_or("");
            column.minimumWidth = 0;
            // The width becomes the maximum width, narrowed to UInt16; the minimum width is always
            // 0.
            column.maximumWidth = UInt16(width);
            out->columns.push_back(column);
        } else {
            ControlDesc inner;
            if (!ReadControl(*child, &inner, ids))
                return false;
            out->children.push_back(std::move(inner));
        }
    }
    return true;
}

// Maps the class attribute's word to a WindowClass; nullopt for a word not in the table.
std::optional<WindowClass> ClassByName(const std::string& name) {
    static const std::map<std::string, WindowClass> classes{
        {"alert", kAlertWindowClass},       {"movableAlert", kMovableAlertWindowClass},
        {"modal", kModalWindowClass},       {"movableModal", kMovableModalWindowClass},
        {"floating", kFloatingWindowClass}, {"document", kDocumentWindowClass},
        {"utility", kUtilityWindowClass},   {"sheet", kSheetWindowClass},
        {"overlay", kOverlayWindowClass},   {"simple", kSimpleWindowClass}};
    auto it = classes.find(name);
    return it == classes.end() ? std::nullopt : std::optional<WindowClass>(it->second);
}

bool Reader::ReadWindow(const cf::XmlTreeNode& node, WindowDesc* out) {
    if (!Check(node,
               {"name", "class", "attributes", "x", "y", "width", "height", "title", "visible"}))
        return false;
    out->name = Attr(node, "name").value_or("");
    // An absent class means a document window.
    std::string className = Attr(node, "class").value_or("document");
    std::optional<WindowClass> windowClass = ClassByName(className);
    if (!windowClass)
        return Fail("unknown window class \"" + className + "\"");
    out->windowClass = *windowClass;
    if (auto attrs = Attr(node, "attributes")) {
        static const std::map<std::string, WindowAttributes> names{
            {"close", kWindowCloseBoxAttribute},
            {"collapse", kWindowCollapseBoxAttribute},
            {"fullZoom", kWindowFullZoomAttribute},
            {"resizable", kWindowResizableAttribute},
            {"noTitleBar", kWindowNoTitleBarAttribute},
            {"standardHandler", kWindowStandardHandlerAttribute}};
        // A present attributes list replaces the default entirely, so an empty list gives no
        // attributes, not even the standard handler.
        out->attributes = 0;
        std::istringstream words(*attrs);
        for (std::string word; words >> word;) {
            auto it = names.find(word);
            if (it == names.end())
                return Fail("unknown window attribute \"" + word + "\"");
            out->attributes |= it->second;
        }
    }
    out->title = Attr(node, "title").value_or("");
    if (!ReadBounds(node, &out->content) || !Bool(node, "visible", &out->visible))
        return false;
    // Control IDs need only be unique within one window, not across the nib.
    std::set<std::pair<OSType, SInt32>> ids;
    for (const cf::XmlTreeNode* child : node.children) {
        if (!child->IsElement())
            continue;
        ControlDesc control;
        if (!ReadControl(*child, &control, ids))
            return false;
        out->controls.push_back(std::move(control));
    }
    // Labels are checked only after every control is read, so a label may name a field that
    // appears later in the file.
    return CheckLabels(out->controls, ids);
}

// Every label's field is a control of its window.
bool Reader::CheckLabels(const std::vector<ControlDesc>& controls,
                         const std::set<std::pair<OSType, SInt32>>& ids) {
    // Walks the whole control tree, checking each label's (for, id) pair against the IDs collected
    // for the window.
    for (const ControlDesc& c : controls) {
        if (c.labelFor && !ids.count({c.labelFor, c.cid.id}))
            return Fail("a label for '" + FourCCString(c.labelFor) + "' " +
                        std::to_string(c.cid.id) + ", which the window does not hold");
        if (!CheckLabels(c.children, ids))
            return false;
    }
    return true;
}

// The root must be <nib> with no attributes. Each child element is a window, menubar or menu, and
// each of these needs a nonempty name unique across all three kinds. Menus inside a menu bar are
// not name-checked.
bool Reader::Read(const cf::XmlTreeNode& root, NibDesc* out) {
    if (root.string != "nib" || !Check(root, {}))
        return Fail("the root element is not <nib>");
    std::set<std::string> names;
    // Returns false through Fail on an empty or repeated name, so callers can chain it after a
    // read with ||.
    auto unique = [&](const std::string& name, const char* what) {
        if (name.empty())
            return Fail(std::string(what) + " without a name");
        if (!names.insert(name).second)
            return Fail("the name \"" + name + "\" is used twice");
        return true;
    };
    for (const cf::XmlTreeNode* child : root.children) {
        if (!child->IsElement())
            continue;
        if (child->string == "window") {
            WindowDesc window;
            if (!ReadWindow(*child, &window) || !unique(window.name, "a window"))
                return false;
            out->windows.push_back(std::move(window));
        } else if (child->string == "menubar") {
            MenuBarDesc bar;
            if (!Check(*child, {"name"}))
                return false;
            bar.name = Attr(*child, "name").value_or("");
            if (!unique(bar.name, "a menu bar"))
                return false;
            for (const cf::XmlTreeNode* menu : child->children) {
                if (!menu->IsElement())
                    continue;
                if (menu->string != "menu")
                    return Fail("unexpected <" + std::string(menu->string) + "> in a menu bar");
                MenuDesc desc;
                if (!ReadMenu(*menu, &desc))
                    return false;
                bar.menus.push_back(std::move(desc));
            }
            out->bars.push_back(std::move(bar));
        } else if (child->string == "menu") {
            MenuDesc menu;
            if (!ReadMenu(*child, &menu) || !unique(menu.name, "a menu"))
                return false;
            out->menus.push_back(std::move(menu));
        } else {
            return Fail("unexpected <" + std::string(child->string) + "> in <nib>");
        }
    }
    return true;
}

// Appends items in order and uses the index each append reports to apply only non-default
// settings. Submenus are built depth-first and attached as hierarchical menus. A separator gets an
// empty title and the separator attribute, and its other fields are still at their defaults.
MenuRef BuildMenu(const MenuDesc& desc) {
    MenuRef m = NewMenu(desc.id, desc.title);
    for (const ItemDesc& item : desc.items) {
        MenuItemIndex index = 0;
        AppendMenuItemText(m, item.separator ? "" : item.title,
                           item.separator ? kMenuItemAttrSeparator : 0, item.command, &index);
        if (item.key)
            SetMenuItemCommandKey(m, index, false, item.key);
        if (item.modifiers)
            SetMenuItemModifiers(m, index, item.modifiers);
        if (!item.enabled)
            DisableMenuItem(m, index);
        if (item.checked)
            CheckMenuItem(m, index, true);
        if (item.refCon)
            SetMenuItemRefCon(m, index, item.refCon);
        if (item.submenu)
            SetMenuItemHierarchicalMenu(m, index, BuildMenu(*item.submenu));
    }
    return m;
}

void BuildControl(WindowRef w, ControlRef container, const ControlDesc& desc) {
    ControlRef c;
    // For static and edit text, the text attribute becomes the creation string, and the title
    // attribute is applied afterwards through SetControlTitle.
    std::string title = desc.kind == ControlKind::StaticText || desc.kind == ControlKind::EditText
                            ? desc.text
                            : desc.title;
    // Check boxes default to auto-toggling and radio buttons do not; a given autotoggle attribute
    // overrides either.
    if (desc.kind == ControlKind::DataBrowser)
        CreateDataBrowserControl(w, desc.bounds, kDataBrowserListView, &c);
    else if (desc.kind == ControlKind::CheckBox)
        CreateCheckBoxControl(w, desc.bounds, title, 0, desc.autoToggle.value_or(true), &c);
    else if (desc.kind == ControlKind::RadioButton)
        CreateRadioButtonControl(w, desc.bounds, title, 0, desc.autoToggle.value_or(false), &c);
    else if (desc.kind == ControlKind::PushButton)
        CreatePushButtonControl(w, desc.bounds, title, &c);
    else
        CreateControl(w, desc.kind, desc.bounds, title, &c);
    // A null result skips all further settings and the children.
    if (!c)
        return;
    if (desc.kind == ControlKind::StaticText || desc.kind == ControlKind::EditText)
        SetControlTitle(c, desc.title);
    SetControlID(c, desc.cid);
    SetControlCommandID(c, desc.command);
    // The pop-up's menu holds the item titles. The range is 1 to the item count, or 0 to 0 with no
    // items, and value 1 selects the first item. For example, three items give 1 to 3, value 1;
    // explicit min, max and value below then override these.
    if (desc.kind == ControlKind::PopupButton) {
        MenuRef m = NewMenu(0, desc.title);
        for (const std::string& item : desc.items)
            AppendMenuItemText(m, item, 0, 0, nullptr);
        SetControlData(c, kControlEntireControl, kControlPopupButtonMenuRefTag, m);
        SetControl32BitMaximum(c, SInt32(desc.items.size()));
        SetControl32BitMinimum(c, desc.items.empty() ? 0 : 1);
        SetControl32BitValue(c, 1);
    }
    if (desc.kind == ControlKind::Tabs)
        SetTabTitles(c, desc.items);
    for (const auto& column : desc.columns)
        AddDataBrowserListViewColumn(c, column, kDataBrowserListViewAppendColumn);
    // Minimum and maximum are applied before value, so the value is set against the final range.
    if (desc.minimum)
        SetControl32BitMinimum(c, *desc.minimum);
    if (desc.maximum)
        SetControl32BitMaximum(c, *desc.maximum);
    if (desc.value)
        SetControl32BitValue(c, *desc.value);
    if (desc.password)
        SetControlData(c, kControlEntireControl, kControlEditTextPasswordTag, true);
    if (desc.viewSize)
        SetControlViewSize(c, desc.viewSize);
    // The label refers to the control whose signature is labelFor and whose id equals this label's
    // own id.
    if (desc.labelFor)
        SetControlData(c, kControlEntireControl, kControlStaticTextLabelForTag,
                       ControlID{desc.labelFor, desc.cid.id});
    if (!desc.visible)
        HideControl(c);
    if (!desc.enabled)
        DisableControl(c);
    if (desc.isDefault)
        SetWindowDefaultButton(w, c);
    if (desc.isCancel)
        SetWindowCancelButton(w, c);
    // Embedded before its children are built, so each child goes into a control already placed in
    // the window's hierarchy.
    EmbedControl(c, container);
    for (const ControlDesc& child : desc.children)
        BuildControl(w, c, child);
}

// Pre-order walk: a container's ID comes before its children's, and controls with a zero ID are
// skipped.
void CollectIDs(const std::vector<ControlDesc>& controls, std::vector<ControlID>* out) {
    for (const ControlDesc& c : controls) {
        if (c.cid.signature != 0 || c.cid.id != 0)
            out->push_back(c.cid);
        CollectIDs(c.children, out);
    }
}

// Accepts only a single path component: not empty, not "." or "..", and with no '/' or NUL, so the
// name is used as one file name within the folder.
bool IsPlainName(const std::string& name) {
    return !name.empty() && name != "." && name != ".." && name.find('/') == std::string::npos &&
           name.find('\0') == std::string::npos;
}

} // namespace

// Sets the folder CreateNibReference reads from; an empty folder means the current directory.
void SetNibResourceFolderForTesting(const std::string& folder) {
    Nibs().folder = folder;
}
std::string GetNibResourceFolder() {
    return Nibs().folder;
}
std::string GetLastNibError() {
    return Nibs().lastError;
}

OSStatus CreateNibReference(const std::string& nibName, NibRef* out) {
    return CreateNibReferenceInFolder(Nibs().folder, nibName, out);
}

// Reads the file whole, parses and checks it, and registers the result under a fresh id. After out
// is checked, every failure leaves *out null, records a message in lastError and registers
// nothing. Success clears lastError.
OSStatus CreateNibReferenceInFolder(const std::string& folder, const std::string& nibName,
                                    NibRef* out) {
    if (!out)
        return paramErr;
    *out = nullptr;
    NibRegistry& registry = Nibs();
    if (!IsPlainName(nibName)) {
        registry.lastError = "\"" + nibName + "\" is not a nib name";
        return paramErr;
    }
    // An empty folder means "."; for example, folder "res" and name "Main" give
    // "res/Main.nib.xml".
    std::string path = (folder.empty() ? std::string(".") : folder) + "/" + nibName + ".nib.xml";
    std::ifstream file(path, std::ios::binary);
    if (!file) {
        registry.lastError = "cannot open " + path;
        return errNibNotFound;
    }
    std::string bytes((std::istreambuf_iterator<char>(file)), std::istreambuf_iterator<char>());
    std::unique_ptr<cf::XmlTree> tree = cf::XmlTree::Parse(bytes);
    if (!tree) {
        // Open, parse and content failures all return errNibNotFound; only lastError tells them
        // apart.
        registry.lastError = path + ": not well-formed XML";
        return errNibNotFound;
    }
    const cf::XmlTreeNode* root = nullptr;
    // Takes the last element child of the document, skipping non-element nodes.
    for (const cf::XmlTreeNode* node : tree->Document().children) {
        if (node->IsElement())
            root = node;
    }
    auto desc = std::make_shared<NibDesc>();
    Reader reader;
    if (!root || !reader.Read(*root, desc.get())) {
        registry.lastError = path + ": " + (root ? reader.Error() : "no root element");
        return errNibNotFound;
    }
    // Ids start at 1 and are never reused, so a disposed NibRef never finds a nib loaded later.
    uint64_t id = registry.nextId++;
    registry.nibs[id] = desc;
    registry.lastError.clear();
    *out = NibRef(id);
    return noErr;
}

// Removes only the description; windows and menus already built hold no reference to it. A second
// dispose of the same id gives paramErr.
OSStatus DisposeNibReference(NibRef nib) {
    return Nibs().nibs.erase(nib.Id()) ? noErr : paramErr;
}

// Builds the first window with the given name. It creates the window with its class, attributes
// and content rect, titles it, builds its controls under the root control in file order, and shows
// it only if visible was true. An unknown nib gives errNibNotFound and an unknown name
// errNibItemNotFound.
OSStatus CreateWindowFromNib(NibRef nib, const std::string& name, WindowRef* out) {
    std::shared_ptr<NibDesc> desc = Find(nib);
    if (!out)
        return paramErr;
    *out = nullptr;
    if (!desc)
        return errNibNotFound;
    for (const WindowDesc& w : desc->windows) {
        if (w.name != name)
            continue;
        WindowRef window;
        OSStatus status = CreateNewWindow(w.windowClass, w.attributes, w.content, &window);
        if (status != noErr)
            return status;
        SetWindowTitle(window, w.title);
        ControlRef root;
        GetRootControl(window, &root);
        for (const ControlDesc& c : w.controls)
            BuildControl(window, root, c);
        if (w.visible)
            ShowWindow(window);
        *out = window;
        return noErr;
    }
    return errNibItemNotFound;
}

// Each call builds a new menu bar with new menus from the description.
OSStatus CreateMenuBarFromNib(NibRef nib, const std::string& name, MenuBarHandle* out) {
    std::shared_ptr<NibDesc> desc = Find(nib);
    if (!out)
        return paramErr;
    *out = nullptr;
    if (!desc)
        return errNibNotFound;
    for (const MenuBarDesc& bar : desc->bars) {
        if (bar.name != name)
            continue;
        MenuBarHandle h = NewMenuBar();
        for (const MenuDesc& menu : bar.menus)
            AddMenuToMenuBar(h, BuildMenu(menu));
        *out = h;
        return noErr;
    }
    return errNibItemNotFound;
}

// Installs a freshly built bar, then disposes the handle built for it and returns SetMenuBar's
// status.
OSStatus SetMenuBarFromNib(NibRef nib, const std::string& name) {
    MenuBarHandle bar;
    OSStatus status = CreateMenuBarFromNib(nib, name, &bar);
    if (status != noErr)
        return status;
    status = SetMenuBar(bar);
    DisposeMenuBar(bar);
    return status;
}

// Searches only standalone <menu> elements, not menus inside a menu bar.
OSStatus CreateMenuFromNib(NibRef nib, const std::string& name, MenuRef* out) {
    std::shared_ptr<NibDesc> desc = Find(nib);
    if (!out)
        return paramErr;
    *out = nullptr;
    if (!desc)
        return errNibNotFound;
    for (const MenuDesc& menu : desc->menus) {
        if (menu.name == name) {
            *out = BuildMenu(menu);
            return noErr;
        }
    }
    return errNibItemNotFound;
}

// Names come back in file order; an unknown nib gives an empty list.
std::vector<std::string> GetNibWindowNames(NibRef nib) {
    std::vector<std::string> names;
    if (auto desc = Find(nib)) {
        for (const WindowDesc& w : desc->windows)
            names.push_back(w.name);
    }
    return names;
}

std::vector<std::string> GetNibMenuBarNames(NibRef nib) {
    std::vector<std::string> names;
    if (auto desc = Find(nib)) {
        for (const MenuBarDesc& b : desc->bars)
            names.push_back(b.name);
    }
    return names;
}

std::vector<std::string> GetNibMenuNames(NibRef nib) {
    std::vector<std::string> names;
    if (auto desc = Find(nib)) {
        for (const MenuDesc& m : desc->menus)
            names.push_back(m.name);
    }
    return names;
}

// Collects IDs from the window with that name, of which Read allows at most one. The result is
// empty when the nib or window is unknown.
std::vector<ControlID> GetNibControlIDs(NibRef nib, const std::string& windowName) {
    std::vector<ControlID> ids;
    if (auto desc = Find(nib)) {
        for (const WindowDesc& w : desc->windows) {
            if (w.name == windowName)
                CollectIDs(w.controls, &ids);
        }
    }
    return ids;
}

} // namespace zr::tb
