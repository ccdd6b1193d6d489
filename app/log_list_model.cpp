#include "app/log_list_model.h"

#include "platform/display_text.h"

CLogListModel::CLogListModel(QObject* parent) : QAbstractListModel(parent) {}

int CLogListModel::rowCount(const QModelIndex& parent) const {
    return parent.isValid() ? 0 : Count();
}

QVariant CLogListModel::data(const QModelIndex& index, int role) const {
    if (role != Qt::DisplayRole || !index.isValid() || index.row() >= Count())
        return {};
    return FromWin1253(m_lines[static_cast<std::size_t>(index.row())]);
}

void CLogListModel::Clear() {
    if (m_lines.empty())
        return;
    beginResetModel();
    m_lines.clear();
    endResetModel();
}

int CLogListModel::Append(std::string_view line) {
    const int row = Count();
    beginInsertRows(QModelIndex(), row, row);
    m_lines.emplace_back(line);
    endInsertRows();
    return row;
}

void CLogListModel::Remove(int index) {
    if (index < 0 || index >= Count())
        return;
    beginRemoveRows(QModelIndex(), index, index);
    m_lines.erase(m_lines.begin() + index);
    endRemoveRows();
}

std::string CLogListModel::Line(int index) const {
    if (index < 0 || index >= Count())
        return {};
    return m_lines[static_cast<std::size_t>(index)];
}
