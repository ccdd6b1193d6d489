#include "app/data_file_dialogs.h"

#include <QFileDialog>

namespace {

struct DialogRecord {
    QString path;
    QString filter;
};

QString Choose(QWidget* parent, DialogRecord& record, const QStringList& filters, bool save) {
    QFileDialog dialog(parent);
    // The toolkit's own dialog, the same on every desktop.
    dialog.setOption(QFileDialog::DontUseNativeDialog);
    dialog.setAcceptMode(save ? QFileDialog::AcceptSave : QFileDialog::AcceptOpen);
    dialog.setFileMode(save ? QFileDialog::AnyFile : QFileDialog::ExistingFile);
    dialog.setNameFilters(filters);
    dialog.setDefaultSuffix(QStringLiteral("kvd"));
    if (!record.filter.isEmpty())
        dialog.selectNameFilter(record.filter);
    if (!record.path.isEmpty())
        dialog.selectFile(record.path);
    if (dialog.exec() != QDialog::Accepted || dialog.selectedFiles().isEmpty())
        return {};
    record.path = dialog.selectedFiles().first();
    record.filter = dialog.selectedNameFilter();
    return record.path;
}

} // namespace

QString ChooseFileToOpen(QWidget* parent) {
    static DialogRecord record;
    return Choose(parent, record,
                  {QStringLiteral("Pirandel 2 Files (*.kvd)"), QStringLiteral("All Files (*.*)")},
                  false);
}

QString ChooseFileToSave(QWidget* parent) {
    static DialogRecord record;
    return Choose(parent, record, {QStringLiteral("Pirandel 2 Files (*.kvd)")}, true);
}
