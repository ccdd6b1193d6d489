#pragma once

#include <QString>
#include <QStringList>

#include <functional>

class QWidget;

// The Open and Save dialogs of the data files. Each keeps the path last chosen in it, and the
// filter, for the rest of the program's run. use(path) runs once a file is chosen, as the
// dialog closes; the answer is use's, or false when the user cancelled.
bool ChooseFileToOpen(QWidget* parent, const std::function<bool(const QString&)>& use);
bool ChooseFileToSave(QWidget* parent, const std::function<bool(const QString&)>& use);
// Export CSV's dialog: "CSV Files (*.csv)", or the same for spreadsheets (a byte order mark,
// times a spreadsheet takes as date-times); ".csv" added to a name typed without it. use learns
// which of the two was chosen.
bool ChooseCsvToSave(QWidget* parent,
                     const std::function<bool(const QString& path, bool spreadsheet)>& use);

// The viewer's: a recording ("Recordings (*.csv)") or a log to open, offered as given the
// first time; an export of the filter and suffix given, each filter with a record of its own.
bool ChooseRecordingToOpen(QWidget* parent, const QString& offered,
                           const std::function<bool(const QString&)>& use);
bool ChooseExportToSave(QWidget* parent, const QString& filter, const QString& suffix,
                        const std::function<bool(const QString&)>& use);

// What a file dialog would show: its filters, the one selected, the path it offers and the
// suffix it adds to a name typed without one (empty for Open).
struct FileDialogRequest {
    bool save = false;
    QStringList filters;
    QString filter;
    QString offered;
    QString defaultSuffix;
};
// Answers every file dialog without showing it: the name as a user would type it, or empty
// for Cancel. What the dialog does with the name (the suffix, ".kvd" tried on Open) still
// happens. For tests, which must not race a dialog's own activation; empty to show dialogs.
using FileDialogAnswer = std::function<QString(const FileDialogRequest&)>;
void SetFileDialogAnswer(FileDialogAnswer answer);
