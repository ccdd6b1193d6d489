#pragma once

#include "acquisition/reading_log.h"

#include <QAbstractListModel>

// Shows the lines of the reading log in list 1023, decoding the 8-bit bytes only for display;
// the log itself stays the only copy of the lines.
class CLogListModel : public QAbstractListModel, public CReadingLogListener {
    Q_OBJECT
public:
    CLogListModel(CReadingLog& log, QObject* parent = nullptr);
    ~CLogListModel() override;

    int rowCount(const QModelIndex& parent = QModelIndex()) const override;
    QVariant data(const QModelIndex& index, int role = Qt::DisplayRole) const override;

private:
    void BeginInsertLines(std::size_t first, std::size_t last) override;
    void EndInsertLines() override { endInsertRows(); }
    void BeginRemoveLines(std::size_t first, std::size_t last) override;
    void EndRemoveLines() override { endRemoveRows(); }
    void BeginReset() override { beginResetModel(); }
    void EndReset() override { endResetModel(); }

    CReadingLog& m_log;
};
