#pragma once

#include <QTextBrowser>

// The user guide, kelo.html beside the program, in a window of its own.
class CHelpWindow : public QTextBrowser {
    Q_OBJECT
public:
    explicit CHelpWindow(QWidget* parent = nullptr);

    static QString HelpFilePath();

    // False, after telling the user, when the guide is not there.
    bool ShowIndex();
    bool ShowUsingHelp();

private:
    bool ShowAt(const QString& anchor);
};
