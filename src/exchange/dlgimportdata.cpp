#include "exchange/dlgimportdata.h"

#include "app/interaction.h"
#include "app/windowgeometry.h"
#include "exchange/catalogueimport.h"

#include <QCheckBox>
#include <QDialogButtonBox>
#include <QFileIconProvider>
#include <QFileInfo>
#include <QHash>
#include <QLabel>
#include <QProgressDialog>
#include <QPushButton>
#include <QTimer>
#include <QTreeWidget>
#include <QTreeWidgetItemIterator>
#include <QVBoxLayout>

namespace {
const QString kGeometryGroup = QStringLiteral("importdlg");
// Files that claim more than this get a progress box while they are unpacked.
constexpr quint64 kLargeArchive = 16 * 1024 * 1024;
constexpr int kProgressSteps = 1000;
// Imports of more items than this get a progress box with Cancel while the items are moved in.
constexpr int kLargeImport = 500;
} // namespace

DlgImportData::DlgImportData(QWidget *parent, const QString &filePath)
    : QDialog(parent, Qt::Dialog | Qt::CustomizeWindowHint | Qt::WindowTitleHint | Qt::WindowCloseButtonHint)
    , m_import(std::make_unique<CatalogueImport>(filePath))
    , treeWidget(new QTreeWidget(this))
    , chk_pcntChanges(new QCheckBox(tr("Import product and base price data only (exclude any % price changes)."), this))
    , chk_Replace(new QCheckBox(tr("Replace existing items"), this))
    , btnOK(new QPushButton(tr("OK"), this))
    , buttonBox(new QDialogButtonBox(QDialogButtonBox::Cancel, this))
{
    setObjectName(QStringLiteral("DlgImportData"));
    setWindowTitle(tr("Import Data"));
    treeWidget->setObjectName(QStringLiteral("treeWidget"));
    chk_pcntChanges->setObjectName(QStringLiteral("chk_pcntChanges"));
    chk_Replace->setObjectName(QStringLiteral("chk_Replace"));
    btnOK->setObjectName(QStringLiteral("btnOK"));
    buttonBox->setObjectName(QStringLiteral("buttonBox"));

    chk_pcntChanges->setToolTip(
        QStringLiteral("<p>%1<br/>%2</p><p>%3</p>")
            .arg(tr("Check this if you importing a trade price list."),
                tr("Your existing % price changes will be applied."),
                tr("Uncheck if you are importing an exported catalogue that includes % price changes and you also "
                   "want to import these.")));
    chk_Replace->setToolTip(tr("Check this to overwrite existing items with the same name."));
    btnOK->setDefault(true);
    btnOK->setAutoDefault(true);
    // OK does not close the dialog by itself: it closes only after a complete import.
    buttonBox->addButton(btnOK, QDialogButtonBox::ActionRole);

    auto *layout = new QVBoxLayout(this);
    layout->addWidget(new QLabel(tr("Select items to import"), this));
    layout->addWidget(treeWidget, 1);
    layout->addWidget(chk_pcntChanges);
    layout->addWidget(chk_Replace);
    layout->addWidget(buttonBox);

    Utils::Window::restoreGeometry(this, kGeometryGroup, QSize(600, 700));

    treeWidget->setColumnCount(2);
    treeWidget->setColumnHidden(1, true);
    treeWidget->setHeaderHidden(true);

    const CatalogueImport::UnpackStatus status = unpack(parent);
    if (status == CatalogueImport::UnpackStatus::Unpacked) {
        fillTree();
    } else if (status == CatalogueImport::UnpackStatus::Cancelled) {
        // The user stopped it: nothing to say, and nothing to choose from.
        QTimer::singleShot(0, this, &QDialog::reject);
    } else {
        Interaction::critical(parent ? static_cast<QObject *>(parent) : this, tr("Ulvo"),
            CatalogueImport::unpackErrorText(status, filePath, m_import->unpackProblem()));
    }

    connect(btnOK, &QPushButton::clicked, this, &DlgImportData::okClicked);
    connect(buttonBox, &QDialogButtonBox::rejected, this, &QDialog::reject);
    connect(treeWidget, &QTreeWidget::itemClicked, this, &DlgImportData::onTreeItemClicked);
    // Check boxes toggled from the keyboard count as well.
    connect(treeWidget, &QTreeWidget::itemChanged, this, &DlgImportData::onTreeItemClicked);
    btnOK->setEnabled(false);
    chk_pcntChanges->setChecked(CatalogueImport::excludePriceChangesSetting());
}

DlgImportData::~DlgImportData()
{
    Utils::Window::saveGeometry(this, kGeometryGroup);
}

CatalogueImport::UnpackStatus DlgImportData::unpack(QWidget *parent)
{
    // A large file gets a progress box with Cancel while it is unpacked.
    std::unique_ptr<QProgressDialog> box;
    const auto progress = [&](quint64 written, quint64 total) {
        if (!box) {
            if (total < kLargeArchive)
                return;
            box = std::make_unique<QProgressDialog>(tr("Unpacking %1").arg(QFileInfo(m_import->filePath()).fileName()),
                tr("Cancel"), 0, kProgressSteps, parent ? parent : this);
            box->setObjectName(QStringLiteral("unpackProgress"));
            box->setWindowTitle(tr("Import Data"));
            box->setWindowModality(Qt::WindowModal);
            box->setMinimumDuration(0);
            box->show();
        }
        box->setValue(int(written * kProgressSteps / qMax<quint64>(total, 1)));
    };
    return m_import->unpack(progress, [&box] { return box && box->wasCanceled(); });
}

CatalogueImport::Outcome DlgImportData::runImport(const CatalogueImport::Choices &choices)
{
    // A large import gets a progress box with Cancel.
    std::unique_ptr<QProgressDialog> box;
    const auto progress = [&](quint64 done, quint64 total) {
        if (!box) {
            if (total < quint64(kLargeImport))
                return;
            box = std::make_unique<QProgressDialog>(tr("Importing items"), tr("Cancel"), 0, int(total), this);
            box->setObjectName(QStringLiteral("importProgress"));
            box->setWindowTitle(tr("Import Data"));
            box->setWindowModality(Qt::WindowModal);
            box->setMinimumDuration(0);
            box->show();
        }
        // The list grows while it is worked through.
        if (int(total) != box->maximum())
            box->setMaximum(int(total));
        // Each step lets the box answer the Cancel button; not after every single file.
        if (done % 20 == 0 || done == total)
            box->setValue(int(done));
    };
    return m_import->run(choices, progress, [&box] { return box && box->wasCanceled(); });
}

void DlgImportData::fillTree()
{
    const QFileIconProvider icons;
    const QIcon folderIcon = icons.icon(QFileIconProvider::Folder);
    const QIcon fileIcon = icons.icon(QFileIconProvider::File);
    QHash<QString, QTreeWidgetItem *> items;
    const QVector<CatalogueImport::TreeEntry> entries = m_import->treeEntries();
    for (const CatalogueImport::TreeEntry &entry : entries) {
        QTreeWidgetItem *parent = items.value(entry.parentPath);
        auto *item = parent ? new QTreeWidgetItem(parent) : new QTreeWidgetItem(treeWidget);
        item->setText(0, entry.name);
        item->setText(1, entry.itemPath);
        item->setIcon(0, entry.folder ? folderIcon : fileIcon);
        item->setFlags(Qt::ItemIsUserCheckable | Qt::ItemIsEnabled | Qt::ItemIsAutoTristate);
        item->setCheckState(0, Qt::Unchecked);
        items.insert(entry.itemPath, item);
    }
    if (QTreeWidgetItem *top = treeWidget->topLevelItem(0))
        top->setExpanded(true);
}

QStringList DlgImportData::workList() const
{
    QStringList work;
    QTreeWidgetItemIterator it(treeWidget);
    if (*it)
        ++it;
    for (; *it; ++it) {
        if ((*it)->checkState(0) == Qt::Checked)
            work << (*it)->text(1);
    }
    return work;
}

void DlgImportData::onTreeItemClicked()
{
    const QTreeWidgetItem *top = treeWidget->topLevelItem(0);
    btnOK->setEnabled(top && top->checkState(0) != Qt::Unchecked);
}

void DlgImportData::okClicked()
{
    CatalogueImport::Choices choices;
    choices.workList = workList();
    choices.excludePriceChanges = chk_pcntChanges->isChecked();
    choices.replace = chk_Replace->isChecked();
    const CatalogueImport::Outcome outcome = runImport(choices);
    for (const CatalogueImport::Failure &failure : outcome.failures)
        Interaction::critical(this, failure.title, failure.text);
    if (!outcome.summary.isEmpty())
        Interaction::information(this, tr("Ulvo"), outcome.summary);
    // Anything but a finished import leaves the dialog open for other choices.
    if (!outcome.finished())
        return;
    offerSettings(outcome.settingsOffer);
    accept();
}

void DlgImportData::offerSettings(CatalogueImport::SettingsOffer offer)
{
    switch (offer) {
    case CatalogueImport::SettingsOffer::None:
        return;
    case CatalogueImport::SettingsOffer::OtherAccount:
        Interaction::information(this, tr("Import Settings Failed"), m_import->otherAccountText());
        return;
    case CatalogueImport::SettingsOffer::Ask:
        break;
    }
    if (Interaction::question(this, tr("Ulvo"), CatalogueImport::settingsQuestion(),
            Interaction::Buttons(Interaction::Yes) | Interaction::No, Interaction::No)
        != Interaction::Yes)
        return;
    QString error;
    if (!m_import->importSettings(&error))
        Interaction::critical(this, tr("Ulvo"), error);
}

void DlgImportData::setPriceChangesOffered(bool offered)
{
    chk_pcntChanges->setVisible(offered);
}

bool DlgImportData::settingsImported() const
{
    return m_import->settingsImported();
}
