// Open and Save through their dialogs, and the questions before a run's log could be lost.
#include "app/kelo_view.h"

#include "app/data_file_dialogs.h"
#include "app/kelo_doc.h"
#include "platform/message_box.h"
#include "widgets/display_text.h"

#include <QFile>
#include <QMessageBox>
#include <QPushButton>

namespace {

// The toolkit's own button texts carry no mnemonic on every platform theme; a keyboard user
// answers with Alt and the letter.
void GiveMnemonics(QMessageBox& box) {
    const struct {
        QMessageBox::StandardButton button;
        const char* text;
    } kTexts[] = {{QMessageBox::Save, "&Save"},
                  {QMessageBox::Discard, "&Discard"},
                  {QMessageBox::Cancel, "&Cancel"},
                  {QMessageBox::Yes, "&Yes"},
                  {QMessageBox::No, "&No"}};
    // One table serves both boxes: button() returns null for a standard button the box does not
    // have, and that entry is skipped.
    for (const auto& t : kTexts)
        if (QAbstractButton* b = box.button(t.button))
            b->setText(FromWin1253(t.text));
}

} // namespace

void CKeloView::OnFileOpen() {
    // A paused run and an opened file never share the log: opening ends the run.
    if (m_core.m_bRunning != 0) {
        QMessageBox box(
            QMessageBox::Question, FromWin1253(kAppTitle),
            QStringLiteral("The run is paused. Opening a file stops it, and the file takes the "
                           "place of its log.\n\nStop the run and open a file?"),
            QMessageBox::Yes | QMessageBox::No, this);
        GiveMnemonics(box);
        box.setDefaultButton(QMessageBox::Yes);
        // Anything but Yes leaves the paused run and its log as they are, and the file dialog does
        // not appear.
        if (box.exec() != QMessageBox::Yes)
            return;
    }
    // The dialog helper gets the opening step as a callback, which hands the chosen path to the
    // core as bytes in the platform's file name encoding.
    ChooseFileToOpen(this, [this](const QString& path) {
        return m_core.OpenDataFile(QFile::encodeName(path).toStdString());
    });
}

void CKeloView::OnFileSave() {
    SaveWithDialog();
}

// The result is the helper's own, and SaveModified relies on it to decide whether the window may
// close.
bool CKeloView::SaveWithDialog() {
    return ChooseFileToSave(this, [this](const QString& path) {
        return m_core.SaveDataFile(QFile::encodeName(path).toStdString());
    });
}

// True lets the close go on. Save or Discard is remembered in m_bCloseAnswered, so asking again
// during the same close returns at once; ForgetCloseAnswer makes the question come back.
bool CKeloView::SaveModified() {
    if (m_bCloseAnswered || !m_core.HasUnsavedData())
        return true;
    const QString window = m_pDocument ? m_pDocument->GetTitle().trimmed() : QString();
    const int lines = m_core.LogLineCount();
    // The view mode is tested before the line count, so in mode 2 the text speaks of the dump
    // whatever the log holds. Otherwise one line gets the singular wording, and 12 lines give
    // "holds 12 lines".
    const QString text =
        m_core.m_nViewMode == 2
            ? QStringLiteral("The logic dump in window %1 was never saved.\n\nSave it before "
                             "closing?")
                  .arg(window)
        : lines == 1
            ? QStringLiteral("The log of window %1 holds a line that was never saved.\n\nSave "
                             "it before closing?")
                  .arg(window)
            : QStringLiteral("The log of window %1 holds %2 lines that were never saved.\n\n"
                             "Save them before closing?")
                  .arg(window)
                  .arg(lines);
    QMessageBox box(QMessageBox::Warning, FromWin1253(kAppTitle), text,
                    QMessageBox::Save | QMessageBox::Discard | QMessageBox::Cancel, this);
    GiveMnemonics(box);
    box.setDefaultButton(QMessageBox::Save);
    // Escape counts as Cancel, so dismissing the box cannot discard data.
    box.setEscapeButton(QMessageBox::Cancel);
    switch (box.exec()) {
    case QMessageBox::Save:
        // A cancelled or failed save leaves the flag false: the window stays open and the next
        // close asks again.
        m_bCloseAnswered = SaveWithDialog();
        return m_bCloseAnswered;
    case QMessageBox::Discard:
        m_bCloseAnswered = true;
        return true;
    // Cancel records no answer, so the question is put again at the next close.
    default:
        return false;
    }
}
