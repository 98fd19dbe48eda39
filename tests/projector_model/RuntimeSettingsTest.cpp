/*
 * Writes a window project to the runtime settings file "vs.dat" and reads it back with
 * ReadRuntimeSettings. Output is compared byte for byte with fixtures, and read-backs are compared
 * with the golden project as the runtime sees it. The runtime form names movies and masks by file
 * name only. On reading, movies resolve next to the file and masks into the bundle's mask folder,
 * and AsReadByTheRuntime applies the same rewrite to an expected project. The remaining tests
 * cover attribute order, serial numbering, bytes that are not UTF-8, load_error codes for damaged,
 * truncated or too-deep files, and failed writes that must leave the previous file in place.
 */
#include "tests/projector_model/ModelTestSupport.h"
#include "tests/support/TestEnvironment.h"

#include "foundation/ZR_SpecialFolders.h"
#include "foundation/ZR_XmlReader.h"

#include <functional>
#include <gtest/gtest.h>
#include <random>

namespace {

using D = CZR_VistrobeData;
using L = CZR_VistrobeDataList;
namespace mt = zr::model_test;

// Each test gets its own temporary directory, dir, which every file path here is built under.
class RuntimeSettings : public testing::Test {
protected:
    std::filesystem::path File(const std::string& name) const { return dir.path() / name; }

    // Reads the given bytes as "vs.dat" into the project; answers the reader's result.
    bool ReadBytes(L& project, const std::string& bytes) {
        // A failed write is reported but the read still runs, so the test shows both outcomes.
        const auto file = File("vs.dat");
        EXPECT_TRUE(zr::test::writeFile(file, bytes));
        return project.ReadRuntimeSettings(mt::PathOf(file));
    }

    // A settings file holding one main window element with the given attributes.
    static std::string OneWindow(const std::string& attributes, const std::string& inner = {}) {
        // The inner text is placed inside the window element, which is how sub_data children are
        // supplied.
        return "<xml version=\"1.0\">\n<windows >\n<window " + attributes + " >\n" + inner +
               "</window>\n</windows>\n\n</xml>\n";
    }

    // Where the runtime form puts a mask of the given file name.
    static std::string MaskPath(const std::string& name) {
        CZR_Path folder; // stays empty without the bundle's mask folder, as in the reader
        static_cast<void>(ZR_GetBundleResourcePath(folder, "_mask_"));
        CZR_Path mask;
        // When the folder lookup fails, the folder is empty and the result depends only on the
        // name.
        ZR_PathCombine(mask, name.c_str(), folder);
        return mask.text;
    }

    // The golden project as the runtime reads it back from a "vs.dat" in `folder`: movies next
    // to the file, masks in the bundle's mask folder, no extra files, native sizes untouched.
    static void AsReadByTheRuntime(D& data, const std::string& folder) {
        // An empty movie stays empty. Any other movie keeps only its file name, joined to the
        // folder of "vs.dat".
        if (!data.swf.IsEmpty()) {
            data.swf = CZR_Path((folder + "/" + ZR_PathGetFileName(data.swf, false)).c_str());
        }
        if (!data.window_mask.IsEmpty()) {
            data.window_mask =
                CZR_Path(MaskPath(ZR_PathGetFileName(data.window_mask, false)).c_str());
        }
        data.more_files.Clear();
        // Sub-windows get the same rewrite all the way down the tree.
        for (auto& sub : data.sub_data) {
            AsReadByTheRuntime(*sub, folder);
        }
    }

    zr::test::TempDir dir;
};

TEST_F(RuntimeSettings, GoldenProjectIsWrittenByteForByte) {
    L project;
    mt::BuildGoldenProject(project, dir.path());
    const auto file = File("vs.dat");
    ASSERT_TRUE(project.WriteRuntimeSettings(mt::PathOf(file)));
    // BuildGoldenProject is given dir, so the project must write the same bytes whichever
    // temporary folder it lives in.
    EXPECT_EQ(zr::test::readFile(file), mt::ReadFixture("golden.vs.dat"));
}

TEST_F(RuntimeSettings, NewProjectIsWrittenByteForByte) {
    L project;
    const auto file = File("vs.dat");
    ASSERT_TRUE(project.WriteRuntimeSettings(mt::PathOf(file)));
    EXPECT_EQ(zr::test::readFile(file), mt::ReadFixture("default.vs.dat"));
}

TEST_F(RuntimeSettings, GoldenFixtureReadsBackAsTheRuntimeSeesIt) {
    L expected;
    mt::BuildGoldenProject(expected, dir.path());
    // Expectations are built from the golden project and rewritten for a file sitting in dir.
    AsReadByTheRuntime(*expected.main_data, dir.str());

    L project;
    // The change count is reset before the read so the count checked afterwards belongs to this
    // read alone.
    D::ResetChangeCount();
    ASSERT_TRUE(ReadBytes(project, mt::ReadFixture("golden.vs.dat")));
    EXPECT_EQ(D::GetChangeCount(false), 0); // the runtime reader counts nothing
    EXPECT_EQ(project.load_error, 0);
    mt::ExpectSameRecord(*expected.main_data, *project.main_data, false);
    EXPECT_EQ(project.main_data->native_width, 100); // the runtime never opens the movie
    EXPECT_EQ(project.main_data->sub_data[0]->sub_data[0]->native_width, 100);
    // Reading also sets the movie base folder to the folder that holds "vs.dat".
    EXPECT_EQ(D::GetMovieBaseFolder().text, dir.str());
}

// A window's attributes are read in one pass: every field must come through whatever the order,
// with unknown attributes, also ones named like a field but for a byte, in between.
TEST_F(RuntimeSettings, GoldenFixtureReadsTheSameInAnyAttributeOrder) {
    L expected;
    mt::BuildGoldenProject(expected, dir.path());
    AsReadByTheRuntime(*expected.main_data, dir.str());
    const std::string fixture = mt::ReadFixture("golden.vs.dat");
    for (const mt::AttributeOrderCase& order : mt::AttributeOrderCases()) {
        SCOPED_TRACE(order.name);
        const std::string bytes = mt::ReorderAttributes(fixture, "window", order);
        // Guards against a case that leaves the fixture unchanged and so tests nothing.
        ASSERT_NE(bytes, fixture);
        L project;
        ASSERT_TRUE(ReadBytes(project, bytes));
        EXPECT_EQ(project.load_error, 0);
        mt::ExpectSameRecord(*expected.main_data, *project.main_data, false);
    }
}

TEST_F(RuntimeSettings, SerialNumbersFollowDocumentOrderAndRestartWithEachRead) {
    L expected;
    mt::BuildGoldenProject(expected, dir.path());
    // The second round shows that numbering starts again from 0 for a new read, instead of
    // continuing from the first round.
    for (int round = 0; round < 2; ++round) {
        L project;
        ASSERT_TRUE(ReadBytes(project, mt::ReadFixture("golden.vs.dat")));
        const D& main = *project.main_data;
        // Serials follow document order, depth first: main 0, its first sub-window 1, that
        // sub-window's child 2, the second sub-window 3.
        EXPECT_EQ(main.serial, 0);
        EXPECT_EQ(main.sub_data[0]->serial, 1);
        EXPECT_EQ(main.sub_data[0]->sub_data[0]->serial, 2);
        EXPECT_EQ(main.sub_data[1]->serial, 3);
    }
}

TEST_F(RuntimeSettings, EveryRecordValueSurvivesARoundTrip) {
    const auto file = File("vs.dat");
    for (const mt::RecordCase& c : mt::RecordRoundTripCases()) {
        SCOPED_TRACE(c.name);
        L original;
        // Each change is applied to the main window and to a grandchild, so the value must survive
        // at depth as well as at the top.
        c.change(*original.main_data);
        c.change(*original.AddSubWindow()->AddSubWindow());
        ASSERT_TRUE(original.WriteRuntimeSettings(mt::PathOf(file)));
        L copy;
        // A title or name that is no text is written, but the runtime takes it for damage.
        const D& main = *original.main_data;
        if (!ZR_IsUtf8(main.window_title) || !ZR_IsUtf8(main.window_name)) {
            EXPECT_FALSE(copy.ReadRuntimeSettings(mt::PathOf(file)));
            EXPECT_EQ(copy.load_error, 1);
            continue;
        }
        ASSERT_TRUE(copy.ReadRuntimeSettings(mt::PathOf(file)));
        // The rewrite happens after the write, so the file is made from the original paths.
        AsReadByTheRuntime(*original.main_data, dir.str());
        mt::ExpectSameRecord(*original.main_data, *copy.main_data);
    }
}

TEST_F(RuntimeSettings, MovieAndMaskAreNamedByFileName) {
    L project;
    project.main_data->swf = CZR_Path("/somewhere/else/Intro Movie.swf");
    project.main_data->window_mask = CZR_Path("/masks/r&d.png");
    const auto file = File("vs.dat");
    ASSERT_TRUE(project.WriteRuntimeSettings(mt::PathOf(file)));
    const std::string text = zr::test::readFile(file);
    // Only the file name is written, and '&' is escaped as "&amp;". The attribute order around
    // mask is fixed.
    EXPECT_NE(text.find("<window swf=\"Intro Movie.swf\" "), std::string::npos);
    EXPECT_NE(text.find(" window_type=\"standard\" mask=\"r&amp;d.png\" window_style="),
              std::string::npos);

    L copy;
    ASSERT_TRUE(copy.ReadRuntimeSettings(mt::PathOf(file)));
    // A movie comes back next to "vs.dat", wherever it was before.
    EXPECT_EQ(copy.main_data->swf.text, dir.str() + "/Intro Movie.swf");
    EXPECT_EQ(copy.main_data->window_mask.text, MaskPath("r&d.png"));
}

// Windows without a movie or mask keep them empty through a read and a write: the empty name
// never becomes the folder that holds "vs.dat".
TEST_F(RuntimeSettings, AnEmptyMovieOrMaskStaysEmpty) {
    L project;
    project.main_data->swf = CZR_Path("/movies/intro.swf");
    project.AddSubWindow();
    const auto file = File("vs.dat");
    ASSERT_TRUE(project.WriteRuntimeSettings(mt::PathOf(file)));
    const std::string written = zr::test::readFile(file);
    // The main window has a movie, so this matches the sub-window's empty swf attribute.
    ASSERT_NE(written.find("<window swf=\"\" "), std::string::npos);

    L copy;
    ASSERT_TRUE(copy.ReadRuntimeSettings(mt::PathOf(file)));
    ASSERT_EQ(copy.main_data->sub_data.size(), 1u);
    const D& sub = *copy.main_data->sub_data[0];
    EXPECT_TRUE(sub.swf.IsEmpty()) << sub.swf.text;
    EXPECT_TRUE(sub.window_mask.IsEmpty()) << sub.window_mask.text;
    EXPECT_TRUE(copy.main_data->window_mask.IsEmpty()) << copy.main_data->window_mask.text;
    ASSERT_TRUE(copy.WriteRuntimeSettings(mt::PathOf(file)));
    // Writing the read-back project again must give the same bytes as the first write.
    EXPECT_EQ(zr::test::readFile(file), written);
}

// File names are bytes: a name that is not UTF-8 is stored as it is and found again by the
// runtime, whether the file is there or not.
TEST_F(RuntimeSettings, NamesThatAreNotUtf8ReachTheRuntime) {
    const struct {
        std::string name;
        std::string stored; // as the attribute holds it
    } cases[] = {
        {"m\xFF.swf", "m&#xff;.swf"},
        {"\xFF", "&#xff;"},
        {"a\xC3.swf", "a&#xc3;.swf"},
    };
    const auto file = File("vs.dat");
    for (const auto& c : cases) {
        for (const bool exists : {true, false}) {
            SCOPED_TRACE(c.stored + (exists ? " present" : " missing"));
            const std::string movie = dir.str() + "/" + c.name;
            // The mask is written from a "masks" folder but comes back in the bundle's mask
            // folder.
            const std::string mask = dir.str() + "/masks/" + c.name;
            if (exists) {
                ASSERT_TRUE(zr::test::writeFile(movie, "x"));
                ASSERT_TRUE(zr::test::writeFile(mask, "x"));
            }
            L project;
            project.main_data->swf = CZR_Path(movie.c_str());
            project.main_data->window_mask = CZR_Path(mask.c_str());
            project.AddSubWindow()->swf = CZR_Path(movie.c_str());
            ASSERT_TRUE(project.WriteRuntimeSettings(mt::PathOf(file)));
            const std::string text = zr::test::readFile(file);
            EXPECT_NE(text.find("<window swf=\"" + c.stored + "\" "), std::string::npos);
            EXPECT_NE(text.find(" mask=\"" + c.stored + "\" "), std::string::npos);

            L copy;
            ASSERT_TRUE(copy.ReadRuntimeSettings(mt::PathOf(file)));
            EXPECT_EQ(copy.main_data->swf.text, movie);
            EXPECT_EQ(copy.main_data->window_mask.text, MaskPath(c.name));
            ASSERT_EQ(copy.main_data->sub_data.size(), 1u);
            EXPECT_EQ(copy.main_data->sub_data[0]->swf.text, movie);
            // Files are removed after each pass so the "missing" pass really finds none.
            std::filesystem::remove_all(dir.path() / "masks");
            std::filesystem::remove(movie);
        }
    }
}

// A movie or mask path without a file name would make the runtime take the folder itself: the
// save fails and the old file stays.
TEST_F(RuntimeSettings, AMovieOrMaskWithoutAFileNameFailsTheSave) {
    const auto file = File("vs.dat");
    const std::string gone = dir.str() + "/gone";
    const struct {
        const char* name;
        std::function<void(L&)> change;
    } cases[] = {
        {"root movie", [](L& p) { p.main_data->swf = CZR_Path("/"); }},
        {"dot mask", [&](L& p) { p.main_data->window_mask = CZR_Path((gone + "/.").c_str()); }},
        {"dot-dot movie of a sub-window",
         [&](L& p) { p.AddSubWindow()->AddSubWindow()->swf = CZR_Path((gone + "/..").c_str()); }},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.name);
        ASSERT_TRUE(zr::test::writeFile(file, "old settings"));
        L project;
        c.change(project);
        // HasRuntimeNames must see the problem on the record tree before any file is touched. The
        // sub-window case shows the check reaches grandchildren.
        EXPECT_FALSE(project.main_data->HasRuntimeNames());
        EXPECT_FALSE(project.WriteRuntimeSettings(mt::PathOf(file)));
        // The file written before the attempt must be untouched, not emptied or replaced.
        EXPECT_EQ(zr::test::readFile(file), "old settings");
    }
}

TEST_F(RuntimeSettings, MalformedFilesGiveErrorOne) {
    const std::vector<std::pair<std::string, std::string>> cases = {
        {"empty", ""},
        {"text", "just some text"},
        {"binary", std::string("\x00\x01\x02\xff\xfe", 5)},
        {"unclosed", "<xml version=\"1.0\">\n<windows >\n"},
        {"mismatched", "<xml><windows></window></xml>"},
        {"unquoted attribute", "<xml><windows><window swf=a.swf /></windows></xml>"},
        {"stray bracket", "<xml><windows>< </windows></xml>"},
        {"two roots", "<xml></xml><xml></xml>"},
        {"duplicated field",
         "<xml><windows><window window_x=\"1\" window_x=\"2\" /></windows></xml>"},
        {"duplicated movie",
         "<xml><windows><window swf=\"a\" mask=\"\" swf=\"a\" /></windows></xml>"},
    };
    for (const auto& [name, bytes] : cases) {
        SCOPED_TRACE(name);
        L project;
        EXPECT_FALSE(ReadBytes(project, bytes));
        EXPECT_EQ(project.load_error, 1);
        // A damaged file leaves the main window at its default name.
        EXPECT_EQ(project.main_data->window_name, "MainWindow");
    }
    L project;
    // A file that does not exist also gives error 1.
    EXPECT_FALSE(project.ReadRuntimeSettings(mt::PathOf(File("missing.dat"))));
    EXPECT_EQ(project.load_error, 1);
}

// Titles and names are checked as decoded: the file spells every byte from 0x80 up as a
// reference, so a file of plain text can still decode to bytes that are no text.
TEST_F(RuntimeSettings, TitlesAndNamesThatDecodeToNoTextAreDamage) {
    struct Case {
        const char* name;
        std::string attributes;
        std::string inner;
        const char* title; // as read; nullptr when the file is damaged
    };
    const Case cases[] = {
        {"encoded UTF-8", "window_title=\"Caf&#xc3;&#xa9;\"", "", "Caf\xC3\xA9"},
        {"raw UTF-8", "window_title=\"Caf\xC3\xA9\"", "", "Caf\xC3\xA9"},
        {"encoded four-byte character", "window_title=\"&#xf0;&#x9f;&#x98;&#x80;\"", "",
         "\xF0\x9F\x98\x80"},
        {"encoded ASCII", "window_title=\"&#x41;&amp;\"", "", "A&"},
        {"encoded Latin-1", "window_title=\"Caf&#xe9; &#xff;&#xfe;\"", "", nullptr},
        {"raw Latin-1", "window_title=\"Caf\xE9\"", "", nullptr},
        {"encoded cut character", "window_title=\"x&#xe2;&#x82;\"", "", nullptr},
        {"encoded overlong slash", "window_name=\"&#xc0;&#xaf;\"", "", nullptr},
        {"encoded surrogate", "window_name=\"&#xed;&#xa0;&#x80;\"", "", nullptr},
        {"encoded beyond U+10FFFF", "window_title=\"&#xf4;&#x90;&#x80;&#x80;\"", "", nullptr},
        {"a sub-window's title", "window_title=\"ok\"",
         "<sub_data><window window_title=\"&#xff;\" /></sub_data>", nullptr},
        {"a sub-sub-window's name", "window_title=\"ok\"",
         "<sub_data><window><sub_data><window window_name=\"&#x80;\" /></sub_data></window>"
         "</sub_data>",
         nullptr},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        L project;
        const bool read = ReadBytes(project, OneWindow(c.attributes, c.inner));
        // The read succeeds exactly when a title is expected, and only then is load_error 0.
        EXPECT_EQ(read, c.title != nullptr);
        EXPECT_EQ(project.load_error, c.title ? 0 : 1);
        // A damaged file is not read at all.
        EXPECT_EQ(project.main_data->window_title, c.title ? c.title : "Window");
        // A sub-window exists only when the file was accepted and supplied one. Damage in a
        // sub-window rejects the whole file, including the main title "ok".
        EXPECT_EQ(project.main_data->sub_data.size(), c.title && !c.inner.empty() ? 1u : 0u);
    }
}

TEST_F(RuntimeSettings, EveryTruncationOfAValidFileFailsCleanly) {
    const std::string full = mt::ReadFixture("golden.vs.dat");
    // Points just past the last '>', so whatever follows it is trailing text after the closed
    // document.
    const size_t closed = full.rfind('>') + 1;
    for (size_t length = 0; length < full.size(); ++length) {
        L project;
        const bool ok = ReadBytes(project, full.substr(0, length));
        // Every prefix that ends before the final '>' must fail with error 1. Prefixes that cut
        // only the trailing bytes still read. The loop never reaches the full length.
        if (length < closed) {
            ASSERT_FALSE(ok) << length;
            ASSERT_EQ(project.load_error, 1) << length;
        } else {
            ASSERT_TRUE(ok) << length;
        }
    }
}

TEST_F(RuntimeSettings, DamagedFilesNeverCrash) {
    const std::string full = mt::ReadFixture("golden.vs.dat");
    std::mt19937 random(12345);
    for (int round = 0; round < 300; ++round) {
        std::string bytes = full;
        // Overwrites 1 to 8 random positions with random bytes. The fixed seed makes the 300
        // rounds repeat.
        const int damage = 1 + static_cast<int>(random() % 8);
        for (int i = 0; i < damage; ++i) {
            bytes[random() % bytes.size()] = static_cast<char>(random() % 256);
        }
        L project;
        const bool ok = ReadBytes(project, bytes);
        // Whatever the damage, the return value must agree with load_error, and the code must be 0
        // to 3.
        EXPECT_EQ(ok, project.load_error == 0);
        EXPECT_TRUE(project.load_error == 0 || project.load_error == 1 || project.load_error == 2 ||
                    project.load_error == 3)
            << project.load_error;
    }
}

TEST_F(RuntimeSettings, FilesWithoutWindowsKeepTheProjectAsItWas) {
    const std::vector<std::pair<std::string, std::string>> cases = {
        {"no windows element", "<xml version=\"1.0\">\n<other />\n</xml>\n"},
        {"empty root", "<xml version=\"1.0\">\n</xml>\n"},
        {"windows without window", "<xml><windows><windowx /><sub_data /></windows></xml>"},
        {"window outside windows", "<xml><window window_title=\"no\" /></xml>"},
        {"other root", "<settings><windows><window window_title=\"x\" /></windows></settings>"},
    };
    for (const auto& [name, bytes] : cases) {
        SCOPED_TRACE(name);
        L project;
        // The project is given a non-default value beforehand; a file with no matching window must
        // leave it alone.
        project.main_data->window_x = 77;
        L expected;
        expected.main_data->window_x = 77;
        ASSERT_TRUE(ReadBytes(project, bytes));
        EXPECT_EQ(project.load_error, 0);
        if (name == "other root") {
            EXPECT_EQ(project.main_data->window_title, "x"); // the root's name is not checked
            continue;
        }
        mt::ExpectSameRecord(*expected.main_data, *project.main_data);
    }
}

TEST_F(RuntimeSettings, UnknownWordsAndOddValues) {
    L project;
    project.main_data->window_style = D::kStyleTool;
    ASSERT_TRUE(ReadBytes(project, OneWindow("flash_quality=\"HIGH\" window_style=\"Modal\" "
                                             "window_x=\"abc\" window_y=\"-12px\" "
                                             "flash_bgcolor=\"4294967295\" window_type=\"\" "
                                             "window_has_menu=\"TRUE\" exit_on_escape=\"1\" "
                                             "window_mask=\"/x.png\" color=\"red\"")));
    const D& main = *project.main_data;
    // The quality word is matched without regard to case: "HIGH" gives the high quality.
    EXPECT_EQ(main.flash_quality, static_cast<uint32_t>(D::kQualityHigh));
    // The style word "Modal" is not taken, and the style set before the read stays.
    EXPECT_EQ(main.window_style, D::kStyleTool);
    // Numbers are read from their leading digits: "abc" gives 0 and "-12px" gives -12.
    EXPECT_EQ(main.window_x, 0);
    EXPECT_EQ(main.window_y, -12);
    // 4294967295 fits the unsigned colour as 0xFFFFFFFF.
    EXPECT_EQ(main.flash_bgcolor, 0xFFFFFFFFu);
    // An empty window_type falls back to standard.
    EXPECT_EQ(main.window_type, D::kTypeStandard);
    // "TRUE" turns the flag on, but "1" does not turn exit_on_escape on.
    EXPECT_TRUE(main.window_has_menu);
    EXPECT_FALSE(main.exit_on_escape);
    // The attribute is named "window_mask", not "mask", so it is ignored and the mask stays empty.
    EXPECT_TRUE(main.window_mask.IsEmpty());
    EXPECT_TRUE(main.swf.IsEmpty()); // no swf attribute: nothing resolved

    // Reading into the same project again, the lower-case "modal" is taken.
    ASSERT_TRUE(ReadBytes(project, OneWindow("flash_quality=\"low\" window_style=\"modal\"")));
    EXPECT_EQ(project.main_data->flash_quality, static_cast<uint32_t>(D::kQualityLow));
    EXPECT_EQ(project.main_data->window_style, D::kStyleModal);
}

TEST_F(RuntimeSettings, LaterWindowElementsOverwriteAndAppend) {
    L project;
    ASSERT_TRUE(ReadBytes(project,
                          "<xml><windows>"
                          "<window window_title=\"A\" window_x=\"1\"><sub_data>"
                          "<window window_name=\"s1\" /><other /></sub_data></window>"
                          "<window window_title=\"B\"><sub_data><window window_name=\"s2\">"
                          "<sub_data><window window_name=\"s3\" /></sub_data></window>"
                          "</sub_data></window>"
                          "</windows><windows><window window_y=\"5\" /></windows></xml>"));
    const D& main = *project.main_data;
    // Every top-level window element writes into the same main record. Later attributes overwrite
    // earlier ones ("B" over "A"), and ones not repeated stay (x 1).
    EXPECT_EQ(main.window_title, "B");
    EXPECT_EQ(main.window_x, 1);
    EXPECT_EQ(main.window_y, 5);
    // Sub-windows from each element are appended. The <other /> element inside sub_data adds
    // nothing.
    ASSERT_EQ(main.sub_data.size(), 2u);
    EXPECT_EQ(main.sub_data[0]->window_name, "s1");
    EXPECT_EQ(main.sub_data[1]->window_name, "s2");
    ASSERT_EQ(main.sub_data[1]->sub_data.size(), 1u);
    EXPECT_EQ(main.sub_data[1]->sub_data[0]->window_name, "s3");
    // A nested sub-window's parent points at the record that contains it.
    EXPECT_EQ(main.sub_data[1]->sub_data[0]->parent, main.sub_data[1].get());
    // Serials: main 0 (first element), s1 1, main again 2, s2 3, s3 4, main again 5.
    EXPECT_EQ(main.serial, 5);
    EXPECT_EQ(main.sub_data[0]->serial, 1);
    EXPECT_EQ(main.sub_data[1]->serial, 3);
    EXPECT_EQ(main.sub_data[1]->sub_data[0]->serial, 4);
}

TEST_F(RuntimeSettings, TooDeepATreeFailsWithErrorEight) {
    const int depth = 300;
    std::string inner;
    // Built from the inside out, so the innermost window is named "w300" and the outermost "w1".
    for (int i = 0; i < depth; ++i) {
        inner = "<sub_data><window window_name=\"w" + std::to_string(depth - i) + "\">" + inner +
                "</window></sub_data>";
    }
    L project;
    EXPECT_FALSE(ReadBytes(project, OneWindow("window_title=\"deep\"", inner)));
    EXPECT_EQ(project.load_error, 8);
    // Unlike damage, which reads nothing, a tree that is too deep still leaves the main window's
    // attributes read.
    EXPECT_EQ(project.main_data->window_title, "deep");

    L shallow;
    // Two levels of nesting are well within the limit.
    EXPECT_TRUE(ReadBytes(shallow, OneWindow("", "<sub_data><window><sub_data><window />"
                                                 "</sub_data></window></sub_data>")));
}

TEST_F(RuntimeSettings, FailedWritesKeepTheOldFile) {
    const auto file = File("vs.dat");
    ASSERT_TRUE(zr::test::writeFile(file, "old settings"));
    L project;
    mt::BuildGoldenProject(project, dir.path());
    for (int i = 0; i < 200; ++i) { // a file larger than any stream buffer
        project.main_data->AddSubWindow()->window_title = std::string(100, 'x');
    }
    {
        // The size limit holds only inside this block, and the write must fail under it.
        mt::FileSizeLimit limit(100);
        EXPECT_FALSE(project.WriteRuntimeSettings(mt::PathOf(file)));
    }
    EXPECT_EQ(zr::test::readFile(file), "old settings");

    // A write into a folder that does not exist fails without creating that folder.
    EXPECT_FALSE(project.WriteRuntimeSettings(mt::PathOf(File("missing/vs.dat"))));
    EXPECT_FALSE(std::filesystem::exists(File("missing")));

    EXPECT_TRUE(project.WriteRuntimeSettings(mt::PathOf(file)));
    EXPECT_NE(zr::test::readFile(file), "old settings");
    // Counting directory entries shows that no temporary files are left beside "vs.dat".
    size_t entries = 0;
    for ([[maybe_unused]] const auto& entry : std::filesystem::directory_iterator(dir.path())) {
        ++entries;
    }
    EXPECT_EQ(entries, 3u); // intro.swf, small.swf, vs.dat and no temporary files
}

} // namespace
