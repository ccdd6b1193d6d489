// The viewer's commands: opening another run, the exports, the view's moves.
#include "viewer/viewer_window.h"

#include "platform/message_box.h"
#include "platform/whole_file.h"
#include "resources/ids.h"
#include "viewer/run_plot.h"
#include "viewer/viewer_export.h"

#include <QBuffer>
#include <QFile>
#include <QImage>
#include <QPainter>
#include <QSvgGenerator>

using namespace viewer;

namespace {

// The path in the encoding the system uses for file names, for functions that take a std::string.
std::string Local(const QString& path) {
    return QFile::encodeName(path).toStdString();
}

// Every file the program writes goes through the safe writer.
bool WriteBytes(const QString& path, std::string_view bytes, QString& error) {
    std::string why;
    if (WriteWholeFile(Local(path), bytes, why))
        return true;
    error = QString::fromStdString(why);
    return false;
}

} // namespace

bool CViewerWindow::ExportPng(const QString& path, QString& error) const {
    // The picture has the plot's size on the screen, so it shows what the window shows.
    QImage image(m_plot->size(), QImage::Format_RGB32);
    {
        // The painter must be gone before the image is saved, which the inner scope sees to.
        QPainter painter(&image);
        m_plot->Paint(painter, image.size());
    }
    QByteArray bytes;
    // Encoded in memory first: if that fails, nothing has been written to path.
    QBuffer buffer(&bytes);
    buffer.open(QIODevice::WriteOnly);
    if (!image.save(&buffer, "PNG")) {
        error = QStringLiteral("the picture could not be encoded");
        return false;
    }
    return WriteBytes(path, std::string_view(bytes.constData(), std::size_t(bytes.size())), error);
}

bool CViewerWindow::ExportSvg(const QString& path, QString& error) const {
    QByteArray bytes;
    QBuffer buffer(&bytes);
    buffer.open(QIODevice::WriteOnly);
    QSvgGenerator svg;
    svg.setOutputDevice(&buffer);
    svg.setSize(m_plot->size());
    // The same size for picture and view box makes one SVG unit one pixel of the plot.
    svg.setViewBox(QRect(QPoint(0, 0), m_plot->size()));
    svg.setTitle(windowTitle());
    svg.setDescription(QStringLiteral("Pirandel 2"));
    {
        // QSvgGenerator writes its document out when painting ends, so bytes is complete only
        // after this scope closes.
        QPainter painter(&svg);
        m_plot->Paint(painter, m_plot->size());
    }
    return WriteBytes(path, std::string_view(bytes.constData(), std::size_t(bytes.size())), error);
}

// The model gives the row numbers, but the text of the rows comes from the file, read again here.
// A hidden trace's rows stay out, as RowsWithin goes by the plot's flags.
bool CViewerWindow::ExportCsv(const QString& path, QString& error) const {
    std::string file, why;
    if (!ReadWholeFile(Local(m_path), file, why)) {
        error = QString::fromStdString(why);
        return false;
    }
    const auto rows = RowsWithin(*m_model, m_plot->Shown(), m_range.Start(), m_range.End());
    return WriteBytes(path, CsvOfRows(*m_model, file, rows), error);
}

// Looks the id up in a table, so a new export needs only a row and a method of the same signature.
// True means that the dialog was asked, not that a file was written.
bool CViewerWindow::OnExport(int id) {
    using Export = bool (CViewerWindow::*)(const QString&, QString&) const;
    const struct {
        int id;
        const char* filter;
        const char* suffix;
        Export write;
    } exports[] = {
        {ID_VIEWER_EXPORT_PNG, "PNG Images (*.png)", "png", &CViewerWindow::ExportPng},
        {ID_VIEWER_EXPORT_SVG, "SVG Drawings (*.svg)", "svg", &CViewerWindow::ExportSvg},
        {ID_VIEWER_EXPORT_CSV, "CSV Files (*.csv)", "csv", &CViewerWindow::ExportCsv},
    };
    for (const auto& e : exports) {
        if (e.id != id)
            continue;
        // With no file loaded or no dialog to ask, the command counts as not handled.
        if (m_path.isEmpty() || !m_dialogs.saveExport)
            return false;
        // The lambda refers to an entry of the table in this call, so saveExport must use it
        // before it returns and not keep it.
        m_dialogs.saveExport(
            this, QString::fromLatin1(e.filter), QString::fromLatin1(e.suffix),
            [this, &e](const QString& path) {
                QString error;
                if ((this->*e.write)(path, error))
                    return true;
                // The sentence below adds its own full stop: "disk full." is cut to "disk full"
                // first.
                while (error.endsWith(QLatin1Char('.')))
                    error.chop(1);
                ShowError(QStringLiteral("The export to %1 failed: %2.").arg(path, error));
                return false;
            });
        return true;
    }
    return false;
}

// Returns whether the id was handled. Commands given to the plot return at once; those that change
// m_range directly break out to the shared repaint and Refresh, because the range itself tells no
// widget that it moved.
bool CViewerWindow::OnCommand(int id) {
    if (OnExport(id))
        return true;
    switch (id) {
    case ID_FILE_OPEN_RECORDING:
        if (m_dialogs.openRecording)
            m_dialogs.openRecording(this, [this](const QString& path) {
                QString refusal;
                // The result goes back to the dialog; after a refusal the window still shows the
                // run it had.
                if (Load(path, refusal))
                    return true;
                ShowError(refusal);
                return false;
            });
        return true;
    case ID_VIEWER_CLOSE:
        close();
        return true;
    case ID_VIEWER_ZOOM_IN:
        m_plot->ZoomIn();
        return true;
    case ID_VIEWER_ZOOM_OUT:
        m_plot->ZoomOut();
        return true;
    case ID_VIEWER_WHOLE:
        m_range.Whole();
        break;
    case ID_VIEWER_NEWEST:
        m_range.Newest();
        break;
    case ID_VIEWER_UNDO_ZOOM:
        // With nothing to undo the range stays as it is, and the repaint below does no harm.
        m_range.Undo();
        break;
    case ID_VIEWER_CLEAR_CURSORS:
        m_plot->ClearCursors();
        return true;
    default:
        return false;
    }
    m_plot->update();
    Refresh();
    return true;
}
