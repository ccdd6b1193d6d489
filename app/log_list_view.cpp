/*
 * Shows a model's rows as lines of one common height and scrolls them by whole lines. That height
 * is measured from one row and cached; painting, hit tests, selection and scroll ranges are then
 * worked out by multiplying and dividing, without visiting every row. The vertical scroll bar
 * counts lines while the horizontal one counts pixels, so verticalOffset converts before anything
 * is placed. Inserted or removed rows and a reset schedule a delayed layout, which drops the
 * cached size and sets the scroll ranges again.
 */
#include "app/log_list_view.h"

#include <QPaintEvent>
#include <QPainter>
#include <QScrollBar>

#include <algorithm>

CLogListView::CLogListView(QWidget* parent) : QAbstractItemView(parent) {
    setSelectionMode(SingleSelection);
}

void CLogListView::setModel(QAbstractItemModel* model) {
    // Without this, a model that was replaced would go on scheduling layouts here.
    disconnect(m_rowsRemoved);
    QAbstractItemView::setModel(model);
    // rowsRemoved comes after the rows are gone, so the layout counts only those that remain.
    if (model)
        m_rowsRemoved = connect(model, &QAbstractItemModel::rowsRemoved, this,
                                [this] { scheduleDelayedItemsLayout(); });
}

int CLogListView::Rows() const {
    const QAbstractItemModel* m = model();
    return m && m->columnCount(rootIndex()) > 0 ? m->rowCount(rootIndex()) : 0;
}

// Every row is taken to be as large as the last one. The result is invalid while there are no rows
// or the delegate gives no height; callers check for that before they divide by the height.
QSize CLogListView::ItemSize() const {
    if (!m_itemSize.isValid()) {
        const int rows = Rows();
        if (rows == 0)
            return {};
        QStyleOptionViewItem option;
        initViewItemOption(&option);
        const QModelIndex sample = model()->index(rows - 1, 0, rootIndex());
        if (QAbstractItemDelegate* delegate = itemDelegateForIndex(sample))
            m_itemSize = delegate->sizeHint(option, sample);
    }
    return m_itemSize.height() > 0 ? m_itemSize : QSize();
}

// Counts whole lines only: a viewport 100 pixels high with lines of 16 gives 6. It can be 0 in a
// very low viewport.
int CLogListView::PageRows() const {
    const QSize size = ItemSize();
    return size.isValid() ? viewport()->height() / size.height() : 0;
}

// First and last row touching an area of the viewport, both included; first greater than last
// means none. With lines of 16 and the bar at 10, an area from 0 to 39 covers contents 160 to 199
// and gives rows 10 to 12.
std::pair<int, int> CLogListView::RowsIn(const QRect& area) const {
    const QSize size = ItemSize();
    const int top = area.top() + verticalOffset();
    const int bottom = area.bottom() + verticalOffset();
    // Integer division rounds toward zero, so an area wholly above the first line would otherwise
    // be taken for row 0.
    if (!size.isValid() || bottom < 0)
        return {0, -1};
    return {std::max(0, top) / size.height(), std::min(Rows() - 1, bottom / size.height())};
}

QRect CLogListView::visualRect(const QModelIndex& index) const {
    const QSize size = ItemSize();
    if (!index.isValid() || index.parent() != rootIndex() || index.column() != 0 ||
        index.row() >= Rows() || !size.isValid())
        return {};
    // As wide as the list, or as the line where that is wider.
    return QRect(-horizontalOffset(), index.row() * size.height() - verticalOffset(),
                 std::max(size.width(), viewport()->width()), size.height());
}

QModelIndex CLogListView::indexAt(const QPoint& point) const {
    // A single pixel meets at most one row; the check against visualRect then rejects a point
    // beside the line.
    const auto [first, last] = RowsIn(QRect(point, QSize(1, 1)));
    if (first > last)
        return {};
    const QModelIndex index = model()->index(first, 0, rootIndex());
    return visualRect(index).contains(point) ? index : QModelIndex();
}

void CLogListView::scrollTo(const QModelIndex& index, ScrollHint hint) {
    executeDelayedItemsLayout(); // the scroll bar's range must know the lines just added
    const QRect rect = visualRect(index);
    if (!rect.isValid())
        return;
    const QRect area = viewport()->rect();
    if (hint == EnsureVisible && area.contains(rect)) {
        viewport()->update(rect);
        return;
    }
    // A line cut off above or below overrides the caller's hint, even a centring one, and goes to
    // the nearer edge.
    if (rect.top() < area.top())
        hint = PositionAtTop;
    else if (rect.bottom() > area.bottom())
        hint = PositionAtBottom;
    const int row = index.row();
    // Whole lines that fit above and with the line.
    const int fit = std::min(row + 1, std::max(1, PageRows()));
    switch (hint) {
    case PositionAtTop:
        verticalScrollBar()->setValue(row);
        break;
    case PositionAtBottom:
        // With 6 whole lines shown, row 20 sets the bar to 15, so 15 to 20 are visible. For row 2
        // the fit is only 3, which gives 0 and not a negative value.
        verticalScrollBar()->setValue(row - fit + 1);
        break;
    case PositionAtCenter:
        verticalScrollBar()->setValue(row - fit / 2);
        break;
    // Reached when the line sticks out only sideways, which needs no vertical move.
    case EnsureVisible:
        break;
    }
}

QModelIndex CLogListView::moveCursor(CursorAction action, Qt::KeyboardModifiers) {
    const int rows = Rows();
    if (rows == 0)
        return {};
    const QModelIndex current = currentIndex();
    if (!current.isValid())
        return model()->index(0, 0, rootIndex());
    // One line less than a page, so a line of the old page stays in view; at least 1, so the keys
    // still move in a very low list.
    const int page = std::max(1, PageRows() - 1);
    int row = current.row();
    switch (action) {
    case MoveUp:
    case MovePrevious:
        --row;
        break;
    case MoveDown:
    case MoveNext:
        ++row;
        break;
    case MovePageUp:
        row -= page;
        break;
    case MovePageDown:
        row += page;
        break;
    case MoveHome:
        row = 0;
        break;
    case MoveEnd:
        row = rows - 1;
        break;
    case MoveLeft:
    case MoveRight:
        break;
    }
    // Steps past either end stop at the first or last row; left and right return the current row.
    return model()->index(std::clamp(row, 0, rows - 1), 0, rootIndex());
}

int CLogListView::horizontalOffset() const {
    return horizontalScrollBar()->value();
}

int CLogListView::verticalOffset() const {
    // The scroll bar counts lines.
    const QSize size = ItemSize();
    return size.isValid() ? verticalScrollBar()->value() * size.height() : 0;
}

void CLogListView::setSelection(const QRect& rect, QItemSelectionModel::SelectionFlags command) {
    const auto [first, last] = RowsIn(rect.normalized());
    QItemSelection selection;
    if (first <= last)
        selection.select(model()->index(first, 0, rootIndex()),
                         model()->index(last, 0, rootIndex()));
    // An empty selection is passed on too, so that a command that clears still takes effect.
    selectionModel()->select(selection, command);
}

QRegion CLogListView::visualRegionForSelection(const QItemSelection& selection) const {
    const auto [shownFirst, shownLast] = RowsIn(viewport()->rect());
    QRegion region;
    for (const QItemSelectionRange& range : selection) {
        if (!range.isValid() || range.parent() != rootIndex() || range.left() > 0)
            continue;
        // Only the visible part of a range is used. Its rows adjoin, so the rectangles of the
        // first and last one span all between them.
        const int first = std::max(range.top(), shownFirst);
        const int last = std::min(range.bottom(), shownLast);
        if (first <= last)
            region += visualRect(model()->index(first, 0, rootIndex()))
                          .united(visualRect(model()->index(last, 0, rootIndex())));
    }
    return region;
}

void CLogListView::initViewItemOption(QStyleOptionViewItem* option) const {
    QAbstractItemView::initViewItemOption(option);
    if (!iconSize().isValid()) {
        const int pm = style()->pixelMetric(QStyle::PM_ListViewIconSize, nullptr, this);
        option->decorationSize = QSize(pm, pm);
    }
    option->decorationPosition = QStyleOptionViewItem::Left;
}

void CLogListView::paintEvent(QPaintEvent* event) {
    QStyleOptionViewItem option;
    initViewItemOption(&option);
    QPainter painter(viewport());
    const QModelIndex current = currentIndex();
    const bool focus = (hasFocus() || viewport()->hasFocus()) && current.isValid();
    // One option serves all rows. Each row starts again from this state, so the selected or focus
    // flag of one line does not carry over to the next.
    const QStyle::State viewState = option.state;
    const bool enabled = viewState & QStyle::State_Enabled;
    const auto [first, last] = RowsIn(event->rect());
    for (int row = first; row <= last; ++row) {
        const QModelIndex index = model()->index(row, 0, rootIndex());
        option.rect = visualRect(index);
        option.state = viewState;
        if (selectionModel() && selectionModel()->isSelected(index))
            option.state |= QStyle::State_Selected;
        // In a disabled view all lines keep the view's disabled look; otherwise each line's own
        // flag decides, and the palette group must be set back for enabled lines too.
        if (enabled) {
            const bool itemEnabled = model()->flags(index) & Qt::ItemIsEnabled;
            option.state.setFlag(QStyle::State_Enabled, itemEnabled);
            option.palette.setCurrentColorGroup(itemEnabled ? QPalette::Normal
                                                            : QPalette::Disabled);
        }
        if (focus && index == current) {
            option.state |= QStyle::State_HasFocus;
            if (state() == EditingState)
                option.state |= QStyle::State_Editing;
        }
        itemDelegateForIndex(index)->paint(&painter, option, index);
    }
}

void CLogListView::updateGeometries() {
    const int rows = Rows();
    const QSize size = ItemSize();
    if (geometry().isEmpty() || rows <= 0 || !size.isValid()) {
        horizontalScrollBar()->setRange(0, 0);
        verticalScrollBar()->setRange(0, 0);
    } else {
        const QSize contents(size.width(), rows * size.height());
        const QSize shown = viewport()->size();
        horizontalScrollBar()->setSingleStep(size.width());
        horizontalScrollBar()->setPageStep(shown.width());
        // Two scroll bars that each show only because the other takes room would never settle.
        const bool bothAsNeeded = verticalScrollBarPolicy() == Qt::ScrollBarAsNeeded &&
                                  horizontalScrollBarPolicy() == Qt::ScrollBarAsNeeded;
        // The room is measured without scroll bars. For example, contents of 190 by 160 in a room
        // of 200 by 100 need the right bar; if that is 16 wide, 184 remain, so the bar below is
        // needed as well.
        const QSize room = contentsRect().size();
        const bool wantsRight = contents.height() > room.height();
        const bool wantsBelow =
            contents.width() > room.width() - (wantsRight ? verticalScrollBar()->width() : 0);
        if (horizontalScrollBarPolicy() == Qt::ScrollBarAlwaysOff || (bothAsNeeded && !wantsBelow))
            horizontalScrollBar()->setRange(0, 0);
        else
            horizontalScrollBar()->setRange(0, contents.width() - shown.width());
        // A page is the whole lines shown; all lines fit: one more than there are.
        const int page = contents.height() <= shown.height() ? rows + 1 : PageRows();
        verticalScrollBar()->setSingleStep(1);
        verticalScrollBar()->setPageStep(page);
        // With 100 rows and a page of 6 the range ends at 94, where rows 94 to 99 show. When all
        // lines fit, the page exceeds the rows and the range is 0.
        verticalScrollBar()->setRange(0, std::max(0, rows - page));
    }
    QAbstractItemView::updateGeometries();
}

void CLogListView::scrollContentsBy(int dx, int dy) {
    const QSize size = ItemSize();
    if (!size.isValid()) {
        viewport()->update();
        return;
    }
    // The vertical bar reports lines, so dy is turned into pixels: 3 lines of 16 become 48. dx is
    // in pixels already.
    QAbstractItemView::scrollContentsBy(dx, dy * size.height());
}

void CLogListView::doItemsLayout() {
    // The lines may have changed: the size is taken again, from the last line.
    m_itemSize = QSize();
    QAbstractItemView::doItemsLayout();
}

void CLogListView::reset() {
    QAbstractItemView::reset();
    m_itemSize = QSize();
    scheduleDelayedItemsLayout();
}

void CLogListView::rowsInserted(const QModelIndex& parent, int start, int end) {
    QAbstractItemView::rowsInserted(parent, start, end);
    // The layout is delayed, so many lines added in one go share a single layout; scrollTo runs a
    // pending one at once.
    scheduleDelayedItemsLayout();
}
