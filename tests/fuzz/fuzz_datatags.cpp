// The backward data-block reader on any bytes: it answers, and writes nothing outside its
// extraction folder.

#include "projector_model/ZR_VistrobeDataTags.h"

#include <cstddef>
#include <cstdint>
#include <cstdlib>
#include <filesystem>
#include <fstream>
#include <string>
#include <unistd.h>

namespace fs = std::filesystem;

namespace {

// Every input shares one folder, made by mkdtemp on the first call. A failure aborts, since every
// later path lies inside it.
const fs::path& Root() {
    static const fs::path root = [] {
        std::string pattern = (fs::temp_directory_path() / "datatags-XXXXXX").string();
        if (!mkdtemp(pattern.data())) {
            std::abort();
        }
        return fs::path(pattern);
    }();
    return root;
}

} // namespace

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size) {
    const fs::path block = Root() / "block.bin";
    const fs::path extract = Root() / "extract";
    // The extraction folder is emptied and made again for each input, so files from an earlier
    // input are not counted against this one.
    fs::remove_all(extract);
    fs::create_directory(extract);
    // The temporary stream is flushed and closed at the end of this statement, before the reader
    // opens the block.
    std::ofstream(block, std::ios::binary)
        .write(reinterpret_cast<const char*>(data), std::streamsize(size));
    {
        // The reader lives in its own scope, so it is gone before the folder is scanned.
        CZR_VistrobeDataReader reader;
        reader.SetExtractionFolder(CZR_Path(extract.string()));
        if (reader.Open(CZR_Path(block.string()))) {
            (void)reader.ReadAll();
        }
    }
    // Only the top level of the folder is scanned: anything beneath the extraction folder is
    // allowed.
    for (const auto& entry : fs::directory_iterator(Root())) {
        const std::string name = entry.path().filename().string();
        if (name != "block.bin" && name != "extract") {
            std::abort(); // written outside the extraction folder
        }
    }
    return 0;
}
