#pragma once

// Loading plug-in code: shared libraries by path, and plug-in bundles ("X.plugin" folders whose
// executable is Contents/MacOS/<CFBundleExecutable of Contents/Info.plist>, or the bundle's
// name without its extension when the property list names none).

#include <memory>
#include <string>

namespace zr::npapi {

// A shared library opened with lazy binding, local symbols; closed when the holder goes.
class Library {
public:
    // Null when the file cannot be loaded; `error` then says why.
    static std::unique_ptr<Library> Open(const std::string& path, std::string* error = nullptr);
    ~Library();
    Library(const Library&) = delete;
    Library& operator=(const Library&) = delete;

    // The exported symbol of that name, null when there is none.
    void* Symbol(const char* name) const;

private:
    explicit Library(void* handle) : handle_(handle) {}
    void* handle_;
};

class Bundle {
public:
    // Null when the path is not a folder.
    static std::unique_ptr<Bundle> Create(const std::string& path);

    const std::string& folder() const { return folder_; }
    // The executable's path; empty when the property list's entry is not a plain file name.
    const std::string& executablePath() const { return executable_; }
    // Loads the executable once; false when it cannot be loaded.
    [[nodiscard]] bool LoadExecutable(std::string* error = nullptr);
    // Null until the executable is loaded, or when it lacks the symbol.
    void* FunctionPointer(const char* name) const;
    // A string value of Contents/Info.plist; empty when missing or not a string.
    std::string InfoString(const char* key) const;

private:
    Bundle(std::string folder, std::string executable)
        : folder_(std::move(folder)), executable_(std::move(executable)) {}
    std::string folder_;
    std::string executable_;
    std::unique_ptr<Library> library_;
};

} // namespace zr::npapi
