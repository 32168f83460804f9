/*
 * Builds and runs the measure-types page: a list of the product's measure types with add, edit and
 * remove buttons, and a check box for also offering the default types. The list shows a
 * string-list model filled from the ProductMeasures of the loaded product's ini file. Every button
 * and the check box write through ProductMeasures at once, and the model changes only after the
 * write succeeds. A failed write is shown as an error, and the list and check box are refilled
 * from the file, so the form never shows an unwritten change.
 */
#include "mainwindow/productmeasuresetc.h"

#include "app/interaction.h"
#include "storage/catalogue.h"

#include <QCheckBox>
#include <QFile>
#include <QHBoxLayout>
#include <QLabel>
#include <QListView>
#include <QPushButton>
#include <QSignalBlocker>
#include <QStringListModel>
#include <QVBoxLayout>

namespace {
// The button shows its image; the text stands in while the image is not available.
void setButtonImage(QPushButton *button, const QString &image, const QString &fallbackText)
{
    // An existing image becomes the icon. Otherwise the fallback text is set only on a button that
    // has no text. So the Add button, created without text, reads "Add", while Edit and Remove
    // keep their own text.
    if (QFile::exists(image))
        button->setIcon(QIcon(image));
    else if (button->text().isEmpty())
        button->setText(fallbackText);
}

// A word-wrapped label for the page's longer explanatory texts.
QLabel *explanation(const QString &text, QWidget *parent)
{
    auto *label = new QLabel(text, parent);
    label->setWordWrap(true);
    return label;
}
} // namespace

ProductMeasuresEtc::ProductMeasuresEtc(QWidget *parent)
    : QWidget(parent)
    , m_model(new QStringListModel(this))
{
    setObjectName(QStringLiteral("ProductMeasuresEtc"));

    auto *layout = new QVBoxLayout(this);

    QLabel *intro = explanation(tr("Add measure types for this product to replace or in addition to the default "
                                   "measure types set in Settings, Mobile settings."),
        this);
    intro->setObjectName(QStringLiteral("measuresIntro_lbl"));
    layout->addWidget(intro);

    m_includeStd = new QCheckBox(tr("Also include default measure types from settings, mobile settings"), this);
    m_includeStd->setObjectName(QStringLiteral("includeStd_chk"));
    layout->addWidget(m_includeStd);

    auto *row = new QHBoxLayout;
    m_list = new QListView(this);
    m_list->setObjectName(QStringLiteral("measures_lv"));
    m_list->setModel(m_model);
    // Entries change through the dialogs only, so every change is written.
    m_list->setEditTriggers(QAbstractItemView::NoEditTriggers);
    m_list->setSelectionMode(QAbstractItemView::SingleSelection);
    m_list->setMinimumWidth(280);
    m_list->setMaximumWidth(420);
    row->addWidget(m_list, 1);

    auto *buttons = new QVBoxLayout;
    m_add = new QPushButton(this);
    m_add->setObjectName(QStringLiteral("btnAddMeasure"));
    m_add->setToolTip(tr("Add a new measure type"));
    setButtonImage(m_add, QStringLiteral(":/images/add.png"), tr("Add"));
    m_edit = new QPushButton(tr("Edit"), this);
    m_edit->setObjectName(QStringLiteral("btnEditMeasure"));
    setButtonImage(m_edit, QStringLiteral(":/images/edit.png"), QString());
    m_remove = new QPushButton(tr("Remove"), this);
    m_remove->setObjectName(QStringLiteral("btnRemoveMeasure"));
    setButtonImage(m_remove, QStringLiteral(":/images/remove.png"), QString());
    for (QPushButton *button : { m_add, m_edit, m_remove }) {
        button->setAutoDefault(false);
        buttons->addWidget(button);
    }
    buttons->addStretch(1);
    row->addLayout(buttons);
    row->addStretch(1);
    layout->addLayout(row, 1);

    QLabel *example = explanation(tr("e.g. Recess, Blind Size, Glass size.  You can also include the default measure "
                                     "types in the Settings, Mobile settings."),
        this);
    example->setObjectName(QStringLiteral("measuresExample_lbl"));
    layout->addWidget(example);

    // Connects each on_<object name>_<signal> slot to the child of that name, so the object names
    // set above must match the slot names.
    QMetaObject::connectSlotsByName(this);
    // Starts with no product: an empty list and a disabled form until showProduct or load names
    // one.
    load(QString());
}

ProductMeasuresEtc::~ProductMeasuresEtc() = default;

void ProductMeasuresEtc::showProduct(const QString &product)
{
    // An empty product name loads the empty folder, which disables the page.
    load(product.isEmpty() ? QString() : Catalogue::current().productPath(product));
}

void ProductMeasuresEtc::load(const QString &productFolder)
{
    // Reopens the measures from the folder's ini file and refills the form, which is enabled only
    // when a folder is given.
    m_measures = ProductMeasures(ProductMeasures::iniFileOf(productFolder));
    showStored();
    setEnabled(!productFolder.isEmpty());
}

QStringList ProductMeasuresEtc::shownMeasures() const
{
    return m_model->stringList();
}

void ProductMeasuresEtc::showStored()
{
    // The selected row is kept across the refill, clamped to the new last row: row 4 with three
    // entries left selects row 2.
    const int row = m_list->currentIndex().row();
    m_model->setStringList(m_measures.measures());
    if (row >= 0 && m_model->rowCount() > 0)
        m_list->setCurrentIndex(m_model->index(qMin(row, m_model->rowCount() - 1)));
    // Blocked so that showing the stored value does not call on_includeStd_chk_stateChanged and
    // write it back.
    const QSignalBlocker blocker(m_includeStd);
    m_includeStd->setChecked(m_measures.includeStandard());
}

void ProductMeasuresEtc::reportFailure(const QString &errorText)
{
    // The refill drops whatever the form showed that could not be written.
    Interaction::critical(this, tr("Error"), errorText);
    showStored();
}

void ProductMeasuresEtc::on_btnAddMeasure_clicked()
{
    QString text;
    if (!Interaction::getText(this, tr("Measure Types"), tr("Enter a new measure type"), &text))
        return;
    // The change is made on a copy. addTo may decline it, and then nothing is written or shown.
    QStringList list = m_model->stringList();
    if (!ProductMeasures::addTo(list, text))
        return;
    QString error;
    if (!m_measures.setMeasures(list, &error)) {
        reportFailure(error);
        return;
    }
    // The list changes only after the file was written, and the last entry is then selected.
    m_model->setStringList(list);
    m_list->setCurrentIndex(m_model->index(list.size() - 1));
}

void ProductMeasuresEtc::on_btnEditMeasure_clicked()
{
    const int row = m_list->currentIndex().row();
    if (row < 0 || row >= m_model->rowCount())
        return;
    QString text = m_model->stringList().at(row);
    if (!Interaction::getText(this, tr("Measure Types"), tr("Edit measure type"), &text))
        return;
    QStringList list = m_model->stringList();
    if (!ProductMeasures::replaceIn(list, row, text))
        return;
    QString error;
    if (!m_measures.setMeasures(list, &error)) {
        reportFailure(error);
        return;
    }
    m_model->setStringList(list);
    m_list->setCurrentIndex(m_model->index(row));
}

// A double-click edits the selected row.
void ProductMeasuresEtc::on_measures_lv_doubleClicked(const QModelIndex &)
{
    on_btnEditMeasure_clicked();
}

void ProductMeasuresEtc::on_btnRemoveMeasure_clicked()
{
    const int row = m_list->currentIndex().row();
    if (row < 0 || row >= m_model->rowCount())
        return;
    const QString text = m_model->stringList().at(row);
    QString error;
    // The entry is removed by its text, and the row leaves the model only once the file is
    // written.
    if (!m_measures.removeMeasure(text, &error)) {
        reportFailure(error);
        return;
    }
    m_model->removeRows(row, 1);
    // The selection moves to the row that took the removed one's place, or to the new last row.
    if (m_model->rowCount() > 0)
        m_list->setCurrentIndex(m_model->index(qMin(row, m_model->rowCount() - 1)));
}

void ProductMeasuresEtc::on_includeStd_chk_stateChanged(int state)
{
    QString error;
    // Only a fully checked box counts as including the defaults. A failed write refills the box
    // from the file.
    if (!m_measures.setIncludeStandard(state == Qt::Checked, &error))
        reportFailure(error);
}
