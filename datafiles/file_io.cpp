#include "datafiles/file_io.h"

#include <QFile>
#include <QSaveFile>

namespace datafiles {

namespace {

QString FromLocal(const std::string& path) {
    return QFile::decodeName(QByteArray::fromStdString(path));
}

} // namespace

bool ReadWholeFile(const std::string& path, std::string& bytes, std::string& error) {
    QFile file(FromLocal(path));
    if (!file.open(QIODevice::ReadOnly)) {
        error = file.errorString().toStdString();
        return false;
    }
    const QByteArray all = file.readAll();
    if (file.error() != QFileDevice::NoError) {
        error = file.errorString().toStdString();
        return false;
    }
    bytes.assign(all.constData(), static_cast<std::size_t>(all.size()));
    return true;
}

bool WriteWholeFile(const std::string& path, std::string_view bytes, std::string& error) {
    QSaveFile file(FromLocal(path));
    // A folder that takes no new files can still hold a writable file: then it is written in
    // place, as the only way to save there.
    file.setDirectWriteFallback(true);
    if (!file.open(QIODevice::WriteOnly)) {
        error = file.errorString().toStdString();
        return false;
    }
    const qint64 size = static_cast<qint64>(bytes.size());
    if (file.write(bytes.data(), size) != size || !file.commit()) {
        error = file.errorString().toStdString();
        return false;
    }
    return true;
}

} // namespace datafiles
