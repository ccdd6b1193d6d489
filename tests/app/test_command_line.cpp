/*
 * Checks how the words after the program's name turn into a command, an error message, a list of
 * data files and option values, and then what a started program does with such a list. The parsing
 * tests are tables whose rows go through Parse and are compared with the returned KeloCommandLine,
 * without opening a window. The later tests write files into a temporary folder, start the
 * application on them and read its views back. The two halves do not meet: StartOn hands its list
 * straight to InitInstance, so the parser has no part in the window tests.
 */
#include "app/command_line.h"

#include "app/log_list_view.h"
#include "datafiles/data_files.h"
#include "tests/app/app_fixture.h"

#include <QAbstractItemModel>
#include <QStringList>
#include <QTemporaryDir>

#include <gtest/gtest.h>

#include <array>
#include <fstream>
#include <string>
#include <vector>

namespace {

// Takes the words by value because argv needs writable char pointers, and these point into the
// copy's own buffers. "kelo" fills argv[0], the place of the program's name, so a row lists just
// what the user typed after it.
KeloCommandLine Parse(std::vector<std::string> args) {
    args.insert(args.begin(), "kelo");
    std::vector<char*> argv;
    // The loop variable must be a reference: a pointer into a copy would dangle after its turn.
    // For the same reason args must not grow from here on, since a reallocation would move short
    // strings.
    for (auto& a : args)
        argv.push_back(a.data());
    // Ends the array as main's argv ends, and is not counted: for {"--help"} argc is 2 while argv
    // holds three pointers.
    argv.push_back(nullptr);
    return ParseKeloCommandLine(static_cast<int>(args.size()), argv.data());
}

// A row that leaves out files expects an empty list; it does not skip the check.
struct Case {
    std::vector<std::string> args;
    KeloCommand command;
    const char* error; // words the message holds; nullptr: no message
    std::vector<std::string> files = {};
};

} // namespace

TEST(KeloCommandLine, AnswersHelpAndVersionAndLeavesTheToolkitItsOptions) {
    // Order matters in rows with two deciding words: the first one settles the command, so
    // "--version --help" is Version and "--bogus --help" is an error. Parsing stops at a refused
    // word, which is why "a.kvd - b.kvd" keeps a.kvd alone. An option that needs a value takes the
    // next word whatever it looks like.
    const Case cases[] = {
        {{}, KeloCommand::Run, nullptr},
        {{"--help"}, KeloCommand::Help, nullptr},
        {{"-h"}, KeloCommand::Help, nullptr},
        {{"--version"}, KeloCommand::Version, nullptr},
        {{"-platform", "offscreen", "--version"}, KeloCommand::Version, nullptr},
        {{"--version", "--help"}, KeloCommand::Version, nullptr},
        // The toolkit's options, with one dash or two, with their values.
        {{"-platform", "xcb"}, KeloCommand::Run, nullptr},
        {{"--platform", "offscreen"}, KeloCommand::Run, nullptr},
        {{"-style", "fusion", "-reverse"}, KeloCommand::Run, nullptr},
        {{"-style=fusion", "-stylesheet=a.qss"}, KeloCommand::Run, nullptr},
        {{"-display", ":1", "-geometry", "640x480+0+0", "-name", "bench"},
         KeloCommand::Run,
         nullptr},
        {{"-qwindowtitle", "--help"}, KeloCommand::Run, nullptr}, // a title, not an option
        {{"--"}, KeloCommand::Run, nullptr},
        // What the program does not know is refused before any window.
        {{"--bogus"}, KeloCommand::Error, "unrecognized option '--bogus'"},
        {{"-v"}, KeloCommand::Error, "unrecognized option '-v'"},
        {{"--help=all"}, KeloCommand::Error, "unrecognized option '--help=all'"},
        {{"-platform=xcb"}, KeloCommand::Error, "unrecognized option '-platform=xcb'"},
        {{"--bogus", "--help"}, KeloCommand::Error, "'--bogus'"},
        {{"-style"}, KeloCommand::Error, "option '-style' needs a value"},
        {{"-"}, KeloCommand::Error, "unexpected argument '-'"},
        {{""}, KeloCommand::Error, "unexpected argument ''"},
        {{"a.kvd", "-", "b.kvd"}, KeloCommand::Error, "unexpected argument '-'", {"a.kvd"}},
        {{"--version=2"}, KeloCommand::Error, "unrecognized option '--version=2'"},
        // Files to open, in the order given, among options and after "--".
        {{"run.kvd"}, KeloCommand::Run, nullptr, {"run.kvd"}},
        {{"/data/a.kvd", "-style", "fusion", "b c.kvd"},
         KeloCommand::Run,
         nullptr,
         {"/data/a.kvd", "b c.kvd"}},
        {{"--", "--help", "-x.kvd"}, KeloCommand::Run, nullptr, {"--help", "-x.kvd"}},
        {{"a.kvd", "a.kvd"}, KeloCommand::Run, nullptr, {"a.kvd", "a.kvd"}},
        {{"run.kvd", "--help"}, KeloCommand::Help, nullptr, {"run.kvd"}},
        {{"run.kvd", "--bogus"}, KeloCommand::Error, "unrecognized option '--bogus'", {"run.kvd"}},
    };
    for (const Case& c : cases) {
        std::string joined;
        for (const std::string& a : c.args)
            joined += a + " ";
        // Names the failing row by its words, as all rows share the same checks.
        SCOPED_TRACE(joined);
        const KeloCommandLine line = Parse(c.args);
        EXPECT_EQ(line.command, c.command);
        // An expected error is matched as a part of the message, so the wording around it may
        // change; where none is expected the message must be empty.
        if (c.error)
            EXPECT_NE(line.error.find(c.error), std::string::npos) << line.error;
        else
            EXPECT_EQ(line.error, "");
        EXPECT_EQ(line.files, c.files);
    }
}

// The value may follow as its own word or after "=", and a word such as "--help" is taken as a
// file name once --view has asked for one. The single-dash form is refused, unlike that of the
// toolkit's options.
TEST(KeloCommandLine, ViewTakesAFileForTheViewer) {
    const struct {
        std::vector<std::string> args;
        KeloCommand command;
        std::vector<std::string> files; // the values of --view, in order
        const char* error;
    } cases[] = {
        {{"--view", "run.csv"}, KeloCommand::Run, {"run.csv"}, nullptr},
        {{"--view=day one.csv"}, KeloCommand::Run, {"day one.csv"}, nullptr},
        {{"--view", "a.csv", "-platform", "xcb", "--view", "--help"},
         KeloCommand::Run,
         {"a.csv", "--help"},
         nullptr},
        {{"--view"}, KeloCommand::Error, {}, "option '--view' needs a value"},
        {{"-view", "a.csv"}, KeloCommand::Error, {}, "unrecognized option '-view'"},
    };
    for (const auto& c : cases) {
        const KeloCommandLine line = Parse(c.args);
        EXPECT_EQ(line.command, c.command) << c.args[0];
        std::vector<std::string> files;
        // Option names are kept without their dashes. A toolkit option must not turn up here: the
        // row with -platform xcb would fail on the name.
        for (const auto& [option, value] : line.values) {
            EXPECT_EQ(option, "view");
            files.push_back(value);
        }
        EXPECT_EQ(files, c.files) << c.args[0];
        EXPECT_TRUE(line.files.empty()) << "the viewer's files are no data files to open";
        EXPECT_NE(line.error.find(c.error ? c.error : ""), std::string::npos) << line.error;
    }
    EXPECT_NE(KeloUsageText("x", true).find("--view FILE"), std::string::npos);
}

// An option of any length is echoed cut, so that a pasted file does not fill the terminal.
TEST(KeloCommandLine, AnEchoedWordIsCut) {
    const std::string huge(100000, 'x');
    // The first element spells out its type because the list's type is deduced from it; the bare
    // braces after it could not supply one.
    for (const std::vector<std::string>& args :
         {std::vector<std::string>{"--" + huge}, {"-" + huge}, {"--" + huge, "--help"}}) {
        const KeloCommandLine line = Parse(args);
        EXPECT_EQ(line.command, KeloCommand::Error);
        // The failure text is cut to 80 characters too, or a message that was not shortened would
        // flood the test's own output. The 150 characters and the dots checked next take 153 of
        // the 300, leaving 147 for the words around them.
        EXPECT_LE(line.error.size(), 300u) << line.error.substr(0, 80);
        EXPECT_NE(line.error.find(std::string(150, 'x') + "..."), std::string::npos)
            << line.error.substr(0, 80);
    }
}

TEST(KeloCommandLine, HelpNamesTheOptionsTheFilesAndWhereTheGuideIs) {
    const std::string help = KeloUsageText("/opt/kelo/share/pirandel2/help/kelo.html", true);
    for (const char* text : {"Usage: kelo [OPTION]... [FILE]...", "--help", "--version",
                             "-platform", "KELO_INI", "kelo.ini", "Device1", "dialout", "kelo-log",
                             "kelo-meter", "/opt/kelo/share/pirandel2/help/kelo.html\n"})
        EXPECT_NE(help.find(text), std::string::npos) << text;
    // Searches the whole text, so no option's help may use this word either.
    EXPECT_EQ(help.find("missing"), std::string::npos);
    // Every option of the table is listed, with its words.
    for (const KeloOption& o : KeloOptions()) {
        EXPECT_NE(help.find("--" + std::string(o.name)), std::string::npos) << o.name;
        EXPECT_NE(help.find(o.help), std::string::npos) << o.help;
    }
    const std::string lost = KeloUsageText("/nowhere/kelo.html", false);
    EXPECT_NE(lost.find("/nowhere/kelo.html (missing)"), std::string::npos) << lost;
}

namespace {

// Padded to 67 characters, which makes 68 bytes with the newline the caller adds. Keep n between 0
// and 9: n = 1 gives 10:00:11 and 1.250, while n = 10 would widen the value and shift the columns
// after it.
std::string LogLineOf(int n) {
    std::string line =
        " 10:00:" + std::to_string(10 + n) + "       " + std::to_string(n) + ".250 V  DC";
    line.resize(67, ' ');
    return line;
}

// Binary mode keeps each newline a single byte on every platform. The stream is a temporary,
// closed at the end of the statement, so the file is complete before the program opens it.
void WriteBytes(const QString& path, const std::string& bytes) {
    std::ofstream(path.toStdString(), std::ios::binary) << bytes;
}

// Reads the model rather than the painted list, so rows scrolled out of sight count as well.
QStringList ShownLines(CKeloView* view) {
    QStringList lines;
    const QAbstractItemModel* model = view->LogList()->model();
    for (int row = 0; row < model->rowCount(); ++row)
        lines << model->index(row, 0).data().toString();
    return lines;
}

class CommandLineFiles : public AppTest {
protected:
    // The program started as `kelo FILE...` is.
    void StartOn(const std::vector<std::string>& files) {
        m_settings = std::make_unique<TempSettings>("");
        m_app = std::make_unique<CKeloApp>();
        // A failed ASSERT returns from this function, which therefore has to be void.
        ASSERT_TRUE(m_app->InitInstance(files));
        ProcessEvents();
    }
    QTemporaryDir m_dir;
};

} // namespace

TEST_F(CommandLineFiles, EachFileOpensInAWindowOfItsOwnAsFileOpenWould) {
    const QString log = m_dir.filePath("bench run.kvd");
    WriteBytes(log, LogLineOf(0) + "\n" + LogLineOf(1) + "\n" + LogLineOf(2) + "\n");
    std::array<char, datafiles::kDumpValues> dump{};
    dump[0] = 2;
    dump[1] = 'Z';
    // A marker away from the two leading bytes, looked for again in the view's m_dump; the
    // remaining values are zero.
    dump[2] = 0x55;
    const QString dumpFile = m_dir.filePath("dump.kvd");
    WriteBytes(dumpFile, datafiles::ComposeDumpFile(dump));
    const QString notes = m_dir.filePath("notes.kvd");
    // Readable but no log, whereas the next file is never written: two different refusals, each
    // with its own message.
    WriteBytes(notes, "shopping list: resistors, solder\n");
    const QString missing = m_dir.filePath("gone.kvd");

    StartOn(
        {log.toStdString(), dumpFile.toStdString(), notes.toStdString(), missing.toStdString()});
    const std::vector<CKeloView*> views = Frame()->Views();
    // Stops the test here if a window is lacking, since views[0] to views[3] are indexed below in
    // the order of the files.
    ASSERT_EQ(views.size(), 4u);

    // The log: its lines in the list, its name in the pane, drawn as the line chart.
    EXPECT_EQ(ShownLines(views[0]), QStringList({QString::fromLatin1(LogLineOf(0).c_str()),
                                                 QString::fromLatin1(LogLineOf(1).c_str()),
                                                 QString::fromLatin1(LogLineOf(2).c_str())}));
    EXPECT_EQ(views[0]->Core().m_nViewMode, 3);
    // The name is kept without its folder, and the space in it survives.
    EXPECT_EQ(std::string(views[0]->Core().m_szFileName.data()), "bench run.kvd");
    EXPECT_EQ(views[1]->Core().m_nViewMode, 2);
    EXPECT_EQ(views[1]->Core().m_dump[2], 0x55);
    EXPECT_EQ(std::string(views[1]->Core().m_szFileName.data()), "dump.kvd");
    // What Open refuses leaves its window empty, with Open's own words.
    for (CKeloView* refused : {views[2], views[3]}) {
        EXPECT_TRUE(ShownLines(refused).isEmpty());
        EXPECT_EQ(refused->Core().m_nViewMode, 0);
        EXPECT_EQ(std::string(refused->Core().m_szFileName.data()), "");
    }
    // Exactly two: the log and the dump open without a message, and the refusals are reported in
    // file order.
    ASSERT_EQ(m_messages.size(), 2u);
    EXPECT_NE(m_messages[0].find("This is not a log file"), std::string::npos) << m_messages[0];
    EXPECT_NE(m_messages[1].find("Cannot open the file"), std::string::npos) << m_messages[1];
    // Each window is named after its file, the refused ones too.
    const char* titles[] = {"bench run.kvd", "dump.kvd", "notes.kvd", "gone.kvd"};
    for (int i = 0; i < 4; ++i)
        EXPECT_EQ(views[i]->parentWidget()->windowTitle(), titles[i]);
    // The window of the last file named is the one in front.
    EXPECT_EQ(View(), views[3]);
}

// An empty list still gives one window, in the same mode 0 as a refused file's, but with no
// message.
TEST_F(CommandLineFiles, NoFileOpensOneNewWindow) {
    StartOn({});
    ASSERT_EQ(Frame()->Views().size(), 1u);
    EXPECT_EQ(View()->Core().m_nViewMode, 0);
    EXPECT_TRUE(m_messages.empty());
}
