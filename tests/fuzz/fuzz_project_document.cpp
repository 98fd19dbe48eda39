// A project file read the way the main window opens it, by searching the document for its
// project: a file without a project leaves the project as it was, and whatever reads writes back
// to a file that reads and writes the same bytes again.
#include "FuzzScratch.h"

#include "authoring/ZR_MainDialog.h"
#include "foundation/ZR_XmlReader.h"
#include "foundation/ZR_XmlWriter.h"

#include <cstdint>
#include <cstdlib>
#include <fstream>
#include <iterator>
#include <string>

namespace {

std::string ReadAll(const std::string& path) {
    std::ifstream in(path, std::ios::binary);
    return std::string(std::istreambuf_iterator<char>(in), {});
}

std::string Written(CZR_VistrobeDataList& project, const zr::fuzz::ScratchFile& file) {
    CZR_XmlWriter writer;
    if (!writer.Open(CZR_Path(file.path()), CZR_XmlWriterOptions(), true) ||
        !ZR_WriteProjectRoot(writer, project) || !writer.Close())
        std::abort();
    return ReadAll(file.path());
}

bool Read(const std::string& path, CZR_VistrobeDataList& project) {
    CZR_XmlReader reader;
    return reader.Load(CZR_Path(path)) &&
           ZR_ReadProjectDocument(reader, project) == ZR_ProjectReadStatus::kRead;
}

} // namespace

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size) {
    static const zr::fuzz::ScratchFile input("project-in-");
    static const zr::fuzz::ScratchFile first("project-first-");
    static const zr::fuzz::ScratchFile second("project-second-");
    input.Write(data, size);

    CZR_VistrobeDataList project;
    project.Reset();
    const std::string untouched = Written(project, first);
    if (!Read(input.path(), project)) {
        if (Written(project, first) != untouched)
            std::abort();
        return 0;
    }
    const std::string once = Written(project, first);
    CZR_VistrobeDataList again;
    if (!Read(first.path(), again))
        std::abort();
    if (Written(again, second) != once)
        std::abort();
    return 0;
}
