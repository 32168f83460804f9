#include "pricing/dlgpricepreview.h"

#include "app/windowgeometry.h"
#include "widgets/formhelpers.h"

#include <QDialogButtonBox>
#include <QHeaderView>
#include <QLabel>
#include <QPlainTextEdit>
#include <QPushButton>
#include <QTableWidget>
#include <QVBoxLayout>

using FormHelpers::named;

namespace {
const QString kGeometryGroup = QStringLiteral("pricepreviewdlg");
} // namespace

DlgPricePreview::DlgPricePreview(QWidget *parent)
    : QDialog(parent)
    , m_inputs(new QVBoxLayout)
    , lblSummary(named(new QLabel(this), "lblSummary"))
    , lblNote(named(new QLabel(this), "lblNote"))
    , lblFirstTable(named(new QLabel(this), "lblFirstTable"))
    , previewTable(named(new QTableWidget(this), "previewTable"))
    , lblOthers(named(new QLabel(tr("Other changes (a sample of each table):"), this), "lblOthers"))
    , otherChanges(named(new QPlainTextEdit(this), "otherChanges"))
    , buttonBox(named(new QDialogButtonBox(QDialogButtonBox::Ok | QDialogButtonBox::Cancel, this), "buttonBox"))
{
    setObjectName(QStringLiteral("DlgPricePreview"));
    setWindowTitle(tr("Preview of Price Changes"));
    QFont bold = lblSummary->font();
    bold.setBold(true);
    lblSummary->setFont(bold);
    lblSummary->setWordWrap(true);
    lblNote->setWordWrap(true);
    lblNote->hide();
    previewTable->setEditTriggers(QAbstractItemView::NoEditTriggers);
    previewTable->verticalHeader()->hide();
    otherChanges->setReadOnly(true);
    otherChanges->setMaximumHeight(140);
    setAcceptText(tr("Continue..."));
    // Nothing changes unless the user says so: Enter cancels.
    QPushButton *cancel = buttonBox->button(QDialogButtonBox::Cancel);
    buttonBox->button(QDialogButtonBox::Ok)->setAutoDefault(false);
    cancel->setDefault(true);

    auto *layout = new QVBoxLayout(this);
    layout->addLayout(m_inputs);
    layout->addWidget(lblSummary);
    layout->addWidget(lblNote);
    layout->addWidget(lblFirstTable);
    layout->addWidget(previewTable, 1);
    layout->addWidget(lblOthers);
    layout->addWidget(otherChanges);
    layout->addWidget(buttonBox);
    connect(buttonBox, &QDialogButtonBox::accepted, this, &QDialog::accept);
    connect(buttonBox, &QDialogButtonBox::rejected, this, &QDialog::reject);
    Utils::Window::restoreGeometry(this, kGeometryGroup, QSize(700, 550));
}

DlgPricePreview::~DlgPricePreview()
{
    Utils::Window::saveGeometry(this, kGeometryGroup);
}

QString DlgPricePreview::prices(int count)
{
    return count == 1 ? tr("1 price") : tr("%1 prices").arg(count);
}

QString DlgPricePreview::tables(int count)
{
    return count == 1 ? tr("1 table") : tr("%1 tables").arg(count);
}

QString DlgPricePreview::changeText(const QString &before, const QString &after)
{
    return before + QStringLiteral(" \u2192 ") + after;
}

void DlgPricePreview::setPreview(const PriceAdjustment::Preview &preview)
{
    if (preview.files.isEmpty()) {
        lblSummary->setText(tr("No prices will change."));
    } else {
        lblSummary->setText(tr("%1 in %2 will change.").arg(prices(preview.cells), tables(preview.files.size())));
    }
    buttonBox->button(QDialogButtonBox::Ok)->setEnabled(!preview.files.isEmpty());

    previewTable->clear();
    const QStringList headings = preview.firstBefore.value(0);
    int columns = 0;
    for (const QStringList &row : preview.firstBefore)
        columns = qMax(columns, row.size());
    for (const QStringList &row : preview.firstAfter)
        columns = qMax(columns, row.size());
    const int rows = qMax(preview.firstBefore.size(), preview.firstAfter.size()) - 1;
    previewTable->setColumnCount(columns);
    previewTable->setRowCount(qMax(rows, 0));
    QStringList labels = headings;
    while (labels.size() < columns)
        labels << QString();
    previewTable->setHorizontalHeaderLabels(labels);
    for (int row = 1; row <= rows; ++row) {
        const QStringList before = preview.firstBefore.value(row);
        const QStringList after = preview.firstAfter.value(row);
        for (int column = 0; column < columns; ++column) {
            const QString oldText = before.value(column);
            const QString newText = after.value(column);
            auto *item = new QTableWidgetItem(oldText == newText ? newText : changeText(oldText, newText));
            if (oldText != newText) {
                QFont font = item->font();
                font.setBold(true);
                item->setFont(font);
                item->setBackground(QColor(255, 243, 205));
                item->setToolTip(tr("Before: %1\nAfter: %2").arg(oldText, newText));
            }
            previewTable->setItem(row - 1, column, item);
        }
    }
    previewTable->resizeColumnsToContents();
    const QString firstPath = preview.files.isEmpty() ? QString() : preview.files.first().path;
    lblFirstTable->setText(
        firstPath.isEmpty() ? QString() : tr("%1 (%2):").arg(firstPath, prices(preview.files.first().cells)));

    QStringList lines;
    for (int i = 1; i < preview.files.size(); ++i) {
        const PriceAdjustment::FilePreview &file = preview.files.at(i);
        lines << tr("%1: %2").arg(file.path, prices(file.cells));
        for (const PriceAdjustment::CellChange &cell : file.samples) {
            lines << QStringLiteral("    ")
                    + tr("%1 \u00d7 %2: %3")
                          .arg(cell.rowHeading, cell.columnHeading, changeText(cell.before, cell.after));
        }
    }
    otherChanges->setPlainText(lines.join(QLatin1Char('\n')));
    lblOthers->setVisible(!lines.isEmpty());
    otherChanges->setVisible(!lines.isEmpty());
}

void DlgPricePreview::setNote(const QString &text)
{
    lblNote->setText(text);
    lblNote->setVisible(!text.isEmpty());
}

void DlgPricePreview::setAcceptText(const QString &text)
{
    buttonBox->button(QDialogButtonBox::Ok)->setText(text);
}

void DlgPricePreview::addInputWidget(QWidget *widget)
{
    m_inputs->addWidget(widget);
}
