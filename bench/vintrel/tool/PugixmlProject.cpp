// zr_pugixml_project read FILE: the peer of opening a project, pugixml parsing FILE and visiting
// every element and attribute (names compared, values read), as the program's reader does.
// zr_pugixml_project write FILE OUT: the same, then the document written to OUT, as the peer of
// a save; the difference between the two is what writing the file costs.
#include <pugixml.hpp>

#include <cstdio>
#include <cstring>
#include <string_view>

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

} // namespace

int main(int argc, char** argv) {
    const bool write = argc == 4 && std::strcmp(argv[1], "write") == 0;
    if (!write && !(argc == 3 && std::strcmp(argv[1], "read") == 0)) {
        std::fprintf(stderr, "usage: zr_pugixml_project read FILE | write FILE OUT\n");
        return 2;
    }
    pugi::xml_document document;
    const pugi::xml_parse_result parsed = document.load_file(argv[2]);
    if (!parsed) {
        std::fprintf(stderr, "zr_pugixml_project: %s\n", parsed.description());
        return 1;
    }
    std::printf("%zu\n", Visit(document));
    if (write && !document.save_file(argv[3], "", pugi::format_raw)) {
        std::fprintf(stderr, "zr_pugixml_project: %s could not be written\n", argv[3]);
        return 1;
    }
    return 0;
}
