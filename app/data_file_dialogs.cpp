#include "app/data_file_dialogs.h"

#include <QFileDialog>
#include <QFileInfo>
#include <QFileSystemModel>

#include <map>

#include <utility>

namespace {

struct DialogRecord {
    QString path;
    QString filter;
};

FileDialogAnswer& Answer() {
    static FileDialogAnswer answer;
    return answer;
}

const QString kKvdFilter = QStringLiteral("Pirandel 2 Files (*.kvd)");
const QString kAllFilter = QStringLiteral("All Files (*.*)");
const QString kCsvFilter = QStringLiteral("CSV Files (*.csv)");
const QString kSpreadsheetCsvFilter = QStringLiteral("CSV Files for Spreadsheets, UTF-8 (*.csv)");

// "*.*" stands for every file, as it does where the filter comes from; a plain wildcard match
// would hide the names without a dot.
void ListEveryFileUnder(QFileDialog& dialog, const QString& filter) {
    if (filter != kAllFilter)
        return;
    if (auto* model = dialog.findChild<QFileSystemModel*>())
        model->setNameFilters({QStringLiteral("*")});
}

// The file chosen, with ".kvd" where Open was given a name without an extension that does not
// exist.
QString AcceptedPath(QString path, bool save) {
    if (!save && !path.isEmpty() && !QFileInfo::exists(path) && QFileInfo(path).suffix().isEmpty())
        path += QStringLiteral(".kvd");
    return path;
}

// A typed name taken as the Save dialog takes it: the suffix goes to a name without a dot.
QString WithDefaultSuffix(const QString& path, const QString& suffix) {
    const QFileInfo info(path);
    if (suffix.isEmpty() || info.fileName().contains(QLatin1Char('.')) || info.isDir())
        return path;
    return path + QLatin1Char('.') + suffix;
}

// The answer set for tests stands in for the dialog, from the same record.
bool ChooseByAnswer(DialogRecord& record, const FileDialogRequest& request,
                    const std::function<bool(const QString&)>& use) {
    const QString typed = Answer()(request);
    if (typed.isEmpty())
        return false;
    const QString path = AcceptedPath(
        request.save ? WithDefaultSuffix(typed, request.defaultSuffix) : typed, request.save);
    record.path = path;
    record.filter = request.filter;
    return use(path);
}

bool Choose(QWidget* parent, DialogRecord& record, const QStringList& filters, bool save,
            const std::function<bool(const QString&)>& use,
            const QString& suffix = QStringLiteral("kvd")) {
    if (Answer()) {
        const QString filter = filters.contains(record.filter) ? record.filter : filters.first();
        return ChooseByAnswer(record,
                              {save, filters, filter, record.path, save ? suffix : QString()}, use);
    }
    // Deleted once the window has painted what the file brought: on its way out the dialog
    // writes its history to the disk.
    auto& dialog = *new QFileDialog(parent);
    // The toolkit's own dialog, the same on every desktop.
    dialog.setOption(QFileDialog::DontUseNativeDialog);
    dialog.setAcceptMode(save ? QFileDialog::AcceptSave : QFileDialog::AcceptOpen);
    // Open takes a typed name that does not exist yet, so that ".kvd" can be tried after it.
    dialog.setFileMode(QFileDialog::AnyFile);
    dialog.setNameFilters(filters);
    if (save)
        dialog.setDefaultSuffix(suffix);
    QObject::connect(&dialog, &QFileDialog::filterSelected, &dialog,
                     [&dialog](const QString& filter) { ListEveryFileUnder(dialog, filter); });
    if (!record.filter.isEmpty())
        dialog.selectNameFilter(record.filter);
    ListEveryFileUnder(dialog, dialog.selectedNameFilter());
    if (!record.path.isEmpty())
        dialog.selectFile(record.path);
    // The file is used as soon as the dialog is gone, so that the window behind it paints once,
    // with what the file brought, and not first as it was.
    bool used = false;
    QObject::connect(&dialog, &QDialog::accepted, &dialog, [&] {
        const QString path = AcceptedPath(dialog.selectedFiles().value(0), save);
        if (path.isEmpty())
            return;
        record.path = path;
        record.filter = dialog.selectedNameFilter();
        used = use(path);
    });
    dialog.exec();
    dialog.deleteLater();
    return used;
}

} // namespace

bool ChooseFileToOpen(QWidget* parent, const std::function<bool(const QString&)>& use) {
    static DialogRecord record;
    return Choose(parent, record, {kKvdFilter, kAllFilter}, false, use);
}

bool ChooseFileToSave(QWidget* parent, const std::function<bool(const QString&)>& use) {
    static DialogRecord record;
    return Choose(parent, record, {kKvdFilter}, true, use);
}

bool ChooseCsvToSave(QWidget* parent,
                     const std::function<bool(const QString& path, bool spreadsheet)>& use) {
    static DialogRecord record;
    // The record holds the filter chosen by the time the file is used.
    return Choose(
        parent, record, {kCsvFilter, kSpreadsheetCsvFilter}, true,
        [&](const QString& path) { return use(path, record.filter == kSpreadsheetCsvFilter); },
        QStringLiteral("csv"));
}

bool ChooseRecordingToOpen(QWidget* parent, const QString& offered,
                           const std::function<bool(const QString&)>& use) {
    static DialogRecord record;
    if (record.path.isEmpty())
        record.path = offered;
    return Choose(parent, record, {QStringLiteral("Recordings (*.csv)"), kKvdFilter, kAllFilter},
                  false, use);
}

bool ChooseExportToSave(QWidget* parent, const QString& filter, const QString& suffix,
                        const std::function<bool(const QString&)>& use) {
    static std::map<QString, DialogRecord> records;
    return Choose(parent, records[filter], {filter}, true, use, suffix);
}

void SetFileDialogAnswer(FileDialogAnswer answer) {
    Answer() = std::move(answer);
}
