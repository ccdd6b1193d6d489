#pragma once

#include <QTextBrowser>

// The user guide, kelo.html, and its page on using help, in a window of their own.
class CHelpWindow : public QTextBrowser {
    Q_OBJECT
public:
    explicit CHelpWindow(QWidget* parent = nullptr);

    // Where the page is, or where it should be when it is missing.
    static QString HelpFilePath(const QString& page);

    // False, after telling the user, when the guide is not there.
    bool ShowIndex();
    bool ShowUsingHelp();

private:
    bool ShowAt(const QString& page, const QString& anchor);
};
