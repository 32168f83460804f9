#include "tables/producttablemodel.h"

#include "storage/csvfile.h"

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
    if (horizontalHeaders.isEmpty())
        return QString();
    QStringList lines;
    lines.reserve(rows.size() + 1);
    lines << CsvFile::formatHeaderRow(horizontalHeaders);
    for (int r = 0; r < rows.size(); ++r) {
        QStringList cells;
        cells.reserve(horizontalHeaders.size());
        for (int c = 0; c < horizontalHeaders.size(); ++c)
            cells << cellValue(r, c).toString().simplified();
        lines << CsvFile::formatRow(cells);
    }
    // The heading line always ends with a line break, even without rows.
    return lines.size() == 1 ? lines.first() + QLatin1Char('\n') : lines.join(QLatin1Char('\n'));
}

bool ProductTableModel::parseTableText(const QString &text, QChar separator)
{
    return parseText(text, separator, TextTable);
}

void ProductTableModel::clear()
{
    clearContent();
}

bool ProductTableModel::saveFile(const QString &path, QString *errorText, int *errorCode) const
{
    return CsvFile::writeText(path, toCsv(true), errorText, errorCode);
}
