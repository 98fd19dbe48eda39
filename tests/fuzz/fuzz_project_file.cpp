// A project file from anywhere: whatever the project reads from it must write out and read back
// to the same project text.
#include "foundation/ZR_XmlReader.h"
#include "foundation/ZR_XmlWriter.h"
#include "projector_model/ZR_VistrobeDataList.h"

#include <cstdint>
#include <cstdio>
#include <cstdlib>
#include <fstream>
#include <iterator>
#include <string>
#include <unistd.h>

namespace {

// Names a scratch file in TMPDIR, or in /tmp when TMPDIR is unset or empty, tagged with the
// process id so parallel fuzzing processes keep apart; for example, tag "in" and pid 42 give
// "/tmp/zr-fuzz-project-in-42".
std::string TempFile(const char* tag) {
    const char* folder = std::getenv("TMPDIR");
    return std::string(folder && *folder ? folder : "/tmp") + "/zr-fuzz-project-" + tag + "-" +
           std::to_string(getpid());
}

std::string ReadAll(const std::string& path) {
    std::ifstream in(path, std::ios::binary);
    return std::string(std::istreambuf_iterator<char>(in), {});
}

// Reads every project element of the element's children into the project, looking inside
// "vintrel" elements too, as opening a project file or an undo copy does.
bool ReadProjects(CZR_XmlNode& parent, CZR_VistrobeDataList& project, int depth) {
    CZR_XmlNodeList children;
    if (!parent.GetChildren(children))
        return false;
    bool read = false;
    for (int i = 0; i < children.GetCount(); ++i) {
        CZR_XmlNode child;
        if (!children.GetItem(i, child))
            continue;
        const std::string name = child.GetNameString();
        // The reader call stands before "|| read", so every project element is read even after an
        // earlier one succeeded. Only a "vintrel" directly under the root is searched, so nesting
        // goes one level deep at most.
        if (name == "vistrobe_datalist")
            read = project.ReadProject(child) || read;
        else if (name == "vintrel" && depth == 0)
            read = ReadProjects(child, project, 1) || read;
    }
    return read;
}

// Fails when loading fails, when there is no root, or when no project element was read.
bool ReadProjectFile(const std::string& path, CZR_VistrobeDataList& project) {
    CZR_XmlReader reader;
    CZR_XmlNode root;
    return reader.Load(CZR_Path(path)) && reader.GetRoot(root) && ReadProjects(root, project, 0);
}

// A project that was read must write, so any write failure aborts.
std::string WriteProjectFile(const std::string& path, CZR_VistrobeDataList& project) {
    CZR_XmlWriter writer;
    if (!writer.Open(CZR_Path(path), CZR_XmlWriterOptions(), true) ||
        !project.WriteProject(writer) || !writer.Close())
        std::abort();
    return ReadAll(path);
}

} // namespace

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size) {
    static const std::string input = TempFile("in");
    static const std::string output = TempFile("out");
    {
        std::ofstream out(input, std::ios::binary | std::ios::trunc);
        out.write(reinterpret_cast<const char*>(data), std::streamsize(size));
    }
    CZR_VistrobeDataList project;
    // Input that holds no readable project is not a finding.
    if (!ReadProjectFile(input, project))
        return 0;
    // Round trip: the written text, read into a fresh project and written again, must match it
    // byte for byte.
    const std::string first = WriteProjectFile(output, project);
    CZR_VistrobeDataList again;
    if (!ReadProjectFile(output, again))
        std::abort();
    if (WriteProjectFile(output, again) != first)
        std::abort();
    return 0;
}
