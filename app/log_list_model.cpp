#include "app/log_list_model.h"

#include "platform/display_text.h"

CLogListModel::CLogListModel(const CReadingLog& log, QObject* parent)
    : QAbstractListModel(parent), m_log(log) {}

int CLogListModel::rowCount(const QModelIndex& parent) const {
    return parent.isValid() ? 0 : static_cast<int>(m_log.Count());
}

QVariant CLogListModel::data(const QModelIndex& index, int role) const {
    if (role != Qt::DisplayRole || !index.isValid() || index.row() >= rowCount())
        return {};
    return FromWin1253(m_log.Line(static_cast<std::size_t>(index.row())));
}

void CLogListModel::BeginInsertLines(std::size_t first, std::size_t last) {
    beginInsertRows(QModelIndex(), static_cast<int>(first), static_cast<int>(last));
}

void CLogListModel::BeginRemoveLines(std::size_t first, std::size_t last) {
    beginRemoveRows(QModelIndex(), static_cast<int>(first), static_cast<int>(last));
}
