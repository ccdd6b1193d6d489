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

QString Choose(QWidget* parent, DialogRecord& record, const QStringList& filters, bool save,
               const QString& suffix = QStringLiteral("kvd")) {
    QFileDialog dialog(parent);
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
    if (dialog.exec() != QDialog::Accepted || dialog.selectedFiles().isEmpty())
        return {};
    QString path = dialog.selectedFiles().first();
    // The default extension: a name typed without one that does not exist gets ".kvd".
    if (!save && !QFileInfo::exists(path) && QFileInfo(path).suffix().isEmpty())
        path += QStringLiteral(".kvd");
    record.path = path;
    record.filter = dialog.selectedNameFilter();
    return path;
}

} // namespace

QString ChooseFileToOpen(QWidget* parent) {
    static DialogRecord record;
    return Choose(parent, record, {kKvdFilter, kAllFilter}, false);
}

QString ChooseFileToSave(QWidget* parent) {
    static DialogRecord record;
    return Choose(parent, record, {kKvdFilter}, true);
}

QString ChooseCsvToSave(QWidget* parent) {
    static DialogRecord record;
    return Choose(parent, record, {kCsvFilter}, true, QStringLiteral("csv"));
}
