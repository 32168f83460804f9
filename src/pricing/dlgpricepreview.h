#pragma once

#include "pricing/priceadjustment.h"

#include <QDialog>

class QDialogButtonBox;
class QLabel;
class QPlainTextEdit;
class QTableWidget;
class QVBoxLayout;

// Shows what a change of many prices will do before anything is written: how many files and
// prices change, the first table in full with each changed price as "before -> after", and a few
// changed prices of every other file. Accepting goes on with the change; Cancel (the default
// button) leaves everything as it is.
class DlgPricePreview : public QDialog
{
    Q_OBJECT

public:
    explicit DlgPricePreview(QWidget *parent = nullptr);
    ~DlgPricePreview() override;

    // Shows preview; the paths of its files are shown as they are given.
    void setPreview(const PriceAdjustment::Preview &preview);
    // A line under the summary, such as files that will be left alone; hidden when empty.
    void setNote(const QString &text);
    void setAcceptText(const QString &text);
    // Places a widget above the preview (the value being previewed, for example).
    void addInputWidget(QWidget *widget);

    // "100 -> 103.00": how a changed price is shown.
    static QString changeText(const QString &before, const QString &after);
    // "1 price", "4 prices"; "1 table", "2 tables".
    static QString prices(int count);
    static QString tables(int count);

private:
    QVBoxLayout *m_inputs;
    QLabel *lblSummary;
    QLabel *lblNote;
    QLabel *lblFirstTable;
    QTableWidget *previewTable;
    QLabel *lblOthers;
    QPlainTextEdit *otherChanges;
    QDialogButtonBox *buttonBox;
};
