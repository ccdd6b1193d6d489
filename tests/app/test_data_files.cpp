// Open and Save as the user does them: through the file dialogs, on real files.
#include "tests/app/app_fixture.h"

#include "datafiles/data_files.h"
#include "resources/ids.h"
#include "tests/support/small_disk.h"

#include "app/data_file_dialogs.h"

#include <QComboBox>
#include <QDir>
#include <QFileDialog>
#include <QFileInfo>
#include <QFileSystemModel>
#include <QImage>
#include <QLabel>
#include <QLineEdit>
#include <QListView>
#include <QStatusBar>
#include <QTemporaryDir>
#include <QTest>

#include <fstream>
#include <sstream>
#include <sys/stat.h>

namespace {

std::string ReadFile(const QString& path) {
    std::ifstream in(path.toStdString(), std::ios::binary);
    std::ostringstream s;
    s << in.rdbuf();
    return s.str();
}

void WriteFile(const QString& path, const std::string& bytes) {
    std::ofstream(path.toStdString(), std::ios::binary) << bytes;
}

std::string Line(int n) {
    std::string line = " 10:00:" + std::to_string(10 + n) + "       " + std::to_string(n) +
                       ".500 \xB5"
                       "Adc";
    line.resize(67, ' ');
    return line;
}

class DataFiles : public AppTest {
protected:
    // Answers the file dialog the command asks for with `path`, as if typed and confirmed; an
    // empty path cancels. True when the command asked for a file; shownPath receives the path
    // the dialog offered.
    bool Choose(int command, const QString& path, QString* shownPath = nullptr) {
        const std::size_t before = FileDialogsAsked().size();
        AnswerNextFileDialog(path);
        Frame()->Route(command);
        ProcessEvents();
        if (FileDialogsAsked().size() == before)
            return false;
        if (shownPath)
            *shownPath = FileDialogsAsked().back().offered;
        return true;
    }

    void FillLog(int lines) {
        for (int n = 0; n < lines; ++n)
            View()->Core().m_log.Append(Line(n));
        View()->Core().m_bSaveEnabled = 1; // as Stop leaves it
    }

    QTemporaryDir m_dir;
};

TEST_F(DataFiles, SaveTheLogThenOpenItAgain) {
    Start();
    FillLog(12);
    // No extension typed: the dialog adds ".kvd".
    EXPECT_TRUE(Choose(ID_FILE_SAVE, m_dir.filePath("bench run")));
    const QString saved = m_dir.filePath("bench run.kvd");
    const std::string bytes = ReadFile(saved);
    ASSERT_EQ(bytes.size(), 816u);
    EXPECT_EQ(bytes.substr(68 * 11, 67), Line(11));
    EXPECT_EQ(Pane(ID_INDICATOR_FILE), "bench run.kvd");
    EXPECT_EQ(View()->Core().m_bSaveEnabled, 0);
    EXPECT_EQ(View()->Core().m_nLogCount, 12);
    Frame()->RunUpdatePass();
    EXPECT_FALSE(MenuAction(ID_FILE_SAVE)->isEnabled()) << "saved: nothing new to save";

    View()->Core().ClearLogList();
    QString offered;
    EXPECT_TRUE(Choose(ID_FILE_OPEN, saved, &offered));
    ASSERT_EQ(View()->Core().LogLineCount(), 12);
    EXPECT_EQ(View()->Core().m_log.Line(0), Line(0));
    EXPECT_EQ(View()->Core().m_nLogCount, 12);
    EXPECT_EQ(View()->Core().m_nViewMode, 3);
    EXPECT_EQ(View()->Core().m_bDumpShown, 0);
    EXPECT_EQ(Pane(ID_INDICATOR_FILE), "bench run.kvd");
    EXPECT_TRUE(m_messages.empty());

    // Each dialog offers the path last chosen in it.
    QString offeredAgain;
    Choose(ID_FILE_OPEN, QString(), &offeredAgain);
    EXPECT_EQ(offeredAgain, saved);
    View()->Core().m_bSaveEnabled = 1;
    QString offeredSave;
    Choose(ID_FILE_SAVE, QString(), &offeredSave);
    EXPECT_EQ(offeredSave, saved);
}

TEST_F(DataFiles, SaveAndOpenTheLogicDump) {
    Start();
    View()->Core().m_com.m_dumpArea.fill(0);
    View()->Core().m_com.m_dumpArea[0] = 0x02;
    View()->Core().m_com.m_dumpArea[1] = 'Z';
    View()->Core().m_com.m_dumpArea[5] = static_cast<char>(200);
    View()->Core().SetViewMode(2);
    View()->Core().m_bSaveEnabled = 1;
    Choose(ID_FILE_SAVE, m_dir.filePath("dump.kvd"));
    const std::string bytes = ReadFile(m_dir.filePath("dump.kvd"));
    ASSERT_EQ(bytes.size(), 4112u);
    EXPECT_EQ(bytes.substr(0, 24), "GRAPH*1KRAV340.0   2  90");
    EXPECT_EQ(bytes.substr(16 + 4 * 5, 4), " 200");
    EXPECT_EQ(View()->Core().m_nLogCount, 0);

    // Opened in a window that shows text: the dump comes back and is shown.
    View()->Core().m_com.m_dumpArea.fill(0);
    View()->Core().SetViewMode(1);
    Choose(ID_FILE_OPEN, m_dir.filePath("dump.kvd"));
    EXPECT_EQ(View()->Core().m_nViewMode, 2);
    EXPECT_EQ(View()->Core().m_bDumpShown, 1);
    EXPECT_EQ(static_cast<unsigned char>(View()->Core().m_com.m_dumpArea[5]), 200);
    // Saving what was opened writes the same file again.
    View()->Core().m_bSaveEnabled = 1;
    Choose(ID_FILE_SAVE, m_dir.filePath("again.kvd"));
    EXPECT_EQ(ReadFile(m_dir.filePath("again.kvd")), bytes);
}

TEST_F(DataFiles, FailuresAndCancelChangeNothing) {
    Start();
    FillLog(3);
    // Cancel.
    EXPECT_TRUE(Choose(ID_FILE_SAVE, QString()));
    EXPECT_EQ(View()->Core().m_bSaveEnabled, 1);
    EXPECT_EQ(Pane(ID_INDICATOR_FILE), "NONAME");
    // A file that cannot be created: the fixed first line, then why.
    Choose(ID_FILE_SAVE, m_dir.filePath("no such folder/x.kvd"));
    EXPECT_EQ(m_messages, std::vector<std::string>{"File Save Error!\nNo such file or folder."});
    EXPECT_EQ(View()->Core().m_bSaveEnabled, 1) << "Save stays enabled";
    EXPECT_EQ(Pane(ID_INDICATOR_FILE), "NONAME");
    EXPECT_EQ(View()->Core().LogLineCount(), 3);

    // A file that went away between choosing and reading.
    m_messages.clear();
    ASSERT_TRUE(View()->Core().OpenDataFile(m_dir.filePath("gone.kvd").toStdString()) == false);
    ASSERT_EQ(m_messages.size(), 1u);
    EXPECT_EQ(m_messages[0].rfind("Cannot open the file: ", 0), 0u) << m_messages[0];
    EXPECT_EQ(View()->Core().LogLineCount(), 3);
    EXPECT_EQ(Pane(ID_INDICATOR_FILE), "NONAME");
}

TEST_F(DataFiles, DamagedFilesOpenWithWhatTheyHold) {
    Start();
    // A LogFile cut in its last record, and a DumpFile cut after 10 values.
    const QString log = m_dir.filePath("cut.kvd");
    WriteFile(log, Line(0) + "\n" + Line(1).substr(0, 20));
    Choose(ID_FILE_OPEN, log);
    ASSERT_EQ(View()->Core().LogLineCount(), 2);
    EXPECT_EQ(View()->Core().m_log.Line(1), Line(1).substr(0, 20));
    EXPECT_TRUE(m_messages.empty());

    const QString dump = m_dir.filePath("short dump.kvd");
    WriteFile(dump, "GRAPH*1KRAV340.0   2  90  17  17  17  17  17  17  17  17");
    Choose(ID_FILE_OPEN, dump);
    EXPECT_EQ(View()->Core().m_nViewMode, 2);
    EXPECT_EQ(static_cast<unsigned char>(View()->Core().m_com.m_dumpArea[9]), 17);
    EXPECT_EQ(View()->Core().m_com.m_dumpArea[10], 0);
    ASSERT_EQ(m_messages.size(), 1u);
    EXPECT_NE(m_messages[0].find("1014"), std::string::npos) << m_messages[0];

    // An empty file is an empty log; the line chart it opens in has nothing to show, and says
    // so once, however often it is repainted.
    m_messages.clear();
    const QString empty = m_dir.filePath("empty.kvd");
    WriteFile(empty, "");
    Choose(ID_FILE_OPEN, empty);
    View()->repaint();
    View()->Core().OnTimer();
    ProcessEvents();
    EXPECT_EQ(View()->Core().LogLineCount(), 0);
    EXPECT_EQ(View()->Core().m_nLogCount, 0);
    EXPECT_EQ(View()->Core().m_nViewMode, 3);
    EXPECT_EQ(m_messages, std::vector<std::string>{"Data not exist !"});

    // Another empty file opened after it is told about too.
    Choose(ID_FILE_OPEN, empty);
    View()->repaint();
    ProcessEvents();
    EXPECT_EQ(m_messages, (std::vector<std::string>{"Data not exist !", "Data not exist !"}));
}

TEST_F(DataFiles, ALongOrNonAsciiNameIsCutAtACharacter) {
    Start();
    FillLog(1);
    const QString name =
        QString::fromUtf8("Messung \xC3\xBC\xC2\xB5 ") + QString(100, 'x') + ".kvd";
    Choose(ID_FILE_SAVE, m_dir.filePath(name));
    EXPECT_EQ(ReadFile(m_dir.filePath(name)).size(), 68u);
    // The pane shows the name as far as the name buffer holds it, never half a character.
    const QString shown = Pane(ID_INDICATOR_FILE);
    EXPECT_TRUE(shown.startsWith(QString::fromUtf8("Messung \xC3\xBC\xC2\xB5 xxx")))
        << shown.toStdString();
    EXPECT_LE(shown.toUtf8().size(), 99);
    EXPECT_FALSE(shown.contains(QChar::ReplacementCharacter));
}

// What only the toolkit's dialogs do, on the dialogs themselves: their filters, the suffix
// the Save dialog adds, and the path each offers, its own last one.
TEST_F(DataFiles, EachDialogHasItsFiltersItsSuffixAndItsOwnLastPath) {
    UseRealFileDialogs();
    Start();
    FillLog(2);
    QStringList openFilters, saveFilters;
    QString saveSuffix;
    // No extension typed: the dialog adds ".kvd".
    OnModal(ChooseInFileDialog(m_dir.filePath("saved"), nullptr, [&](QFileDialog* dialog) {
        saveFilters = dialog->nameFilters();
        saveSuffix = dialog->defaultSuffix();
    }));
    Frame()->Route(ID_FILE_SAVE);
    ProcessEvents();
    EXPECT_EQ(saveFilters, QStringList{"Pirandel 2 Files (*.kvd)"});
    EXPECT_EQ(saveSuffix, "kvd");
    EXPECT_EQ(ReadFile(m_dir.filePath("saved.kvd")).size(), 2u * 68u);
    EXPECT_EQ(Pane(ID_INDICATOR_FILE), "saved.kvd");

    // Open remembers its own choice, not Save's.
    const QString other = m_dir.filePath("other.kvd");
    WriteFile(other, Line(5) + "\n");
    QString offered;
    OnModal(ChooseInFileDialog(other, nullptr, [&](QFileDialog* dialog) {
        openFilters = dialog->nameFilters();
        offered = dialog->selectedFiles().value(0);
    }));
    Frame()->Route(ID_FILE_OPEN);
    ProcessEvents();
    EXPECT_EQ(openFilters, (QStringList{"Pirandel 2 Files (*.kvd)", "All Files (*.*)"}));
    EXPECT_NE(offered, m_dir.filePath("saved.kvd")) << "Open has a record of its own";
    EXPECT_EQ(View()->Core().LogLineCount(), 1);

    // Each offers its last path in its name box, in its folder.
    const auto offeredBy = [&](int command) {
        QString name, folder;
        OnModal(ChooseInFileDialog(QString(), nullptr, [&](QFileDialog* dialog) {
            if (auto* edit = dialog->findChild<QLineEdit*>("fileNameEdit"))
                name = edit->text();
            folder = dialog->directory().absolutePath();
        }));
        Frame()->Route(command);
        ProcessEvents();
        return QDir(folder).filePath(name);
    };
    EXPECT_EQ(offeredBy(ID_FILE_OPEN), other);
    View()->Core().m_bSaveEnabled = 1;
    EXPECT_EQ(offeredBy(ID_FILE_SAVE), m_dir.filePath("saved.kvd"));
}

// "All Files (*.*)" lists every file, also a name without a dot, as the pattern means where it
// comes from; such a file opens as it is, and a name typed without an extension that does not
// exist is tried with ".kvd".
TEST_F(DataFiles, AllFilesListsNamesWithoutADotAndOpenTriesTheExtension) {
    UseRealFileDialogs();
    Start();
    const QString bare = m_dir.filePath("run1");
    WriteFile(bare, Line(1) + "\n" + Line(2) + "\n");
    bool listed = false;
    OnModal(ChooseInFileDialog(bare, nullptr, [&](QFileDialog* dialog) {
        dialog->setDirectory(m_dir.path());
        // The user picks "All Files" in the file-type box.
        auto* types = dialog->findChild<QComboBox*>("fileTypeCombo");
        ASSERT_NE(types, nullptr);
        types->setCurrentIndex(1);
        emit types->activated(1);
        emit types->textActivated(types->currentText());
        auto* list = dialog->findChild<QListView*>("listView");
        ASSERT_NE(list, nullptr);
        // The folder is listed by a thread of the dialog's own.
        listed = QTest::qWaitFor(
            [&] {
                const QAbstractItemModel* model = list->model();
                for (int row = 0; row < model->rowCount(list->rootIndex()); ++row)
                    if (model->index(row, 0, list->rootIndex()).data().toString() == "run1" &&
                        !list->isRowHidden(row))
                        return true;
                return false;
            },
            10000);
    }));
    Frame()->Route(ID_FILE_OPEN);
    ProcessEvents();
    EXPECT_TRUE(listed) << "run1 is listed under All Files";
    EXPECT_EQ(View()->Core().LogLineCount(), 2) << "a file without an extension opens";

    // "run2" typed for run2.kvd.
    WriteFile(m_dir.filePath("run2.kvd"), Line(3) + "\n");
    OnModal(ChooseInFileDialog(m_dir.filePath("run2")));
    Frame()->Route(ID_FILE_OPEN);
    ProcessEvents();
    EXPECT_EQ(View()->Core().LogLineCount(), 1);
    EXPECT_EQ(Pane(ID_INDICATOR_FILE), "run2.kvd");
}

TEST_F(DataFiles, WhatEachCommandLeavesAsItWas) {
    Start();
    // Open of a DumpFile: Save, the line count and the log stay until the dump is drawn.
    FillLog(4);
    View()->Core().m_nLogCount = 7;
    View()->Core().m_com.m_dumpArea.fill(0);
    View()->Core().SetViewMode(2);
    ASSERT_TRUE(View()->Core().SaveDataFile(m_dir.filePath("d.kvd").toStdString()));
    EXPECT_EQ(View()->Core().m_nLogCount, 0) << "a dump save counts no log lines";
    View()->Core().m_bSaveEnabled = 1;
    View()->Core().m_nLogCount = 7;
    View()->Core().SetViewMode(1);
    ASSERT_TRUE(View()->Core().OpenDataFile(m_dir.filePath("d.kvd").toStdString()));
    EXPECT_EQ(View()->Core().m_bSaveEnabled, 1);
    EXPECT_EQ(View()->Core().m_nLogCount, 7);
    EXPECT_EQ(View()->Core().LogLineCount(), 4);
    EXPECT_EQ(Pane(ID_INDICATOR_FILE), "d.kvd");

    // Open of a LogFile of 700 records: all 700 lines, Save as it was.
    std::string big;
    for (int n = 0; n < 700; ++n)
        big += Line(n % 50) + "\n";
    WriteFile(m_dir.filePath("big.kvd"), big);
    ASSERT_TRUE(View()->Core().OpenDataFile(m_dir.filePath("big.kvd").toStdString()));
    EXPECT_EQ(View()->Core().LogLineCount(), 700);
    EXPECT_EQ(View()->Core().m_nLogCount, 700);
    EXPECT_EQ(View()->Core().m_bSaveEnabled, 1);

    // Save of an empty log in the other modes: an empty file, and Save is spent.
    for (int mode : {1, 3, 4}) {
        View()->Core().ClearLogList();
        View()->Core().SetViewMode(mode);
        View()->Core().m_bSaveEnabled = 1;
        const QString path = m_dir.filePath(QString("empty%1.kvd").arg(mode));
        ASSERT_TRUE(View()->Core().SaveDataFile(path.toStdString())) << mode;
        EXPECT_TRUE(QFileInfo::exists(path)) << mode;
        EXPECT_EQ(ReadFile(path), "") << mode;
        EXPECT_EQ(View()->Core().m_bSaveEnabled, 0) << mode;
        EXPECT_EQ(View()->Core().m_nLogCount, 0) << mode;
    }
}

// A file large enough to be read by several threads at once opens as a small one does: a
// damaged record, wherever it lies (the first, either side of the edge of what one read takes
// in, the middle, the last, or cut short at the end), gives the line it gives on its own, and
// Save writes what a small file's Open would. Each file holds one damaged record only, so a
// stretch of the file that is not looked at as it is read keeps its damage.
TEST_F(DataFiles, ALargeFileOpensAsASmallOneWhereverItIsDamaged) {
    using namespace std::string_literals;
    Start();
    constexpr int kRecords = 320'000; // 21.8 MB
    std::string clean;
    clean.reserve(kRecords * kLogRecordSize);
    for (int n = 0; n < kRecords; ++n)
        clean += Line(n % 50) + "\n";
    const QString cleanPath = m_dir.filePath("clean.kvd");
    WriteFile(cleanPath, clean);
    ASSERT_TRUE(View()->Core().OpenDataFile(cleanPath.toStdString()));
    EXPECT_EQ(View()->Core().LogLineCount(), kRecords);
    ASSERT_TRUE(View()->Core().SaveDataFile(m_dir.filePath("clean-saved.kvd").toStdString()));
    EXPECT_TRUE(ReadFile(m_dir.filePath("clean-saved.kvd")) == clean);

    const std::string nulInside = Line(7).substr(0, 30) + "\0"s + std::string(36, 'j') + "\n";
    const std::string noLineFeed = Line(8) + "X";
    const std::string shortLine = Line(9).substr(0, 40) + "\n" + std::string(27, '\0');
    struct Damage {
        int record;
        const std::string& bytes;
        std::string line; // what Open makes of it
    };
    const Damage damages[] = {
        {0, nulInside, Line(7).substr(0, 30)},      {15'420, noLineFeed, Line(8)},
        {15'421, nulInside, Line(7).substr(0, 30)}, {160'000, shortLine, Line(9).substr(0, 40)},
        {kRecords - 1, noLineFeed, Line(8)},
    };
    const auto opensAsSmall = [&](const std::string& file, int record, const std::string& line) {
        SCOPED_TRACE(testing::Message() << "record " << record << " of " << file.size());
        const QString path = m_dir.filePath("damaged.kvd");
        WriteFile(path, file);
        ASSERT_TRUE(View()->Core().OpenDataFile(path.toStdString()));
        ASSERT_EQ(View()->Core().LogLineCount(), kRecords);
        EXPECT_EQ(View()->Core().LogLineText(record), line);
        EXPECT_EQ(View()->Core().LogLineText(record == 0 ? 1 : 0), Line(record == 0 ? 1 : 0));
        std::string expected = file + std::string(kLogRecordSize, '\0');
        expected.resize(datafiles::RecordsToSlots(expected.data(), file.size()) * kLogRecordSize);
        ASSERT_TRUE(View()->Core().SaveDataFile(m_dir.filePath("damaged-saved.kvd").toStdString()));
        EXPECT_TRUE(ReadFile(m_dir.filePath("damaged-saved.kvd")) == expected);
    };
    for (const Damage& d : damages) {
        std::string file = clean;
        file.replace(d.record * kLogRecordSize, kLogRecordSize, d.bytes);
        opensAsSmall(file, d.record, d.line);
    }
    // The last record cut to 40 bytes by the end of the file.
    opensAsSmall(clean.substr(0, clean.size() - 28), kRecords - 1,
                 Line((kRecords - 1) % 50).substr(0, 40));
}

// A picture is no log: nothing of it is charted, and what the window held stays.
TEST_F(DataFiles, AFileWithoutALogLineIsRefusedAndChangesNothing) {
    Start();
    FillLog(3);
    View()->Core().SetViewMode(1);
    const QString png = m_dir.filePath("bench.png");
    QImage picture(64, 48, QImage::Format_RGB32);
    picture.fill(Qt::darkCyan);
    ASSERT_TRUE(picture.save(png, "PNG"));
    const QString text = m_dir.filePath("notes.txt");
    WriteFile(text, std::string(300, 'x') + "\n");

    for (const QString& path : {png, text}) {
        SCOPED_TRACE(path.toStdString());
        m_messages.clear();
        Choose(ID_FILE_OPEN, path);
        ASSERT_EQ(m_messages.size(), 1u);
        EXPECT_NE(m_messages[0].find("not a log file"), std::string::npos) << m_messages[0];
        EXPECT_EQ(View()->Core().LogLineCount(), 3);
        EXPECT_EQ(View()->Core().m_log.Line(2), Line(2));
        EXPECT_EQ(View()->Core().m_nViewMode, 1);
        EXPECT_EQ(Pane(ID_INDICATOR_FILE), "NONAME");
    }

    // One log line among damaged records is a damaged log: it opens with all it holds.
    m_messages.clear();
    const QString damaged = m_dir.filePath("damaged.kvd");
    WriteFile(damaged, std::string(67, '#') + "\n" + Line(4) + "\n");
    Choose(ID_FILE_OPEN, damaged);
    EXPECT_TRUE(m_messages.empty());
    ASSERT_EQ(View()->Core().LogLineCount(), 2);
    EXPECT_EQ(View()->Core().m_log.Line(1), Line(4));
}

TEST_F(DataFiles, TheFilePaneTellsTheWholeNameAndFolderInItsTip) {
    Start();
    FillLog(2);
    QLabel* pane = nullptr;
    for (QLabel* label : Frame()->StatusBar()->findChildren<QLabel*>())
        if (label->property("indicatorId").toInt() == ID_INDICATOR_FILE)
            pane = label;
    ASSERT_NE(pane, nullptr);
    EXPECT_TRUE(pane->toolTip().isEmpty()) << "NONAME names no file";

    const QString path = m_dir.filePath("bench-run-2024-06-01-afternoon.kvd");
    Choose(ID_FILE_SAVE, path);
    EXPECT_EQ(Pane(ID_INDICATOR_FILE), "bench-run-2024-06-01-afternoon.kvd");
    EXPECT_GT(pane->fontMetrics().horizontalAdvance(pane->text()), pane->contentsRect().width())
        << "the pane itself clips the name";
    EXPECT_EQ(pane->toolTip(), QDir::toNativeSeparators(path));

    const QString other = m_dir.filePath("other.kvd");
    WriteFile(other, Line(1) + "\n");
    Choose(ID_FILE_OPEN, other);
    EXPECT_EQ(pane->toolTip(), QDir::toNativeSeparators(other));
}

TEST_F(DataFiles, ASaveOnAFullDiskSaysSoAndKeepsTheOldFile) {
    SmallDisk disk;
    if (!disk.Ready())
        GTEST_SKIP() << disk.Why();
    Start();
    const std::string path = disk.Folder() + "/bench run.kvd";
    const std::string old = Line(7) + "\n" + Line(8) + "\n";
    WriteFile(QString::fromStdString(path), old);
    disk.Fill();
    FillLog(12);
    EXPECT_FALSE(View()->Core().SaveDataFile(path));
    EXPECT_EQ(m_messages, std::vector<std::string>{"File Save Error!\nThe disk is full."});
    EXPECT_EQ(ReadFile(QString::fromStdString(path)), old);
    EXPECT_EQ(View()->Core().m_bSaveEnabled, 1);
    Frame()->RunUpdatePass();
    EXPECT_TRUE(MenuAction(ID_FILE_SAVE)->isEnabled()) << "the log is not saved yet";
    EXPECT_EQ(Pane(ID_INDICATOR_FILE), "NONAME");
    EXPECT_EQ(View()->Core().LogLineCount(), 12);

    // With room again the same save goes through.
    disk.FreeOnePage();
    m_messages.clear();
    EXPECT_TRUE(View()->Core().SaveDataFile(path));
    EXPECT_TRUE(m_messages.empty());
    EXPECT_EQ(ReadFile(QString::fromStdString(path)).size(), 816u);
    EXPECT_EQ(Pane(ID_INDICATOR_FILE), "bench run.kvd");
}

TEST_F(DataFiles, SavesThatCannotBeDoneAreRefusedWithTheirReason) {
    const std::string fifo = m_dir.filePath("pipe.kvd").toStdString();
    ASSERT_EQ(mkfifo(fifo.c_str(), 0644), 0);
    const std::string readOnly = m_dir.filePath("kept.kvd").toStdString();
    WriteFile(QString::fromStdString(readOnly), "old bytes");
    chmod(readOnly.c_str(), 0444);
    const std::string folder = m_dir.filePath("folder.kvd").toStdString();
    ASSERT_TRUE(QDir().mkdir(QString::fromStdString(folder)));
    struct Case {
        std::string path;
        const char* message;
    };
    const Case cases[] = {
        {"/dev/full", "File Save Error!\nThe disk is full."},
        {fifo, "File Save Error!\nIt is not a regular file."},
        {readOnly, "File Save Error!\nThe file is read-only."},
        {folder, "File Save Error!\nIt is a folder."},
    };
    Start();
    FillLog(3);
    for (const Case& c : cases) {
        SCOPED_TRACE(c.path);
        m_messages.clear();
        EXPECT_FALSE(View()->Core().SaveDataFile(c.path));
        EXPECT_EQ(m_messages, std::vector<std::string>{c.message});
        EXPECT_EQ(View()->Core().m_bSaveEnabled, 1);
        EXPECT_EQ(Pane(ID_INDICATOR_FILE), "NONAME");
    }
    struct stat st {};
    ASSERT_EQ(stat("/dev/full", &st), 0);
    EXPECT_TRUE(S_ISCHR(st.st_mode));
    ASSERT_EQ(stat(fifo.c_str(), &st), 0);
    EXPECT_TRUE(S_ISFIFO(st.st_mode));
    EXPECT_EQ(ReadFile(QString::fromStdString(readOnly)), "old bytes");
}

} // namespace
