/*
 * Tests loading nib descriptions written in XML and building windows, controls and menus from
 * them. The fixture points nib lookup at the resource folder before each test and disposes any nib
 * it opened afterwards. OpenWritten writes a `<name>.nib.xml` file into a temporary folder and
 * opens it from there. Malformed files must fail with errNibNotFound and leave a reason in
 * GetLastNibError, and nesting depth has a fixed bound. Coordinates beyond 16 bits are wrapped by
 * MakeRect rather than overflowing, which RectTest checks with worked values.
 */
#include "ToolboxTestSupport.h"

#include "platform/toolbox/DataBrowser.h"
#include "platform/toolbox/Nib.h"
#include "platform/toolbox/Windows.h"
#include "tests/support/TestEnvironment.h"

#include <set>

namespace zr::tb {
namespace {

using testing::Code;
using testing::ToolboxTest;

class NibTest : public ToolboxTest {
protected:
    // Without this folder, CreateNibReference("main") has nowhere to look for the main nib.
    void SetUp() override { SetNibResourceFolderForTesting(ZR_RESOURCES_DIR); }
    void TearDown() override {
        if (nib) {
            EXPECT_EQ(DisposeNibReference(nib), noErr);
        }
    }
    // Opens the nib of that text, written into a folder of its own.
    void OpenWritten(const std::string& name, const std::string& text) {
        // An ASSERT here only returns from this helper, not from the test, so callers check `nib`
        // themselves before using it.
        ASSERT_TRUE(zr::test::writeFile(written.path() / (name + ".nib.xml"), text));
        ASSERT_EQ(CreateNibReferenceInFolder(written.str(), name, &nib), noErr)
            << GetLastNibError();
    }

    NibRef nib;
    zr::test::TempDir written;
};

// Every window listed in the main nib must come up hidden, and every control ID the nib lists for
// that window must resolve with GetControlByID.
TEST_F(NibTest, MainNibLoadsByNameAndEveryControlOfEveryWindowIsFound) {
    ASSERT_EQ(CreateNibReference("main", &nib), noErr) << GetLastNibError();
    std::vector<std::string> windows = GetNibWindowNames(nib);
    ASSERT_FALSE(windows.empty());
    for (const std::string& name : windows) {
        WindowRef w;
        ASSERT_EQ(CreateWindowFromNib(nib, name, &w), noErr) << name;
        EXPECT_FALSE(IsWindowVisible(w)) << name;
        std::vector<ControlID> ids = GetNibControlIDs(nib, name);
        for (const ControlID& id : ids) {
            ControlRef c;
            EXPECT_EQ(GetControlByID(w, id, &c), noErr)
                << name << ": '" << FourCCString(id.signature) << "' " << id.id;
        }
        DisposeWindow(w);
    }
}

// MakeRect takes left, top, width and height, so the expected content is top 100, left 120, bottom
// 420 and right 540. The check box sits in the pane with ID {0, 9100}. The pop-up's minimum 1 and
// maximum 3 match its three menu items, and the pane with ID 9101 is built hidden.
TEST_F(NibTest, TestWindowIsBuiltAsDescribed) {
    ASSERT_EQ(CreateNibReference("main", &nib), noErr) << GetLastNibError();
    WindowRef w;
    ASSERT_EQ(CreateWindowFromNib(nib, "IDD_TOOLBOX_TEST", &w), noErr);
    WindowClass cls = 0;
    GetWindowClass(w, &cls);
    EXPECT_EQ(cls, kMovableModalWindowClass);
    WindowAttributes attrs = 0;
    GetWindowAttributes(w, &attrs);
    EXPECT_EQ(attrs, kWindowCloseBoxAttribute | kWindowResizableAttribute |
                         kWindowStandardHandlerAttribute);
    Rect content;
    GetWindowBounds(w, kWindowContentRgn, &content);
    EXPECT_EQ(content, MakeRect(120, 100, 420, 320));

    auto byID = [&](const char* sig, SInt32 id) {
        ControlRef c;
        GetControlByID(w, ControlID{Code(sig), id}, &c);
        return c;
    };
    ControlRef pane, superControl;
    GetControlByID(w, ControlID{0, 9100}, &pane);
    ControlRef check = byID("cChk", 9100);
    GetSuperControl(check, &superControl);
    EXPECT_EQ(superControl, pane);
    EXPECT_EQ(GetControlKind(check), ControlKind::CheckBox);
    EXPECT_EQ(GetControl32BitValue(check), 1);
    EXPECT_EQ(GetControlText(byID("eTxt", 9100)), "edit me");
    EXPECT_EQ(GetControlText(byID("sLbl", 9100)), "Label");
    ControlRef popup = byID("mPop", 9100);
    MenuRef menu;
    ASSERT_EQ(GetControlData(popup, 0, kControlPopupButtonMenuRefTag, &menu), noErr);
    EXPECT_EQ(CountMenuItems(menu), 3);
    EXPECT_EQ(GetControl32BitMinimum(popup), 1);
    EXPECT_EQ(GetControl32BitMaximum(popup), 3);
    EXPECT_EQ(GetControl32BitValue(popup), 1);
    EXPECT_EQ(GetTabTitles(byID("tbTs", 9000)), (std::vector<std::string>{"Buttons", "Lists"}));
    ControlRef hiddenPane;
    GetControlByID(w, ControlID{0, 9101}, &hiddenPane);
    EXPECT_FALSE(IsControlVisible(hiddenPane));
    UInt32 columns = 0;
    GetDataBrowserTableViewColumnCount(byID("lvFl", 9101), &columns);
    EXPECT_EQ(columns, 2u);
    ControlRef ok, cancel;
    GetWindowDefaultButton(w, &ok);
    GetWindowCancelButton(w, &cancel);
    EXPECT_EQ(ok, byID("ok  ", 9000));
    EXPECT_EQ(cancel, byID("not!", 9000));
    UInt32 command = 0;
    GetControlCommandID(ok, &command);
    EXPECT_EQ(command, FourCC("ok  "));
    // A modal run ends with the scripted OK.
    harness.Click({FourCC("ok  "), 9000});
    static constexpr EventTypeSpec kCommand{kEventClassCommand, kEventCommandProcess};
    InstallEventHandler(
        GetWindowEventTarget(w),
        [w](EventHandlerCallRef, EventRef) { return QuitAppModalLoopForWindow(w); },
        std::span(&kCommand, 1), nullptr);
    ShowWindow(w);
    EXPECT_EQ(RunAppModalLoopForWindow(w), noErr);
}

// The File and Edit menus are looked up by IDs 1000 and 1001. Every listed command must exist in
// its menu, the first Undo starts disabled, and the reference constants of File items 10 and 11
// hold 3000 and 3001. Item 4 of File carries the key 'S' together with the shift modifier.
TEST_F(NibTest, MenuBarCarriesTheCommandsAndSubmenuHosts) {
    ASSERT_EQ(CreateNibReference("main", &nib), noErr) << GetLastNibError();
    ASSERT_EQ(SetMenuBarFromNib(nib, "IDR_MENU"), noErr);
    MenuRef file = GetMenuHandle(1000);
    MenuRef edit = GetMenuHandle(1001);
    ASSERT_TRUE(file);
    ASSERT_TRUE(edit);
    for (const char* code :
         {"new ", "open", "save", "svas", "mExp", "mSet", "mWnd", "mInp", "mFla", "quit"}) {
        MenuRef in;
        EXPECT_EQ(GetIndMenuItemWithCommandID(file, Code(code), 1, &in, nullptr), noErr) << code;
    }
    for (const char* code : {"undV", "redV", "pref"}) {
        EXPECT_EQ(GetIndMenuItemWithCommandID(edit, Code(code), 1, nullptr, nullptr), noErr)
            << code;
    }
    EXPECT_FALSE(IsMenuCommandEnabled(edit, FourCC("undV")));
    intptr_t host10 = 0, host11 = 0;
    GetMenuItemRefCon(file, 10, &host10);
    GetMenuItemRefCon(file, 11, &host11);
    EXPECT_EQ(host10, 3000);
    EXPECT_EQ(host11, 3001);
    // The item before Quit and before Preferences is a separator.
    for (auto [menu, command] : {std::pair{file, FourCC("quit")}, {edit, FourCC("pref")}}) {
        MenuItemIndex index = 0;
        // Looking up by command gives the item's index, so index - 1 is the item just above it.
        GetIndMenuItemWithCommandID(menu, command, 1, nullptr, &index);
        MenuItemAttributes attrs = 0;
        GetMenuItemAttributes(menu, MenuItemIndex(index - 1), &attrs);
        EXPECT_TRUE(attrs & kMenuItemAttrSeparator);
    }
    UInt16 key = 0;
    uint8_t modifiers = 0;
    GetMenuItemCommandKey(file, 4, false, &key);
    GetMenuItemModifiers(file, 4, &modifiers);
    EXPECT_EQ(key, 'S');
    EXPECT_EQ(modifiers, kMenuShiftModifier);
}

// A missing window name still sets the out window to null and creates no window at all. A missing
// nib file gives errNibNotFound, while names that are empty, are "." or "..", or contain a slash
// are refused with paramErr.
TEST_F(NibTest, MissingNamesFailWithoutMakingAnything) {
    ASSERT_EQ(CreateNibReference("main", &nib), noErr);
    WindowRef w;
    EXPECT_EQ(CreateWindowFromNib(nib, "IDD_NONE", &w), errNibItemNotFound);
    EXPECT_FALSE(w);
    MenuRef m;
    EXPECT_EQ(CreateMenuFromNib(nib, "IDR_NONE", &m), errNibItemNotFound);
    EXPECT_TRUE(GetWindowList().empty());
    NibRef none;
    EXPECT_EQ(CreateNibReference("nothing", &none), errNibNotFound);
    for (const char* bad : {"", ".", "..", "../main", "a/b"})
        EXPECT_EQ(CreateNibReference(bad, &none), paramErr) << bad;
}

// Each body overwrites the same bad.nib.xml. The load must fail with errNibNotFound whatever the
// fault, so the cases are told apart only by a phrase in the last error. A label's `for` must sit
// on a static text and must name a control that has the same id.
TEST_F(NibTest, MalformedDescriptionsAreRefusedWithAReason) {
    struct Case {
        const char* body;
        const char* reason;
    };
    const Case cases[] = {
        {"<nib><window name='W' x='0' y='0' width='1' height='1'>"
         "<control kind='knob' x='0' y='0' width='1' height='1'/></window></nib>",
         "unknown control kind"},
        {"<nib><window name='W' class='round' x='0' y='0' width='1' height='1'/></nib>",
         "unknown window class"},
        {"<nib><window name='W' x='zero' y='0' width='1' height='1'/></nib>", "not a number"},
        {"<nib><window name='W' x='0' y='0' width='1' height='1'>"
         "<control kind='push' sig='ok' x='0' y='0' width='1' height='1'/></window></nib>",
         "four-character"},
        {"<nib><window name='W' x='0' y='0' width='1' height='1'>"
         "<control kind='push' sig='ok  ' id='1' x='0' y='0' width='1' height='1'/>"
         "<control kind='push' sig='ok  ' id='1' x='0' y='0' width='1' height='1'/>"
         "</window></nib>",
         "used twice"},
        {"<nib><menu name='M' id='1'><item title='x' colour='red'/></menu></nib>",
         "unknown attribute"},
        {"<nib><menu name='M' id='1'/><menu name='M' id='2'/></nib>", "used twice"},
        {"<nib><window name='W' x='0' y='0' width='1' height='1'", "well-formed"},
        {"<resources/>", "<nib>"},
        {"<nib><menu name='M' id='1'><item title='&bogus;'/></menu></nib>", "reference"},
        {"<nib><window name='W' x='0' y='0' width='1' height='1'>"
         "<control kind='push' sig='bAdd' id='1' x='0' y='0' width='1' height='1' for='eNam'/>"
         "<control kind='edit' sig='eNam' id='1' x='0' y='0' width='1' height='1'/>"
         "</window></nib>",
         "no static text"},
        // The field of another id, or of none.
        {"<nib><window name='W' x='0' y='0' width='1' height='1'>"
         "<control kind='static' sig='tNam' id='1' x='0' y='0' width='1' height='1' for='eNam'/>"
         "<control kind='edit' sig='eNam' id='2' x='0' y='0' width='1' height='1'/>"
         "</window></nib>",
         "does not hold"},
        {"<nib><window name='W' x='0' y='0' width='1' height='1'>"
         "<control kind='static' sig='tNam' id='1' x='0' y='0' width='1' height='1' for='eNm'/>"
         "</window></nib>",
         "four-character"},
    };
    zr::test::TempDir dir;
    for (const Case& c : cases) {
        ASSERT_TRUE(zr::test::writeFile(dir.path() / "bad.nib.xml", c.body));
        NibRef bad;
        EXPECT_EQ(CreateNibReferenceInFolder(dir.str(), "bad", &bad), errNibNotFound) << c.body;
        EXPECT_NE(GetLastNibError().find(c.reason), std::string::npos)
            << c.body << " -> " << GetLastNibError();
    }
}

// Writes all the openings and then all the closings, so a depth of 2 with a and /a gives
// "<a><a></a></a>".
std::string Nested(int depth, const std::string& open, const std::string& close) {
    std::string body;
    for (int i = 0; i < depth; ++i)
        body += open;
    for (int i = 0; i < depth; ++i)
        body += close;
    return body;
}

// Wraps `depth` nested user panes in a window W, so the window itself adds nothing to the count.
std::string NestedControls(int depth) {
    return "<nib><window name='W' x='0' y='0' width='10' height='10'>" +
           Nested(depth, "<control kind='userpane' x='0' y='0' width='1' height='1'>",
                  "</control>") +
           "</window></nib>";
}

// Each level is an item holding a submenu, placed inside the top menu M.
std::string NestedMenus(int depth) {
    return "<nib><menu name='M' id='1'>" +
           Nested(depth, "<item title='i'><menu id='2'>", "</menu></item>") + "</menu></nib>";
}

TEST_F(NibTest, NestingIsBoundedInsteadOfExhaustingTheStack) {
    struct Case {
        std::string body;
        bool loads;
    };
    // At most 32 levels load: 32 nested panes succeed and 33 fail. Menus hit the same limit at 31
    // nested submenus because the top menu counts as a level. The depth of 10000 checks that a
    // failure comes from this bound.
    const Case cases[] = {
        {NestedControls(32), true},     {NestedControls(33), false},
        {NestedControls(10000), false}, {NestedMenus(31), true}, // the top menu counts as one level
        {NestedMenus(32), false},       {NestedMenus(10000), false},
    };
    zr::test::TempDir dir;
    for (const Case& c : cases) {
        ASSERT_TRUE(zr::test::writeFile(dir.path() / "deep.nib.xml", c.body));
        NibRef deep;
        OSStatus status = CreateNibReferenceInFolder(dir.str(), "deep", &deep);
        EXPECT_EQ(status == noErr, c.loads) << c.body.size() << ": " << GetLastNibError();
        if (status != noErr) {
            EXPECT_NE(GetLastNibError().find("nested too deeply"), std::string::npos);
            continue;
        }
        // What loads is also built.
        WindowRef w;
        MenuRef m;
        // A nib without windows is one of the menu cases, so it is built as the menu M.
        EXPECT_EQ(GetNibWindowNames(deep).empty() ? CreateMenuFromNib(deep, "M", &m)
                                                  : CreateWindowFromNib(deep, "W", &w),
                  noErr);
        EXPECT_EQ(DisposeNibReference(deep), noErr);
    }
}

// Positions and sizes near the 32-bit limits must still load and build a window with its control,
// with no error.
TEST_F(NibTest, BoundsBeyondSixteenBitsAreCutNotOverflowed) {
    zr::test::TempDir dir;
    ASSERT_TRUE(zr::test::writeFile(
        dir.path() / "far.nib.xml",
        "<nib><window name='W' x='2147483000' y='-2147483648' width='2147483647' height='100'>"
        "<control kind='push' sig='ok  ' id='1' x='2147483647' y='0' width='2147483647'"
        " height='20'/></window></nib>"));
    ASSERT_EQ(CreateNibReferenceInFolder(dir.str(), "far", &nib), noErr) << GetLastNibError();
    WindowRef w;
    ASSERT_EQ(CreateWindowFromNib(nib, "W", &w), noErr);
    ControlRef ok;
    ASSERT_EQ(GetControlByID(w, ControlID{Code("ok  "), 1}, &ok), noErr);
}

// Rect is laid out as top, left, bottom and right, and each sum is computed wide and then wrapped
// to 16 bits. A left of 70000 wraps to 70000 - 65536 = 4464, so right is 4465. With INT32_MAX,
// left and top wrap to -1, INT32_MAX + 1 wraps to 0, and INT32_MAX + INT32_MAX wraps to -2.
TEST(RectTest, SumsAreCutToSixteenBitsWithoutOverflow) {
    struct Case {
        int left, top, width, height;
        Rect expected;
    };
    const Case cases[] = {
        {10, 20, 30, 40, Rect{20, 10, 60, 40}},
        {-5, -6, 5, 6, Rect{-6, -5, 0, 0}},
        {70000, 0, 1, 1, Rect{0, 4464, 1, 4465}},
        {INT32_MAX, INT32_MAX, INT32_MAX, 1, Rect{-1, -1, 0, -2}},
        {INT32_MIN, 0, -1, 0, Rect{0, 0, 0, -1}},
    };
    for (const Case& c : cases) {
        EXPECT_EQ(MakeRect(c.left, c.top, c.width, c.height), c.expected)
            << c.left << "," << c.top << " " << c.width << "x" << c.height;
    }
    Rect r = MakeRect(0, 0, 10, 10);
    // 0 + INT32_MAX wraps to -1 and 10 + INT32_MAX to 9, while INT32_MIN is a multiple of 65536,
    // so top and bottom keep 0 and 10. Insetting by INT32_MIN likewise leaves each edge as it was.
    OffsetRect(&r, INT32_MAX, INT32_MIN);
    EXPECT_EQ(r, (Rect{0, -1, 10, 9}));
    InsetRect(&r, INT32_MIN, 0);
    EXPECT_EQ(r, (Rect{0, -1, 10, 9}));
}

// A label names its field, which may follow it and lie in another pane of the window; its marked
// letter stays in its text.
TEST_F(NibTest, ALabelCarriesTheFieldItsLetterFocuses) {
    // The label comes before its field, and the field sits inside a pane. The `&amp;` decodes to a
    // single & that stays in the label's text, and every control shares id 7, so only the
    // signature tells them apart.
    OpenWritten(
        "labels",
        "<nib><window name='W' x='0' y='0' width='200' height='100'>"
        "<control kind='static' sig='tNam' id='7' x='0' y='0' width='50' height='16'"
        " text='&amp;Name:' for='eNam'/>"
        "<control kind='static' sig='tOth' id='7' x='0' y='20' width='50' height='16' text='A'/>"
        "<control kind='userpane' sig='pane' id='7' x='0' y='40' width='200' height='60'>"
        "<control kind='edit' sig='eNam' id='7' x='60' y='40' width='100' height='20'/>"
        "</control></window></nib>");
    ASSERT_TRUE(nib);
    WindowRef w;
    ASSERT_EQ(CreateWindowFromNib(nib, "W", &w), noErr);
    ControlRef label, other;
    ASSERT_EQ(GetControlByID(w, ControlID{Code("tNam"), 7}, &label), noErr);
    ASSERT_EQ(GetControlByID(w, ControlID{Code("tOth"), 7}, &other), noErr);
    EXPECT_EQ(GetControlText(label), "&Name:");
    ControlID field;
    ASSERT_EQ(GetControlData(label, kControlEntireControl, kControlStaticTextLabelForTag, &field),
              noErr);
    EXPECT_EQ(field.signature, Code("eNam"));
    EXPECT_EQ(field.id, 7);
    // A label without `for` answers an error for this tag instead of a control ID.
    EXPECT_NE(GetControlData(other, kControlEntireControl, kControlStaticTextLabelForTag, &field),
              noErr);
}

// The hexadecimal and decimal character references both decode to é. A command starting with # is
// read as the number 5001, and a four-letter command becomes a four-character code found inside
// the submenu 2001.
TEST_F(NibTest, ReferencesAndNumericCommandsAreRead) {
    OpenWritten(
        "small",
        "<nib><menu name='IDR_CONTEXT_MENU' id='2000' title='Fish &amp; Chips'>"
        "<item title='&#xE9;t&#233;' command='#5001'/>"
        "<item title='Sub'><menu id='2001' title='Inner'><item title='deep' command='deep'/>"
        "</menu></item></menu></nib>");
    ASSERT_TRUE(nib);
    MenuRef m;
    ASSERT_EQ(CreateMenuFromNib(nib, "IDR_CONTEXT_MENU", &m), noErr);
    EXPECT_EQ(GetMenuTitle(m), "Fish & Chips");
    EXPECT_EQ(GetMenuID(m), 2000);
    std::string text;
    GetMenuItemText(m, 1, &text);
    EXPECT_EQ(text, "été");
    MenuCommand command = 0;
    GetMenuItemCommandID(m, 1, &command);
    EXPECT_EQ(command, 5001u);
    MenuRef in;
    EXPECT_EQ(GetIndMenuItemWithCommandID(m, FourCC("deep"), 1, &in, nullptr), noErr);
    EXPECT_EQ(GetMenuID(in), 2001);
    // Each call builds new menus.
    MenuRef again;
    ASSERT_EQ(CreateMenuFromNib(nib, "IDR_CONTEXT_MENU", &again), noErr);
    EXPECT_NE(again, m);
}

} // namespace
} // namespace zr::tb
