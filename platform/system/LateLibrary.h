#pragma once

// A shared library opened when it is first needed rather than when the program starts, with the
// table of functions its user calls resolved from it. Open it by ABI name ("libcurl.so.4", found
// the way the dynamic linker finds any library) or by path, resolve each function, then Keep it:
// a complete library stays loaded for good (the resolved functions stay valid); anything else is
// closed again and says on stderr, in one wording, what the program goes without and why.
//
//     LateLibrary library("libgif.so.7");
//     library.Resolve("DGifOpen", &gif.open).Resolve("DGifCloseFile", &gif.closeFile);
//     gif.ok = library.Keep("GIF pictures");
//
// A user that takes several functions names each once, in a list of the library's own names,
// and makes of it its table's members (each named and typed as the library's header declares
// it) and their resolution by those names from a library called `library`, which
// LoadLateTable calls:
//
//     #define ZR_GIF_FUNCTIONS(F) F(DGifOpen) F(DGifCloseFile)
//     struct Gif {
//         bool ok = false;
//         ZR_GIF_FUNCTIONS(ZR_LATE_FUNCTION)
//         void ResolveFrom(LateLibrary& library) { ZR_GIF_FUNCTIONS(ZR_LATE_RESOLVE) }
//     };
//     const Gif gif = LoadLateTable<Gif>("libgif.so.7", "GIF pictures");

#include <memory>
#include <string>

#define ZR_LATE_FUNCTION(name) decltype(&::name) name = nullptr;
#define ZR_LATE_RESOLVE(name) library.Resolve(#name, &this->name);

namespace zr::platform {

class LateLibrary {
public:
    // Opens `name` now (every symbol bound at once, none shared with later libraries).
    explicit LateLibrary(const std::string& name);
    // A library that could not be found at all, for `why`.
    static LateLibrary Unavailable(std::string why);

    // The function `symbol` into `*function`, or null; the first missing one is the error. Does
    // nothing but clear `*function` when the library did not open.
    template <typename Function> LateLibrary& Resolve(const char* symbol, Function* function) {
        *function = reinterpret_cast<Function>(Find(symbol));
        return *this;
    }

    // Refuses an opened library for `why` (for checks past its symbols, such as a version).
    void Refuse(std::string why);

    // Opened, every function found and nothing refused.
    [[nodiscard]] bool Complete() const { return handle_ != nullptr && error_.empty(); }
    // Why the library is not complete; empty while it is.
    const std::string& Error() const { return error_; }

    // Leaves a complete library loaded for good and answers true; otherwise closes it, says
    // "No <what>: <why>" on stderr and answers false.
    [[nodiscard]] bool Keep(const char* what);

private:
    struct Close {
        void operator()(void* handle) const;
    };

    LateLibrary() = default;
    void* Find(const char* symbol);

    std::string name_;
    std::unique_ptr<void, Close> handle_;
    std::string error_;
};

// A table made as above: its functions resolved from the library `name`, and `ok` set when the
// library is kept (`what` as Keep takes it).
template <typename Table> Table LoadLateTable(const std::string& name, const char* what) {
    Table table;
    LateLibrary library(name);
    table.ResolveFrom(library);
    table.ok = library.Keep(what);
    return table;
}

} // namespace zr::platform
