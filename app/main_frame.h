#pragma once

#include "platform/command_target.h"

#include <QByteArray>
#include <QList>
#include <QMainWindow>
#include <QPointer>

#include <map>
#include <memory>
#include <string>
#include <string_view>
#include <vector>

#include "app/help_window.h"
#include "app/view_host.h"
class CKeloView;
class CPublishHub;
class QLabel;
class QMdiArea;
class QMdiSubWindow;
class QMenu;
class QStatusBar;
class QTimer;
class QToolBar;

// The main window: toolbar, five-pane status bar, the measurement windows as MDI children,
// the menus, the accelerators, command routing and the update pass.
class CMainFrame : public QMainWindow, public CCmdTarget, public CViewHost {
    Q_OBJECT
public:
    // Where a command goes, in turn: the active view, its document, its child frame, the
    // application, this window.
    std::vector<CCmdTarget*> RouteTargets() const;
    // app: the last stop of the command route; recentFiles: the MRU list the File menu shows.
    // Both outlive the frame.
    CMainFrame(CCmdTarget* app, const QList<QByteArray>* recentFiles);
    ~CMainFrame() override;

    // Creates the window from resource 2; false when any part of it could not be made.
    bool LoadFrame();

    QMdiArea* MdiArea() const { return m_mdiArea; }
    QToolBar* ToolBar() const { return m_wndToolBar; }
    QStatusBar* StatusBar() const { return m_wndStatusBar; }
    CKeloView* ActiveView() const override;
    std::vector<CKeloView*> Views() const;

    // The shared way to write status panes 59143..59146; false for an unknown indicator.
    bool SetStatusPaneText(int indicatorId, std::string_view text) override;
    QString StatusPaneText(int indicatorId) const;
    void SetStatusPaneTip(int indicatorId, const QString& tip) override;
    QString PromptText() const;
    QLabel* PublishPane() const { return m_publishPane; }

    // Menu 2 while no measurement window exists, menu 3 while one does.
    void ShowMenu(int resourceId);
    int MenuShown() const { return m_nMenuShown; }

    // Carries out id along the route view, document, application, main window, after asking
    // its update rule; false when nobody handles it or the rule disables it.
    bool Route(int id);
    // The routed update rule of id; disabled when nothing on the route handles it.
    CCmdUI QueryCommand(int id) const;
    // Sets enabled and checked on every menu item and toolbar button from its rule.
    void RunUpdatePass() override;

    // Help: the guide beside the program, at its index or on its page about help.
    void OnHelpIndex();
    void OnHelpUsing();
    CHelpWindow* HelpWindow() const { return m_helpWindow; }

    bool OnUpdateCommand(int id, CCmdUI& ui) const override;
    bool OnCommand(int id) override;

    // A measurement window came or went: the menu follows.
    void OnChildrenChanged();

    // Where every measurement window's samples are published; none before LoadFrame.
    CPublishHub* Publishing() const override { return m_publish.get(); }

    // Closing any measurement window ends the program: each window, first the one named, asks
    // about its unsaved log. False when the user kept one, and then no window is to close.
    bool SaveAllModified(CKeloView* first = nullptr) override;
    void OnViewGone() override;

signals:
    // A routed command passed its rule and was carried out.
    void CommandExecuted(int id);

protected:
    void showEvent(QShowEvent* event) override;
    void closeEvent(QCloseEvent* event) override;
    bool eventFilter(QObject* watched, QEvent* event) override;

private:
    // 640 x 480 is the whole window: once the window manager's frame is known, the client
    // gives way to it, and the window is centred again.
    void FitFrameToOuterSize();
    bool m_bOuterSizeFitted = false;
    void PreCreateWindow();
    bool CreateToolBar();
    bool CreateStatusBar();
    void HookMenu(QMenu* menu);
    void UpdateRecentFileItems(QMenu* menu);
    // The Window menu lists the open windows, each with its port and file.
    void UpdateWindowItems(QMenu* menu);
    static bool IsWindowItem(int id);
    static QString WindowItemText(int index, const CKeloView* view);
    void ShowIdlePrompt();
    // The idle prompt with what publishing had to drop, while no menu prompt is shown.
    void ShowPublishNote();
    // The publishing pane, and the news of a server away or back in the prompt line.
    void UpdatePublishing();
    QLabel* Pane(int indicatorId) const;

    CCmdTarget* m_app;
    const QList<QByteArray>* m_recentFiles;
    QStatusBar* m_wndStatusBar = nullptr;
    QToolBar* m_wndToolBar = nullptr;
    QMdiArea* m_mdiArea = nullptr;
    QLabel* m_promptPane = nullptr;
    std::vector<QLabel*> m_panes;
    QLabel* m_publishPane = nullptr;
    bool m_bIdlePromptShown = true; // no menu item's prompt is in the prompt line
    // Of each server: that it is away, or back, shown beside the idle prompt. A server back is
    // told for some status ticks.
    struct PublishNews {
        std::string text;
        bool back = false;
        int ticks = 0;
    };
    std::map<std::string, PublishNews> m_publishNews; // by the server's kind, "mqtt"
    QTimer* m_statusTimer = nullptr;
    QPointer<CHelpWindow> m_helpWindow;
    std::vector<QMenu*> m_menus;
    int m_nMenuShown = 0;
    bool m_bUpdating = false;
    std::unique_ptr<CPublishHub> m_publish;
};
