/*
 * Tests how a request name splits into a family and a method, and how a set of registered families
 * dispatches requests. A name routes only when it starts with a known family name and its dot, in
 * the same letter case. The method is everything after that first dot, and it may contain more
 * dots or be empty. Dispatch answers null both for names that do not route and for families that
 * were never registered.
 */
#include "runtime/ZR_ApiRouting.h"

#include <gtest/gtest.h>

#include <cstdlib>
#include <string>

namespace {

using Id = ZR_ApiFamilyId;

TEST(ApiRouting, NamesRouteByPrefix) {
    struct Case {
        const char* name;
        std::optional<Id> family;
        const char* method;
    };
    const Case cases[] = {
        {"Window.setTitle", Id::Window, "setTitle"},
        {"Application.quit", Id::Application, "quit"},
        {"Api.onInit", Id::Api, "onInit"},
        {"AppleScript.runScript", Id::AppleScript, "runScript"},
        {"Clipboard.paste", Id::Clipboard, "paste"},
        {"Debug.trace", Id::Debug, "trace"},
        {"Dialogs.ChooseFile.new", Id::Dialogs, "ChooseFile.new"},
        {"DLL.open", Id::DLL, "open"},
        {"FileSystem.File.open", Id::FileSystem, "File.open"},
        {"Menu.MenuBar.new", Id::Menu, "MenuBar.new"},
        {"Network.checkConnection", Id::Network, "checkConnection"},
        {"Registry.getString", Id::Registry, "getString"},
        {"System.getScreenSize", Id::System, "getScreenSize"},
        {"Window.", Id::Window, ""},
        // Prefixes need their dot and their case.
        {"Windows.open", std::nullopt, ""},
        {"Apple.runScript", std::nullopt, ""},
        {"Window", std::nullopt, ""},
        {"window.open", std::nullopt, ""},
        {"Mouse.show", std::nullopt, ""},
        {":request", std::nullopt, ""},
        {"", std::nullopt, ""},
        {".Window.open", std::nullopt, ""},
    };
    for (const Case& c : cases) {
        const auto route = ZR_ApiRouteRequest(c.name);
        // Stops the case when routing disagrees on success, so the expected optional is
        // dereferenced only when both sides have a value.
        ASSERT_EQ(route.has_value(), c.family.has_value()) << c.name;
        if (route) {
            EXPECT_EQ(route->family, *c.family) << c.name;
            EXPECT_EQ(route->method, c.method) << c.name;
        }
    }
}

// Answers its tag and the method it was given.
class EchoFamily : public CZR_ApiFamily {
public:
    explicit EchoFamily(std::string tag) : CZR_ApiFamily(nullptr), tag(std::move(tag)) {}
    char* Handle(std::string_view method, const ZR_ApiArgs& args) override {
        // Joins the tag, the method and the first argument's text with colons, so one answer shows
        // which family ran and what it received.
        return ZR_ApiNewText(tag + ":" + std::string(method) + ":" + std::string(args.Text(0)));
    }

private:
    std::string tag;
};

// Copies a malloc'ed answer and frees it, and turns a null answer into "(none)".
std::string Take(char* text) {
    if (text == nullptr) {
        return "(none)";
    }
    std::string copy(text);
    std::free(text);
    return copy;
}

TEST(ApiRouting, FamiliesNotRegisteredAnswerNothing) {
    CZR_ApiFamilies families;
    families.Register(Id::Window, std::make_unique<EchoFamily>("window"));
    families.Register(Id::AppleScript, std::make_unique<EchoFamily>("script"));

    NPVariant argument{};
    argument.type = NPVariantType_String;
    argument.value.stringValue = {"main", 4};
    const ZR_ApiArgs args{1, &argument};
    struct Case {
        const char* name;
        const char* answer;
    };
    // System was not registered, and the last two prefixes do not route at all, so all three
    // answer null.
    const Case cases[] = {
        {"Window.setTitle", "window:setTitle:main"},
        {"AppleScript.runFile", "script:runFile:main"},
        {"System.getUserName", "(none)"},
        {"Windows.setTitle", "(none)"},
        {"Apple.runFile", "(none)"},
    };
    for (const Case& c : cases) {
        EXPECT_EQ(Take(families.Dispatch(c.name, args)), c.answer) << c.name;
    }
    // Find returns the registered family, or null for a family never registered.
    EXPECT_NE(families.Find(Id::Window), nullptr);
    EXPECT_EQ(families.Find(Id::System), nullptr);
}

} // namespace
