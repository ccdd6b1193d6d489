/*
 * Presents the reading log as a flat Qt list: text is fetched from the log when a view asks for
 * it, and the log's change notices become Qt's row signals.
 */
#include "app/log_list_model.h"

#include "widgets/display_text.h"

CLogListModel::CLogListModel(CReadingLog& log, QObject* parent)
    : QAbstractListModel(parent), m_log(log) {
    // The log keeps this pointer until the destructor clears it, so the log must outlive the
    // model.
    m_log.SetListener(this);
}

CLogListModel::~CLogListModel() {
    m_log.SetListener(nullptr);
}

int CLogListModel::rowCount(const QModelIndex& parent) const {
    return parent.isValid() ? 0 : static_cast<int>(m_log.Count());
}

QVariant CLogListModel::data(const QModelIndex& index, int role) const {
    if (role != Qt::DisplayRole || !index.isValid() ||
        static_cast<std::size_t>(index.row()) >= m_log.Count())
        return {};
    const std::string_view line = m_log.Line(static_cast<std::size_t>(index.row()));
    return FromWin1253(line);
}

void CLogListModel::BeginInsertLines(std::size_t first, std::size_t last) {
    beginInsertRows(QModelIndex(), static_cast<int>(first), static_cast<int>(last));
}

void CLogListModel::BeginRemoveLines(std::size_t first, std::size_t last) {
    beginRemoveRows(QModelIndex(), static_cast<int>(first), static_cast<int>(last));
}
