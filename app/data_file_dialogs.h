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
// Export CSV's dialog: "CSV Files (*.csv)", ".csv" added to a name typed without it.
bool ChooseCsvToSave(QWidget* parent, const std::function<bool(const QString&)>& use);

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
