#pragma once

#include <QAbstractItemView>

#include <utility>

// List box 1023: the lines of the reading log, one below the other, all as high as one, each as
// wide as the list, scrolled by whole lines. It looks and behaves as a list view in list mode
// with uniform item sizes and per-item scrolling, but finds where a line is by arithmetic:
// a list view lays out every line in turn, which for a log file of a million lines took longer
// than reading the file.
class CLogListView : public QAbstractItemView {
    Q_OBJECT
public:
    explicit CLogListView(QWidget* parent = nullptr);

    void setModel(QAbstractItemModel* model) override;
    QRect visualRect(const QModelIndex& index) const override;
    void scrollTo(const QModelIndex& index, ScrollHint hint = EnsureVisible) override;
    QModelIndex indexAt(const QPoint& point) const override;
    void doItemsLayout() override;
    void reset() override;

protected:
    QModelIndex moveCursor(CursorAction action, Qt::KeyboardModifiers modifiers) override;
    int horizontalOffset() const override;
    int verticalOffset() const override;
    bool isIndexHidden(const QModelIndex&) const override { return false; }
    void setSelection(const QRect& rect, QItemSelectionModel::SelectionFlags command) override;
    QRegion visualRegionForSelection(const QItemSelection& selection) const override;
    void initViewItemOption(QStyleOptionViewItem* option) const override;
    void paintEvent(QPaintEvent* event) override;
    void updateGeometries() override;
    void scrollContentsBy(int dx, int dy) override;
    void rowsInserted(const QModelIndex& parent, int start, int end) override;

private:
    int Rows() const;
    // Every line's size, from the last line as the list view takes it; empty without lines.
    QSize ItemSize() const;
    // The rows wholly or partly inside the viewport's rectangle area, clamped to the lines.
    std::pair<int, int> RowsIn(const QRect& area) const;
    // Whole lines the viewport shows at once, as the scroll bar's page.
    int PageRows() const;

    mutable QSize m_itemSize;
    QMetaObject::Connection m_rowsRemoved;
};
