#pragma once

#include <QString>

#include <functional>

class QWidget;

// The Open and Save dialogs of the data files. Each keeps the path last chosen in it, and the
// filter, for the rest of the program's run. use(path) runs once a file is chosen, as the
// dialog closes; the answer is use's, or false when the user cancelled.
bool ChooseFileToOpen(QWidget* parent, const std::function<bool(const QString&)>& use);
bool ChooseFileToSave(QWidget* parent, const std::function<bool(const QString&)>& use);
// Export CSV's dialog: "CSV Files (*.csv)", ".csv" added to a name typed without it.
bool ChooseCsvToSave(QWidget* parent, const std::function<bool(const QString&)>& use);
