// zr_pugixml_project read FILE: the peer of opening a project, pugixml parsing FILE and visiting
// every element and attribute (names compared, values read), as the program's reader does.
// zr_pugixml_project write FILE OUT: the same, then the document written to OUT, as the peer of
// a save; the difference between the two is what writing the file costs.
// zr_pugixml_project reopen FILE: the peer of opening, closing and opening a project again: FILE
// read and visited, the document freed, then read and visited again; the resident memory after
// each step is printed, one line each ("open 123456 KiB").
#include "ResidentStep.h"

#include <pugixml.hpp>

#include <cstdio>
#include <cstring>
#include <fstream>
#include <string_view>
#include <unistd.h>

namespace {

// Touches every node's name and every attribute's name and value, so that nothing of the parse
// can be skipped; the sum is printed.
size_t Visit(const pugi::xml_node& root) {
    size_t seen = 0;
    for (pugi::xml_node node = root.first_child(); node;) {
        seen += std::strlen(node.name()) + std::strlen(node.value());
        for (const pugi::xml_attribute& attribute : node.attributes()) {
            seen += std::string_view(attribute.name()) == "window_title";
            seen += std::strlen(attribute.value());
        }
        if (node.first_child()) {
            node = node.first_child();
            continue;
        }
        while (node && !node.next_sibling() && node != root) {
            node = node.parent();
        }
        if (!node || node == root) {
            break;
        }
        node = node.next_sibling();
    }
    return seen;
}

bool Load(pugi::xml_document& document, const char* file) {
    const pugi::xml_parse_result parsed = document.load_file(file);
    if (!parsed) {
        std::fprintf(stderr, "zr_pugixml_project: %s\n", parsed.description());
        return false;
    }
    std::printf("%zu\n", Visit(document));
    return true;
}

int Reopen(const char* file) {
    PrintResident("start");
    pugi::xml_document document;
    if (!Load(document, file))
        return 1;
    PrintResident("open");
    document.reset();
    PrintResident("close");
    if (!Load(document, file))
        return 1;
    PrintResident("reopen");
    return 0;
}

} // namespace

int main(int argc, char** argv) {
    if (argc == 3 && std::strcmp(argv[1], "reopen") == 0)
        return Reopen(argv[2]);
    const bool write = argc == 4 && std::strcmp(argv[1], "write") == 0;
    if (!write && !(argc == 3 && std::strcmp(argv[1], "read") == 0)) {
        std::fprintf(stderr,
                     "usage: zr_pugixml_project read FILE | write FILE OUT | reopen FILE\n");
        return 2;
    }
    pugi::xml_document document;
    if (!Load(document, argv[2]))
        return 1;
    if (write && !document.save_file(argv[3], "", pugi::format_raw)) {
        std::fprintf(stderr, "zr_pugixml_project: %s could not be written\n", argv[3]);
        return 1;
    }
    return 0;
}
