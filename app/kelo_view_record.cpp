// The view's part in keeping readings: the recording of each run, Export CSV, the recordings
// folder, and the hint shown while a run gets no data.
#include "app/kelo_view.h"

#include "app/data_file_dialogs.h"
#include "app/form_zoom.h"
#include "app/viewer_windows.h"
#include "datafiles/csv_rows.h"
#include "datafiles/recording.h"
#include "platform/kelo_settings.h"
#include "platform/message_box.h"
#include "resources/ids.h"

#include <QDesktopServices>
#include <QDir>
#include <QFile>
#include <QLabel>
#include <QPalette>
#include <QTimer>
#include <QUrl>

void CKeloView::CreateRecorder() {
    m_recorder =
        std::make_unique<CRecordingFile>(RecordingsFolder(), [this](const std::string& text) {
            // Told from inside the tick; the box, whose modal loop ticks on, waits for it to end.
            QTimer::singleShot(0, this, [text] { KeloMessageBox(text); });
        });
    m_recorder->SetEnabled(Profile::GetInt("Recording", "Enabled", 1) != 0);
    AddSampleListener(m_recorder.get());
}

bool CKeloView::OnUpdateCommand(int id, CCmdUI& ui) const {
    switch (id) {
    case ID_RECORDING:
        ui.SetCheck(m_recorder && m_recorder->Enabled());
        return true;
    case ID_FILE_RECORDINGS:
    case ID_FILE_OPEN_RECORDING:
        return true;
    // The form's buttons are always enabled; their menu items show whether they are on.
    case IDC_REL:
        ui.SetCheck(m_bRel != 0);
        return true;
    case IDC_PEAK_HOLD:
        ui.SetCheck(m_bPeakHold != 0);
        return true;
    case IDC_MIN_MAX:
        ui.SetCheck(m_bMinMax != 0);
        return true;
    case IDC_DB:
        ui.SetCheck(m_bDb != 0);
        return true;
    default:
        if (m_zoom && m_zoom->OnUpdateCommand(id, ui))
            return true;
        return CKeloCore::OnUpdateCommand(id, ui);
    }
}

bool CKeloView::OnCommand(int id) {
    switch (id) {
    case ID_RECORDING:
        OnRecording();
        return true;
    case ID_FILE_RECORDINGS:
        OnFileRecordings();
        return true;
    case ID_FILE_OPEN_RECORDING:
        OnFileOpenRecording();
        return true;
    default: {
        if (m_zoom && m_zoom->OnCommand(id))
            return true;
        const bool handled = CKeloCore::OnCommand(id);
        UpdateLimitPane();
        ShowFormButtonStates();
        return handled;
    }
    }
}

void CKeloView::OnRecording() {
    if (!m_recorder)
        return;
    m_recorder->SetEnabled(!m_recorder->Enabled());
    Profile::WriteInt("Recording", "Enabled", m_recorder->Enabled() ? 1 : 0);
}

void CKeloView::OnFileRecordings() {
    const QString folder = QFile::decodeName(QByteArray::fromStdString(RecordingsFolder()));
    QDir().mkpath(folder);
    if (!QDesktopServices::openUrl(QUrl::fromLocalFile(folder)))
        KeloMessageBox("The recordings are in " + QFile::encodeName(folder).toStdString());
}

void CKeloView::OnFileOpenRecording() {
    // Beside the measurement windows, and closed with the program.
    QWidget* owner = window();
    ChooseRecordingToOpen(this, NewestRecording(), [this, owner](const QString& path) {
        return OpenViewer(path, owner, m_limitWatch.InForce()) != nullptr;
    });
}

void CKeloView::OnFileExportCsv() {
    ChooseCsvToSave(this, [this](const QString& path, bool spreadsheet) {
        return ExportCsvFile(QFile::encodeName(path).toStdString(),
                             spreadsheet ? datafiles::CsvStyle::Spreadsheet
                                         : datafiles::CsvStyle::Plain);
    });
}

void CKeloView::CreateNoDataHint() {
    // Below the big figure, inside the graph area, where the eye waits for a reading.
    m_noDataHint = new QLabel(m_form);
    m_noDataHint->setObjectName(QStringLiteral("noDataHint"));
    m_noDataHint->setTextFormat(Qt::PlainText);
    m_noDataHint->setWordWrap(true);
    m_noDataHint->setAlignment(Qt::AlignHCenter | Qt::AlignTop);
    m_noDataHint->setGeometry(DialogRectToPixels(93, 95, 255, 23));
    QPalette palette = m_noDataHint->palette();
    palette.setColor(QPalette::Window, QColor(0, 255, 0));
    palette.setColor(QPalette::WindowText, QColor(0, 0, 0));
    m_noDataHint->setPalette(palette);
    m_noDataHint->setAutoFillBackground(true);
    m_noDataHint->hide();
}

void CKeloView::ShowNoDataHint(std::string_view text) {
    if (!m_noDataHint)
        return;
    m_noDataHint->setText(QFile::decodeName(QByteArray(text.data(), qsizetype(text.size()))));
    m_noDataHint->setVisible(!text.empty());
    if (!text.empty())
        m_noDataHint->raise();
}
