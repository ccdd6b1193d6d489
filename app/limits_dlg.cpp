/*
 * Shows the limit settings in a modal dialog and writes them back after OK. AddRows makes a low
 * and a high field for each row and returns them in row order, so one index means the same row in
 * LimitRows, in the fields and in the settings' texts. OK runs FirstFault over the fields, and a
 * fault keeps the dialog open. The settings are written once the dialog has been accepted, so
 * Cancel leaves them as they were.
 */
#include "app/limits_dlg.h"

#include "acquisition/limit_settings.h"
#include "widgets/display_text.h"

#include <QCheckBox>
#include <QDialog>
#include <QDialogButtonBox>
#include <QGridLayout>
#include <QLabel>
#include <QLineEdit>
#include <QPalette>
#include <QPushButton>
#include <QVBoxLayout>

#include <array>

namespace {

// The two fields of one row. The dialog is their Qt parent and deletes them, so the pointers hold
// while it lives.
struct RowEdits {
    QLineEdit* low = nullptr;
    QLineEdit* high = nullptr;
};

QLineEdit* LimitEdit(QDialog* dialog, const LimitRow& row, const char* end,
                     const std::string& text) {
    auto* edit = new QLineEdit(QString::fromStdString(text), dialog);
    // The end comes before the key, so the two fields of a row get different names: key "x" gives
    // "low_x" and "high_x".
    edit->setObjectName(QString::fromLatin1(end) + "_" +
                        QString::fromLatin1(row.key.data(), qsizetype(row.key.size())));
    edit->setAccessibleName(FromWin1253(LimitRowLabel(row)) + " " + end + " limit");
    edit->setMaximumWidth(110);
    return edit;
}

std::array<RowEdits, kLimitRowCount> AddRows(QDialog* dialog, QGridLayout* grid,
                                             const LimitSettings& s) {
    grid->addWidget(new QLabel("Function", dialog), 0, 0);
    grid->addWidget(new QLabel("Low", dialog), 0, 1);
    grid->addWidget(new QLabel("High", dialog), 0, 2);
    std::array<RowEdits, kLimitRowCount> edits;
    for (std::size_t i = 0; i < kLimitRowCount; ++i) {
        const LimitRow& row = LimitRows()[i];
        const std::string_view label = LimitRowLabel(row);
        // Grid row 0 holds the headings, so the first limit row goes to grid row 1.
        const int r = static_cast<int>(i) + 1;
        grid->addWidget(new QLabel(FromWin1253(label), dialog), r, 0);
        edits[i].low = LimitEdit(dialog, row, "low", s.texts[i].low);
        edits[i].high = LimitEdit(dialog, row, "high", s.texts[i].high);
        grid->addWidget(edits[i].low, r, 1);
        grid->addWidget(edits[i].high, r, 2);
        grid->addWidget(
            new QLabel(QString::fromUtf8(row.unit.data(), qsizetype(row.unit.size())), dialog), r,
            3);
    }
    return edits;
}

// A field holding nothing but blanks counts as empty. The check and the final save both read the
// fields through here, so the stored text is the text that was checked.
LimitTexts TextsOf(const RowEdits& e) {
    return {e.low->text().trimmed().toStdString(), e.high->text().trimmed().toStdString()};
}

// The first row that does not check: its sentence, and the field to put right.
QLineEdit* FirstFault(const std::array<RowEdits, kLimitRowCount>& edits, QString& sentence) {
    for (std::size_t i = 0; i < kLimitRowCount; ++i) {
        const LimitRow& row = LimitRows()[i];
        const LimitTexts texts = TextsOf(edits[i]);
        LimitBand band;
        const std::string problem = CheckLimitTexts(row, texts, band);
        if (problem.empty())
            continue;
        sentence = QString::fromStdString(problem);
        // The high field is returned when it alone does not parse. A bad low field, two bad
        // fields, or two that parse but are refused as a pair lead to the low field.
        if (ParseLimitText(texts.low, row, "low").ok && !ParseLimitText(texts.high, row, "high").ok)
            return edits[i].high;
        return edits[i].low;
    }
    return nullptr;
}

QLabel* ErrorLabel(QDialog* dialog) {
    auto* error = new QLabel(dialog);
    error->setObjectName("limitsError");
    error->setWordWrap(true);
    // Plain text keeps a character such as < in a message from being read as markup.
    error->setTextFormat(Qt::PlainText);
    QPalette palette = error->palette();
    palette.setColor(QPalette::WindowText, QColor(200, 0, 0));
    error->setPalette(palette);
    error->hide();
    return error;
}

} // namespace

bool RunLimitsDialog(QWidget* parent, LimitSettings& s) {
    QDialog dialog(parent);
    dialog.setObjectName("limitsDialog");
    dialog.setWindowTitle("Limits");
    auto* on = new QCheckBox("&Limits on", &dialog);
    on->setObjectName("limitsOn");
    on->setChecked(s.bEnabled);
    auto* beep = new QCheckBox("&Beep once when a reading goes out of its limits", &dialog);
    beep->setObjectName("limitsBeep");
    beep->setChecked(s.bBeep);
    auto* grid = new QGridLayout;
    // Sixteen rows fit a small screen only when close together.
    grid->setVerticalSpacing(1);
    const std::array<RowEdits, kLimitRowCount> edits = AddRows(&dialog, grid, s);
    auto* note = new QLabel("Either limit may be empty. Numbers take SI prefixes: 4.75, 990, 1k, "
                            "10m, 4.7u. A reading over range is out.",
                            &dialog);
    note->setWordWrap(true);
    QLabel* error = ErrorLabel(&dialog);
    auto* buttons = new QDialogButtonBox(QDialogButtonBox::Ok | QDialogButtonBox::Cancel, &dialog);
    // The lambda refers to locals of this function; it runs inside exec, while they still exist.
    QObject::connect(buttons, &QDialogButtonBox::accepted, &dialog, [&] {
        QString sentence;
        if (QLineEdit* fault = FirstFault(edits, sentence)) {
            error->setText(sentence);
            error->show();
            fault->setFocus();
            fault->selectAll();
            return;
        }
        dialog.accept();
    });
    QObject::connect(buttons, &QDialogButtonBox::rejected, &dialog, &QDialog::reject);
    auto* layout = new QVBoxLayout(&dialog);
    layout->addWidget(on);
    layout->addWidget(beep);
    // The grid was made without a parent; the outer layout takes ownership of it here.
    layout->addLayout(grid);
    layout->addWidget(note);
    layout->addWidget(error);
    layout->addWidget(buttons);
    if (dialog.exec() != QDialog::Accepted)
        return false;
    s.bEnabled = on->isChecked();
    s.bBeep = beep->isChecked();
    // The fields can still be read after exec, since the dialog is a local that lives until the
    // return.
    for (std::size_t i = 0; i < kLimitRowCount; ++i)
        s.texts[i] = TextsOf(edits[i]);
    return true;
}
