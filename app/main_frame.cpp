/*
 * The main window holds the measurement windows in an MDI area and connects menus, toolbar and
 * accelerators with whatever handles their commands. A chosen action's id goes to Route, which
 * asks the active view, its document, its child frame, the application and last the frame itself
 * until one knows it. RunUpdatePass puts the same question to the same targets to set each
 * action's enabled and checked state. A status timer repeats that pass and refreshes the
 * publishing pane and news. LoadFrame builds all this and has to succeed before the window is
 * used.
 */
#include "app/main_frame.h"

#include "app/child_frame.h"
#include "app/help_window.h"
#include "app/kelo_doc.h"
#include "app/kelo_view.h"
#include "app/publish_hub.h"
#include "publish/publish_status.h"
#include "resources/ids.h"
#include "resources/strings.h"
#include "resources/toolbar.h"
#include "widgets/display_text.h"
#include "widgets/menu_builder.h"
#include "widgets/resource_images.h"

#include <QCloseEvent>
#include <QFile>
#include <QFileInfo>
#include <QGuiApplication>
#include <QLabel>
#include <QMdiArea>
#include <QMdiSubWindow>
#include <QMenu>
#include <QMenuBar>
#include <QPointer>
#include <QScreen>
#include <QStatusBar>
#include <QTimer>
#include <QToolBar>

namespace {

// The size meant for the window with its frame. LoadFrame first applies it without the frame,
// whose thickness is not known yet, and FitFrameToOuterSize corrects that later.
constexpr QSize kFrameSize(640, 480);

// Centres the outer frame, so the result depends on the decorations known at the time;
// FitFrameToOuterSize therefore calls it again.
void CentreOnScreen(QWidget* w) {
    if (const QScreen* screen = QGuiApplication::primaryScreen()) {
        QRect frame = w->frameGeometry();
        frame.moveCenter(screen->availableGeometry().center());
        w->move(frame.topLeft());
    }
}

// An id without a string gives an empty text instead of passing a null pointer on.
QString Resource(int id) {
    return FromWin1253(StringResource(id) ? StringResource(id) : "");
}

// The old list showed each entry shortened to 30 characters, keeping the file name.
QString ShortRecentName(const QString& path) {
    constexpr int kMax = 30;
    if (path.size() <= kMax)
        return path;
    QString name = QFileInfo(path).fileName();
    // The prefix takes 4 characters: a name of 25 gets it and comes to 29, while one of 26 would
    // reach 30 and stands alone. A longer name is not cut.
    if (name.size() + 4 >= kMax)
        return name;
    return QStringLiteral(".../") + name;
}

// Searches depth first through the submenus and returns the first item with this id, or null. The
// pointer leads into the menu table itself, not to a copy.
const MenuEntry* FindEntry(std::span<const MenuEntry> entries, int id) {
    for (const MenuEntry& e : entries) {
        if (e.kind == MenuKind::Item && e.id == id)
            return &e;
        if (e.kind == MenuKind::Popup)
            if (const MenuEntry* found = FindEntry(e.Children(), id))
                return found;
    }
    return nullptr;
}

// The command's menu label without its mnemonic and key text: "&Open...\tCtrl+O" is "Open...".
QString ButtonName(int id) {
    const MenuEntry* e = FindEntry(DocumentMenu(), id);
    if (!e)
        return QString();
    QString name = FromWin1253(e->label).section(QLatin1Char('\t'), 0, 0);
    return name.remove(QLatin1Char('&'));
}

} // namespace

CMainFrame::CMainFrame(CCmdTarget* app, const QList<QByteArray>* recentFiles)
    : m_app(app), m_recentFiles(recentFiles) {}

// With m_bUpdating set, an update pass set off by the closing windows returns at once. Clearing
// m_mdiArea makes ActiveView and Views report no windows from then on. The help window was made
// without a parent, so it is deleted by hand.
CMainFrame::~CMainFrame() {
    // The measurement windows go while this is still a main frame: their views reach it.
    m_bUpdating = true;
    delete m_mdiArea;
    m_mdiArea = nullptr;
    if (m_helpWindow)
        delete m_helpWindow.data();
}

bool CMainFrame::LoadFrame() {
    setWindowTitle(Resource(IDR_MAINFRAME));
    setWindowIcon(AppIcon());
    PreCreateWindow();

    m_mdiArea = new QMdiArea(this);
    // Ctrl+Tab goes round all the windows in the order they were opened, not back and forth
    // between the last two.
    m_mdiArea->setActivationOrder(QMdiArea::CreationOrder);
    setCentralWidget(m_mdiArea);
    connect(m_mdiArea, &QMdiArea::subWindowActivated, this, [this] {
        // The status bar tells of the window in front.
        if (CKeloView* view = ActiveView())
            view->ShowStatusPanes();
        RunUpdatePass();
    });

    // The menu bar persists; its popups are rebuilt when the menu changes.
    menuBar();
    ShowMenu(IDR_MAINFRAME);
    for (QAction* a : InstallAccelerators(this, MainAccelerators()))
        connect(a, &QAction::triggered, this, [this, a] { Route(CommandId(a)); });

    // Both bars come before the timer, which is a child of the status bar and goes with it. A
    // toolbar icon that cannot be loaded is what makes this fail.
    if (!CreateToolBar() || !CreateStatusBar())
        return false;

    // 640 x 480 without moving, then centred on the desktop.
    resize(kFrameSize);
    CentreOnScreen(this);

    // Ticks of its own carry no work; they drive the update pass at least once a second.
    m_statusTimer = new QTimer(m_wndStatusBar);
    m_statusTimer->setInterval(kStatusTimerMs);
    connect(m_statusTimer, &QTimer::timeout, this, [this] {
        RunUpdatePass();
        UpdatePublishing();
        ShowPublishNote();
    });
    m_statusTimer->start();
    // Until the hub exists UpdatePublishing returns at once. The call after this shows the state
    // without waiting for the first tick.
    m_publish = std::make_unique<CPublishHub>();
    UpdatePublishing();

    setWindowTitle(Resource(IDR_MAINFRAME));
    return true;
}

// A first geometry, the upper half of the screen; LoadFrame replaces it with kFrameSize, centred.
void CMainFrame::PreCreateWindow() {
    if (const QScreen* screen = QGuiApplication::primaryScreen()) {
        const QRect r = screen->geometry();
        setGeometry(0, 0, r.width(), r.height() / 2);
    }
}

bool CMainFrame::CreateStatusBar() {
    m_wndStatusBar = new QStatusBar(this);
    m_wndStatusBar->setObjectName(QString::number(AFX_IDW_STATUS_BAR));
    m_wndStatusBar->setSizeGripEnabled(true);
    m_promptPane = new QLabel(Resource(AFX_IDS_IDLEMESSAGE), m_wndStatusBar);
    m_promptPane->setTextFormat(Qt::PlainText);
    // A long prompt is clipped; it must not widen the window.
    m_promptPane->setSizePolicy(QSizePolicy::Ignored, QSizePolicy::Preferred);
    m_wndStatusBar->addWidget(m_promptPane, 1);
    // Publishing is the program's, not a window's: one pane, there while publishing is set.
    m_publishPane = new QLabel(m_wndStatusBar);
    m_publishPane->setTextFormat(Qt::PlainText);
    m_publishPane->setObjectName(QString::number(ID_INDICATOR_PUBLISH));
    m_publishPane->setFrameStyle(QFrame::Panel | QFrame::Sunken);
    m_publishPane->setContentsMargins(2, 0, 2, 0);
    m_publishPane->setAccessibleName(QStringLiteral("Publishing"));
    m_publishPane->setMinimumWidth(
        QFontMetrics(m_wndStatusBar->font()).horizontalAdvance(Resource(ID_INDICATOR_PUBLISH)));
    m_publishPane->hide();
    m_wndStatusBar->addPermanentWidget(m_publishPane);
    // Each pane is as wide as its width text and never changes; a longer text is clipped.
    const QFontMetrics metrics(m_wndStatusBar->font());
    for (int id : kIndicators) {
        if (id == ID_SEPARATOR)
            continue; // the prompt pane, made above
        const QString widthText = Resource(id);
        auto* pane = new QLabel(widthText, m_wndStatusBar);
        pane->setTextFormat(Qt::PlainText);
        // Pane finds the label again by this property.
        pane->setProperty("indicatorId", id);
        pane->setFrameStyle(QFrame::Panel | QFrame::Sunken);
        pane->setContentsMargins(2, 0, 2, 0);
        // The frame on both sides, the two side margins of 2 set above, and the label's own margin
        // twice. With a frame of 1 and no margin that is 2 + 4 + 0 = 6, so a text 40 pixels wide
        // gets a pane of 46.
        const int frame = 2 * pane->frameWidth() + 4 + 2 * pane->margin();
        pane->setFixedWidth(metrics.horizontalAdvance(widthText) + frame);
        m_wndStatusBar->addPermanentWidget(pane);
        m_panes.push_back(pane);
    }
    setStatusBar(m_wndStatusBar);
    return true;
}

// Null for an id that has no pane. The prompt and publishing labels have members of their own and
// are not in m_panes.
QLabel* CMainFrame::Pane(int indicatorId) const {
    for (QLabel* pane : m_panes)
        if (pane->property("indicatorId").toInt() == indicatorId)
            return pane;
    return nullptr;
}

// True means that the pane exists, even when the text was already there and nothing was painted.
bool CMainFrame::SetStatusPaneText(int indicatorId, std::string_view text) {
    QLabel* pane = Pane(indicatorId);
    if (!pane)
        return false;
    // The file pane shows a file name, which is the system's own text, not the program's.
    const QString shown =
        indicatorId == ID_INDICATOR_FILE
            ? QFile::decodeName(QByteArray(text.data(), static_cast<qsizetype>(text.size())))
            : FromWin1253(text);
    // The same text again costs nothing: a repaint is a round trip to the X server.
    if (shown != pane->text()) {
        pane->setText(shown);
        // Paints now instead of at the next turn of the event loop, so the text appears even while
        // longer work holds the loop.
        pane->repaint();
    }
    return true;
}

void CMainFrame::SetStatusPaneTip(int indicatorId, const QString& tip) {
    if (QLabel* pane = Pane(indicatorId))
        pane->setToolTip(tip);
}

QString CMainFrame::StatusPaneText(int indicatorId) const {
    const QLabel* pane = Pane(indicatorId);
    return pane ? pane->text() : QString();
}

QString CMainFrame::PromptText() const {
    return m_promptPane ? m_promptPane->text() : QString();
}

void CMainFrame::ShowIdlePrompt() {
    if (!m_promptPane)
        return;
    // Fresh news of a server comes first, where a narrow window still shows its start; the
    // tip holds every part whole.
    QStringList news;
    for (const auto& [kind, item] : m_publishNews)
        news.append(QString::fromStdString(item.text));
    // The prompt reads news, idle message, note, while the tip leaves the idle message out. With
    // news A and note B the prompt is A, the message and B in one line, and the tip has A and B on
    // two lines.
    QStringList parts = news;
    parts.append(Resource(AFX_IDS_IDLEMESSAGE));
    if (const std::string note = m_publish ? m_publish->Note() : ""; !note.empty()) {
        parts.append(QString::fromStdString(note));
        news.append(parts.back());
    }
    m_promptPane->setText(parts.join(QStringLiteral("    ")));
    m_promptPane->setToolTip(news.join(QLatin1Char('\n')));
    // Tells ShowPublishNote that it may renew the prompt. Opening a menu or moving over an item
    // clears the flag, so the timer does not overwrite a command's prompt.
    m_bIdlePromptShown = true;
}

// Renews the pane and ages the news kept in m_publishNews; the prompt itself changes when
// ShowIdlePrompt next runs. It is called by the timer and after the publishing setup.
void CMainFrame::UpdatePublishing() {
    if (!m_publish || !m_publishPane)
        return;
    const std::vector<PublisherSummary> statuses = m_publish->Summaries();
    m_publishPane->setVisible(!statuses.empty());
    const QString text = QString::fromStdString(PublishPaneText(statuses));
    if (text != m_publishPane->text()) {
        m_publishPane->setText(text);
        m_publishPane->setAccessibleDescription(text);
    }
    m_publishPane->setToolTip(QString::fromStdString(PublishPaneTip(statuses)));
    // News of a server back goes after a while; news of one away stays while it is away.
    constexpr int kBackShownTicks = 30;
    // The test also does the counting: each call adds a tick to an item that is back and erases it
    // on the 31st. An item still away fails the first half of the test and is not counted. Both
    // branches yield the next iterator, so the loop has no step of its own.
    for (auto it = m_publishNews.begin(); it != m_publishNews.end();)
        it = it->second.back && ++it->second.ticks > kBackShownTicks ? m_publishNews.erase(it)
                                                                     : std::next(it);
    // The map keeps one item for each kind, so fresh news replaces the older and starts again at 0
    // ticks. Coming after the ageing loop, it gets its first tick at the next call.
    for (const CPublishHub::News& news : m_publish->Watch(std::chrono::steady_clock::now()))
        m_publishNews[news.kind] = {news.text, news.back, 0};
    // Last, so that it also drops what Watch has just added when no publisher is left.
    if (statuses.empty())
        m_publishNews.clear();
}

void CMainFrame::ShowPublishNote() {
    if (m_bIdlePromptShown)
        ShowIdlePrompt();
}

void CMainFrame::ShowMenu(int resourceId) {
    // Opening a second window asks for the same menu again; its popups are then left as they are.
    if (resourceId == m_nMenuShown)
        return;
    QMenuBar* bar = menuBar();
    bar->clear();
    // A popup may still be in the middle of its own signal when the menu changes; deleteLater lets
    // that signal return first.
    for (QMenu* old : m_menus)
        old->deleteLater();
    m_menus.clear();
    for (const MenuEntry& e : MenuResource(resourceId)) {
        if (e.kind != MenuKind::Popup)
            continue;
        QMenu* menu = bar->addMenu(FromWin1253(e.label));
        AddMenuEntries(menu, e.Children());
        m_menus.push_back(menu);
        // Hooked after its entries are in, because HookMenu goes down into the submenus it finds.
        HookMenu(menu);
    }
    m_nMenuShown = resourceId;
}

// Gives a popup and, by recursion, its submenus their behaviour: lists and states renewed on
// opening, prompts while the pointer moves, the idle prompt after closing, and routing of the
// choice.
void CMainFrame::HookMenu(QMenu* menu) {
    connect(menu, &QMenu::aboutToShow, this, [this, menu] {
        // A popup opens with nothing highlighted yet: no prompt from the menu left before.
        if (m_promptPane)
            m_promptPane->clear();
        m_bIdlePromptShown = false;
        // The lists are renewed before the update pass, so that the pass also sets the state of
        // the actions just added.
        UpdateRecentFileItems(menu);
        UpdateWindowItems(menu);
        RunUpdatePass();
    });
    connect(menu, &QMenu::hovered, this, [this](QAction* action) {
        const int id = CommandId(action);
        // The window items share one prompt, that of the first window id.
        const char* prompt = CommandPrompt(IsWindowItem(id) ? AFX_IDM_FIRST_MDICHILD : id);
        if (m_promptPane)
            m_promptPane->setText(FromWin1253(prompt ? prompt : ""));
        m_bIdlePromptShown = false;
    });
    connect(menu, &QMenu::aboutToHide, this, [this] {
        // Back to the idle prompt once no popup of the menu is open any more.
        QTimer::singleShot(0, this, [this] {
            // Asked one turn of the event loop later: during aboutToHide the closing popup is
            // still visible, and the next one along the menu bar may not be open yet.
            for (QMenu* m : m_menus)
                if (m->isVisible())
                    return;
            ShowIdlePrompt();
        });
    });
    connect(menu, &QMenu::triggered, this, [this, menu](QAction* action) {
        // Qt also tells every parent menu of a submenu's choice; the submenu routes it.
        if (!menu->actions().contains(action))
            return;
        // An id of 0 means that the action carries no command.
        if (const int id = CommandId(action))
            Route(id);
    });
    for (QAction* a : menu->actions())
        if (QMenu* sub = a->menu())
            HookMenu(sub);
}

void CMainFrame::UpdateRecentFileItems(QMenu* menu) {
    // The first entry takes the place of the greyed "Recent File"; the others follow it.
    QAction* first = nullptr;
    // Removes what the last opening added and keeps the first entry as the anchor. actions()
    // returns a copy of the list, so removing inside the loop does not disturb it.
    for (QAction* a : menu->actions()) {
        const int id = CommandId(a);
        if (id == ID_FILE_MRU_FILE1)
            first = a;
        else if (id > ID_FILE_MRU_FILE1 && id <= ID_FILE_MRU_FILE4) {
            menu->removeAction(a);
            a->deleteLater();
        }
    }
    if (!first || !m_recentFiles)
        return;
    QStringList files;
    for (const QByteArray& name : *m_recentFiles)
        files.append(QFile::decodeName(name)); // shown only; the bytes stay as they are
    if (files.isEmpty()) {
        first->setText(QStringLiteral("Recent File"));
        return;
    }
    first->setText(QStringLiteral("&1 ") + ShortRecentName(files[0]));
    const QList<QAction*> all = menu->actions();
    const qsizetype at = all.indexOf(first);
    // Each new entry goes in before the item that followed the first one, which keeps them in
    // order. Without such an item next is null, and insertAction appends.
    QAction* next = at + 1 < all.size() ? all[at + 1] : nullptr;
    // At most four files are listed. With three, i runs over 1 and 2 and adds "&2 " and "&3 ",
    // with ids 1 and 2 above that of the first entry.
    for (int i = 1; i < files.size() && i < 4; ++i) {
        auto* a = new QAction(QStringLiteral("&%1 ").arg(i + 1) + ShortRecentName(files[i]), menu);
        a->setData(ID_FILE_MRU_FILE1 + i);
        menu->insertAction(next, a);
    }
}

// The upper bound is excluded: the last window id is the first plus kMaxWindowItems less 1.
bool CMainFrame::IsWindowItem(int id) {
    return id >= AFX_IDM_FIRST_MDICHILD && id < AFX_IDM_FIRST_MDICHILD + kMaxWindowItems;
}

QString CMainFrame::WindowItemText(int index, const CKeloView* view) {
    // Each window with the port it reads and the file it shows: the same words as its panes.
    QString title = view->GetDocument() ? view->GetDocument()->GetTitle().trimmed() : QString();
    // A new window's title is its running number only.
    bool numbered = false;
    title.toInt(&numbered);
    if (numbered || title.isEmpty())
        title = QStringLiteral("Window ") + title;
    const QString device = view->StatusPaneTip(ID_INDICATOR_PORT);
    // For the first window, with title "2", port text P, no tip and file F, the item reads "&1
    // Window 2: P, F". The four texts go in by a single arg call, so a percent sign followed by a
    // digit in one of them is not taken for a place to fill.
    return QStringLiteral("&%1 %2: %3%4, %5")
        .arg(index + 1)
        .arg(title, view->StatusPaneTextOf(ID_INDICATOR_PORT),
             device.isEmpty() ? QString() : QStringLiteral(" (%1)").arg(device),
             view->StatusPaneTextOf(ID_INDICATOR_FILE));
}

void CMainFrame::UpdateWindowItems(QMenu* menu) {
    // The list follows the Window menu's own items, renewed each time the menu opens.
    bool isWindowMenu = false;
    for (QAction* a : menu->actions()) {
        const int id = CommandId(a);
        // The menu that holds the cascade command is the one that gets the window list.
        isWindowMenu = isWindowMenu || id == ID_WINDOW_CASCADE;
        if (IsWindowItem(id) || (a->isSeparator() && a->property("windowList").toBool())) {
            menu->removeAction(a);
            a->deleteLater();
        }
    }
    if (!isWindowMenu)
        return;
    const std::vector<CKeloView*> views = Views();
    if (views.empty())
        return;
    menu->addSeparator()->setProperty("windowList", true);
    for (std::size_t i = 0; i < views.size() && i < std::size_t{kMaxWindowItems}; ++i) {
        QAction* a = menu->addAction(WindowItemText(static_cast<int>(i), views[i]));
        // The id carries the window's position. OnUpdateCommand turns it back into an index into
        // Views, and OnCommand into one of the MDI area's list; the two agree as long as each
        // sub-window holds a CKeloView.
        a->setData(AFX_IDM_FIRST_MDICHILD + static_cast<int>(i));
    }
}

CKeloView* CMainFrame::ActiveView() const {
    if (!m_mdiArea)
        return nullptr;
    QMdiSubWindow* child = m_mdiArea->currentSubWindow();
    // When the MDI area has no current window, the last one in its list stands in, so that
    // commands still reach a view. Without windows the result is null.
    if (!child) {
        const QList<QMdiSubWindow*> all = m_mdiArea->subWindowList();
        if (all.isEmpty())
            return nullptr;
        child = all.last();
    }
    return qobject_cast<CKeloView*>(child->widget());
}

std::vector<CKeloView*> CMainFrame::Views() const {
    std::vector<CKeloView*> views;
    if (m_mdiArea)
        for (QMdiSubWindow* child : m_mdiArea->subWindowList())
            if (auto* view = qobject_cast<CKeloView*>(child->widget()))
                views.push_back(view);
    return views;
}

// Built anew for each question, so it follows the window in front. The order is the priority: an
// earlier target that knows an id keeps it from the later ones.
std::vector<CCmdTarget*> CMainFrame::RouteTargets() const {
    std::vector<CCmdTarget*> targets;
    if (CKeloView* view = ActiveView()) {
        targets.push_back(view);
        if (CKeloDoc* doc = view->GetDocument())
            targets.push_back(doc);
        if (auto* child = qobject_cast<CChildFrame*>(view->parentWidget()))
            targets.push_back(child);
    }
    if (m_app)
        targets.push_back(m_app);
    // The cast is needed because QueryCommand, which is const, and Route, which runs commands,
    // share this list.
    targets.push_back(const_cast<CMainFrame*>(this));
    return targets;
}

// Each target gets a fresh CCmdUI, so nothing written by one that declines reaches the next. A
// command that no target knows comes back disabled, which greys its menu item and button.
CCmdUI CMainFrame::QueryCommand(int id) const {
    for (CCmdTarget* target : RouteTargets()) {
        CCmdUI ui;
        if (target->OnUpdateCommand(id, ui))
            return ui;
    }
    CCmdUI none;
    none.Enable(false);
    return none;
}

// The first target that knows the id decides: if it reports the command disabled, the later ones
// are not asked. True means the command was handed over; the result of OnCommand is not looked at.
bool CMainFrame::Route(int id) {
    for (CCmdTarget* target : RouteTargets()) {
        CCmdUI ui;
        if (!target->OnUpdateCommand(id, ui))
            continue;
        if (!ui.enabled)
            return false;
        // The command may close windows, so the loop is left after it without using any target
        // again.
        target->OnCommand(id);
        RunUpdatePass();
        emit CommandExecuted(id);
        return true;
    }
    return false;
}

void CMainFrame::RunUpdatePass() {
    // Keeps a pass from starting inside another; the destructor sets the same flag for good.
    if (m_bUpdating)
        return;
    m_bUpdating = true;
    QList<QAction*> actions = CommandActions(menuBar());
    if (m_wndToolBar)
        for (QAction* a : m_wndToolBar->actions())
            if (CommandId(a) != 0)
                actions.append(a);
    for (QAction* a : actions) {
        const CCmdUI ui = QueryCommand(CommandId(a));
        a->setEnabled(ui.enabled);
        // Only a checked item shows a mark; a checkable QAction would draw an empty box.
        const bool checked = ui.checkable && ui.checked;
        // A QAction has to be checkable before it can be checked, so the order matters.
        a->setCheckable(checked);
        a->setChecked(checked);
    }
    // The panes' own rule keeps them enabled; they repaint only when their text changes.
    for (QLabel* pane : m_panes)
        pane->setEnabled(true);
    m_bUpdating = false;
}

// True claims the id for the frame. Route asks here before it calls OnCommand, so an id handled
// there has to be listed here too, or it is never run.
bool CMainFrame::OnUpdateCommand(int id, CCmdUI& ui) const {
    switch (id) {
    case ID_HELP_INDEX:
    case ID_HELP:
    case ID_CONTEXT_HELP:
    case ID_DEFAULT_HELP:
    case ID_HELP_USING:
        return true;
    case ID_VIEW_TOOLBAR:
        ui.SetCheck(m_wndToolBar && m_wndToolBar->isVisible());
        return true;
    case ID_VIEW_STATUS_BAR:
        ui.SetCheck(m_wndStatusBar && m_wndStatusBar->isVisible());
        return true;
    case ID_SETUP_PUBLISH:
        // Without a hub the command is declined, and it shows as disabled unless another target
        // knows it.
        return m_publish != nullptr;
    case ID_WINDOW_CASCADE:
    case ID_WINDOW_TILE_HORZ:
        ui.Enable(!Views().empty());
        return true;
    case ID_WINDOW_NEXT:
    case ID_WINDOW_PREV:
        ui.Enable(Views().size() > 1);
        return true;
    default:
        break;
    }
    if (!IsWindowItem(id))
        return false;
    const std::vector<CKeloView*> views = Views();
    const auto index = static_cast<std::size_t>(id - AFX_IDM_FIRST_MDICHILD);
    // An id beyond the open windows is still claimed, but disabled.
    ui.Enable(index < views.size());
    ui.SetCheck(index < views.size() && views[index] == ActiveView());
    return true;
}

bool CMainFrame::OnCommand(int id) {
    switch (id) {
    case ID_HELP_INDEX:
    case ID_HELP:
    case ID_CONTEXT_HELP:
    case ID_DEFAULT_HELP:
        OnHelpIndex();
        return true;
    case ID_HELP_USING:
        OnHelpUsing();
        return true;
    case ID_VIEW_TOOLBAR:
        if (m_wndToolBar)
            m_wndToolBar->setVisible(!m_wndToolBar->isVisible());
        return true;
    case ID_VIEW_STATUS_BAR:
        if (m_wndStatusBar)
            m_wndStatusBar->setVisible(!m_wndStatusBar->isVisible());
        return true;
    case ID_SETUP_PUBLISH:
        if (m_publish)
            m_publish->OnSetupPublish(this);
        // Shows the new setup at once instead of at the next tick.
        UpdatePublishing();
        return true;
    case ID_WINDOW_CASCADE:
        m_mdiArea->cascadeSubWindows();
        return true;
    case ID_WINDOW_TILE_HORZ:
        m_mdiArea->tileSubWindows();
        return true;
    case ID_WINDOW_NEXT:
        m_mdiArea->activateNextSubWindow();
        return true;
    case ID_WINDOW_PREV:
        m_mdiArea->activatePreviousSubWindow();
        return true;
    default:
        break;
    }
    if (!IsWindowItem(id))
        return false;
    const QList<QMdiSubWindow*> windows = m_mdiArea->subWindowList();
    const qsizetype index = id - AFX_IDM_FIRST_MDICHILD;
    if (index < windows.size())
        m_mdiArea->setActiveSubWindow(windows[index]);
    return true;
}

// One help window serves both help commands and is made at first need. It has no parent, so
// closeEvent closes it and the destructor deletes it.
void CMainFrame::OnHelpIndex() {
    if (!m_helpWindow)
        m_helpWindow = new CHelpWindow();
    m_helpWindow->ShowIndex();
}

void CMainFrame::OnHelpUsing() {
    if (!m_helpWindow)
        m_helpWindow = new CHelpWindow();
    m_helpWindow->ShowUsingHelp();
}

// Chooses the menu by whether a measurement window is open, then updates the states, which depend
// on the windows too.
void CMainFrame::OnChildrenChanged() {
    ShowMenu(Views().empty() ? IDR_MAINFRAME : IDR_KELOTYPE);
    RunUpdatePass();
}

// The fit is tried after 0, 50, 200 and 500 milliseconds. The first try that finds a frame does
// the work and sets m_bOuterSizeFitted, which turns the later ones away.
void CMainFrame::showEvent(QShowEvent* event) {
    QMainWindow::showEvent(event);
    // The window manager tells its frame some time after the window is mapped.
    for (int ms : {0, 50, 200, 500})
        QTimer::singleShot(ms, this, &CMainFrame::FitFrameToOuterSize);
}

void CMainFrame::FitFrameToOuterSize() {
    if (m_bOuterSizeFitted || isMaximized() || isFullScreen())
        return;
    // What the decorations add: an outer size of 648 by 510 around 640 by 480 gives 8 by 30. The
    // inner size then becomes 632 by 450, and the whole window 640 by 480.
    const QSize frame = frameGeometry().size() - geometry().size();
    // Without a frame yet, a later try may find one. A size other than kFrameSize means that the
    // window has been resized since, and that size is kept.
    if ((frame.width() <= 0 && frame.height() <= 0) || size() != kFrameSize)
        return;
    m_bOuterSizeFitted = true;
    resize(kFrameSize - frame);
    CentreOnScreen(this);
}

void CMainFrame::OnViewGone() {
    // Later, once the view is gone from the MDI area.
    QMetaObject::invokeMethod(
        this,
        [frame = QPointer<CMainFrame>(this)] {
            if (frame) {
                frame->OnChildrenChanged();
                // A view that goes takes the main window with it, by way of closeEvent, where
                // another window's refusal can still stop the closing.
                frame->close();
            }
        },
        Qt::QueuedConnection);
}

// Asks the given view first, then the others, and stops at the first refusal. The pointers are
// guarded: a view deleted while another is being asked reads as null and is passed over.
bool CMainFrame::SaveAllModified(CKeloView* first) {
    std::vector<QPointer<CKeloView>> views;
    if (first)
        views.emplace_back(first);
    for (CKeloView* view : Views())
        if (view != first)
            views.emplace_back(view);
    for (const QPointer<CKeloView>& view : views) {
        if (view && !view->SaveModified()) {
            // After a refusal the windows stay open, so the views are told to forget their
            // answers, including those asked before the refusal.
            for (const QPointer<CKeloView>& v : views)
                if (v)
                    v->ForgetCloseAnswer();
            return false;
        }
    }
    return true;
}

// The views are asked before anything closes, so a refusal leaves the help window open as well.
// That window is a top-level one of its own and has to be closed separately.
void CMainFrame::closeEvent(QCloseEvent* event) {
    if (!SaveAllModified(ActiveView())) {
        event->ignore();
        return;
    }
    if (m_helpWindow)
        m_helpWindow->close();
    QMainWindow::closeEvent(event);
}

// Returning true swallows the event. CreateToolBar installs this filter on the toolbar's buttons.
bool CMainFrame::eventFilter(QObject* watched, QEvent* event) {
    // The toolbar shows neither tool tips nor fly-by prompts.
    if (event->type() == QEvent::ToolTip || event->type() == QEvent::StatusTip ||
        event->type() == QEvent::WhatsThis)
        return true;
    return QMainWindow::eventFilter(watched, event);
}

bool CMainFrame::CreateToolBar() {
    m_wndToolBar = new QToolBar(this);
    m_wndToolBar->setObjectName(QString::number(AFX_IDW_TOOLBAR));
    m_wndToolBar->setMovable(false);
    m_wndToolBar->setFloatable(false);
    m_wndToolBar->setAllowedAreas(Qt::TopToolBarArea);
    m_wndToolBar->setContextMenuPolicy(Qt::PreventContextMenu);
    // Greys Qt's own action for showing the toolbar; ID_VIEW_TOOLBAR does that here.
    m_wndToolBar->toggleViewAction()->setEnabled(false);
    m_wndToolBar->setIconSize(QSize(16, 15));
    for (const ToolbarButton& b : ToolbarButtons()) {
        // An id of 0 in the button table stands for a separator.
        if (b.id == 0) {
            m_wndToolBar->addSeparator();
            continue;
        }
        // A missing image ends the build here, and LoadFrame returns false in turn.
        const QIcon icon = ToolbarIcon(b.image);
        if (icon.isNull())
            return false;
        // Named for accessibility; the name never shows as a tip.
        QAction* a = m_wndToolBar->addAction(icon, ButtonName(b.id));
        a->setData(b.id);
        const int id = b.id;
        connect(a, &QAction::triggered, this, [this, id] { Route(id); });
        if (QWidget* button = m_wndToolBar->widgetForAction(a))
            button->installEventFilter(this);
    }
    addToolBar(Qt::TopToolBarArea, m_wndToolBar);
    return true;
}
