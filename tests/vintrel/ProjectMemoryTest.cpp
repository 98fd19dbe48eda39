// A closed project's memory given back to the system: its windows, the rows that showed them and
// its undo steps.
#include "MainWindowFixture.h"

#include "platform/cf/heap/HeapSanitized.h"
#include "tests/support/ResidentMemory.h"

#include <cstddef>
#include <functional>
#include <string>

namespace zr::vintrel_test {
namespace {

constexpr double kMiB = 1 << 20;
constexpr int kWindows = 20000;

class ProjectMemoryTest : public MainWindowTest {
protected:
    // A project of that many windows, whose texts are too long to sit inside their strings,
    // saved as `name`; the main window then holds a new project again.
    std::string MakeProject(const std::string& name, int windows) {
        CZR_VistrobeDataList& project = main.GetProject();
        for (int i = 1; i < windows; ++i) {
            CZR_VistrobeData* sub = project.main_data->AddSubWindow();
            sub->SetWindowName(("Window number " + std::to_string(i)).c_str());
            sub->SetWindowTitle(("The title of window number " + std::to_string(i)).c_str());
        }
        const std::string path = Path(name);
        EXPECT_TRUE(main.SaveProject(CZR_Path(path)));
        main.CloseProject();
        return path;
    }
    // Opened by File > Open, then changed once: the undo step copies every window.
    void OpenAndEdit(const std::string& path) {
        harness.AnswerFilePanel(OpenAnswer(path));
        EXPECT_TRUE(main.OnCommand(Code("open"), nullptr));
        EXPECT_EQ(main.GetProject().main_data->sub_data.size(), std::size_t(kWindows - 1));
        EXPECT_TRUE(EditTitle("Edited"));
    }
};

// Closed by File > New or by opening another project (the change dropped when asked), a large
// project leaves at most a fifth of what it took held (resident and not lazily freed), however
// often it is opened.
TEST_F(ProjectMemoryTest, AClosedProjectGivesItsMemoryBack) {
    if (!zr::cf::kHeapSteered)
        GTEST_SKIP() << "the heap is left to the library: under the address sanitizer, or not the "
                        "GNU C library's";
    const std::string large = MakeProject("Large.vntl", kWindows);
    const std::string small = MakeProject("Small.vntl", 2);
    struct Close {
        const char* name;
        std::function<void()> act;
        std::size_t windowsAfter;
    };
    const Close closes[] = {
        {"File > New",
         [&] {
             harness.AnswerAlert(kAnswerNo);
             EndFrontDialog(kZR_ResultCancel);
             EXPECT_TRUE(main.OnCommand(Code("new "), nullptr));
         },
         0},
        {"File > Open of a small project",
         [&] {
             harness.AnswerAlert(kAnswerNo);
             harness.AnswerFilePanel(OpenAnswer(small));
             EXPECT_TRUE(main.OnCommand(Code("open"), nullptr));
         },
         1},
    };
    for (int round = 0; round < 2; ++round) {
        for (const Close& close : closes) {
            const double before = double(zr::test::HeldAnonymousBytes());
            OpenAndEdit(large);
            const double open = double(zr::test::HeldAnonymousBytes());
            close.act();
            EXPECT_EQ(main.GetProject().main_data->sub_data.size(), close.windowsAfter)
                << close.name;
            EXPECT_FALSE(main.IsModified()) << close.name;
            const double after = double(zr::test::HeldAnonymousBytes());
            ASSERT_GT(open, before + 8 * kMiB) << close.name;
            EXPECT_LT(after, before + (open - before) / 5)
                << close.name << " round " << round << ": " << (after - before) / kMiB << " MiB of "
                << (open - before) / kMiB << " MiB stayed";
        }
    }
}

} // namespace
} // namespace zr::vintrel_test
