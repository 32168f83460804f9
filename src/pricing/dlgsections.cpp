#include "pricing/dlgsections.h"

#include "app/interaction.h"
#include "app/utils.h"
#include "storage/catalogue.h"
#include "storage/cataloguesettings.h"
#include "tables/sectionitemdelegate.h"

#include <QHBoxLayout>
#include <QHeaderView>
#include <QLabel>
#include <QPushButton>
#include <QTableWidget>
#include <QVBoxLayout>

DlgSections::DlgSections(const QString &product, QWidget *parent)
    : QDialog(parent)
    , m_settingsFile(Catalogue::current().priceSettingsFile(product))
    , sections_tw(new QTableWidget(2, 2, this))
    , ok_btn(new QPushButton(tr("OK"), this))
    , cancel_btn(new QPushButton(tr("Cancel"), this))
{
    setWindowTitle(tr("Edit sections"));
    sections_tw->setObjectName(QStringLiteral("sections_tw"));
    ok_btn->setObjectName(QStringLiteral("ok_btn"));
    cancel_btn->setObjectName(QStringLiteral("cancel_btn"));

    sections_tw->setHorizontalHeaderLabels({ tr("Max width"), tr("Max drop") });
    sections_tw->setVerticalHeaderLabels({ tr("Section 1"), tr("Section  2") });
    sections_tw->setEditTriggers(QAbstractItemView::DoubleClicked | QAbstractItemView::SelectedClicked
        | QAbstractItemView::EditKeyPressed | QAbstractItemView::AnyKeyPressed);
    sections_tw->setItemDelegate(new SectionItemDelegate(sections_tw));
    sections_tw->horizontalHeader()->setSectionResizeMode(QHeaderView::Stretch);

    // Row by row: section 1 width and drop, then section 2.
    const QStringList limits = PriceSettings(m_settingsFile).sectionLimitTexts();
    for (int i = 0; i < 4; ++i)
        sections_tw->setItem(i / 2, i % 2, new QTableWidgetItem(limits.value(i)));

    auto *buttons = new QHBoxLayout;
    buttons->addStretch();
    buttons->addWidget(ok_btn);
    buttons->addWidget(cancel_btn);
    ok_btn->setDefault(true);

    auto *layout = new QVBoxLayout(this);
    layout->addWidget(new QLabel(tr("Set the maximum width and drop for Sections 1 and 2.\nSection 3 will  include any "
                                    "values greater than Section 2 ."),
        this));
    layout->addWidget(sections_tw);
    layout->addLayout(buttons);

    connect(ok_btn, &QPushButton::clicked, this, &DlgSections::on_ok_btn_clicked);
    connect(cancel_btn, &QPushButton::clicked, this, &QDialog::reject);
    resize(335, 200);
}

DlgSections::~DlgSections() = default;

void DlgSections::on_ok_btn_clicked()
{
    QStringList texts;
    for (int i = 0; i < 4; ++i) {
        const QTableWidgetItem *item = sections_tw->item(i / 2, i % 2);
        texts.append(item ? item->text() : QString());
    }
    PriceSettings settings(m_settingsFile);
    settings.setSectionLimitTexts(texts);
    QString error;
    if (!settings.sync(&error)) {
        Interaction::critical(this, tr("Error"), Utils::Fs::writeFailedText(m_settingsFile, error, 0));
        return;
    }
    accept();
}
