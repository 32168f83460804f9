#pragma once

#include <QString>
#include <QStringList>

class QAbstractItemDelegate;
class QComboBox;
class QWidget;

// Editors shared by the cell delegates of the ranges and extras tables.
namespace CellEditors {

// A drop-down list of fixed choices. Picking a choice commits it at once and closes the editor.
QComboBox *choiceEditor(QWidget *parent, const QStringList &choices, QAbstractItemDelegate *delegate);

// Shows a cell's text in a choice editor. A text that is not one of the choices (compared
// exactly) is added to them, so opening and closing the editor never changes the cell.
void setChoice(QComboBox *box, const QString &text);

} // namespace CellEditors
