/*
 * Finds and opens a plug-in's code. Bundle::Create checks that the path is a folder, reads
 * CFBundleExecutable from Contents/Info.plist by walking the parsed XML, falls back to the
 * folder's stem, and forms Contents/MacOS/<name> only for a plain file name. LoadExecutable opens
 * that path once through Library, a thin dlopen, dlsym and dlclose holder, after which
 * FunctionPointer looks symbols up. InfoString reads and parses the property list again on each
 * call.
 */
#include "platform/npapi/PluginBundle.h"

#include "platform/cf/XmlTree.h"

#include <dlfcn.h>

#include <filesystem>
#include <fstream>
#include <sstream>

namespace zr::npapi {
namespace {

// A file that cannot be opened gives empty text.
std::string ReadText(const std::string& path) {
    std::ifstream in(path, std::ios::binary);
    std::stringstream text;
    text << in.rdbuf();
    return text.str();
}

// The text of an element holding only text ("<string>x</string>"); empty otherwise.
std::string_view ElementText(const cf::XmlTreeNode& node) {
    if (node.children.size() != 1 || node.children[0]->kind != cf::XmlNodeKind::Text)
        return {};
    return node.children[0]->string;
}

// The value element following <key>key</key> in the top dictionary.
const cf::XmlTreeNode* InfoValue(const cf::XmlTree& tree, std::string_view key) {
    // Only direct children of a plist element's dict are searched, so keys in nested dictionaries
    // never match, and the first matching key wins.
    for (const cf::XmlTreeNode* root : tree.Document().children) {
        if (!root->IsElement() || root->string != "plist")
            continue;
        for (const cf::XmlTreeNode* dict : root->children) {
            if (!dict->IsElement() || dict->string != "dict")
                continue;
            const auto& items = dict->children;
            // Stopping at i + 1 keeps a key that is the last child from reading past the end.
            for (size_t i = 0; i + 1 < items.size(); ++i)
                if (items[i]->IsElement() && items[i]->string == "key" &&
                    ElementText(*items[i]) == key)
                    return items[i + 1];
        }
    }
    return nullptr;
}

std::string PlistString(const std::string& plistPath, const char* key) {
    const std::string text = ReadText(plistPath);
    std::unique_ptr<cf::XmlTree> tree = cf::XmlTree::Parse(text);
    if (!tree)
        return {};
    const cf::XmlTreeNode* value = InfoValue(*tree, key);
    if (!value || !value->IsElement() || value->string != "string")
        return {};
    return std::string(ElementText(*value));
}

// Rejects names that would leave Contents/MacOS, such as "../x" or "a/b".
bool PlainFileName(const std::string& name) {
    return !name.empty() && name != "." && name != ".." && name.find('/') == std::string::npos;
}

} // namespace

std::unique_ptr<Library> Library::Open(const std::string& path, std::string* error) {
    ::dlerror();
    void* handle = ::dlopen(path.c_str(), RTLD_LAZY | RTLD_LOCAL);
    if (!handle) {
        if (error) {
            const char* text = ::dlerror();
            *error = text ? text : "cannot load " + path;
        }
        return nullptr;
    }
    return std::unique_ptr<Library>(new Library(handle));
}

Library::~Library() {
    ::dlclose(handle_);
}

void* Library::Symbol(const char* name) const {
    return ::dlsym(handle_, name);
}

std::unique_ptr<Bundle> Bundle::Create(const std::string& path) {
    std::error_code ec;
    if (path.empty() || !std::filesystem::is_directory(path, ec))
        return nullptr;
    std::filesystem::path folder(path);
    // "X.plugin/" has an empty file name; its parent path "X.plugin" yields the stem "X" used
    // below.
    if (!folder.has_filename())
        folder = folder.parent_path();
    std::string name =
        PlistString((folder / "Contents" / "Info.plist").string(), "CFBundleExecutable");
    if (name.empty())
        name = folder.stem().string();
    std::string executable =
        PlainFileName(name) ? (folder / "Contents" / "MacOS" / name).string() : std::string();
    return std::unique_ptr<Bundle>(new Bundle(folder.string(), std::move(executable)));
}

bool Bundle::LoadExecutable(std::string* error) {
    // A second call neither reopens the library nor touches error.
    if (library_)
        return true;
    if (executable_.empty()) {
        if (error)
            *error = "no executable in " + folder_;
        return false;
    }
    library_ = Library::Open(executable_, error);
    return library_ != nullptr;
}

void* Bundle::FunctionPointer(const char* name) const {
    return library_ ? library_->Symbol(name) : nullptr;
}

std::string Bundle::InfoString(const char* key) const {
    return PlistString(folder_ + "/Contents/Info.plist", key);
}

} // namespace zr::npapi
