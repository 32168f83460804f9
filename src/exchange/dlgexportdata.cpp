#include "exchange/dlgexportdata.h"

#include "app/interaction.h"
#include "app/windowgeometry.h"
#include "app/workspace.h"
#include "exchange/catalogueexport.h"
#include "storage/catalogue.h"

#include <QCheckBox>
#include <QDate>
#include <QDialogButtonBox>
#include <QDir>
#include <QFileInfo>
#include <QHBoxLayout>
#include <QHeaderView>
#include <QLabel>
#include <QLineEdit>
#include <QPushButton>
#include <QTextBrowser>
#include <QTreeWidget>
#include <QVBoxLayout>

namespace {
const QString kGeometryGroup = QStringLiteral("export");
} // namespace

DlgExportData::DlgExportData(QWidget *parent)
    : QDialog(parent, Qt::Dialog | Qt::CustomizeWindowHint | Qt::WindowTitleHint | Qt::WindowCloseButtonHint)
    , instructions(new QTextBrowser(this))
    , treeWidget(new QTreeWidget(this))
    , chk_productsOnly(new QCheckBox(tr("Exclude % price changes (e.g. if exporting a trade price list)."), this))
    , chk_exportSettings(new QCheckBox(tr("Include account settings (Quote template, mobile settings etc)"), this))
    , filePath_le(new QLineEdit(this))
    , btnFilePath(new QPushButton(QStringLiteral("..."), this))
    , buttonBox(new QDialogButtonBox(QDialogButtonBox::Ok | QDialogButtonBox::Cancel, this))
{
    setObjectName(QStringLiteral("DlgExportData"));
    setWindowTitle(tr("Export Data"));
    instructions->setObjectName(QStringLiteral("instructions"));
    treeWidget->setObjectName(QStringLiteral("treeWidget"));
    chk_productsOnly->setObjectName(QStringLiteral("chk_productsOnly"));
    chk_exportSettings->setObjectName(QStringLiteral("chk_exportSettings"));
    filePath_le->setObjectName(QStringLiteral("filePath_le"));
    btnFilePath->setObjectName(QStringLiteral("btnFilePath"));
    buttonBox->setObjectName(QStringLiteral("buttonBox"));

    instructions->setReadOnly(true);
    instructions->setHtml(QStringLiteral("<p>%1</p><p>%2</p><p>%3<b>%4</b>%5</p>")
                              .arg(tr("Exported Products will be packaged into a compressed cataloge file."),
                                  tr("You can use this file as a backup or for exchanging data between different "
                                     "instances of Ulvo Setup."),
                                  tr("Select "), tr("Exclude % pice changes"),
                                  tr(" if you are exporting a trade price list. This excludes any % price changes "
                                     "and VAT.")));
    instructions->setMaximumHeight(120);

    auto *treeLabel = new QLabel(tr("Select the Products to export:"), this);
    auto *fileLabel = new QLabel(tr("Export file:"), this);
    fileLabel->setToolTip(tr("The suggested filename includes todays date."));
    chk_productsOnly->setToolTip(
        QStringLiteral("<p>%1</p><p>%2</p>")
            .arg(tr("Select if you are exporting a trade price list where users will apply their own % price changes "
                    "and VAT."),
                tr("Uncheck to include your % price change data (e.g Trade to Retail markup, discount &amp; VAT or "
                   "Retail price % changes).")));
    chk_exportSettings->setToolTip(
        QStringLiteral("<p>%1</p><p>%2</p>")
            .arg(tr("Check to include your account settings. This includes Quote and Worksheets templates, logo and "
                    "your Mobile settings."),
                tr("Uncheck if to exclude your account settings e.g. if creating a product list for other Ulvo "
                   "users.")));

    auto *fileRow = new QHBoxLayout;
    fileRow->addWidget(fileLabel);
    fileRow->addWidget(filePath_le, 1);
    fileRow->addWidget(btnFilePath);
    auto *layout = new QVBoxLayout(this);
    layout->addWidget(instructions);
    layout->addWidget(treeLabel);
    layout->addWidget(treeWidget, 1);
    layout->addWidget(chk_productsOnly);
    layout->addWidget(chk_exportSettings);
    layout->addLayout(fileRow);
    layout->addWidget(buttonBox);

    Utils::Window::restoreGeometry(this, kGeometryGroup, QSize(600, 700));

    // One top item whose state follows its products; every product starts checked.
    treeWidget->setHeaderHidden(true);
    auto *top = new QTreeWidgetItem(treeWidget, QStringList(tr("Products")));
    top->setFlags(Qt::ItemIsUserCheckable | Qt::ItemIsEnabled | Qt::ItemIsAutoTristate);
    top->setCheckState(0, Qt::Checked);
    const QStringList products = Catalogue::current().products();
    for (const QString &product : products) {
        auto *item = new QTreeWidgetItem(top, QStringList(product));
        item->setFlags(Qt::ItemIsUserCheckable | Qt::ItemIsEnabled);
        item->setCheckState(0, Qt::Checked);
    }
    top->setExpanded(true);

    m_exportFolder = CatalogueExport::exportFolder();
    m_fileName = CatalogueExport::proposedFileName(QDate::currentDate());
    m_filePath = QDir::toNativeSeparators(m_exportFolder + QLatin1Char('/') + m_fileName);
    filePath_le->setText(m_filePath);
    chk_productsOnly->setChecked(CatalogueExport::excludePriceChangesSetting());
    chk_exportSettings->setChecked(CatalogueExport::includeSettingsSetting());

    connect(btnFilePath, &QPushButton::clicked, this, &DlgExportData::dataPath);
    // OK closes the dialog first and then writes the file.
    connect(buttonBox, &QDialogButtonBox::accepted, this, &QDialog::accept);
    connect(buttonBox, &QDialogButtonBox::accepted, this, &DlgExportData::okClicked);
    connect(buttonBox, &QDialogButtonBox::rejected, this, &QDialog::reject);
}

DlgExportData::~DlgExportData()
{
    Utils::Window::saveGeometry(this, kGeometryGroup);
}

void DlgExportData::dataPath()
{
    const QString chosen = Interaction::saveFileName(
        this, tr("UlvoData Export File"), filePath_le->text(), tr("ulvo catalogue (*.ulz)"));
    if (chosen.isEmpty())
        return;
    m_filePath = QDir::toNativeSeparators(chosen);
    filePath_le->setText(m_filePath);
    m_exportFolder = QFileInfo(QDir::fromNativeSeparators(chosen)).absolutePath();
    CatalogueExport::setExportFolder(m_exportFolder);
}

void DlgExportData::okClicked()
{
    m_filePath = filePath_le->text().trimmed();
    QString path = QDir::fromNativeSeparators(m_filePath);
    // A bare name is taken inside the export folder.
    if (!path.isEmpty() && QFileInfo(path).isRelative())
        path = m_exportFolder + QLatin1Char('/') + path;

    if (QFileInfo::exists(path)
        && Interaction::question(this, tr("Ulvo Export"), tr("Overwrite existing file ?\n") + m_filePath,
               Interaction::Buttons(Interaction::Yes) | Interaction::No, Interaction::No)
            != Interaction::Yes)
        return;

    CatalogueExport::Selection selection;
    const QTreeWidgetItem *top = treeWidget->topLevelItem(0);
    for (int i = 0; top && i < top->childCount(); ++i) {
        if (top->child(i)->checkState(0) != Qt::Checked)
            selection.excludedProducts << top->child(i)->text(0);
    }
    selection.excludePriceChanges = chk_productsOnly->isChecked();
    selection.includeSettings = chk_exportSettings->isChecked();

    QString error;
    if (CatalogueExport::writeCatalogueFile(path, selection, &error)) {
        m_exported = true;
        Interaction::information(this, tr("Ulvo"), tr("Successfully Exported to : \n") + m_filePath);
        m_exportFolder = QFileInfo(path).absolutePath();
        CatalogueExport::setExportFolder(m_exportFolder);
    } else {
        Interaction::critical(this, tr("Ulvo"), tr("Failed to export file\n") + error, Interaction::Ok);
    }
    CatalogueExport::storeCheckBoxSettings(chk_productsOnly->isChecked(), chk_exportSettings->isChecked());
}
