#include "app/data_file_dialogs.h"

#include <QFileDialog>
#include <QFileInfo>
#include <QFileSystemModel>

namespace {

struct DialogRecord {
    QString path;
    QString filter;
};

const QString kKvdFilter = QStringLiteral("Pirandel 2 Files (*.kvd)");
const QString kAllFilter = QStringLiteral("All Files (*.*)");
const QString kCsvFilter = QStringLiteral("CSV Files (*.csv)");

// "*.*" stands for every file, as it does where the filter comes from; a plain wildcard match
// would hide the names without a dot.
void ListEveryFileUnder(QFileDialog& dialog, const QString& filter) {
    if (filter != kAllFilter)
        return;
    if (auto* model = dialog.findChild<QFileSystemModel*>())
        model->setNameFilters({QStringLiteral("*")});
}

// The file the dialog accepted, with ".kvd" (or the suffix) where Open was given a name
// without one that does not exist.
QString AcceptedPath(const QFileDialog& dialog, bool save) {
    if (dialog.selectedFiles().isEmpty())
        return {};
    QString path = dialog.selectedFiles().first();
    if (!save && !QFileInfo::exists(path) && QFileInfo(path).suffix().isEmpty())
        path += QStringLiteral(".kvd");
    return path;
}

bool Choose(QWidget* parent, DialogRecord& record, const QStringList& filters, bool save,
            const std::function<bool(const QString&)>& use,
            const QString& suffix = QStringLiteral("kvd")) {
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
        const QString path = AcceptedPath(dialog, save);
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

bool ChooseCsvToSave(QWidget* parent, const std::function<bool(const QString&)>& use) {
    static DialogRecord record;
    return Choose(parent, record, {kCsvFilter}, true, use, QStringLiteral("csv"));
}
