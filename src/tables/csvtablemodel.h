#pragma once

#include "storage/csvfile.h"
#include "storage/pricingparameters.h"

#include <QAbstractTableModel>
#include <QList>
#include <QString>
#include <QStringList>
#include <QVariant>
#include <QVector>

#include <functional>

// CsvTableModel: the in-memory grid behind every catalogue table edited in a view (price
// tables, supplier ranges, extras groups, extras price tables). Rows are lists of cell values;
// the column headings and (for price grids) the row headings are lists of text. The content is
// parsed from CSV text in one of two modes:
//  - TextTable: the heading row gives the column headings, every cell holds text;
//  - PriceGrid: the heading row without its corner cell gives the widths, the first cell of
//    every data row the drop (the row heading), every other cell holds a number (a cell that is
//    not a number is stored as 0 and sets loadWarningText()).
// The derived models (prices, ranges, extras) override loading, writing CSV text and the
// pricing setters declared here; the base versions do nothing.
//
// Notifications: whole-content changes (parsing, loading, clearing) reset the model, row and
// column insertions and removals are announced as such, so attached views always match the
// model; in addition the data-changed and header-changed notifications the owners rely on are
// emitted (always with valid indexes and sections).
//
// Every structural change gives the model a new structureRevision(). Undo commands record it
// with the model so that they never write into a table whose rows or columns have moved since
// the command was made.
class CsvTableModel : public QAbstractTableModel
{
    Q_OBJECT

public:
    enum ParseMode { TextTable = 2, PriceGrid = 3 };
    Q_ENUM(ParseMode)

    using Row = QVector<QVariant>;

    explicit CsvTableModel(QObject *parent = nullptr);
    ~CsvTableModel() override;

    // Replaces the whole content with the parsed text. Returns false (leaving the model empty)
    // when the text has no heading row. A mode other than TextTable and PriceGrid parses
    // nothing and returns true.
    bool parseText(const QString &csv, QChar separator, int mode);

    int rowCount(const QModelIndex &parent = QModelIndex()) const override;
    int columnCount(const QModelIndex &parent = QModelIndex()) const override;
    // Display role: the stored value; empty outside a row's cells and for other roles.
    QVariant data(const QModelIndex &index, int role = Qt::DisplayRole) const override;
    // Edit role: stores the value as text (made storable in the CSV dialect: no double quotes,
    // no line breaks) and announces the cell. False for other roles and outside a row's cells.
    bool setData(const QModelIndex &index, const QVariant &value, int role = Qt::EditRole) override;
    // Display role: the column heading; the row heading, or the row number (section + 1) for
    // tables without row headings.
    QVariant headerData(int section, Qt::Orientation orientation, int role = Qt::DisplayRole) const override;
    // Inserts count rows of empty cells at row (row may equal rowCount(), to append). False when
    // row is beyond the rows; true without change when count is below 1.
    bool insertRows(int row, int count, const QModelIndex &parent = QModelIndex()) override;
    // Removes count rows from row (as many as there are). False when row is not a row; true for
    // a count below 1 (nothing removed). The row headings are announced as changed.
    bool removeRows(int row, int count, const QModelIndex &parent = QModelIndex()) override;
    // Removes count columns from column (see removeColumn).
    bool removeColumns(int column, int count, const QModelIndex &parent = QModelIndex()) override;

    // Appends one row of empty cells.
    bool appendRow();
    // Replaces row to with a copy of row from; false when either row does not exist.
    bool copyRow(int from, int to);
    // Inserts a copy of a row above it (the original moves down one); false when the row does
    // not exist.
    bool duplicateRow(int row);
    // Removes a column heading and its cell from every row that holds one. False when the
    // column does not exist.
    bool removeColumn(int column);
    // Removes every row, then every column, in which no cell holds a non-zero number (cells of
    // text count as 0).
    void removeEmptyRowsAndColumns();
    // Removes every column whose heading is blank, then every row whose row heading is blank.
    void removeUnlabelledRowsAndColumns();

    // --- Operations the table models override (the base versions do nothing) ---
    // CSV text of the table: stored values when basePrices is true, else what is displayed.
    virtual QString toCsv(bool basePrices) const;
    virtual void setProductName(const QString &name);
    virtual void setTradeMode(bool trade);
    virtual void setApplyVat(bool apply);
    virtual void setDiscount(double percent);
    virtual void setMarkup(double percent);
    virtual void setAdjustments(double allBandsChange, double discount, double markup);
    virtual void setBandChange(double percent);
    virtual void setRounding(bool round);
    virtual void setRoundingThreshold(double threshold);
    virtual void setSectionChanges(const QList<double> &changes);
    virtual bool loadFile(const QString &path);
    // Sets every pricing parameter at once (the extras model leaves out the band change).
    virtual void setPricing(const PricingParameters &pricing);

    // Set by the last parse when a price cell was not a number; empty otherwise.
    QString loadWarningText() const { return loadWarning; }
    // Why the last table file could not be read (empty when it was read, or was only empty).
    QString loadErrorText() const { return m_loadError; }
    const QStringList &columnHeadings() const { return horizontalHeaders; }
    const QStringList &rowHeadings() const { return verticalHeaders; }

    // The stored value of a cell, exactly (an invalid value outside the row's cells).
    QVariant cellValue(int row, int column) const;
    // Stores a value as it is (text made storable) and announces the cell. False outside the
    // row's cells.
    bool setCellValue(int row, int column, const QVariant &value);
    // Puts back a value exactly as it was stored before (undo and redo). The whole row is
    // announced, as other cells of the row may show differently with it (an extras cost follows
    // the pricing method to its left).
    bool restoreCellValue(int row, int column, const QVariant &value);

    // Writes toCsv(true) to a file as a whole (Utils::Fs::saveToFile: the old file stays whole when
    // writing fails), in the encoding the table was read in; on failure the reason and the file
    // error number are handed out.
    bool saveFile(const QString &path, QString *errorText = nullptr, int *errorCode = nullptr) const;

    // The file the table was loaded from (empty when it was not loaded from a file).
    QString fileName() const { return m_fileName; }
    void setFileName(const QString &path) { m_fileName = path; }
    // The encoding the table file was read in (the default for a table not read from a file).
    const TextEncoding &fileEncoding() const { return m_encoding; }
    void setFileEncoding(const TextEncoding &encoding) { m_encoding = encoding; }

    // Changes whenever rows or columns are added, removed or replaced; never repeats a value.
    quint64 structureRevision() const { return m_revision; }
    // Restores an earlier revision after the content it belonged to was restored (paste undo).
    void restoreStructureRevision(quint64 revision) { m_revision = revision; }

protected:
    // Announces every cell as changed (nothing for an empty grid).
    void emitWholeGridChanged();
    // Announces both heading lists as changed (each only when it has entries).
    void emitHeadingsChanged();
    void newStructureRevision();
    // Reads a table file whole (Unicode when it starts with a byte-order mark, else the local
    // 8-bit encoding) and remembers it as the model's file. ok is false when it cannot be read.
    QString readTableFile(const QString &path, bool *ok, QString *errorText = nullptr);
    // Empties headings and rows (a model reset).
    void clearContent();
    // The mode of the content: set by parseText, or by a model that always holds one kind.
    void setParseMode(ParseMode mode) { m_mode = mode; }
    // The value of a new empty cell: empty text, or 0 in a price grid.
    QVariant emptyCell() const;

    // The file form of a text table: the heading row, then one line per row, lines joined by
    // "\n" with no line break after the last (the heading line alone ends with one); empty text
    // for a table without columns. cellText gives the text written for each cell: for every
    // column (cells missing from a short row are empty) with EveryColumn, for the cells the row
    // holds with RowCells.
    enum class WrittenCells { EveryColumn, RowCells };
    using CellText = std::function<QString(int row, int column, const QVariant &value)>;
    QString formatTextTable(WrittenCells cells, const CellText &cellText) const;

    QString loadWarning;
    QStringList horizontalHeaders;
    QStringList verticalHeaders;
    QVector<Row> rows;

private:
    bool parseTextTable(const QString &csv, QChar separator);
    bool parsePriceGrid(const QString &csv, QChar separator);

    QString m_fileName;
    TextEncoding m_encoding;
    QString m_loadError;
    quint64 m_revision = 0;
    ParseMode m_mode = TextTable;
};
