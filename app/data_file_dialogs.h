#pragma once

#include <QString>

class QWidget;

// The Open and Save dialogs of the data files. Each keeps the path last chosen in it, and the
// filter, for the rest of the program's run. An empty result means the user cancelled.
QString ChooseFileToOpen(QWidget* parent);
QString ChooseFileToSave(QWidget* parent);
// Export CSV's dialog: "CSV Files (*.csv)", ".csv" added to a name typed without it.
QString ChooseCsvToSave(QWidget* parent);
