// The project file: its bytes, a save and open round trip, the files that do not open and the
// messages they give, and saves that fail without harming the file already there.
#include "MainWindowFixture.h"

#include "foundation/ZR_SpecialFolders.h"
#include "platform/files/FileErrors.h"
#include "ui/ZR_ControlListView.h"
#include "ui/ZR_ControlStaticText.h"

#include <cerrno>
#include <csignal>
#include <cstring>
#include <functional>
#include <sys/resource.h>

namespace zr::vintrel_test {
namespace {

using ProjectFileTest = MainWindowTest;

// A new project whose main window is titled "Café" (UTF-8), saved as "New.vntl": every byte of
// 0x80 and above is written as a reference to that byte, and the output names are the ones the
// file's name derives.
std::string NewProjectBytes(const std::string& desktop) {
    return "<xml version=\"1.0\">\n"
           "<vintrel version_major=\"1\" version_minor=\"7\">\n"
           "<vistrobe_datalist current_data=\"-1\" output_folder=\"" +
           desktop +
           "\" output_macppc=\"false\" output_macppc_filename=\"NewPPC.app\" "
           "output_macintel=\"false\" output_macintel_filename=\"NewIntel.app\" "
           "output_macuniversal=\"true\" output_macuniversal_filename=\"New.app\" "
           "output_mac_appicon=\"false\" output_mac_appicon_path=\"\" output_win=\"false\" "
           "output_win_filename=\"New.exe\" output_win_appicon=\"false\" "
           "output_win_appicon_path=\"\" output_linux=\"false\" "
           "output_linux_filename=\"Newrh\" output_linux_appicon=\"false\" "
           "output_linux_appicon_path=\"\" output_default_filenames=\"true\" >\n"
           "<vistrobe swf=\"\" window_name=\"MainWindow\" window_title=\"Caf&#xc3;&#xa9;\" "
           "window_mask=\"\" window_type=\"standard\" window_style=\"normal\" "
           "window_has_maximize=\"true\" window_has_minimize=\"true\" window_has_close=\"true\" "
           "window_is_resizable=\"false\" window_is_visible=\"true\" window_has_menu=\"false\" "
           "window_size=\"swf_size\" window_position=\"custom\" window_x=\"20\" window_y=\"60\" "
           "window_width=\"320\" window_height=\"240\" window_width_percent=\"100\" "
           "window_height_percent=\"100\" window_fullscreen=\"false\" "
           "left_mouse_action=\"flash\" right_mouse_action=\"flash\" exit_on_escape=\"true\" "
           "use_flash_bgcolor=\"false\" flash_bgcolor=\"0\" flash_quality=\"high\" "
           "flash_scale=\"show_all\" flash_show_menu=\"true\" flash_loop_movie=\"false\">\n"
           "<more_files>\n</more_files>\n<sub_data>\n</sub_data>\n</vistrobe>\n"
           "</vistrobe_datalist>\n"
           "</vintrel>\n"
           "\n</xml>\n";
}

TEST_F(ProjectFileTest, ANewProjectIsWrittenByteForByte) {
    main.GetProject().main_data->SetWindowTitle("Caf\xc3\xa9");
    ASSERT_TRUE(main.SaveProject(CZR_Path(Path("New.vntl"))));
    EXPECT_EQ(zr::test::readFile(Path("New.vntl")), NewProjectBytes(ZR_GetDesktopFolder().text));
    EXPECT_TRUE(harness.Alerts().empty());
}

TEST_F(ProjectFileTest, WhatIsSavedOpensAsTheSameProject) {
    CZR_VistrobeDataList& project = main.GetProject();
    project.main_data->SetWindowTitle("Sp\xc3\xa9"
                                      "cial <&> \"quoted\"\nline");
    project.SetOutputFolder(CZR_Path(Path("Sortie \xc3\xa9t\xc3\xa9") + "/"));
    project.SetOutputMacPpc(true);
    project.SetOutputWin(true);
    project.SetOutputDefaultFilenames(false);
    project.SetOutputWinFilename("Show.exe");
    CZR_VistrobeData* sub = project.main_data->AddSubWindow();
    sub->SetWindowName("Palette");
    sub->SetWindowTitle("\xe2\x82\xac");
    project.main_data->AddSubWindow()->SetWindowName("Second");
    ASSERT_TRUE(project.SetCurrentDataIndex(2));
    ASSERT_TRUE(main.SaveProject(CZR_Path(Path("Round.vntl"))));
    const std::string saved = zr::test::readFile(Path("Round.vntl"));

    main.ResetProject();
    ASSERT_TRUE(EditTitle("Edited before the open"));
    ASSERT_TRUE(main.OpenProject(CZR_Path(Path("Round.vntl"))));
    EXPECT_EQ(project.main_data->window_title, "Sp\xc3\xa9"
                                               "cial <&> \"quoted\"\nline");
    EXPECT_EQ(project.output_folder.text, Path("Sortie \xc3\xa9t\xc3\xa9") + "/");
    EXPECT_TRUE(project.output_macppc);
    EXPECT_EQ(project.output_win_filename, "Show.exe");
    ASSERT_EQ(project.main_data->sub_data.size(), 2u);
    EXPECT_EQ(project.main_data->sub_data[0]->window_title, "\xe2\x82\xac");
    EXPECT_EQ(project.current_data, project.main_data->sub_data[1].get());
    EXPECT_EQ(main.GetProjectPath().text, Path("Round.vntl"));
    EXPECT_EQ(Title(), "Vintrel: " + Path("Round.vntl"));
    EXPECT_EQ(project.project_name, "Round");
    // A project just opened has nothing to undo and nothing unsaved.
    EXPECT_FALSE(main.IsModified());
    EXPECT_FALSE(main.GetUndoList().CanUndo());
    EXPECT_FALSE(MenuItemEnabled("undV"));
    EXPECT_FALSE(MenuItemEnabled("redV"));

    ASSERT_TRUE(main.SaveProject(CZR_Path(Path("Again.vntl"))));
    EXPECT_EQ(zr::test::readFile(Path("Again.vntl")), saved);
    EXPECT_EQ(saved.rfind("<xml version=\"1.0\">\n", 0), 0u);
    EXPECT_EQ(saved.substr(saved.size() - 8), "\n</xml>\n");
}

// Window i of a large project: every kind of setting varied, texts that need references, some
// windows with a movie, a mask, extra files or windows of their own.
void FillWindow(CZR_VistrobeData& data, int i, const std::string& movie) {
    data.SetWindowName(("W" + std::to_string(i)).c_str());
    const std::string titles[] = {
        "",           "Plain",       "<&> \"q\" 'a'",
        "two\nlines", "caf\xc3\xa9", "a long title that goes on well past any small buffer"};
    data.SetWindowTitle((titles[i % 6] + std::to_string(i)).c_str());
    data.SetWindowType(i % 3);
    data.SetWindowStyle(i % 4);
    data.SetWindowPosition(i % 2);
    data.SetWindowHasMaximize(i % 2 == 0);
    data.SetWindowIsResizable(i % 3 == 0);
    data.SetWindowX(i * 7 - 500);
    data.SetWindowY(-i);
    data.SetWindowWidthPercent(i % 101);
    data.SetLeftMouseAction(i % 4);
    data.SetRightMouseAction((i + 1) % 4);
    data.SetFlashBgcolor(0xFFFFFFFFu - uint32_t(i));
    data.SetFlashQuality(uint32_t(i % 6));
    data.SetFlashScale(i % 3);
    data.SetFlashLoopMovie(i % 5 == 0);
    if (i % 97 == 0) {
        ASSERT_TRUE(data.SetSwf(CZR_Path(movie)));
    }
    data.SetWindowSize(i % 3);
    if (i % 13 == 0) {
        ASSERT_TRUE(data.SetWindowMask(CZR_Path("/masks/m" + std::to_string(i) + ".png")));
    }
    if (i % 17 == 0) {
        ASSERT_TRUE(data.AddMoreFile(CZR_Path("/extra/f&" + std::to_string(i) + ".txt")));
    }
    if (i % 50 == 25)
        data.AddSubWindow()->SetWindowName(("Inner" + std::to_string(i)).c_str());
}

// A project of many windows opens as the same model: saved again it gives the same bytes, and
// the window list shows each window in order.
TEST_F(ProjectFileTest, AProjectOfManyWindowsSavesAgainByteForByte) {
    constexpr int kWindows = 2000;
    const std::string movie =
        (std::filesystem::path(ZR_SWF_CORPUS) / "DefineBitsLossless.swf").string();
    CZR_VistrobeDataList& project = main.GetProject();
    FillWindow(*project.main_data, 0, movie);
    for (int i = 1; i < kWindows; ++i)
        FillWindow(*project.main_data->AddSubWindow(), i, movie);
    ASSERT_TRUE(project.SetCurrentDataIndex(kWindows / 2));
    // Saved twice: the output names follow the project's name, which the first save gives it.
    ASSERT_TRUE(main.SaveProject(CZR_Path(Path("Many.vntl"))));
    ASSERT_TRUE(main.SaveProject(CZR_Path(Path("Many.vntl"))));
    const std::string saved = zr::test::readFile(Path("Many.vntl"));

    main.ResetProject();
    ASSERT_TRUE(main.OpenProject(CZR_Path(Path("Many.vntl"))));
    ASSERT_EQ(project.main_data->sub_data.size(), size_t(kWindows - 1));
    EXPECT_EQ(project.main_data->sub_data[96]->swf.text, movie);
    EXPECT_TRUE(project.main_data->sub_data[97]->swf.IsEmpty());
    EXPECT_EQ(project.main_data->sub_data[2]->window_title, "two\nlines3");
    ASSERT_TRUE(main.SaveProject(CZR_Path(Path("Many.vntl"))));
    EXPECT_EQ(zr::test::readFile(Path("Many.vntl")), saved);

    auto& list =
        *reinterpret_cast<CZR_ControlListView*>(tb::GetControlReference(Control("lvFl", 2200)));
    ASSERT_EQ(list.GetItemCount(), kWindows);
    for (int row : {0, 1, 97, kWindows - 1}) {
        char name[300] = "";
        char swf[300] = "";
        ASSERT_TRUE(list.GetItemText(row, 0, name, sizeof name));
        ASSERT_TRUE(list.GetItemText(row, 1, swf, sizeof swf));
        EXPECT_EQ(std::string(name), "W" + std::to_string(row));
        EXPECT_EQ(std::string(swf), row % 97 == 0 ? "DefineBitsLossless.swf" : "");
    }
    EXPECT_EQ(list.GetSelectedItem(), kWindows / 2);
    EXPECT_TRUE(harness.Alerts().empty());
}

struct BadFile {
    const char* name;
    const char* content; // null: no file at all
    int message;
};

TEST_F(ProjectFileTest, AFileThatHoldsNoProjectDoesNotOpenAndSaysWhy) {
    const std::string valid = [&] {
        EXPECT_TRUE(main.SaveProject(CZR_Path(Path("Valid.vntl"))));
        return zr::test::readFile(Path("Valid.vntl"));
    }();
    const std::string truncated = valid.substr(0, valid.size() / 2);
    std::string windows;
    for (int i = 0; i < 300; ++i)
        windows = "<sub_data><vistrobe>" + windows + "</vistrobe></sub_data>";
    const std::string tooDeep = "<xml><vintrel><vistrobe_datalist><vistrobe>" + windows +
                                "</vistrobe></vistrobe_datalist>"
                                "</vintrel></xml>";
    const BadFile cases[] = {
        {"missing", nullptr, 10503},
        {"empty", "", 10504},
        {"plain text", "not a project", 10504},
        {"truncated", truncated.c_str(), 10504},
        {"unclosed root", "<xml version=\"1.0\">\n<vintrel>\n", 10504},
        {"no vintrel", "<xml version=\"1.0\">\n<other/>\n</xml>\n", 10505},
        {"empty root", "<xml version=\"1.0\"></xml>", 10505},
        {"vintrel without a project", "<xml><vintrel version_major=\"1\"></vintrel></xml>", 10505},
        {"project outside vintrel", "<xml><vistrobe_datalist/></xml>", 10505},
        {"project nested deeper", "<xml><vintrel><x><vistrobe_datalist/></x></vintrel></xml>",
         10505},
        {"name differs in case", "<xml><Vintrel><vistrobe_datalist/></Vintrel></xml>", 10505},
        {"windows nested too deeply", tooDeep.c_str(), 10508},
        {"a title not UTF-8 once decoded",
         "<xml><vintrel><vistrobe_datalist><vistrobe window_title=\"Caf&#xe9; &#xff;&#xfe;\" />"
         "</vistrobe_datalist></vintrel></xml>",
         10511},
        {"a sub-window's name not UTF-8 once decoded",
         "<xml><vintrel><vistrobe_datalist><vistrobe window_title=\"Caf&#xc3;&#xa9;\"><sub_data>"
         "<vistrobe window_name=\"&#xed;&#xa0;&#x80;\" /></sub_data></vistrobe>"
         "</vistrobe_datalist></vintrel></xml>",
         10511},
    };
    ASSERT_TRUE(main.OpenProject(CZR_Path(Path("Valid.vntl"))));
    ASSERT_TRUE(EditTitle("Work in progress"));
    const std::string title = Title();
    auto& list =
        *reinterpret_cast<CZR_ControlListView*>(tb::GetControlReference(Control("lvFl", 2200)));
    const int rows = list.GetItemCount();
    ASSERT_GT(rows, 0);
    const int selected = list.GetSelectedItem();
    for (const BadFile& c : cases) {
        SCOPED_TRACE(c.name);
        const std::string file = Path(std::string("bad-") + c.name + ".vntl");
        if (c.content) {
            ASSERT_TRUE(zr::test::writeFile(file, c.content));
        }
        harness.AnswerAlert(tb::kAlertStdAlertOKButton);
        const size_t alerts = harness.Alerts().size();
        EXPECT_FALSE(main.OpenProject(CZR_Path(file)));
        ASSERT_EQ(harness.Alerts().size(), alerts + 1);
        const tb::AlertRequest& box = harness.Alerts().back();
        EXPECT_EQ(box.text, ZR_LocalizedOrEmpty(c.message));
        EXPECT_EQ(box.title, "Vintrel");
        EXPECT_EQ(box.type, tb::kAlertStopAlert);
        EXPECT_EQ(box.parent, window);
        // Nothing of the open project changed.
        EXPECT_EQ(main.GetProject().main_data->window_title, "Work in progress");
        EXPECT_EQ(main.GetProjectPath().text, Path("Valid.vntl"));
        EXPECT_EQ(Title(), title);
        EXPECT_TRUE(main.GetUndoList().CanUndo());
        EXPECT_TRUE(main.IsModified());
        // Its windows are still listed, the same row selected.
        EXPECT_EQ(list.GetItemCount(), rows);
        EXPECT_EQ(list.GetSelectedItem(), selected);
    }
    // A folder is not a project file either; a file the system does not let be read is refused
    // with the system's reason.
    struct Unreadable {
        const char* name;
        std::string path;
        ZR_FileOp op; // the operation that fails
        int error;    // with this; 0 for none
        int reason;
    };
    const Unreadable unreadable[] = {
        {"a folder", dir.str(true), ZR_FileOp::Open, 0, EISDIR},
        {"a file the user may not read", Path("Valid.vntl"), ZR_FileOp::Open, EACCES, EACCES},
        {"an immutable file's folder", Path("Valid.vntl"), ZR_FileOp::Open, EPERM, EPERM},
        {"a disk that cannot read it", Path("Valid.vntl"), ZR_FileOp::Read, EIO, EIO},
    };
    for (const Unreadable& c : unreadable) {
        SCOPED_TRACE(c.name);
        harness.AnswerAlert(tb::kAlertStdAlertOKButton);
        {
            const ZR_ScopedFileFault fails(
                [&c](ZR_FileOp op, const std::string&) { return op == c.op ? c.error : 0; });
            EXPECT_FALSE(main.OpenProject(CZR_Path(c.path)));
        }
        EXPECT_EQ(harness.Alerts().back().text, std::string("The project file cannot be read (") +
                                                    std::strerror(c.reason) + ").");
        EXPECT_EQ(main.GetProject().main_data->window_title, "Work in progress");
    }
    // Saving goes to the project still open; the refused files stay as they were.
    ASSERT_TRUE(main.Save());
    EXPECT_EQ(zr::test::readFile(Path("bad-windows nested too deeply.vntl")), tooDeep);
    EXPECT_NE(zr::test::readFile(Path("Valid.vntl")).find("Work in progress"), std::string::npos);
}

struct TitleReference {
    std::string written; // the title as the file spells it
    const char* saved;   // as Ctrl+S writes it back; null when the file is refused
};

// Titles through Ctrl+O and Ctrl+S: a reference to a character, a control character too, opens as
// its byte and is saved as the writer spells that byte; one that would resolve to a NUL, or to no
// character at all, refuses the file as damaged, as a raw NUL does, and the open project stays. A
// comment is not read, whatever it holds (the next test).
TEST_F(ProjectFileTest, TitleReferencesOpenAndSaveOrRefuseTheFile) {
    ASSERT_TRUE(EditTitle("@TITLE@"));
    ASSERT_TRUE(main.SaveProject(CZR_Path(Path("Open.vntl"))));
    const std::string model = zr::test::readFile(Path("Open.vntl"));
    const size_t at = model.find("@TITLE@");
    ASSERT_NE(at, std::string::npos);
    const TitleReference cases[] = {
        {"a&#x41;b", "aAb"},
        {"a&#xc3;&#xa9;b", "a&#xc3;&#xa9;b"},
        {"a&#x09;b&#x0d;", "a\tb&#x0d;"},
        {"a&#x123;b", "a#b"}, // one byte, the low 8 bits
        {"a&#x01;b", "a\x01"
                     "b"}, // a control character is read as its byte and saved raw
        {"a&#x4g1;b", "a\x04"
                      "b"},
        {"a&#x00;b", nullptr},
        {"a&#x0;b", nullptr},
        {"a&#x;b", nullptr},
        {"a&#xd800;b", nullptr},
        {"a&#xdfff;b", nullptr},
        {"a&#x110000;b", nullptr},
        {"a&#x100;b", nullptr},
        {"a&#xfffe;b", nullptr},
        {std::string("a\0b", 3), nullptr},
    };
    main.Show(true);
    tb::SelectWindow(window);
    int number = 0;
    for (const TitleReference& c : cases) {
        SCOPED_TRACE(testing::PrintToString(c.written));
        // A file of its own: Ctrl+S after a refusal saves the project still open to its file.
        const std::string file = Path("Title" + std::to_string(++number) + ".vntl");
        const std::string bytes = std::string(model).replace(at, 7, c.written);
        ASSERT_TRUE(zr::test::writeFile(file, bytes));
        const CZR_Path before = main.GetProjectPath();
        const size_t alerts = harness.Alerts().size();
        harness.AnswerFilePanel(OpenAnswer(file));
        if (!c.saved) {
            harness.AnswerAlert(tb::kAlertStdAlertOKButton);
        }
        harness.Key(0x1F, u'o', tb::cmdKey).Key(0x01, u's', tb::cmdKey).QuitApplication();
        harness.Run();
        if (!c.saved) {
            ASSERT_EQ(harness.Alerts().size(), alerts + 1);
            EXPECT_EQ(harness.Alerts().back().text, ZR_LocalizedOrEmpty(10504));
            EXPECT_EQ(main.GetProjectPath().text, before.text);
            EXPECT_EQ(zr::test::readFile(file), bytes);
            continue;
        }
        EXPECT_EQ(harness.Alerts().size(), alerts);
        EXPECT_EQ(main.GetProjectPath().text, file);
        const std::string saved = zr::test::readFile(file);
        EXPECT_NE(saved.find(std::string(" window_title=\"") + c.saved + "\" "), std::string::npos)
            << saved;
    }
}

// A note left by hand in a comment, wherever it stands between elements, is not read: the project
// opens whatever references the note holds.
TEST_F(ProjectFileTest, CommentsAreNotReadWhateverTheyHold) {
    ASSERT_TRUE(EditTitle("Noted"));
    ASSERT_TRUE(main.SaveProject(CZR_Path(Path("Noted.vntl"))));
    const std::string model = zr::test::readFile(Path("Noted.vntl"));
    const size_t title = model.find("window_title=\"Noted\"");
    ASSERT_NE(title, std::string::npos);
    const struct {
        const char* name;
        size_t at;
    } places[] = {{"at the end", model.size()},
                  {"first in the root", model.find('>') + 1},
                  {"after the window's tag", model.find('>', title) + 1},
                  {"before the window's element", model.rfind('<', title)}};
    for (const auto& place : places) {
        SCOPED_TRACE(place.name);
        const std::string file = Path("Note.vntl");
        ASSERT_TRUE(zr::test::writeFile(
            file, std::string(model).insert(place.at, "<!-- note &#x00; &#xd800; &#x; -->")));
        main.ResetProject();
        ASSERT_TRUE(main.OpenProject(CZR_Path(file)));
        EXPECT_EQ(main.GetProject().main_data->window_title, "Noted");
        EXPECT_EQ(main.GetProjectPath().text, file);
    }
}

TEST_F(ProjectFileTest, TheLastProjectElementWinsWhateverTheVersionOrExtension) {
    const std::string file =
        "<xml version=\"1.0\">\n"
        "<vintrel version_major=\"9\" version_minor=\"99\">\n"
        "<vistrobe_datalist><vistrobe window_name=\"MainWindow\" window_title=\"First\"/>"
        "</vistrobe_datalist>\n</vintrel>\n"
        "<vintrel>\n"
        "<vistrobe_datalist><vistrobe window_name=\"MainWindow\" window_title=\"Second\"/>"
        "</vistrobe_datalist>\n"
        "<vistrobe_datalist output_win=\"true\"><vistrobe window_name=\"MainWindow\" "
        "window_title=\"Third\"/></vistrobe_datalist>\n"
        "</vintrel>\n<vintrel/>\n</xml>\n";
    ASSERT_TRUE(zr::test::writeFile(Path("project.data"), file));
    ASSERT_TRUE(main.OpenProject(CZR_Path(Path("project.data"))));
    EXPECT_EQ(main.GetProject().main_data->window_title, "Third");
    EXPECT_TRUE(main.GetProject().output_win);
    EXPECT_EQ(main.GetProject().project_name, "project");
    EXPECT_TRUE(harness.Alerts().empty());
}

TEST_F(ProjectFileTest, SavingOverAFileReplacesItAndRenamesTheProject) {
    ASSERT_TRUE(zr::test::writeFile(Path("Over.vntl"), "an older file"));
    ASSERT_TRUE(EditTitle("Fresh"));
    ASSERT_TRUE(main.SaveProject(CZR_Path(Path("Over.vntl"))));
    EXPECT_NE(zr::test::readFile(Path("Over.vntl")).find("Fresh"), std::string::npos);
    EXPECT_EQ(main.GetProject().project_name, "Over");
    EXPECT_EQ(main.GetProject().output_macuniversal_filename, "Over.app");
    EXPECT_FALSE(main.IsModified());
}

// The box says why in the system's words, whichever step of the save failed.
TEST_F(ProjectFileTest, AFailedWriteIsReportedWithItsReasonAndKeepsTheOldFile) {
    struct Case {
        const char* name;
        int error;
        std::function<void()> save;
    };
    const auto savePath = [this] { (void)main.SaveProject(CZR_Path(Path("Kept.vntl"))); };
    const auto failing = [&](ZR_FileOp failingOp, int error) {
        return [=] {
            ZR_ScopedFileFault fault(
                [=](ZR_FileOp op, const std::string&) { return op == failingOp ? error : 0; });
            savePath();
        };
    };
    const Case cases[] = {
        // A file grown past the limit is told as the system tells it, not as a full disk.
        {"a file size limit", EFBIG,
         [&] {
             zr::test::FileSizeLimit full(64);
             savePath();
         }},
        {"a full disk", ENOSPC, failing(ZR_FileOp::Write, ENOSPC)},
        {"a folder that refuses the rename", EACCES, failing(ZR_FileOp::Rename, EACCES)},
    };
    ASSERT_TRUE(main.SaveProject(CZR_Path(Path("Kept.vntl"))));
    const std::string before = zr::test::readFile(Path("Kept.vntl"));
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        ASSERT_TRUE(EditTitle((std::string("A change that cannot be saved: ") + c.name).c_str()));
        harness.AnswerAlert(tb::kAlertStdAlertOKButton);
        const size_t alerts = harness.Alerts().size();
        c.save();
        ASSERT_EQ(harness.Alerts().size(), alerts + 1);
        EXPECT_EQ(harness.Alerts().back().text,
                  std::string("The project file could not be written (") + std::strerror(c.error) +
                      "). The file on disk was left as it was.");
        EXPECT_EQ(zr::test::readFile(Path("Kept.vntl")), before);
        EXPECT_TRUE(main.IsModified());
        EXPECT_EQ(std::distance(std::filesystem::directory_iterator(dir.path()), {}), 1)
            << "no temporary file is left beside it";
    }
}

// The box says why the file cannot be made in the system's words: a folder that is missing,
// refuses the new file (read-only; immutable, which even root meets) or is full.
TEST_F(ProjectFileTest, AFileThatCannotBeCreatedIsReportedWithItsReasonAndChangesNothing) {
    struct Case {
        const char* name;
        const char* file;
        int refused; // the errno the folder answers the new file with; 0 for none
        int reason;
    };
    const Case cases[] = {
        {"a missing folder", "no such folder/P.vntl", 0, ENOENT},
        {"a read-only folder", "P.vntl", EACCES, EACCES},
        {"an immutable folder", "P.vntl", EPERM, EPERM},
        {"a full disk", "P.vntl", ENOSPC, ENOSPC},
    };
    ASSERT_TRUE(EditTitle("Unsaved"));
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        harness.AnswerAlert(tb::kAlertStdAlertOKButton);
        const size_t alerts = harness.Alerts().size();
        {
            const ZR_ScopedFileFault refuses([&c](ZR_FileOp op, const std::string&) {
                return op == ZR_FileOp::Create ? c.refused : 0;
            });
            EXPECT_FALSE(main.SaveProject(CZR_Path(Path(c.file))));
        }
        ASSERT_EQ(harness.Alerts().size(), alerts + 1);
        EXPECT_EQ(harness.Alerts().back().text,
                  std::string("The project file cannot be created (") + std::strerror(c.reason) +
                      ").");
        EXPECT_TRUE(main.IsModified());
        EXPECT_TRUE(main.GetProjectPath().IsEmpty());
        EXPECT_EQ(Title(), "Vintrel: Untitled");
        EXPECT_EQ(main.GetProject().project_name, "Untitled");
        EXPECT_EQ(std::distance(std::filesystem::directory_iterator(dir.path()), {}), 0)
            << "nothing is left in the folder";
    }
}

} // namespace
} // namespace zr::vintrel_test
