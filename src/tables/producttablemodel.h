#pragma once

#include "tables/csvtablemodel.h"

// ProductTableModel: a supplier ranges table of a product (one "Ranges/<range set>.csv" file), a
// table of text cells under the heading row of its file, without row headings. The extras group
// model shares its loading, saving, pasting and editable cells.
//
// Every cell is editable; what is typed is stored as text that the file form can always hold
// (see CsvTableModel::setData). The column rules (choices, size limits) are in rangecolumns.h.
class ProductTableModel : public CsvTableModel
{
    Q_OBJECT

public:
    explicit ProductTableModel(QObject *parent = nullptr);
    ~ProductTableModel() override;

    Qt::ItemFlags flags(const QModelIndex &index) const override;

    // Reads a table file (the model is reset). False when the file cannot be read or has no
    // heading row; the table is then empty.
    bool loadFile(const QString &path) override;
    // The file form: the heading row, then one line per row with a cell for every column
    // (white space simplified, between double quotes when it holds a comma), lines joined by
    // "\n" with no line break after the last. basePrices is not used: cells are stored as shown.
    // Empty text for a table without columns.
    QString toCsv(bool basePrices = true) const override;

    // Replaces the table with CSV text (a paste); false, leaving the table empty, when the text
    // has no heading row.
    bool parseTableText(const QString &text, QChar separator = QLatin1Char(','));
    // Empties headings and rows.
    void clear();
};
