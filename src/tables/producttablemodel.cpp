#include "tables/producttablemodel.h"

#include <QDebug>

ProductTableModel::ProductTableModel(QObject *parent)
    : CsvTableModel(parent)
{
    setParseMode(TextTable);
}

ProductTableModel::~ProductTableModel() = default;

Qt::ItemFlags ProductTableModel::flags(const QModelIndex &index) const
{
    const Qt::ItemFlags flags = CsvTableModel::flags(index);
    return index.isValid() ? flags | Qt::ItemIsEditable : flags;
}

bool ProductTableModel::loadFile(const QString &path)
{
    bool ok = false;
    QString error;
    const QString text = readTableFile(path, &ok, &error);
    if (!ok) {
        qWarning().noquote() << "Failed to read table file:" << path << error;
        clearContent();
        return false;
    }
    return parseText(text, QLatin1Char(','), TextTable);
}

QString ProductTableModel::toCsv(bool) const
{
    return formatTextTable(
        WrittenCells::EveryColumn, [](int, int, const QVariant &value) { return value.toString().simplified(); });
}

bool ProductTableModel::parseTableText(const QString &text, QChar separator)
{
    return parseText(text, separator, TextTable);
}

void ProductTableModel::clear()
{
    clearContent();
}
