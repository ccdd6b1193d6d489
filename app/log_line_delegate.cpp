#include "app/log_line_delegate.h"

#include <QPainter>
#include <QPixmap>

void CLogLineDelegate::paint(QPainter* painter, const QStyleOptionViewItem& option,
                             const QModelIndex& index) const {
    // The focus frame blends into what is under it, which a picture would not match exactly;
    // only the current line has it.
    // A zoomed form scales what it draws: a picture would be enlarged, the text is drawn anew.
    if ((option.state & QStyle::State_HasFocus) ||
        painter->deviceTransform().type() > QTransform::TxTranslate) {
        QStyledItemDelegate::paint(painter, option, index);
        return;
    }
    const qreal ratio = painter->device()->devicePixelRatio();
    const QString text = index.data(Qt::DisplayRole).toString();
    // Everything the picture depends on besides the text.
    const QString key = QStringLiteral("%1 %2 %3 %4 %5 %6|")
                            .arg(int(option.state))
                            .arg(option.rect.width())
                            .arg(option.rect.height())
                            .arg(ratio)
                            .arg(option.palette.cacheKey())
                            .arg(option.font.key()) +
                        text;
    if (const QPixmap* drawn = m_drawn.object(key)) {
        painter->drawPixmap(option.rect.topLeft(), *drawn);
        return;
    }
    auto* picture = new QPixmap(option.rect.size() * ratio);
    picture->setDevicePixelRatio(ratio);
    // What the list shows under a line: its base colour in the present colour group.
    const QPalette::ColorGroup group = !(option.state & QStyle::State_Enabled) ? QPalette::Disabled
                                       : (option.state & QStyle::State_Active) ? QPalette::Active
                                                                               : QPalette::Inactive;
    picture->fill(option.palette.color(group, QPalette::Base));
    {
        QPainter p(picture);
        QStyleOptionViewItem at = option;
        at.rect.moveTopLeft(QPoint(0, 0));
        QStyledItemDelegate::paint(&p, at, index);
    }
    painter->drawPixmap(option.rect.topLeft(), *picture);
    m_drawn.insert(key, picture);
}
