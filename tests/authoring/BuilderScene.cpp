/*
 * Sets up a throwaway sandbox for builder tests. The constructor lays out a small fake template
 * folder and creates empty source and output folders. It then points the project and the builder
 * at them, with every output target turned off. Tests add sources with movie, file and
 * maskPicture, switch on one Mac target with enableOnly, run build (which records every status
 * message), and inspect the result with check and outputNames. All paths come from root, so root
 * must be declared before the three paths derived from it.
 */
#include "tests/authoring/BuilderScene.h"

#include "tests/support/StandinHarness.h"

#include <algorithm>
#include <cstdint>

namespace fs = std::filesystem;

namespace zr::test {
namespace {

// Appends the value little-endian, low byte first, as BMP headers need: 70 becomes the bytes 46 00
// 00 00 in hex.
void put32(std::string& out, uint32_t v) {
    for (int i = 0; i < 4; ++i) {
        out += static_cast<char>((v >> (8 * i)) & 0xFF);
    }
}

// Two-byte little-endian counterpart of put32.
void put16(std::string& out, uint16_t v) {
    out += static_cast<char>(v & 0xFF);
    out += static_cast<char>(v >> 8);
}

// A 2x2 24-bit picture: black on the left, white on the right.
std::string tinyBmp() {
    std::string bmp = "BM";
    // File size 70 is 54 header bytes (a 14-byte file header plus a 40-byte info header) plus 16
    // pixel bytes.
    put32(bmp, 70);
    put32(bmp, 0);
    // Pixel data starts at offset 54, right after both headers.
    put32(bmp, 54);
    put32(bmp, 40);
    put32(bmp, 2);
    put32(bmp, 2);
    // One plane, 24 bits per pixel, no compression, then the 16 bytes of pixel data.
    put16(bmp, 1);
    put16(bmp, 24);
    put32(bmp, 0);
    put32(bmp, 16);
    // Resolution in pixels per metre, then zero palette counts.
    put32(bmp, 2835);
    put32(bmp, 2835);
    put32(bmp, 0);
    put32(bmp, 0);
    // Each row holds 2 pixels of 3 bytes, which is 6 bytes padded to the next multiple of 4, so 8:
    // one black pixel, one white pixel and 2 padding bytes. Both rows are the same, so the
    // bottom-up row order of BMP does not matter.
    const std::string row = std::string(3, '\0') + std::string(3, '\xFF') + std::string(2, '\0');
    return bmp + row + row;
}

} // namespace

BuilderScene::BuilderScene()
    : templateFolder(root.path() / "pr_tmp"), sources(root.path() / "src"),
      output(root.path() / "out") {
    const fs::path& t = templateFolder;
    // Each runtime folder gets a script with its own output, so a test can tell which kind was
    // copied into a bundle.
    writeFile(t / "p" / "Vistrobe", "#!/bin/sh\necho ppc\n");
    writeFile(t / "i" / "Vistrobe", "#!/bin/sh\necho intel\n");
    writeFile(t / "u" / "Vistrobe", "#!/bin/sh\necho universal\n");
    // The bundle checker compares modes, so the template's executable bits must be set explicitly
    // for the copies to be judged.
    for (const char* kind : {"p", "i", "u"}) {
        fs::permissions(t / kind / "Vistrobe", fs::perms(0755));
    }
    writeFile(t / "English.lproj" / "Localizable.strings", "\"1\" = \"one\";\n");
    const fs::path plugin = t / "Flash Player.plugin" / "Contents";
    writeFile(plugin / "Info.plist", "<plist/>\n");
    writeFile(plugin / "MacOS" / "Flash Player", "ELF stand-in");
    fs::permissions(plugin / "MacOS" / "Flash Player", fs::perms(0755));
    // A relative link inside the plug-in, so the bundle checker has a link target to compare as
    // text.
    fs::create_symlink("Contents/MacOS/Flash Player", t / "Flash Player.plugin" / "Current");
    writeFile(t / "app.icns", std::string("icns\0\0\0\x08", 8));
    fs::create_directories(sources);
    fs::create_directories(output);

    project.output_folder = CZR_Path(output.string() + "/");
    // Every target starts off, so each test enables exactly what it needs.
    project.output_macppc = project.output_macintel = project.output_macuniversal = false;
    project.output_win = project.output_linux = false;
    project.output_mac_appicon = false;
    project.main_data->swf = CZR_Path(movie("main.swf").string());
    project.main_data->window_name = "main";
    builder.SetTemplateFolder(CZR_Path(templateFolder.string()));
}

// Creates the subfolder first; with the default empty folder the movie lands directly in sources.
fs::path BuilderScene::movie(const std::string& name, const std::string& folder) {
    const fs::path dir = sources / folder;
    fs::create_directories(dir);
    const fs::path written = writeStandinMovie(dir, name, 64, 48, 0x336699, "#standin\n");
    return written;
}

// The mode is applied after writing, so it also holds for read-only modes such as 0444.
fs::path BuilderScene::file(const std::string& relative, const std::string& bytes, unsigned mode) {
    const fs::path path = sources / relative;
    writeFile(path, bytes);
    fs::permissions(path, fs::perms(mode));
    return path;
}

fs::path BuilderScene::maskPicture(const std::string& name) {
    return file(name, tinyBmp());
}

// Sets all three flags, so exactly one target is on. The same file name goes to every target,
// including the disabled ones.
void BuilderScene::enableOnly(int kind, const std::string& fileName) {
    project.output_macppc = kind == CZR_VistrobeBuilder::kMacPpc;
    project.output_macintel = kind == CZR_VistrobeBuilder::kMacIntel;
    project.output_macuniversal = kind == CZR_VistrobeBuilder::kMacUniversal;
    project.output_macppc_filename = fileName;
    project.output_macintel_filename = fileName;
    project.output_macuniversal_filename = fileName;
}

// Clears the previous run's messages, so statuses holds only this build's messages, in the order
// they were reported.
bool BuilderScene::build() {
    statuses.clear();
    return builder.Build(&project, [this](const char* text) { statuses.push_back(text); });
}

std::vector<std::string> BuilderScene::check(const std::string& fileName,
                                             const std::string& runtimeFolder) const {
    // Checks output/fileName against this scene's own template folder and the given runtime folder
    // letter.
    return checkMacBundle(project, {output / fileName, templateFolder, runtimeFolder});
}

std::vector<std::string> BuilderScene::outputNames() const {
    std::vector<std::string> names;
    for (const auto& entry : fs::directory_iterator(output)) {
        names.push_back(entry.path().filename().string());
    }
    // Sorted because directory iteration order is unspecified, so results can be compared with
    // sorted expectations.
    std::sort(names.begin(), names.end());
    return names;
}

} // namespace zr::test
