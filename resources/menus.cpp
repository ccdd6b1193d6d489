/*
 * Defines the menu trees of the main frame, the document and the viewer as constant data. Item,
 * Separator and Popup build the entries; a popup points at an array of its children, so each tree
 * is written from the leaves up and ends in a top-level array. Callers get a span of that top
 * level, by name or by resource id through MenuResource, and walk down through the child pointers.
 * All arrays are constexpr at namespace scope, so spans and pointers stay valid for the whole run.
 */
#include "resources/menus.h"

#include "resources/ids.h"

#include <iterator>

namespace {

// In a label '&' marks the mnemonic letter, and the text after a tab is the key shown at the
// right. That text binds nothing: the key itself has to be handled elsewhere, so the two must be
// changed together.
constexpr MenuEntry Item(const char* label, int id, unsigned flags = 0) {
    return {MenuKind::Item, label, id, flags, nullptr, 0};
}

// The id 0 equals ID_SEPARATOR, and the label is null, so code that reads labels must look at the
// kind first.
constexpr MenuEntry Separator() {
    return {MenuKind::Separator, nullptr, 0, 0, nullptr, 0};
}

// A popup has children but no command, so its id is 0. N comes from the array, which must be
// static because only its address is kept.
template <std::size_t N> constexpr MenuEntry Popup(const char* label, const MenuEntry (&c)[N]) {
    return {MenuKind::Popup, label, 0, 0, c, N};
}

// Menu 2
constexpr MenuEntry kMainFile[] = {
    Item("&New\tCtrl+N", ID_FILE_NEW),
    Item("&Open...\tCtrl+O", ID_FILE_OPEN),
    Separator(),
    Item("P&rint Setup...", ID_FILE_PRINT_SETUP),
    Separator(),
    Item("Recent File", ID_FILE_MRU_FILE1, kMenuGrayed),
    Separator(),
    Item("E&xit", ID_APP_EXIT),
};
// ID_VIEW_TOOLBAR and ID_VIEW_STATUS_BAR have the same numbers as the bars' window ids, 59392 and
// 59393.
constexpr MenuEntry kMainView[] = {
    Item("&Toolbar", ID_VIEW_TOOLBAR),
    Item("&Status Bar", ID_VIEW_STATUS_BAR),
};
constexpr MenuEntry kMainHelp[] = {
    Item("&Index", ID_HELP_INDEX),
    Item("&Using Help", ID_HELP_USING),
    Separator(),
    Item("&About...", ID_APP_ABOUT),
};
constexpr MenuEntry kMainMenu[] = {
    Popup("&File", kMainFile),
    Popup("&View", kMainView),
    Popup("&Help", kMainHelp),
};

// Menu 3
constexpr MenuEntry kDocFile[] = {
    Item("&Open...\tCtrl+O", ID_FILE_OPEN),
    Item("&Save\tCtrl+S", ID_FILE_SAVE),
    Item("&Export CSV...", ID_FILE_EXPORT_CSV),
    Item("Recor&dings Folder", ID_FILE_RECORDINGS),
    Item("Open Re&cording...", ID_FILE_OPEN_RECORDING),
    Separator(),
    Item("&Print...\tCtrl+P", ID_FILE_PRINT),
    Item("Print Pre&view", ID_FILE_PRINT_PREVIEW),
    Item("P&rint Setup...", ID_FILE_PRINT_SETUP),
    Separator(),
    Item("E&xit", ID_APP_EXIT, kMenuInactive),
};
// The mnemonics S, P and U differ, so each letter picks one entry; a new item needs a letter of
// its own.
constexpr MenuEntry kDocRun[] = {
    Item("&Start", ID_RUN_START),
    Item("Sto&p", ID_RUN_STOP),
    Item("Pa&use", ID_RUN_PAUSE),
};
// The last four entries use the form's control ids as commands, so a menu choice and a button
// press carry the same number. REL takes E as its mnemonic because R belongs to Sample Range.
constexpr MenuEntry kDocView[] = {
    Item("&Bar", ID_VIEW_BAR),
    Item("&Line", ID_VIEW_LINE),
    Item("&Text", ID_VIEW_TEXT),
    Separator(),
    Item("Sample &Range...", ID_SAMPLE_RANGE),
    Separator(),
    Item("Zoom &In\tCtrl++", ID_VIEW_ZOOM_IN),
    Item("Zoom &Out\tCtrl+-", ID_VIEW_ZOOM_OUT),
    Item("&Actual Size\tCtrl+0", ID_VIEW_ZOOM_RESET),
    Separator(),
    // The form's buttons, for the keyboard; checked while on.
    Item("R&EL\tCtrl+R", IDC_REL),
    Item("&P-H\tCtrl+H", IDC_PEAK_HOLD),
    Item("&M/M\tCtrl+M", IDC_MIN_MAX),
    Item("&dB\tCtrl+D", IDC_DB),
};
// The ids run without a gap in the order shown, from 32783 for 2 Ohm to 32797 for 1000 Ohm.
constexpr MenuEntry kDocDb[] = {
    Item("2 Ohm", ID_DB_2OHM),     Item("4 Ohm", ID_DB_4OHM),     Item("8 Ohm", ID_DB_8OHM),
    Item("16 Ohm", ID_DB_16OHM),   Item("50 Ohm", ID_DB_50OHM),   Item("75 Ohm", ID_DB_75OHM),
    Item("93 Ohm", ID_DB_93OHM),   Item("110 Ohm", ID_DB_110OHM), Item("125 Ohm", ID_DB_125OHM),
    Item("135 Ohm", ID_DB_135OHM), Item("150 Ohm", ID_DB_150OHM), Item("300 Ohm", ID_DB_300OHM),
    Item("600 Ohm", ID_DB_600OHM), Item("900 Ohm", ID_DB_900OHM), Item("1000 Ohm", ID_DB_1000OHM),
};
// These ids have gaps, 32773, then 32777, then 32779 to 32782, so an entry's position cannot be
// worked out from its id.
constexpr MenuEntry kDocSampling[] = {
    Item("250 mSEC", ID_SAMPLING_250MSEC), Item("500 mSEC", ID_SAMPLING_500MSEC),
    Item("1 SEC", ID_SAMPLING_1SEC),       Item("2 SEC", ID_SAMPLING_2SEC),
    Item("5 SEC", ID_SAMPLING_5SEC),       Item("10 SEC", ID_SAMPLING_10SEC),
};
constexpr MenuEntry kDocSetup[] = {
    Popup("&dB", kDocDb),
    Popup("Sampling &Time", kDocSampling),
    Separator(),
    Item("Comm &Port", ID_COMM_PORT),
    Item("P&ublish...", ID_SETUP_PUBLISH),
    Item("&Limits...", ID_SETUP_LIMITS),
    Item("&Recording", ID_RECORDING),
};
// The open windows are listed after the last item, while the menu is shown.
constexpr MenuEntry kDocWindow[] = {
    Item("&Cascade", ID_WINDOW_CASCADE),
    Item("&Tile", ID_WINDOW_TILE_HORZ),
    Separator(),
    Item("&Next Window\tCtrl+Tab", ID_WINDOW_NEXT),
    Item("&Previous Window\tCtrl+Shift+Tab", ID_WINDOW_PREV),
};
// Read Me sends ID_HELP_INDEX, the command that the main frame's menu calls Index.
constexpr MenuEntry kDocHelp[] = {
    Item("&Read Me", ID_HELP_INDEX),
    Item("&Using Help", ID_HELP_USING),
    Separator(),
    Item("&About ...", ID_APP_ABOUT),
};
constexpr MenuEntry kDocMenu[] = {
    Popup("&File", kDocFile),   Popup("&Run", kDocRun),       Popup("&View", kDocView),
    Popup("&Setup", kDocSetup), Popup("&Window", kDocWindow), Popup("&Help", kDocHelp),
};

// The viewer's menu
constexpr MenuEntry kViewerFile[] = {
    Item("&Open Recording...\tCtrl+O", ID_FILE_OPEN_RECORDING),
    Separator(),
    Item("Export &PNG...", ID_VIEWER_EXPORT_PNG),
    Item("Export S&VG...", ID_VIEWER_EXPORT_SVG),
    Item("Export &CSV...", ID_VIEWER_EXPORT_CSV),
    Separator(),
    Item("&Close\tCtrl+W", ID_VIEWER_CLOSE),
};
// The viewer has its own zoom commands, apart from the form's ID_VIEW_ZOOM_IN and its kin. The
// keys named here are not in the table of MainAccelerators.
constexpr MenuEntry kViewerView[] = {
    Item("Zoom &In\t+", ID_VIEWER_ZOOM_IN),
    Item("Zoom &Out\t-", ID_VIEWER_ZOOM_OUT),
    Item("&Whole Run\tHome", ID_VIEWER_WHOLE),
    Item("&Newest\tEnd", ID_VIEWER_NEWEST),
    Item("&Undo Zoom\tBackspace", ID_VIEWER_UNDO_ZOOM),
    Separator(),
    Item("&Clear Cursors\tEsc", ID_VIEWER_CLEAR_CURSORS),
};
constexpr MenuEntry kViewerMenu[] = {
    Popup("&File", kViewerFile),
    Popup("&View", kViewerView),
};

} // namespace

std::span<const MenuEntry> ViewerMenu() {
    return kViewerMenu;
}

std::span<const MenuEntry> MainFrameMenu() {
    return kMainMenu;
}
std::span<const MenuEntry> DocumentMenu() {
    return kDocMenu;
}

// Gives the same arrays as the named functions: id 3 yields the document menu's six popups. An id
// without a menu yields an empty span, so a caller's loop simply does nothing.
std::span<const MenuEntry> MenuResource(int id) {
    if (id == IDR_MAINFRAME)
        return kMainMenu;
    if (id == IDR_KELOTYPE)
        return kDocMenu;
    if (id == IDR_VIEWER)
        return kViewerMenu;
    return {};
}
