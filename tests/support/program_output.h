#pragma once

#include <QProcess>
#include <QString>
#include <QStringList>

#include <string>

// What a program writes to stdout, empty when it cannot run or takes over 30 s. It runs without
// a shell, so no file name in the arguments is parsed.
inline std::string ProgramOutput(const QString& program, const QStringList& arguments) {
    QProcess process;
    process.start(program, arguments);
    if (!process.waitForFinished(30000))
        return {};
    return process.readAllStandardOutput().toStdString();
}
