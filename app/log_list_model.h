#pragma once

#include <QAbstractListModel>

#include <string>
#include <string_view>
#include <vector>

// The lines of the log list 1023 as the program's 8-bit bytes, decoded only for display.
class CLogListModel : public QAbstractListModel {
    Q_OBJECT
public:
    explicit CLogListModel(QObject* parent = nullptr);

    int rowCount(const QModelIndex& parent = QModelIndex()) const override;
    QVariant data(const QModelIndex& index, int role = Qt::DisplayRole) const override;

    void Clear();
    int Append(std::string_view line);
    void Remove(int index);
    int Count() const { return static_cast<int>(m_lines.size()); }
    // Empty for an index outside the list.
    std::string Line(int index) const;

private:
    std::vector<std::string> m_lines;
};
