#pragma once

// The window of a long run: the plot with its legend, a scroll bar for time, the cursors and
// the statistics of the visible range, exports, and the file followed as it grows.

#include "acquisition/limits.h"
#include "viewer/run_model.h"
#include "viewer/view_range.h"

#include <QMainWindow>
#include <QString>

#include <functional>
#include <memory>
#include <vector>

class CRunPlot;
class QCheckBox;
class QFileSystemWatcher;
class QHBoxLayout;
class QLabel;
class QScrollBar;
class QTimer;

class CViewerWindow : public QMainWindow {
    Q_OBJECT
public:
    using Use = std::function<bool(const QString& path)>;
    // The file dialogs are the program's own; the viewer asks through these.
    struct Dialogs {
        std::function<bool(QWidget* parent, const Use& use)> openRecording;
        std::function<bool(QWidget* parent, const QString& filter, const QString& suffix,
                           const Use& use)>
            saveExport;
    };

    explicit CViewerWindow(Dialogs dialogs, QWidget* parent = nullptr);
    ~CViewerWindow() override;

    // Reads the file and shows the whole run; false with one sentence when it is no run, and
    // the window then shows what it showed before.
    bool Load(const QString& path, QString& refusal);
    const QString& Path() const { return m_path; }
    // The limits in force: each function's band is drawn in its lane and counted in its
    // statistics; kept for the traces that come.
    void SetLimits(const Limits& limits);

    // Takes what the file grew by since; the watcher and a slow timer call it.
    void Follow();

    const viewer::RunModel& Model() const { return *m_model; }
    viewer::ViewRange& Range() { return m_range; }
    CRunPlot* Plot() const { return m_plot; }
    QScrollBar* TimeScrollBar() const { return m_scroll; }
    QCheckBox* LegendBox(std::size_t trace) const;
    // What was skipped and why, said once when the file was opened.
    QString Note() const;
    QString StatsText() const;
    QString CursorText() const;
    QString HoverText() const;

    bool ExportPng(const QString& path, QString& error) const;
    bool ExportSvg(const QString& path, QString& error) const;
    // The rows of the visible range of the shown traces, with a recording's columns.
    bool ExportCsv(const QString& path, QString& error) const;

    bool OnCommand(int id);

signals:
    // The file grew and the new rows are in the model.
    void Grew();

private:
    void BuildMenus();
    void BuildLegend();
    void Refresh();
    void SyncScrollBar();
    void OnScroll(int value);
    void ShowError(const QString& text);
    void Watch();

    void ApplyLimits();
    // The three exports, each through its own save dialog; false for another id.
    bool OnExport(int id);

    Dialogs m_dialogs;
    Limits m_limits;
    std::unique_ptr<viewer::RunModel> m_model;
    viewer::ViewRange m_range;
    QString m_path;
    CRunPlot* m_plot = nullptr;
    QScrollBar* m_scroll = nullptr;
    QHBoxLayout* m_legendRow = nullptr;
    std::vector<QCheckBox*> m_legend;
    QLabel* m_cursorLabel = nullptr;
    QLabel* m_statsLabel = nullptr;
    QLabel* m_hoverLabel = nullptr;
    QLabel* m_noteLabel = nullptr;
    QFileSystemWatcher* m_watcher = nullptr;
    QTimer* m_followTimer = nullptr;
    bool m_bSyncing = false;
};
