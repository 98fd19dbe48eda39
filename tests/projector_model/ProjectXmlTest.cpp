/*
 * Checks how a project and its tree of window records are written to and read from a project file
 * through the shared writer and reader helpers. Reading takes the first child of a pseudo-root.
 * ReadElement builds that wrapper around raw text, and RoundTrip gets it by writing a project
 * first. The tests pin down byte-exact output against a golden fixture, every stored value
 * surviving in any attribute order, the handling of unknown or duplicated input, the deepest
 * window tree allowed, and an old file surviving a failed save.
 */
#include "tests/projector_model/ModelTestSupport.h"
#include "tests/support/TestEnvironment.h"

#include "foundation/ZR_XmlReader.h"

#include <gtest/gtest.h>
#include <random>

namespace {

using D = CZR_VistrobeData;
using L = CZR_VistrobeDataList;
namespace mt = zr::model_test;

// Each test gets its own temporary folder, held by the fixture.
class ProjectXml : public testing::Test {
protected:
    std::filesystem::path File(const std::string& name) const { return dir.path() / name; }

    // Writes a project file whose project element is the given text and reads it.
    bool ReadElement(L& project, const std::string& element) {
        // One file name is reused, and each call overwrites it.
        const auto file = File("p.vntl");
        // The wrapper element stands in for the pseudo-root whose first child ReadProjectFile
        // takes.
        EXPECT_TRUE(zr::test::writeFile(file, "<xml version=\"1.0\">\n" + element + "\n</xml>\n"));
        return mt::ReadProjectFile(project, file);
    }

    // A failed write or read is recorded as a fatal failure, which returns from this helper only;
    // the calling test goes on to compare whatever the copy holds.
    void RoundTrip(L& original, L& copy) {
        const auto file = File("round.vntl");
        ASSERT_TRUE(mt::WriteProjectFile(original, file));
        ASSERT_TRUE(mt::ReadProjectFile(copy, file));
    }

    zr::test::TempDir dir;
};

TEST_F(ProjectXml, GoldenProjectIsWrittenByteForByte) {
    L project;
    mt::BuildGoldenProject(project, dir.path());
    const auto file = File("golden.vntl");
    ASSERT_TRUE(mt::WriteProjectFile(project, file));
    // The fixture's @DIR@ placeholders take the temporary folder, where BuildGoldenProject made
    // the movies, so the written paths match.
    EXPECT_EQ(zr::test::readFile(file), mt::ReadFixture("golden.project.xml", dir.str()));
}

TEST_F(ProjectXml, GoldenFixtureReadsBackToTheSameProject) {
    L expected;
    mt::BuildGoldenProject(expected, dir.path());
    const auto file = File("fixture.vntl");
    ASSERT_TRUE(zr::test::writeFile(file, mt::ReadFixture("golden.project.xml", dir.str())));
    L project;
    // Set before reading, to show the name is not carried over.
    project.SetProjectName("Kept");
    D::ResetChangeCount();
    ASSERT_TRUE(mt::ReadProjectFile(project, file));
    // Only the counting steps of reading count: the new project's name and visibility (2), and
    // each movie binding's path (1 each; the movie is bound after the stored size, which a window
    // of the movie's size here already has). Every other value is stored directly.
    EXPECT_EQ(D::GetChangeCount(false), 4);
    mt::ExpectSameProject(expected, project);
    // The stored index of the current window selects main's second sub-window.
    EXPECT_EQ(project.current_data, project.main_data->sub_data[1].get());
    EXPECT_EQ(project.project_name, "Untitled"); // not stored: reading starts from a new project
}

TEST_F(ProjectXml, EveryRecordValueSurvivesARoundTrip) {
    for (const mt::RecordCase& c : mt::RecordRoundTripCases()) {
        SCOPED_TRACE(c.name);
        L original;
        // Applied to main and to a grandchild, so the same values pass both as the top window and
        // two levels down.
        c.change(*original.main_data);
        c.change(*original.AddSubWindow()->AddSubWindow());
        L copy;
        RoundTrip(original, copy);
        mt::ExpectSameProject(original, copy);
    }
}

TEST_F(ProjectXml, ProjectValuesSurviveARoundTrip) {
    // Holds an ampersand, a less-than sign, quotes, a greater-than sign and a two-byte UTF-8
    // sequence, all of which must survive writing and reading.
    const std::string odd = "R&D <\"x\"> caf\xc3\xa9";
    L original;
    original.SetProjectName("Odd");
    original.output_default_filenames = false;
    original.output_macppc_filename = odd + ".app";
    // An empty file name must come back empty, since default file names are switched off.
    original.output_win_filename = "";
    original.output_linux = true;
    original.output_linux_appicon = true;
    original.output_folder = mt::PathOf(dir.path() / ("out " + odd));
    original.output_linux_appicon_path = mt::PathOf(dir.path() / ("icon " + odd + ".png"));
    original.main_data->AddMoreFile(mt::PathOf(dir.path() / odd));
    original.main_data->window_mask = mt::PathOf(dir.path() / ("mask " + odd + ".png"));
    L copy;
    copy.replace_linux = true;
    RoundTrip(original, copy);
    mt::ExpectSameProject(original, copy);
    EXPECT_TRUE(copy.replace_linux); // transient flags are neither saved nor reset
}

TEST_F(ProjectXml, CurrentWindowSelectionSurvivesARoundTrip) {
    // Indices run from -1 up to 3 with three sub-windows added. The copy starts at 0, so the -1
    // case fails unless reading sets the selection.
    for (const int32_t index : {-1, 0, 1, 3}) {
        SCOPED_TRACE(index);
        L original;
        for (int i = 0; i < 3; ++i) {
            original.AddSubWindow()->window_name = "w" + std::to_string(i);
        }
        original.SetCurrentDataIndex(index);
        L copy;
        copy.SetCurrentDataIndex(0);
        RoundTrip(original, copy);
        EXPECT_EQ(copy.IndexOfData(copy.current_data), index);
    }
}

TEST_F(ProjectXml, NewProjectSurvivesARoundTrip) {
    L original;
    L copy;
    // The copy is changed first, so the read must bring back a new project's title and drop the
    // extra sub-window.
    copy.main_data->window_title = "to be reset";
    copy.AddSubWindow();
    RoundTrip(original, copy);
    mt::ExpectSameProject(original, copy);
    // A new project has no current window, and a round trip keeps it that way.
    EXPECT_EQ(copy.current_data, nullptr);
}

TEST_F(ProjectXml, DeletedMovieIsDroppedAndTheStoredSizeKept) {
    L original;
    const auto movie = File("gone.swf");
    ASSERT_TRUE(zr::test::writeFile(movie, mt::MakeSwf(11000, 8000, false)));
    ASSERT_TRUE(original.main_data->SetSwf(mt::PathOf(movie)));
    const auto file = File("p.vntl");
    ASSERT_TRUE(mt::WriteProjectFile(original, file));
    // Removed after saving, so the file names a movie that no longer exists.
    std::filesystem::remove(movie);

    L copy;
    ASSERT_TRUE(mt::ReadProjectFile(copy, file));
    // The path is dropped and the stored 550 × 400 window kept. The native width stays 100 because
    // no movie was measured.
    EXPECT_TRUE(copy.main_data->swf.IsEmpty());
    EXPECT_EQ(copy.main_data->window_width, 550);
    EXPECT_EQ(copy.main_data->window_height, 400);
    EXPECT_EQ(copy.main_data->native_width, 100);
}

TEST_F(ProjectXml, ReadingBindsTheMovieAndMeasuresIt) {
    const auto movie = File("m.swf");
    // 2000 × 1000 twips, compressed, which measures as 100 × 50.
    ASSERT_TRUE(zr::test::writeFile(movie, mt::MakeSwf(2000, 1000, true)));
    L project;
    D::ResetChangeCount();
    ASSERT_TRUE(ReadElement(project, "<vistrobe_datalist><vistrobe swf=\"" + movie.string() +
                                         "\" window_size=\"custom\" window_width=\"7\" />"
                                         "</vistrobe_datalist>"));
    EXPECT_EQ(project.main_data->swf.text, movie.string());
    EXPECT_EQ(project.main_data->native_width, 100);
    EXPECT_EQ(project.main_data->native_height, 50);
    // Custom mode keeps the stored width of 7 even though the movie was measured.
    EXPECT_EQ(project.main_data->window_width, 7);
    EXPECT_EQ(project.main_data->window_size, D::kSizeCustom);
    EXPECT_NE(D::GetChangeCount(false), 0); // binding the movie counts; callers reset after loading
}

// A movie replaced by one of another size: a window of the movie's size follows it, in whichever
// order the attributes stand and at any depth; a window of its own size keeps the stored one.
TEST_F(ProjectXml, AWindowOfTheMovieSizeTakesTheSizeOfTheMovieAsItIsNow) {
    // The stored size is 400 × 400 while the movie on disk is 550 × 400, as for a movie replaced
    // after saving.
    struct Case {
        const char* name;
        const char* window; // the attributes besides the movie
        bool movieFirst;
        int width, height;
    } cases[] = {
        {"movie size, movie named first",
         R"(window_size="swf_size" window_width="400" window_height="400")", true, 550, 400},
        {"movie size, movie named last",
         R"(window_size="swf_size" window_width="400" window_height="400")", false, 550, 400},
        {"own size", R"(window_size="custom" window_width="400" window_height="400")", true, 400,
         400},
        {"screen percent", R"(window_size="screen_percent" window_width="400" window_height="400")",
         true, 400, 400},
    };
    const auto movie = File("replaced.swf");
    ASSERT_TRUE(zr::test::writeFile(movie, mt::MakeSwf(11000, 8000, false)));
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        const std::string swf = "swf=\"" + movie.string() + "\"";
        // The movie attribute goes before or after the size attributes, and the result must be the
        // same, so reading cannot depend on either being seen first.
        const std::string attributes =
            c.movieFirst ? swf + " " + c.window : std::string(c.window) + " " + swf;
        L project;
        // The same attributes on main and on a sub-window check the rule below the top.
        ASSERT_TRUE(ReadElement(project, "<vistrobe_datalist><vistrobe " + attributes +
                                             "><sub_data><vistrobe " + attributes +
                                             " /></sub_data></vistrobe></vistrobe_datalist>"));
        ASSERT_EQ(project.main_data->sub_data.size(), 1u);
        for (const D* window : {project.main_data.get(), project.main_data->sub_data[0].get()}) {
            EXPECT_EQ(window->native_width, 550);
            EXPECT_EQ(window->window_width, c.width);
            EXPECT_EQ(window->window_height, c.height);
        }
    }
}

// A window's attributes are read in one pass: every field must come through whatever the order,
// with unknown attributes, also ones named like a field but for a byte, in between.
TEST_F(ProjectXml, GoldenFixtureReadsTheSameInAnyAttributeOrder) {
    L golden;
    mt::BuildGoldenProject(golden, dir.path());
    const std::string fixture = mt::ReadFixture("golden.project.xml", dir.str());
    for (const mt::AttributeOrderCase& order : mt::AttributeOrderCases()) {
        SCOPED_TRACE(order.name);
        const std::string bytes = mt::ReorderAttributes(fixture, "vistrobe", order);
        // Makes sure each order really changed the text, so the case tests something.
        ASSERT_NE(bytes, fixture);
        const auto file = File("reordered.vntl");
        ASSERT_TRUE(zr::test::writeFile(file, bytes));
        L project;
        D::ResetChangeCount();
        ASSERT_TRUE(mt::ReadProjectFile(project, file));
        EXPECT_EQ(D::GetChangeCount(false), 4); // as in the written order
        mt::ExpectSameProject(golden, project);
    }
}

// Texts with references, markup characters, line breaks and non-ASCII bytes, every word and
// extreme numbers, in every order.
TEST_F(ProjectXml, EveryRecordValueIsReadInAnyAttributeOrder) {
    const auto written = File("written.vntl");
    const auto reordered = File("reordered.vntl");
    // Every order is tried with every value case; each time a main window and a grandchild are
    // written, reordered and read back.
    for (const mt::AttributeOrderCase& order : mt::AttributeOrderCases()) {
        for (const mt::RecordCase& c : mt::RecordRoundTripCases()) {
            SCOPED_TRACE(order.name + ", " + c.name);
            L original;
            c.change(*original.main_data);
            c.change(*original.AddSubWindow()->AddSubWindow());
            ASSERT_TRUE(mt::WriteProjectFile(original, written));
            const std::string bytes =
                mt::ReorderAttributes(zr::test::readFile(written), "vistrobe", order);
            ASSERT_TRUE(zr::test::writeFile(reordered, bytes));
            L copy;
            ASSERT_TRUE(mt::ReadProjectFile(copy, reordered));
            mt::ExpectSameProject(original, copy);
        }
    }
}

TEST_F(ProjectXml, ADuplicatedAttributeIsNoProject) {
    // A text, a path, the movie and an unknown name: a duplicate makes the read fail whatever the
    // attribute is.
    for (const char* name : {"window_x", "window_title", "swf", "window_mask", "unknown"}) {
        SCOPED_TRACE(name);
        // The attribute is repeated with another one in between, so the two copies are not next to
        // each other.
        const std::string attribute = std::string(name) + "=\"1\"";
        L project;
        EXPECT_FALSE(ReadElement(project, "<vistrobe_datalist><vistrobe " + attribute +
                                              " window_y=\"2\" " + attribute +
                                              " /></vistrobe_datalist>"));
    }
}

TEST_F(ProjectXml, UnknownWordsAndMissingAttributesKeepTheDefaults) {
    L project;
    // Each value probes one parsing rule; the checks below give the result of each.
    ASSERT_TRUE(ReadElement(project,
                            "<vistrobe_datalist output_win=\"TRUE\" output_macppc=\"1\" "
                            "output_linux=\"true\" unknown=\"x\">"
                            "<vistrobe window_style=\"Modal\" window_type=\"mask \" "
                            "window_size=\"\" flash_quality=\"HIGH\" flash_scale=\"exact_fit\" "
                            "window_x=\"abc\" window_y=\"12abc\" window_width=\" -7\" "
                            "mask=\"m.png\" window_is_resizable=\"yes\" flash_loop_movie=\"True\" "
                            "other=\"1\" /></vistrobe_datalist>"));
    const D& main = *project.main_data;
    // Words must match exactly. Modal, a trailing space and an empty word leave style, type and
    // size at their defaults, while exact_fit is taken.
    EXPECT_EQ(main.window_style, D::kStyleNormal);
    EXPECT_EQ(main.window_type, D::kTypeStandard);
    EXPECT_EQ(main.window_size, D::kSizeSwf);
    EXPECT_EQ(main.flash_quality, static_cast<uint32_t>(D::kQualityHigh));
    EXPECT_EQ(main.flash_scale, D::kScaleExactFit);
    // Numbers take their leading digits: abc gives 0, 12abc gives 12, and the space before -7 is
    // skipped. The missing height stays at 240.
    EXPECT_EQ(main.window_x, 0);
    EXPECT_EQ(main.window_y, 12);
    EXPECT_EQ(main.window_width, -7);
    EXPECT_EQ(main.window_height, 240);
    EXPECT_TRUE(main.window_mask.IsEmpty()); // the runtime word is not read here
    // Booleans: yes reads false and True reads true. On the list, TRUE and true set their flags
    // while 1 does not, and output_macuniversal keeps its true default.
    EXPECT_FALSE(main.window_is_resizable);
    EXPECT_TRUE(main.flash_loop_movie);
    EXPECT_EQ(main.window_name, "MainWindow");
    EXPECT_EQ(main.window_title, "Window");
    EXPECT_TRUE(project.output_win);
    EXPECT_FALSE(project.output_macppc);
    EXPECT_TRUE(project.output_linux);
    EXPECT_TRUE(project.output_macuniversal);
    EXPECT_EQ(project.current_data, nullptr);
    // The default Windows file name is kept because no file name attribute was given.
    EXPECT_EQ(project.output_win_filename, "Untitled.exe");
}

TEST_F(ProjectXml, ReadingStartsFromANewProject) {
    L project;
    // The project is changed first, so an empty element must bring every value back to that of a
    // new project.
    project.output_win = true;
    project.AddSubWindow();
    project.main_data->AddMoreFile(CZR_Path("/x"));
    ASSERT_TRUE(ReadElement(project, "<vistrobe_datalist />"));
    L fresh;
    mt::ExpectSameProject(fresh, project);
}

TEST_F(ProjectXml, SeveralWindowElementsMergeIntoTheMainWindow) {
    L project;
    // Two window elements both feed main. The one under an unknown element and the element named
    // window are ignored.
    ASSERT_TRUE(ReadElement(
        project, "<vistrobe_datalist current_data=\"2\">"
                 "<vistrobe window_title=\"A\" window_x=\"1\"><more_files><path src=\"/a\" />"
                 "</more_files><sub_data><vistrobe window_name=\"s1\" /></sub_data></vistrobe>"
                 "<other><vistrobe window_title=\"ignored\" /></other>"
                 "<vistrobe window_title=\"B\"><more_files><path src=\"/b\" /><path /><pathx "
                 "src=\"/c\" /><path src=\"/d\" /></more_files>"
                 "<sub_data><vistrobe window_name=\"s2\" /><window window_name=\"no\" />"
                 "</sub_data></vistrobe></vistrobe_datalist>"));
    const D& main = *project.main_data;
    // Where both elements set an attribute the later one wins, and the first one's window_x stays
    // because the second gives none.
    EXPECT_EQ(main.window_title, "B");
    EXPECT_EQ(main.window_x, 1);
    // The second more_files list replaces the first. A path without src and an element named pathx
    // are skipped, leaving /b and /d.
    ASSERT_EQ(main.more_files.paths.size(), 2u);
    EXPECT_EQ(main.more_files.paths[0]->text, "/b");
    EXPECT_EQ(main.more_files.paths[1]->text, "/d");
    // The sub-windows of both elements are appended in order.
    ASSERT_EQ(main.sub_data.size(), 2u);
    EXPECT_EQ(main.sub_data[0]->window_name, "s1");
    EXPECT_EQ(main.sub_data[1]->window_name, "s2");
    // A current_data of 2 lands on the second sub-window.
    EXPECT_EQ(project.current_data, main.sub_data[1].get());
}

TEST_F(ProjectXml, OutOfRangeEnumerationsAreWrittenEmptyAndReadAsDefaults) {
    L original;
    // Two values past the ends of their enumerations, and one negative value.
    original.main_data->window_style = 9;
    original.main_data->flash_quality = 6;
    original.main_data->left_mouse_action = -1;
    const auto file = File("p.vntl");
    ASSERT_TRUE(mt::WriteProjectFile(original, file));
    const std::string text = zr::test::readFile(file);
    // The surrounding spaces show that each empty value is the whole attribute.
    EXPECT_NE(text.find(" window_style=\"\" "), std::string::npos);
    EXPECT_NE(text.find(" flash_quality=\"\" "), std::string::npos);
    EXPECT_NE(text.find(" left_mouse_action=\"\" "), std::string::npos);
    L copy;
    ASSERT_TRUE(mt::ReadProjectFile(copy, file));
    // Empty words read back as each enumeration's default.
    EXPECT_EQ(copy.main_data->window_style, D::kStyleNormal);
    EXPECT_EQ(copy.main_data->flash_quality, static_cast<uint32_t>(D::kQualityHigh));
    EXPECT_EQ(copy.main_data->left_mouse_action, D::kMouseFlash);
}

TEST_F(ProjectXml, DamagedProjectFilesNeverCrash) {
    L golden;
    mt::BuildGoldenProject(golden, dir.path());
    const std::string full = mt::ReadFixture("golden.project.xml", dir.str());
    // A fixed seed, so every run damages the same bytes and a failure can be reproduced.
    std::mt19937 random(54321);
    for (int round = 0; round < 300; ++round) {
        std::string bytes = full;
        // One to eight random bytes get random values, and every third round also cuts the file at
        // a random length.
        const int damage = 1 + static_cast<int>(random() % 8);
        for (int i = 0; i < damage; ++i) {
            bytes[random() % bytes.size()] = static_cast<char>(random() % 256);
        }
        if (round % 3 == 0) {
            bytes.resize(random() % bytes.size());
        }
        L project;
        const auto file = File("damaged.vntl");
        ASSERT_TRUE(zr::test::writeFile(file, bytes));
        // The result is not checked: the read may fail, but it must return and leave a main
        // window.
        mt::ReadProjectFile(project, file);
        EXPECT_NE(project.main_data, nullptr);
    }
}

TEST_F(ProjectXml, TooDeepATreeFailsWithoutCrashing) {
    // 2000 window levels, far beyond what the reader takes.
    const int depth = 2000;
    std::string inner;
    for (int i = 0; i < depth; ++i) {
        inner = "<sub_data><vistrobe>" + inner + "</vistrobe></sub_data>";
    }
    L project;
    EXPECT_FALSE(ReadElement(project, "<vistrobe_datalist><vistrobe window_title=\"deep\">" +
                                          inner + "</vistrobe></vistrobe_datalist>"));
    // The read fails with the depth error but keeps what it read before stopping: main's title and
    // a chain of more than 10 levels, though fewer than the 2000 written.
    EXPECT_EQ(project.load_error, kZR_LoadErrorTooDeep);
    EXPECT_EQ(project.main_data->window_title, "deep");
    int levels = 0;
    for (const D* d = project.main_data.get(); !d->sub_data.empty(); d = d->sub_data[0].get()) {
        ++levels;
    }
    EXPECT_GT(levels, 10);
    EXPECT_LT(levels, depth);
}

// The deepest tree the runtime's reader takes reads whole; one level more fails.
TEST_F(ProjectXml, SubWindowsNestUpTo255LevelsDeep) {
    // 255 levels below main read whole; 256 fail with the depth error, and load_error is 0 on
    // success.
    for (const int levels : {255, 256}) {
        SCOPED_TRACE(levels);
        std::string inner;
        for (int i = 0; i < levels; ++i) {
            inner = "<sub_data><vistrobe>" + inner + "</vistrobe></sub_data>";
        }
        L project;
        const bool read = ReadElement(project, "<vistrobe_datalist><vistrobe>" + inner +
                                                   "</vistrobe></vistrobe_datalist>");
        EXPECT_EQ(read, levels == 255);
        EXPECT_EQ(project.load_error, read ? 0 : kZR_LoadErrorTooDeep);
        if (read) {
            int found = 0;
            // Follows the chain of first sub-windows below main; its length must equal the levels
            // written.
            for (const D* d = project.main_data.get(); !d->sub_data.empty();
                 d = d->sub_data[0].get()) {
                ++found;
            }
            EXPECT_EQ(found, levels);
        }
    }
}

// Windows `levels` deep below a window: "<sub_data><vistrobe>" repeated around `inner`.
std::string Nested(int levels, const std::string& inner = "") {
    // With zero levels the inner text comes back unchanged.
    std::string text = inner;
    for (int i = 0; i < levels; ++i) {
        text = "<sub_data><vistrobe>" + text + "</vistrobe></sub_data>";
    }
    return text;
}

// The check made before a project is opened answers as the read itself does, wherever in the
// tree the deep branch is, and reads nothing into any project.
TEST_F(ProjectXml, ProjectFitsAnswersAsTheReadDoes) {
    // 300 nested sub_data lists with no window element inside, to show that only window elements
    // count toward the depth.
    std::string lists;
    for (int i = 0; i < 300; ++i) {
        lists = "<sub_data>" + lists + "</sub_data>";
    }
    // One window plus 255 below it under the second sub-window makes 256 levels, one too many. A
    // second top window is checked as well. Nesting under more_files or an unknown element does
    // not count, and 2000 spaces in one list show that width alone never fails.
    const struct {
        const char* name;
        std::string windows; // inside <vistrobe_datalist>
        bool fits;
    } cases[] = {
        {"255 levels", "<vistrobe>" + Nested(255) + "</vistrobe>", true},
        {"256 levels", "<vistrobe>" + Nested(256) + "</vistrobe>", false},
        {"deep under the second sub-window",
         "<vistrobe><sub_data><vistrobe/><vistrobe>" + Nested(255) +
             "</vistrobe></sub_data></vistrobe>",
         false},
        {"deep in a second main window", "<vistrobe/><vistrobe>" + Nested(256) + "</vistrobe>",
         false},
        {"deep below another element",
         "<vistrobe><more_files>" + Nested(300) + "</more_files></vistrobe>", true},
        {"sub-window lists in lists", "<vistrobe>" + lists + "</vistrobe>", true},
        {"deep without a window element", "<other>" + Nested(300) + "</other>", true},
        {"wide",
         "<vistrobe><sub_data>" + std::string(2000, ' ') + "<vistrobe/><vistrobe/>" +
             "</sub_data></vistrobe>",
         true},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.name);
        const std::string element = "<vistrobe_datalist>" + c.windows + "</vistrobe_datalist>";
        const auto file = File("fits.vntl");
        ASSERT_TRUE(zr::test::writeFile(file, element));
        CZR_XmlReader reader;
        CZR_XmlNode root;
        // ProjectFits takes the project element itself as the root, with no pseudo-root around it.
        ASSERT_TRUE(reader.Load(mt::PathOf(file)) && reader.GetRoot(root));
        // The check must give the same answer that reading the same text then gives.
        EXPECT_EQ(L::ProjectFits(root), c.fits);
        L project;
        EXPECT_EQ(ReadElement(project, element), c.fits);
    }
}

TEST_F(ProjectXml, FailedSaveIsReportedAndKeepsTheOldFile) {
    L project;
    mt::BuildGoldenProject(project, dir.path());
    const auto file = File("full.vntl");
    ASSERT_TRUE(zr::test::writeFile(file, "old project"));
    {
        // The limit holds only inside this block, so the file can be read back below it.
        mt::FileSizeLimit limit(64);
        EXPECT_FALSE(mt::WriteProjectFile(project, file));
    }
    // The write failed, and the file's earlier contents are left in place.
    EXPECT_EQ(zr::test::readFile(file), "old project");
}

} // namespace
