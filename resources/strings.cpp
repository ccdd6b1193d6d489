/*
 * Looks up fixed texts by numeric id in two constant tables, one of command prompts and one of
 * titles and status texts, and cuts single fields out of the document string. Every text is a
 * literal, so the pointers handed out stay valid for the whole run and are not freed by the
 * caller. Nothing changes at run time, so no order of calls is needed.
 */
#include "resources/strings.h"

#include "resources/ids.h"

#include <string_view>

namespace {

struct Entry {
    int id;
    const char* text;
};

constexpr Entry kPrompts[] = {
    {ID_FILE_NEW, "Create a new document"},
    {ID_FILE_OPEN, "Open an existing document"},
    {ID_FILE_SAVE, "Save the active document"},
    {ID_FILE_PRINT_SETUP, "Change the printer and printing options"},
    {ID_FILE_PRINT, "Print the active document"},
    {ID_FILE_PRINT_PREVIEW, "Display full pages"},
    {ID_FILE_MRU_FILE1, "Open this document"},
    {ID_FILE_MRU_FILE2, "Open this document"},
    {ID_FILE_MRU_FILE3, "Open this document"},
    {ID_FILE_MRU_FILE4, "Open this document"},
    {ID_APP_ABOUT, "Display program information, version number and copyright"},
    {ID_APP_EXIT, "Quit the application; prompts to save documents"},
    {ID_HELP_INDEX, "List Help topics"},
    {ID_HELP_USING, "Display instructions about how to use help"},
    {ID_VIEW_TOOLBAR, "Show or hide the toolbar"},
    {ID_VIEW_STATUS_BAR, "Show or hide the status bar"},
    {ID_SETUP_PUBLISH, "Publish every logged reading to an MQTT broker or InfluxDB"},
    {ID_SETUP_LIMITS, "Set a low and a high limit for each function and show readings out of them"},
    {ID_SAMPLE_RANGE, "Choose the log lines that the chart shows and prints"},
    {ID_FILE_EXPORT_CSV, "Write the log as a CSV file"},
    {ID_FILE_RECORDINGS, "Open the folder that holds the recordings of the runs"},
    {ID_RECORDING, "Keep every reading of each run in a recording file"},
    {ID_FILE_OPEN_RECORDING, "Open a recording or a log in the viewer of long runs"},
    {ID_WINDOW_CASCADE, "Arrange windows so they overlap"},
    {ID_WINDOW_TILE_HORZ, "Arrange windows as non-overlapping tiles"},
    {ID_WINDOW_NEXT, "Switch to the next window"},
    {ID_WINDOW_PREV, "Switch to the previous window"},
    {AFX_IDM_FIRST_MDICHILD, "Activate this window"},
    {IDC_REL, "Show the reading relative to the one shown when REL was switched on"},
    {IDC_PEAK_HOLD, "Hold the highest and lowest readings (peak hold)"},
    {IDC_MIN_MAX, "Show the maximum, average and minimum of the readings"},
    {IDC_DB, "Show the reading in dB against the reference impedance"},
};

// Seven fields need six newlines, in the order of DocField. The leading newline makes field 0
// empty, and field 1 is a single blank.
constexpr const char* kDocumentString =
    "\n \nKelo Document\nDATA Files  \n.kvd\nKelo.Document\nKelo Document";

constexpr Entry kStrings[] = {
    {IDR_MAINFRAME, "Pirandel 2"},
    {IDR_KELOTYPE, kDocumentString},
    {AFX_IDS_APP_TITLE, "Pirandel 2"},
    {AFX_IDS_IDLEMESSAGE, "For Help, press F1"},
    {ID_INDICATOR_FILE, "FILENAME.EXT"},
    {ID_INDICATOR_DBREF, "1000 Ohm"},
    {ID_INDICATOR_SAMPLING, "250 mSEC"},
    {ID_INDICATOR_PORT, "COM 1"},
    {ID_INDICATOR_PUBLISH, "MQTT trying, 9999 waiting"},
};

// A linear search in which the first entry wins if an id is listed twice. The array is taken by
// reference so that its length N comes with it.
template <std::size_t N> const char* Find(const Entry (&table)[N], int id) {
    for (const Entry& e : table)
        if (e.id == id)
            return e.text;
    return nullptr;
}

} // namespace

const char* CommandPrompt(int id) {
    return Find(kPrompts, id);
}

// kStrings is asked first, so an id present in both tables gives its kStrings text; a command id
// falls through to its prompt.
const char* StringResource(int id) {
    if (const char* s = Find(kStrings, id))
        return s;
    return Find(kPrompts, id);
}

std::string DocumentStringField(DocField field) {
    std::string_view rest = kDocumentString;
    // Each pass drops one field and its newline. FilterExt is 4, so four passes leave a rest that
    // starts with ".kvd".
    for (int i = 0; i < static_cast<int>(field); ++i) {
        const auto nl = rest.find('\n');
        if (nl == std::string_view::npos)
            return {};
        rest.remove_prefix(nl + 1);
    }
    // For the last field find gives npos, and substr then takes all that is left.
    return std::string(rest.substr(0, rest.find('\n')));
}
