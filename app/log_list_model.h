#pragma once

#include "acquisition/reading_log.h"

#include <QAbstractListModel>

// List box 1023 over the reading log: the log's 8-bit lines, decoded only for display. The
// model follows every change of the log it listens to.
class CLogListModel : public QAbstractListModel, public CReadingLogListener {
    Q_OBJECT
public:
    explicit CLogListModel(const CReadingLog& log, QObject* parent = nullptr);

    int rowCount(const QModelIndex& parent = QModelIndex()) const override;
    QVariant data(const QModelIndex& index, int role = Qt::DisplayRole) const override;

    void BeginInsertLines(std::size_t first, std::size_t last) override;
    void EndInsertLines() override { endInsertRows(); }
    void BeginRemoveLines(std::size_t first, std::size_t last) override;
    void EndRemoveLines() override { endRemoveRows(); }
    void BeginReset() override { beginResetModel(); }
    void EndReset() override { endResetModel(); }

private:
    const CReadingLog& m_log;
};
