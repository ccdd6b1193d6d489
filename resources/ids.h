#pragma once

// Resource, command, control and indicator ids. The values are part of the program's
// interface: the standard ones keep the numbers of the old framework, the program's own
// commands from 32771 on.

// Resources
inline constexpr int IDR_MAINFRAME = 2; // menu 2, accelerators 2, toolbar bitmap 2, icon, title
inline constexpr int IDR_KELOTYPE = 3;  // menu 3 and the document string
inline constexpr int IDR_VIEWER = 4;    // the viewer's menu
inline constexpr int IDD_ABOUTBOX = 100;
inline constexpr int IDD_KELO_FORM = 103;
inline constexpr int IDD_SAMPLE_RANGE = 107;
inline constexpr int IDD_COMM_PORT = 111;

// Strings
inline constexpr int AFX_IDS_APP_TITLE = 57344;
inline constexpr int AFX_IDS_IDLEMESSAGE = 57345;

// Windows of the main frame
inline constexpr int AFX_IDW_TOOLBAR = 59392;
inline constexpr int AFX_IDW_STATUS_BAR = 59393;

// The status bar's timer drives the update pass (the tick's period is the receiver's).
inline constexpr int kStatusTimerMs = 1000;

// Standard commands
inline constexpr int ID_SEPARATOR = 0;
inline constexpr int ID_FILE_NEW = 57600;
inline constexpr int ID_FILE_OPEN = 57601;
inline constexpr int ID_FILE_SAVE = 57603;
inline constexpr int ID_FILE_PRINT_SETUP = 57606;
inline constexpr int ID_FILE_PRINT = 57607;
inline constexpr int ID_FILE_PRINT_PREVIEW = 57609;
inline constexpr int ID_FILE_MRU_FILE1 = 57616;
inline constexpr int ID_FILE_MRU_FILE2 = 57617;
inline constexpr int ID_FILE_MRU_FILE3 = 57618;
inline constexpr int ID_FILE_MRU_FILE4 = 57619;
inline constexpr int ID_EDIT_COPY = 57634;
inline constexpr int ID_EDIT_CUT = 57635;
inline constexpr int ID_EDIT_PASTE = 57637;
inline constexpr int ID_EDIT_UNDO = 57643;
inline constexpr int ID_APP_ABOUT = 57664;
inline constexpr int ID_APP_EXIT = 57665;
inline constexpr int ID_HELP_INDEX = 57666;
inline constexpr int ID_HELP_USING = 57668;
inline constexpr int ID_CONTEXT_HELP = 57669;
inline constexpr int ID_HELP = 57670;
inline constexpr int ID_DEFAULT_HELP = 57671;
inline constexpr int ID_WINDOW_CASCADE = 57650;
inline constexpr int ID_WINDOW_TILE_HORZ = 57651;
inline constexpr int ID_NEXT_PANE = 57680;
inline constexpr int ID_PREV_PANE = 57681;
inline constexpr int ID_VIEW_TOOLBAR = 59392;
inline constexpr int ID_VIEW_STATUS_BAR = 59393;
// The Window menu's entries of the open windows, the first window's first.
inline constexpr int AFX_IDM_FIRST_MDICHILD = 65280;
inline constexpr int kMaxWindowItems = 9;

// The program's own commands
inline constexpr int ID_RUN_START = 32771;
inline constexpr int ID_RUN_STOP = 32772;
inline constexpr int ID_SAMPLING_250MSEC = 32773;
inline constexpr int ID_VIEW_BAR = 32774;
inline constexpr int ID_VIEW_LINE = 32775;
inline constexpr int ID_SAMPLING_500MSEC = 32777;
inline constexpr int ID_COMM_PORT = 32778;
inline constexpr int ID_SAMPLING_1SEC = 32779;
inline constexpr int ID_SAMPLING_2SEC = 32780;
inline constexpr int ID_SAMPLING_5SEC = 32781;
inline constexpr int ID_SAMPLING_10SEC = 32782;
inline constexpr int ID_DB_2OHM = 32783;
inline constexpr int ID_DB_4OHM = 32784;
inline constexpr int ID_DB_8OHM = 32785;
inline constexpr int ID_DB_16OHM = 32786;
inline constexpr int ID_DB_50OHM = 32787;
inline constexpr int ID_DB_75OHM = 32788;
inline constexpr int ID_DB_93OHM = 32789;
inline constexpr int ID_DB_110OHM = 32790;
inline constexpr int ID_DB_125OHM = 32791;
inline constexpr int ID_DB_135OHM = 32792;
inline constexpr int ID_DB_150OHM = 32793;
inline constexpr int ID_DB_300OHM = 32794;
inline constexpr int ID_DB_600OHM = 32795;
inline constexpr int ID_DB_900OHM = 32796;
inline constexpr int ID_DB_1000OHM = 32797;
inline constexpr int ID_LOGIC_DUMP = 32798;     // no menu item, button or key
inline constexpr int ID_SAMPLING_1TICK = 32800; // no menu item, button or key
inline constexpr int ID_SAMPLE_RANGE = 32801;   // View > Sample Range...
inline constexpr int ID_VIEW_TEXT = 32803;
inline constexpr int ID_RUN_PAUSE = 32804;
// View > Zoom, 32850 to 32859
inline constexpr int ID_VIEW_ZOOM_IN = 32850;
inline constexpr int ID_VIEW_ZOOM_OUT = 32851;
inline constexpr int ID_VIEW_ZOOM_RESET = 32852; // Actual Size
// The keeping of readings, 32820 to 32829
inline constexpr int ID_FILE_EXPORT_CSV = 32820; // the log list as CSV
inline constexpr int ID_FILE_RECORDINGS = 32821; // opens the recordings folder
inline constexpr int ID_RECORDING = 32822;       // recording of each run on or off
// A recording or a log in the viewer of long runs
inline constexpr int ID_FILE_OPEN_RECORDING = 32823;
// Commands added since, from 32830 on
inline constexpr int ID_SETUP_PUBLISH = 32830;
// Limits, 32840 to 32849
inline constexpr int ID_SETUP_LIMITS = 32840; // Setup > Limits...
// The viewer of long runs, 32860 to 32879
inline constexpr int ID_VIEWER_EXPORT_PNG = 32860;
inline constexpr int ID_VIEWER_EXPORT_SVG = 32861;
inline constexpr int ID_VIEWER_EXPORT_CSV = 32862; // the visible range
inline constexpr int ID_VIEWER_CLOSE = 32863;
inline constexpr int ID_VIEWER_ZOOM_IN = 32864;
inline constexpr int ID_VIEWER_ZOOM_OUT = 32865;
inline constexpr int ID_VIEWER_WHOLE = 32866;  // the whole run
inline constexpr int ID_VIEWER_NEWEST = 32867; // the newest part, followed
inline constexpr int ID_VIEWER_UNDO_ZOOM = 32868;
inline constexpr int ID_VIEWER_CLEAR_CURSORS = 32869;
// Going round the windows, 32880 to 32889
inline constexpr int ID_WINDOW_NEXT = 32880;
inline constexpr int ID_WINDOW_PREV = 32881;

// Status bar indicators
inline constexpr int ID_INDICATOR_PORT = 59143;
inline constexpr int ID_INDICATOR_SAMPLING = 59144;
inline constexpr int ID_INDICATOR_DBREF = 59145;
inline constexpr int ID_INDICATOR_FILE = 59146;
// Shown only while publishing is set; not one of the five panes below.
inline constexpr int ID_INDICATOR_PUBLISH = 59147;

// Controls shared by the dialogs
inline constexpr int IDC_STATIC = -1;
inline constexpr int IDOK = 1;
inline constexpr int IDCANCEL = 2;

// Form 103
inline constexpr int IDC_DB_REF_TEXT = 1000;
inline constexpr int IDC_VALUE = 1001;
inline constexpr int IDC_UNIT = 1002;
inline constexpr int IDC_AC_MARK = 1003;
inline constexpr int IDC_AUX_VALUE = 1004;
inline constexpr int IDC_AUX_UNIT = 1005;
inline constexpr int IDC_REL_GROUP = 1006;
inline constexpr int IDC_DB_GROUP = 1007;
inline constexpr int IDC_REL = 1008;
inline constexpr int IDC_PEAK_HOLD = 1009;
inline constexpr int IDC_MIN_MAX = 1010;
inline constexpr int IDC_DB = 1012;
inline constexpr int IDC_PEAK_TEXT1 = 1013; // P-H maximum
inline constexpr int IDC_PEAK_TEXT2 = 1014; // P-H minimum
inline constexpr int IDC_GRAPH = 1017;
inline constexpr int IDC_MINMAX_TEXT1 = 1019; // M/M maximum
inline constexpr int IDC_MINMAX_TEXT2 = 1020; // M/M average
inline constexpr int IDC_MINMAX_TEXT3 = 1021; // M/M minimum
inline constexpr int IDC_PEAK_GROUP = 1022;   // "PEAK HOLD" or "MIN/MAX"
inline constexpr int IDC_LOG_LIST = 1023;
inline constexpr int IDC_REL_REF_TEXT = 1024;
inline constexpr int IDC_HEAD_TIME = 1045;
inline constexpr int IDC_HEAD_VALUE = 1046;

// Dialog 107
inline constexpr int IDC_RANGE_START = 1025;
inline constexpr int IDC_RANGE_END = 1044;

// Dialog 111
inline constexpr int IDC_COM1 = 1013;
inline constexpr int IDC_COM2 = 1014;
inline constexpr int IDC_COM3 = 1015;
inline constexpr int IDC_COM4 = 1016;
inline constexpr int IDC_COM1_DEVICE = 1030; // the device each COM leads to, 1030..1033
inline constexpr int IDC_COM2_DEVICE = 1031;
inline constexpr int IDC_COM3_DEVICE = 1032;
inline constexpr int IDC_COM4_DEVICE = 1033;
inline constexpr int IDC_PORT_LIST = 1034;         // the serial ports present
inline constexpr int IDC_PORT_DEVICE = 1035;       // the chosen COM's device, as a path
inline constexpr int IDC_PORT_DEVICE_LABEL = 1036; // "Device of COM3:"
inline constexpr int IDC_PORT_DETAILS = 1037;      // what the device is

// The graph area's drawing surface, in pixels.
inline constexpr int kGraphWidth = 453;
inline constexpr int kGraphHeight = 172;

// Status bar panes, in order; pane 0 is the prompt line.
inline constexpr int kIndicators[] = {ID_SEPARATOR, ID_INDICATOR_FILE, ID_INDICATOR_DBREF,
                                      ID_INDICATOR_SAMPLING, ID_INDICATOR_PORT};
