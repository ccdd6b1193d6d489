/*
 * Pins the menu trees and the accelerator table, and checks that the two agree. A menu is
 * flattened depth first into rows that carry their popup path, so a whole tree compares as one
 * list, order included. Each menu is fetched both by its own function and by its resource number,
 * and both must give the same rows. The last test walks the trees again to match the key texts in
 * the labels against the table, so a changed shortcut has to be changed in both places.
 */
#include "resources/accelerators.h"
#include "resources/ids.h"
#include "resources/menus.h"

#include <gtest/gtest.h>

#include <string>
#include <vector>

namespace {

// One line per entry: the popup path, then the label (or "-" for a separator), the id and
// the stored flags.
struct Row {
    // Popup labels joined by slashes, with the ampersands kept, so a changed mnemonic in a popup's
    // label shows up in the rows of its entries.
    std::string path;
    std::string label;
    int id;
    unsigned flags;
    bool operator==(const Row&) const = default;
};

// Appends to out in menu order. A popup gets no row of its own; it appears only as the path of its
// children, and its id and flags are not compared.
void Flatten(std::span<const MenuEntry> entries, const std::string& path, std::vector<Row>& out) {
    for (const MenuEntry& e : entries) {
        switch (e.kind) {
        case MenuKind::Separator:
            // Separators store no label. The dash in the row is put in here, so this check is what
            // tells a null label from a stored one.
            EXPECT_EQ(e.label, nullptr);
            out.push_back({path, "-", e.id, e.flags});
            break;
        case MenuKind::Popup:
            // An empty popup would add no rows and so vanish from the comparison unnoticed; this
            // check catches it.
            EXPECT_GT(e.childCount, 0u) << e.label;
            // The path grows by one label and a slash at each level: "&Setup/" with the popup
            // "&dB" gives "&Setup/&dB/".
            Flatten(e.Children(), path + e.label + "/", out);
            break;
        case MenuKind::Item:
            out.push_back({path, e.label, e.id, e.flags});
            break;
        }
    }
}

// Starts with an empty path, so top-level popups begin the path without a leading slash.
std::vector<Row> Rows(std::span<const MenuEntry> menu) {
    std::vector<Row> out;
    Flatten(menu, "", out);
    return out;
}

// Lets GoogleTest print a differing row as readable text. It has to share the namespace of Row to
// be found.
void PrintTo(const Row& r, std::ostream* os) {
    *os << r.path << r.label << " " << r.id << " " << r.flags;
}

} // namespace

TEST(Menus, MainFrameMenuIsMenu2) {
    const std::vector<Row> expected = {
        {"&File/", "&New\tCtrl+N", 57600, 0},
        {"&File/", "&Open...\tCtrl+O", 57601, 0},
        {"&File/", "-", 0, 0},
        {"&File/", "P&rint Setup...", 57606, 0},
        {"&File/", "-", 0, 0},
        {"&File/", "Recent File", 57616, kMenuGrayed},
        {"&File/", "-", 0, 0},
        {"&File/", "E&xit", 57665, 0},
        {"&View/", "&Toolbar", 59392, 0},
        {"&View/", "&Status Bar", 59393, 0},
        {"&Help/", "&Index", 57666, 0},
        {"&Help/", "&Using Help", 57668, 0},
        {"&Help/", "-", 0, 0},
        {"&Help/", "&About...", 57664, 0},
    };
    EXPECT_EQ(Rows(MainFrameMenu()), expected);
    EXPECT_EQ(Rows(MenuResource(2)), expected);
}

TEST(Menus, DocumentMenuIsMenu3) {
    // Not const, because the list is built in three steps: these rows, the loop of Ohm entries,
    // then the rest. The steps must keep menu order. Exit carries kMenuInactive here, while the
    // same command in the main frame menu has no flags.
    std::vector<Row> expected = {
        {"&File/", "&Open...\tCtrl+O", 57601, 0},
        {"&File/", "&Save\tCtrl+S", 57603, 0},
        {"&File/", "&Export CSV...", 32820, 0},
        {"&File/", "Recor&dings Folder", 32821, 0},
        {"&File/", "Open Re&cording...", 32823, 0},
        {"&File/", "-", 0, 0},
        {"&File/", "&Print...\tCtrl+P", 57607, 0},
        {"&File/", "Print Pre&view", 57609, 0},
        {"&File/", "P&rint Setup...", 57606, 0},
        {"&File/", "-", 0, 0},
        {"&File/", "E&xit", 57665, kMenuInactive},
        {"&Run/", "&Start", 32771, 0},
        {"&Run/", "Sto&p", 32772, 0},
        {"&Run/", "Pa&use", 32804, 0},
        {"&View/", "&Bar", 32774, 0},
        {"&View/", "&Line", 32775, 0},
        {"&View/", "&Text", 32803, 0},
        {"&View/", "-", 0, 0},
        {"&View/", "Sample &Range...", 32801, 0},
        {"&View/", "-", 0, 0},
        {"&View/", "Zoom &In\tCtrl++", 32850, 0},
        {"&View/", "Zoom &Out\tCtrl+-", 32851, 0},
        {"&View/", "&Actual Size\tCtrl+0", 32852, 0},
        {"&View/", "-", 0, 0},
        {"&View/", "R&EL\tCtrl+R", 1008, 0},
        {"&View/", "&P-H\tCtrl+H", 1009, 0},
        {"&View/", "&M/M\tCtrl+M", 1010, 0},
        {"&View/", "&dB\tCtrl+D", 1012, 0},
    };
    const char* ohms[] = {"2",   "4",   "8",   "16",  "50",  "75",  "93",  "110",
                          "125", "135", "150", "300", "600", "900", "1000"};
    // The ids run on without a gap in the order of the array: "2 Ohm" is 32783 and "1000 Ohm", at
    // index 14, is 32797. Inserting a value in the middle would shift the ids of those after it.
    for (int i = 0; i < 15; ++i)
        expected.push_back({"&Setup/&dB/", std::string(ohms[i]) + " Ohm", 32783 + i, 0});
    // The ids of the sampling times have gaps (32773, 32777, 32779), so they are written out
    // instead of counted up.
    const std::vector<Row> sampling = {
        {"&Setup/Sampling &Time/", "250 mSEC", 32773, 0},
        {"&Setup/Sampling &Time/", "500 mSEC", 32777, 0},
        {"&Setup/Sampling &Time/", "1 SEC", 32779, 0},
        {"&Setup/Sampling &Time/", "2 SEC", 32780, 0},
        {"&Setup/Sampling &Time/", "5 SEC", 32781, 0},
        {"&Setup/Sampling &Time/", "10 SEC", 32782, 0},
        {"&Setup/", "-", 0, 0},
        {"&Setup/", "Comm &Port", 32778, 0},
        {"&Setup/", "P&ublish...", 32830, 0},
        {"&Setup/", "&Limits...", 32840, 0},
        {"&Setup/", "&Recording", 32822, 0},
        {"&Window/", "&Cascade", 57650, 0},
        {"&Window/", "&Tile", 57651, 0},
        {"&Window/", "-", 0, 0},
        {"&Window/", "&Next Window\tCtrl+Tab", 32880, 0},
        {"&Window/", "&Previous Window\tCtrl+Shift+Tab", 32881, 0},
        {"&Help/", "&Read Me", 57666, 0},
        {"&Help/", "&Using Help", 57668, 0},
        {"&Help/", "-", 0, 0},
        {"&Help/", "&About ...", 57664, 0},
    };
    expected.insert(expected.end(), sampling.begin(), sampling.end());
    EXPECT_EQ(Rows(DocumentMenu()), expected);
    EXPECT_EQ(Rows(MenuResource(3)), expected);
    // A number that belongs to no menu gives an empty span, which a caller can loop over without a
    // special case.
    EXPECT_TRUE(MenuResource(5).empty());
}

TEST(Menus, TheViewersMenuIsResource4) {
    const std::vector<Row> expected = {
        {"&File/", "&Open Recording...\tCtrl+O", 32823, 0},
        {"&File/", "-", 0, 0},
        {"&File/", "Export &PNG...", 32860, 0},
        {"&File/", "Export S&VG...", 32861, 0},
        {"&File/", "Export &CSV...", 32862, 0},
        {"&File/", "-", 0, 0},
        {"&File/", "&Close\tCtrl+W", 32863, 0},
        {"&View/", "Zoom &In\t+", 32864, 0},
        {"&View/", "Zoom &Out\t-", 32865, 0},
        {"&View/", "&Whole Run\tHome", 32866, 0},
        {"&View/", "&Newest\tEnd", 32867, 0},
        {"&View/", "&Undo Zoom\tBackspace", 32868, 0},
        {"&View/", "-", 0, 0},
        {"&View/", "&Clear Cursors\tEsc", 32869, 0},
    };
    EXPECT_EQ(Rows(ViewerMenu()), expected);
    EXPECT_EQ(Rows(MenuResource(4)), expected);
}

TEST(Accelerators, Table2) {
    // Several keys may lead to one command, as Ctrl++ and Ctrl+= both do for 32850, so ids repeat.
    // The rows follow the order of the table.
    const struct {
        const char* text;
        int id;
    } expected[] = {
        {"Ctrl+N", 57600},   {"Ctrl+O", 57601},         {"Ctrl+S", 57603},   {"Ctrl+P", 57607},
        {"Ctrl+Z", 57643},   {"Alt+Backspace", 57643},  {"Ctrl+X", 57635},   {"Shift+Del", 57635},
        {"Ctrl+C", 57634},   {"Ctrl+Ins", 57634},       {"Ctrl+V", 57637},   {"Shift+Ins", 57637},
        {"F6", 57680},       {"Shift+F6", 57681},       {"Shift+F1", 57669}, {"F1", 57670},
        {"Ctrl++", 32850},   {"Ctrl+=", 32850},         {"Ctrl+-", 32851},   {"Ctrl+0", 32852},
        {"Ctrl+Tab", 32880}, {"Ctrl+Shift+Tab", 32881}, {"Ctrl+R", 1008},    {"Ctrl+H", 1009},
        {"Ctrl+M", 1010},    {"Ctrl+D", 1012},
    };
    const auto table = MainAccelerators();
    // Must stop the test on a mismatch, since the loop below indexes expected by the table's size
    // and would run past its end if the table were longer.
    ASSERT_EQ(table.size(), std::size(expected));
    for (std::size_t i = 0; i < table.size(); ++i) {
        // The text is built from the stored key and modifiers, so this compares what a user would
        // read, including the order Ctrl+Shift.
        EXPECT_EQ(AcceleratorText(table[i]), expected[i].text) << i;
        EXPECT_EQ(table[i].id, expected[i].id) << i;
    }
}

// A key text shown after '\t' in a menu is the key of that command in the accelerator table.
TEST(Accelerators, MenuKeyTextsAreAcceleratorKeys) {
    // Counts the labels with a key text, so that the test cannot pass by finding none.
    int seen = 0;
    // The viewer's menu is left out: it shows keys such as Ctrl+W that are not in this table.
    for (auto menu : {MainFrameMenu(), DocumentMenu()}) {
        std::vector<const MenuEntry*> stack;
        for (const MenuEntry& e : menu)
            stack.push_back(&e);
        // Walks the tree with a stack instead of recursion. Entries come out in reverse order,
        // which does not matter because each label is checked on its own.
        while (!stack.empty()) {
            const MenuEntry* e = stack.back();
            stack.pop_back();
            for (const MenuEntry& c : e->Children())
                stack.push_back(&c);
            // This test must come before the label is made into a string: separators have a null
            // label, and building a std::string from null is undefined.
            if (e->kind != MenuKind::Item)
                continue;
            const std::string label = e->label;
            const auto tab = label.find('\t');
            if (tab == std::string::npos)
                continue;
            ++seen;
            bool found = false;
            // Both the id and the text must match in the same entry. One hit is enough, because a
            // command may have further keys that the menu does not show.
            for (const Accelerator& a : MainAccelerators())
                found = found || (a.id == e->id && AcceleratorText(a) == label.substr(tab + 1));
            EXPECT_TRUE(found) << label;
        }
    }
    // Two labels come from the main frame menu and twelve from the document menu; Open is in both
    // and counts twice. A new menu entry with a key text raises this number.
    EXPECT_EQ(seen, 14);
}
