#include "tables/extrasitemdelegate.h"

#include "app/interaction.h"
#include "storage/catalogue.h"
#include "storage/csvfile.h"
#include "tables/celleditors.h"
#include "tables/extrastablemodel.h"

#include <QComboBox>
#include <QLineEdit>
#include <QRegularExpression>
#include <QRegularExpressionValidator>
#include <QTableView>
#include <QUndoStack>

namespace {
using CellKind = ExtrasTableModel::CellKind;

CellKind kindOf(const QModelIndex &index)
{
    const QAbstractItemModel *model = index.model();
    if (!model)
        return CellKind::Text;
    const QString heading = model->headerData(index.column(), Qt::Horizontal).toString();
    const QString method
        = index.column() > 0 ? index.siblingAtColumn(index.column() - 1).data(Qt::DisplayRole).toString() : QString();
    return ExtrasTableModel::cellKind(heading, method);
}

// Whether two texts are the same amount (a cost shown as 16.2 and typed as 16.20).
bool sameAmount(const QString &a, const QString &b)
{
    bool okA = false;
    bool okB = false;
    const double x = a.toDouble(&okA);
    const double y = b.toDouble(&okB);
    return okA && okB && x == y;
}
} // namespace

ExtrasItemDelegate::ExtrasItemDelegate(QObject *parent)
    : BaseDelegate(parent)
{ }

QStringList ExtrasItemDelegate::priceTableNames() const
{
    return m_priceTablesFolder.isEmpty() ? QStringList() : Catalogue::tableNames(m_priceTablesFolder);
}

QWidget *ExtrasItemDelegate::createEditor(QWidget *parent, const QStyleOptionViewItem &, const QModelIndex &index) const
{
    auto *self = const_cast<ExtrasItemDelegate *>(this);
    switch (kindOf(index)) {
    case CellKind::Pricing:
        return CellEditors::choiceEditor(parent, ExtrasTableModel::pricingTypes(), self);
    case CellKind::PriceTableCost: {
        const QStringList names = priceTableNames();
        if (names.isEmpty()) {
            Interaction::information(parent, tr("Ulvo Setup"),
                tr("You must first create one or more Extras Price Tables for this product.\n\n"
                   "Click the Extras Price Tables Button to add new extras price tables."));
            return nullptr;
        }
        return CellEditors::choiceEditor(parent, names, self);
    }
    case CellKind::Cost: {
        auto *line = new QLineEdit(parent);
        line->setValidator(new QRegularExpressionValidator(QRegularExpression(QStringLiteral("[\\d,.-]{0,8}")), line));
        return line;
    }
    case CellKind::Text:
        break;
    }
    return new QLineEdit(parent);
}

void ExtrasItemDelegate::setEditorData(QWidget *editor, const QModelIndex &index) const
{
    const QString text = index.data(Qt::DisplayRole).toString();
    if (auto *box = qobject_cast<QComboBox *>(editor))
        CellEditors::setChoice(box, text);
    else if (auto *line = qobject_cast<QLineEdit *>(editor))
        line->setText(text);
}

void ExtrasItemDelegate::setModelData(QWidget *editor, QAbstractItemModel *, const QModelIndex &index) const
{
    const QString oldText = index.data(Qt::DisplayRole).toString();
    QString newText;
    if (auto *box = qobject_cast<QComboBox *>(editor)) {
        newText = box->currentText();
    } else if (auto *line = qobject_cast<QLineEdit *>(editor)) {
        if (kindOf(index) == CellKind::Cost) {
            if (!ExtrasTableModel::costFromEntry(line->text(), &newText) || sameAmount(oldText, newText))
                return;
        } else {
            newText = CsvFile::storableValue(line->text());
        }
    } else {
        return;
    }
    reportEdit(index, oldText, newText);
}
