/*
 * Shared helpers for the project-model tests. MakeSwf builds a minimal movie of a chosen frame
 * size, ReadFixture loads fixture text with a folder filled in, the Expect functions compare
 * records or projects field by field, and BuildGoldenProject fills a project with varied values.
 * WriteProjectFile and ReadProjectFile move a project through an XML file with CZR_XmlWriter and
 * CZR_XmlReader. RecordRoundTripCases and AttributeOrderCases supply named changes for the tests
 * to apply; ReorderAttributes applies the second kind to the attributes of elements in written
 * XML.
 */
#include "tests/projector_model/ModelTestSupport.h"

#include "tests/support/TestEnvironment.h"

#include "foundation/ZR_XmlReader.h"
#include "foundation/ZR_XmlWriter.h"

#include <algorithm>
#include <csignal>
#include <gtest/gtest.h>
#include <random>
#include <vector>
#include <zlib.h>

namespace zr::model_test {
namespace {

// Most-significant-bit-first bit writer for the header's frame rectangle.
class Bits {
public:
    // Bits fill the current byte from its top down. used_ counts the bits already set in the last
    // byte, and a new zero byte starts whenever it wraps to 0, so unused low bits of the final
    // byte stay zero as padding.
    void Put(uint32_t value, int count) {
        for (int i = count - 1; i >= 0; --i) {
            if (used_ == 0) {
                bytes_.push_back(0);
            }
            if ((value >> i) & 1u) {
                bytes_.back() = static_cast<char>(bytes_.back() | (0x80 >> used_));
            }
            used_ = (used_ + 1) % 8;
        }
    }
    const std::string& Bytes() const { return bytes_; }

private:
    std::string bytes_;
    int used_ = 0;
};

// Smallest two's-complement width for value: 11000 needs 15 bits, since 2^13 = 8192 <= 11000 <
// 2^14, while 8000 needs 14.
int SignedBitsFor(int32_t value) {
    int bits = 1;
    while (value >= (1 << (bits - 1)) || value < -(1 << (bits - 1))) {
        ++bits;
    }
    return bits;
}

void PutLE32(std::string& out, uint32_t value) {
    for (int i = 0; i < 4; ++i) {
        out.push_back(static_cast<char>((value >> (8 * i)) & 0xFF));
    }
}

} // namespace

std::string MakeSwf(int32_t widthTwips, int32_t heightTwips, bool compressed) {
    // One width serves all four rectangle fields: 11000 by 8000 gives 15 bits, so the rectangle
    // takes 5 + 4 * 15 = 65 bits, padded to 9 bytes.
    const int nbits = std::max(SignedBitsFor(widthTwips), SignedBitsFor(heightTwips));
    Bits rect;
    rect.Put(static_cast<uint32_t>(nbits), 5);
    // The order is xmin, xmax, ymin, ymax, with both minimums 0.
    rect.Put(0, nbits);
    rect.Put(static_cast<uint32_t>(widthTwips), nbits);
    rect.Put(0, nbits);
    rect.Put(static_cast<uint32_t>(heightTwips), nbits);
    std::string body = rect.Bytes();
    body += std::string("\x00\x18\x01\x00", 4); // 24 frames per second, one frame
    body += std::string("\x40\x00\x00\x00", 4); // ShowFrame, End

    // Signature, version byte 10 and a little-endian total length. The length counts the
    // uncompressed movie, eight header bytes plus the body, even when the body is compressed.
    std::string movie = "FWS";
    movie.push_back(10);
    PutLE32(movie, static_cast<uint32_t>(8 + body.size()));
    if (!compressed) {
        return movie + body;
    }
    // Only the body after the length field is compressed with zlib at level 9; size comes back as
    // the packed length, and the signature's first letter becomes 'C'.
    uLongf size = compressBound(static_cast<uLong>(body.size()));
    std::vector<Bytef> packed(size);
    compress2(packed.data(), &size, reinterpret_cast<const Bytef*>(body.data()),
              static_cast<uLong>(body.size()), 9);
    movie[0] = 'C';
    return movie + std::string(reinterpret_cast<const char*>(packed.data()), size);
}

std::string ReadFixture(const std::string& name, const std::string& folder) {
    // The fixture is read from the folder ZR_MODEL_FIXTURES; an empty result is flagged whether
    // the file is missing or merely empty.
    std::string text = zr::test::readFile(std::filesystem::path(ZR_MODEL_FIXTURES) / name);
    EXPECT_FALSE(text.empty()) << "missing fixture " << name;
    const std::string marker = "@DIR@";
    for (size_t at = text.find(marker); at != std::string::npos;
         at = text.find(marker, at + folder.size())) {
        text.replace(at, marker.size(), folder);
    }
    return text;
}

CZR_Path PathOf(const std::filesystem::path& path) {
    return CZR_Path(path.string().c_str());
}

void ExpectSameRecord(const CZR_VistrobeData& e, const CZR_VistrobeData& a, bool compareNative,
                      const std::string& where) {
    // Compares each field listed below, native size only when compareNative is set, then recurses
    // into sub-records in order. Each actual child must point back at its parent. Failure messages
    // carry where, extended per level with the one-based child index, e.g. where + "/2/1" for the
    // first child of the second child.
    SCOPED_TRACE(where);
    EXPECT_EQ(e.swf.text, a.swf.text);
    // A size mismatch ends this comparison, because gtest's ASSERT returns from the current
    // function, before the loop indexes past the shorter list.
    ASSERT_EQ(e.more_files.paths.size(), a.more_files.paths.size());
    for (size_t i = 0; i < e.more_files.paths.size(); ++i) {
        EXPECT_EQ(e.more_files.paths[i]->text, a.more_files.paths[i]->text);
    }
    EXPECT_EQ(e.window_name, a.window_name);
    EXPECT_EQ(e.window_title, a.window_title);
    EXPECT_EQ(e.window_mask.text, a.window_mask.text);
    EXPECT_EQ(e.window_x, a.window_x);
    EXPECT_EQ(e.window_y, a.window_y);
    EXPECT_EQ(e.window_width, a.window_width);
    EXPECT_EQ(e.window_height, a.window_height);
    EXPECT_EQ(e.window_width_percent, a.window_width_percent);
    EXPECT_EQ(e.window_height_percent, a.window_height_percent);
    EXPECT_EQ(e.window_type, a.window_type);
    EXPECT_EQ(e.window_style, a.window_style);
    EXPECT_EQ(e.window_size, a.window_size);
    EXPECT_EQ(e.window_position, a.window_position);
    EXPECT_EQ(e.window_has_minimize, a.window_has_minimize);
    EXPECT_EQ(e.window_has_maximize, a.window_has_maximize);
    EXPECT_EQ(e.window_has_close, a.window_has_close);
    EXPECT_EQ(e.window_is_resizable, a.window_is_resizable);
    EXPECT_EQ(e.window_is_visible, a.window_is_visible);
    EXPECT_EQ(e.window_has_menu, a.window_has_menu);
    EXPECT_EQ(e.window_fullscreen, a.window_fullscreen);
    EXPECT_EQ(e.right_mouse_action, a.right_mouse_action);
    EXPECT_EQ(e.left_mouse_action, a.left_mouse_action);
    EXPECT_EQ(e.exit_on_escape, a.exit_on_escape);
    EXPECT_EQ(e.use_flash_bgcolor, a.use_flash_bgcolor);
    EXPECT_EQ(e.flash_bgcolor, a.flash_bgcolor);
    EXPECT_EQ(e.flash_quality, a.flash_quality);
    EXPECT_EQ(e.flash_scale, a.flash_scale);
    EXPECT_EQ(e.flash_show_menu, a.flash_show_menu);
    EXPECT_EQ(e.flash_loop_movie, a.flash_loop_movie);
    if (compareNative) {
        EXPECT_EQ(e.native_width, a.native_width);
        EXPECT_EQ(e.native_height, a.native_height);
    }
    ASSERT_EQ(e.sub_data.size(), a.sub_data.size());
    for (size_t i = 0; i < e.sub_data.size(); ++i) {
        EXPECT_EQ(a.sub_data[i]->parent, &a);
        ExpectSameRecord(*e.sub_data[i], *a.sub_data[i], compareNative,
                         where + "/" + std::to_string(i + 1));
    }
}

void ExpectSameProject(const CZR_VistrobeDataList& e, const CZR_VistrobeDataList& a) {
    // The current record is compared by index, because each list points into its own records.
    EXPECT_EQ(e.IndexOfData(e.current_data), a.IndexOfData(a.current_data));
    EXPECT_EQ(e.output_folder.text, a.output_folder.text);
    EXPECT_EQ(e.output_mac_appicon_path.text, a.output_mac_appicon_path.text);
    EXPECT_EQ(e.output_macppc_filename, a.output_macppc_filename);
    EXPECT_EQ(e.output_macintel_filename, a.output_macintel_filename);
    EXPECT_EQ(e.output_macuniversal_filename, a.output_macuniversal_filename);
    EXPECT_EQ(e.output_mac_appicon, a.output_mac_appicon);
    EXPECT_EQ(e.output_macppc, a.output_macppc);
    EXPECT_EQ(e.output_macintel, a.output_macintel);
    EXPECT_EQ(e.output_macuniversal, a.output_macuniversal);
    EXPECT_EQ(e.output_win_appicon_path.text, a.output_win_appicon_path.text);
    EXPECT_EQ(e.output_win_filename, a.output_win_filename);
    EXPECT_EQ(e.output_win_appicon, a.output_win_appicon);
    EXPECT_EQ(e.output_win, a.output_win);
    EXPECT_EQ(e.output_linux_appicon_path.text, a.output_linux_appicon_path.text);
    EXPECT_EQ(e.output_linux_filename, a.output_linux_filename);
    EXPECT_EQ(e.output_linux_appicon, a.output_linux_appicon);
    EXPECT_EQ(e.output_linux, a.output_linux);
    EXPECT_EQ(e.output_default_filenames, a.output_default_filenames);
    // The main record has no parent; sub-records are checked for theirs inside ExpectSameRecord.
    EXPECT_EQ(a.main_data->parent, nullptr);
    ExpectSameRecord(*e.main_data, *a.main_data);
}

// Fills every output setting and many record fields across four records: main, Help with its
// Nested child, and Tools. Titles and paths include XML-special characters, a newline and UTF-8,
// so writing and reading must escape and restore them. A failed ASSERT here returns only from this
// function.
void BuildGoldenProject(CZR_VistrobeDataList& project, const std::filesystem::path& folder) {
    // One uncompressed movie of 11000 by 8000 twips and one compressed of 1001 by 2000, so both
    // movie signatures are produced.
    ASSERT_TRUE(zr::test::writeFile(folder / "intro.swf", MakeSwf(11000, 8000, false)));
    ASSERT_TRUE(zr::test::writeFile(folder / "small.swf", MakeSwf(1001, 2000, true)));
    const std::string dir = folder.string();

    project.output_default_filenames = false;
    project.output_folder = PathOf(dir + "/out/");
    project.output_macppc = true;
    project.output_macppc_filename = "Demo PPC.app";
    project.output_macintel = true;
    project.output_macintel_filename = "Demo Intel.app";
    project.output_macuniversal = true;
    project.output_macuniversal_filename = "Demo.app";
    project.output_mac_appicon = true;
    project.output_mac_appicon_path = PathOf(dir + "/icons/mac.icns");
    project.output_win = true;
    project.output_win_filename = "Demo & Co.exe";
    project.output_win_appicon = true;
    project.output_win_appicon_path = PathOf(dir + "/icons/win.ico");
    project.output_linux = true;
    project.output_linux_filename = "demo-linux";
    project.output_linux_appicon = true;
    project.output_linux_appicon_path = PathOf(dir + "/icons/linux.png");

    CZR_VistrobeData& main = *project.main_data;
    main.window_size = CZR_VistrobeData::kSizeCustom;
    ASSERT_TRUE(main.SetSwf(PathOf(folder / "intro.swf")));
    main.window_name = "MainWindow";
    main.window_title = "Demo <1> & \"Quotes\" 'Apos'\nLine2 caf\xc3\xa9";
    main.window_mask = PathOf(folder / "mask.png");
    main.window_type = CZR_VistrobeData::kTypeMask;
    main.window_style = CZR_VistrobeData::kStyleTool;
    main.window_has_maximize = false;
    main.window_is_resizable = true;
    main.window_is_visible = true;
    main.window_has_menu = true;
    main.window_position = CZR_VistrobeData::kPositionCenter;
    main.window_x = -5;
    main.window_width = 640;
    main.window_height = 480;
    main.window_width_percent = 50;
    main.window_height_percent = 75;
    main.left_mouse_action = CZR_VistrobeData::kMouseDrag;
    main.right_mouse_action = CZR_VistrobeData::kMouseCustomMenu;
    main.exit_on_escape = false;
    main.use_flash_bgcolor = true;
    main.flash_bgcolor = 0x00FF00FF;
    main.flash_quality = CZR_VistrobeData::kQualityBest;
    main.flash_scale = CZR_VistrobeData::kScaleExactFit;
    main.flash_show_menu = false;
    main.flash_loop_movie = true;
    main.AddMoreFile(PathOf(dir + "/data/readme.txt"));
    main.AddMoreFile(PathOf(dir + "/data/R&D \"notes\".txt"));
    // The last extra path ends in a slash, naming a folder rather than a file.
    main.AddMoreFile(PathOf(dir + "/data/sub/"));

    CZR_VistrobeData& help = *project.AddSubWindow();
    help.window_name = "Help";
    help.window_title = "Help";
    help.window_type = CZR_VistrobeData::kTypeTransparent;
    help.window_style = CZR_VistrobeData::kStyleModal;
    help.window_has_minimize = false;
    help.window_has_close = false;
    help.window_size = CZR_VistrobeData::kSizeScreenPercent;
    help.window_x = 100;
    help.window_y = 200;
    help.window_width_percent = 40;
    help.window_height_percent = 60;
    help.window_fullscreen = true;
    help.left_mouse_action = CZR_VistrobeData::kMouseIgnore;
    help.flash_quality = CZR_VistrobeData::kQualityAutoLow;
    help.flash_scale = CZR_VistrobeData::kScaleNoBorder;

    CZR_VistrobeData& nested = *help.AddSubWindow();
    ASSERT_TRUE(nested.SetSwf(PathOf(folder / "small.swf")));
    nested.window_name = "Nested";
    nested.window_title = "Inner";
    nested.window_style = CZR_VistrobeData::kStyleNoBorder;
    nested.right_mouse_action = CZR_VistrobeData::kMouseDrag;
    nested.flash_bgcolor = 255;
    nested.flash_quality = CZR_VistrobeData::kQualityLow;

    CZR_VistrobeData& tools = *project.AddSubWindow();
    tools.window_name = "Tools";
    tools.window_title = "Tools";
    tools.window_is_visible = true;
    tools.flash_quality = CZR_VistrobeData::kQualityMedium;

    // ExpectSameProject later checks that this same index comes back after a round trip.
    ASSERT_TRUE(project.SetCurrentDataIndex(2));
}

bool WriteProjectFile(CZR_VistrobeDataList& project, const std::filesystem::path& file) {
    CZR_XmlWriter writer;
    if (!writer.Open(PathOf(file), CZR_XmlWriterOptions(), true)) {
        return false;
    }
    const bool written = project.WriteProject(writer);
    // Close is evaluated first, so it runs even when WriteProject failed; the result is true only
    // if both succeed.
    return writer.Close() && written;
}

bool ReadProjectFile(CZR_VistrobeDataList& project, const std::filesystem::path& file) {
    CZR_XmlReader reader;
    CZR_XmlNode root;
    CZR_XmlNodeList children;
    CZR_XmlNode element;
    // The project element is the first child of the document root; any failure on the way returns
    // false before ReadProject is called.
    if (!reader.Load(PathOf(file)) || !reader.GetRoot(root) || !root.GetChildren(children) ||
        !children.GetItem(0, element)) {
        return false;
    }
    return project.ReadProject(element);
}

std::vector<RecordCase> RecordRoundTripCases() {
    using D = CZR_VistrobeData;
    // Each case is a name and a change to one record: every value of each enumerated field,
    // awkward texts for title and name, extreme integers, colours, and all flags off or on, 56
    // cases in all.
    std::vector<RecordCase> cases;
    struct Enum {
        const char* name;
        int count;
        std::function<void(D&, int)> set;
    };
    // Count is how many values each field takes; cases set 0 through count - 1, e.g.
    // window_style=0 to window_style=3.
    const std::vector<Enum> enums = {
        {"window_type", 3, [](D& d, int v) { d.window_type = v; }},
        {"window_style", 4, [](D& d, int v) { d.window_style = v; }},
        {"window_size", 3, [](D& d, int v) { d.window_size = v; }},
        {"window_position", 2, [](D& d, int v) { d.window_position = v; }},
        {"left_mouse_action", 4, [](D& d, int v) { d.left_mouse_action = v; }},
        {"right_mouse_action", 4, [](D& d, int v) { d.right_mouse_action = v; }},
        {"flash_quality", 6, [](D& d, int v) { d.flash_quality = static_cast<uint32_t>(v); }},
        {"flash_scale", 3, [](D& d, int v) { d.flash_scale = v; }},
    };
    for (const Enum& e : enums) {
        for (int v = 0; v < e.count; ++v) {
            cases.push_back({std::string(e.name) + "=" + std::to_string(v),
                             [set = e.set, v](D& d) { set(d, v); }});
        }
    }
    // All 128 bytes from 0x80 to 0xFF in order, which as a whole is not valid UTF-8, so such text
    // must pass through byte for byte.
    std::string everyHighByte;
    for (int b = 0x80; b <= 0xFF; ++b) {
        everyHighByte.push_back(static_cast<char>(b));
    }
    const std::vector<std::pair<std::string, std::string>> texts = {
        {"markup", "a<b & \"c\" 'd' >e"},
        {"entity lookalikes", "&amp; &lt; &#x41; &#65; &"},
        {"line feed", "first\nsecond\n"},
        {"carriage return and tab", "a\r\nb\tc"},
        {"utf-8", "caf\xc3\xa9 \xe6\x97\xa5\xe6\x9c\xac \xf0\x9f\x8e\xac"},
        {"every high byte", everyHighByte},
        {"empty", ""},
        {"blanks", "  "},
    };
    for (const auto& entry : texts) {
        const std::string& name = entry.first;
        // Each lambda captures its own copy of the text, so it still holds the string once the
        // vector of texts is gone.
        const std::string text = entry.second;
        cases.push_back({"title " + name, [text](D& d) { d.window_title = text; }});
        cases.push_back({"name " + name, [text](D& d) { d.window_name = text; }});
    }
    // -2147483647 - 1 spells the int32_t minimum, because the literal 2147483648 is not an int.
    const std::vector<int32_t> numbers = {0, -1, 1, 2147483647, -2147483647 - 1};
    for (const int32_t n : numbers) {
        cases.push_back({"numbers " + std::to_string(n), [n](D& d) {
                             // The commas join assignments into one statement, so every listed
                             // field gets n.
                             d.window_x = n, d.window_y = n, d.window_width = n;
                             d.window_height = n, d.window_width_percent = n;
                             d.window_height_percent = n;
                         }});
    }
    for (const uint32_t c : {0u, 1u, 0x00FFFFFFu, 0xFFFFFFFFu}) {
        cases.push_back({"bgcolor " + std::to_string(c), [c](D& d) { d.flash_bgcolor = c; }});
    }
    for (const bool b : {false, true}) {
        cases.push_back({std::string("flags ") + (b ? "on" : "off"), [b](D& d) {
                             d.window_has_minimize = b, d.window_has_maximize = b;
                             d.window_has_close = b, d.window_is_resizable = b;
                             d.window_is_visible = b, d.window_has_menu = b;
                             d.window_fullscreen = b, d.exit_on_escape = b;
                             d.use_flash_bgcolor = b, d.flash_show_menu = b;
                             d.flash_loop_movie = b;
                         }});
    }
    return cases;
}

std::vector<AttributeOrderCase> AttributeOrderCases() {
    using Attributes = std::vector<std::string>;
    // Each case rearranges the attribute strings of one element. The shuffle reseeds with 2718 on
    // every call, so a list of a given length always gets the same order.
    return {
        {"reversed", [](Attributes& a) { std::reverse(a.begin(), a.end()); }},
        {"rotated",
         [](Attributes& a) {
             // Rotation by a third: with nine attributes, the fourth comes first.
             std::rotate(a.begin(), a.begin() + static_cast<std::ptrdiff_t>(a.size() / 3), a.end());
         }},
        {"shuffled",
         [](Attributes& a) {
             std::mt19937 random(2718);
             std::shuffle(a.begin(), a.end(), random);
         }},
        {"unknown between",
         [](Attributes& a) {
             // Each known attribute is preceded by an unknown one, then the whole list is reversed
             // so each unknown follows its partner: a0, a1 become a1, u1, a0, u0. The first six
             // unknowns are near misses of real names, and later ones are numbered and hold entity
             // text.
             Attributes mixed;
             const char* unknown[] = {"window_namf=\"x\"",  "window_nam=\"&amp;y\"",
                                      "Window_title=\"z\"", "window_title_=\"w\"",
                                      "swf_=\"v\"",         "mask_=\"u\""};
             for (size_t i = 0; i < a.size(); ++i) {
                 // Names are unique in a tag: past the near misses, numbered ones.
                 mixed.push_back(i < std::size(unknown)
                                     ? std::string(unknown[i])
                                     : "extra" + std::to_string(i) + "=\"&lt;&#x41;\"");
                 mixed.push_back(a[i]);
             }
             std::reverse(mixed.begin(), mixed.end());
             a = std::move(mixed);
         }},
    };
}

std::string ReorderAttributes(const std::string& text, const std::string& element,
                              const AttributeOrderCase& order) {
    // The opening string ends in a blank, so elements whose names merely start with element, and
    // tags with no attributes, are not matched.
    const std::string open = "<" + element + " ";
    std::string out;
    size_t done = 0;
    for (size_t at = text.find(open); at != std::string::npos; at = text.find(open, done)) {
        out.append(text, done, at + open.size() - done);
        // The writer's attributes: a blank, the name, "=" and the value between double quotes.
        std::vector<std::string> attributes;
        // A value is taken to end at the next double quote, so parsing follows the writer's quoted
        // form and no other XML.
        size_t i = at + open.size();
        while (true) {
            while (text[i] == ' ') {
                ++i;
            }
            const size_t quote = text.find("=\"", i);
            // Stops at the tag's '>' or '/', or when no further '="' follows; i is left on that
            // character, where copying resumes.
            if (text[i] == '>' || text[i] == '/' || quote == std::string::npos) {
                break;
            }
            const size_t end = text.find('"', quote + 2);
            attributes.push_back(text.substr(i, end + 1 - i));
            i = end + 1;
        }
        order.reorder(attributes);
        // Each attribute is written back followed by one blank, replacing the original spacing: <w
        // a="1" b="2"> reversed becomes <w b="2" a="1" >.
        for (const std::string& attribute : attributes) {
            out += attribute + " ";
        }
        done = i;
    }
    // Text after the last matched opening is kept unchanged.
    return out + text.substr(done);
}

} // namespace zr::model_test
