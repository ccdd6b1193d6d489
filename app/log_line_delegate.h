#pragma once

#include <QCache>
#include <QStyledItemDelegate>

// Draws the log list's lines as the list's own delegate does, but each line in each state only
// once: every logged line moves all visible lines up by one, and laying out and shaping their
// text again made most of a logged line's cost. A line is drawn into a picture the first time
// and copied from it after.
class CLogLineDelegate : public QStyledItemDelegate {
public:
    using QStyledItemDelegate::QStyledItemDelegate;

    void paint(QPainter* painter, const QStyleOptionViewItem& option,
               const QModelIndex& index) const override;

private:
    mutable QCache<QString, QPixmap> m_drawn{64};
};
