/*
 * Shows a catalogue check report as a four-column list, with a summary above it and the full text
 * of the chosen finding below it, in one of two uses fixed at construction. The constructor builds
 * the widgets and the buttons for that use. setReport keeps a copy of the report and fills the
 * list, storing each row's index into that copy. Activating a row looks the finding up by that
 * index and emits showFinding. Window geometry is restored in the constructor and saved in the
 * destructor under the same settings group.
 */
#include "mainwindow/dlgcataloguehealth.h"

#include "app/windowgeometry.h"
#include "widgets/formhelpers.h"

#include <QDialogButtonBox>
#include <QHeaderView>
#include <QLabel>
#include <QPushButton>
#include <QTreeWidget>
#include <QVBoxLayout>

using FormHelpers::named;

namespace {
const QString kGeometryGroup = QStringLiteral("healthdlg");
// Each row keeps its finding's index into m_report under this role, so onItemActivated can find
// the finding again without parsing the row's texts.
constexpr int FindingRole = Qt::UserRole + 1;
// The order must match the header labels and the QStringList built for each row in setReport.
enum Column { ProductColumn, TableColumn, WhereColumn, ProblemColumn };
} // namespace

DlgCatalogueHealth::DlgCatalogueHealth(Use use, QWidget *parent)
    : QDialog(parent, use == Use::Browse ? Qt::Window : Qt::Dialog)
    , m_use(use)
    , m_summary(named(new QLabel(this), "summary_lbl"))
    , m_findings(named(new QTreeWidget(this), "findings_tw"))
    , m_details(named(new QLabel(this), "details_lbl"))
{
    setObjectName(QStringLiteral("DlgCatalogueHealth"));
    setWindowTitle(use == Use::Browse ? tr("Check Catalogue") : tr("Check Catalogue before Upload"));
    auto *layout = new QVBoxLayout(this);
    m_summary->setWordWrap(true);
    m_summary->setTextFormat(Qt::PlainText);
    layout->addWidget(m_summary);

    m_findings->setColumnCount(4);
    m_findings->setHeaderLabels({ tr("Product"), tr("Table"), tr("Where"), tr("Problem") });
    m_findings->setRootIsDecorated(false);
    m_findings->setAlternatingRowColors(true);
    m_findings->setUniformRowHeights(true);
    m_findings->setSelectionMode(QAbstractItemView::SingleSelection);
    m_findings->header()->setStretchLastSection(true);
    m_findings->setColumnWidth(ProductColumn, 130);
    m_findings->setColumnWidth(TableColumn, 170);
    m_findings->setColumnWidth(WhereColumn, 150);
    layout->addWidget(m_findings, 1);
    // The whole text of the finding chosen, which the list may cut short.
    m_details->setWordWrap(true);
    m_details->setTextFormat(Qt::PlainText);
    m_details->setTextInteractionFlags(Qt::TextSelectableByMouse);
    // Keeps room for three lines even while no finding is chosen.
    m_details->setMinimumHeight(m_details->fontMetrics().lineSpacing() * 3);
    m_details->setAlignment(Qt::AlignLeft | Qt::AlignTop);
    layout->addWidget(m_details);
    // Also runs with a null item when the list is cleared, which empties the details. Example:
    // where "B3" and problem "no price" show as "B3: no price"; an empty where shows only the
    // problem.
    connect(m_findings, &QTreeWidget::currentItemChanged, this, [this](QTreeWidgetItem *item) {
        QString text;
        if (item) {
            text = item->text(ProblemColumn);
            if (!item->text(WhereColumn).isEmpty())
                text.prepend(item->text(WhereColumn) + QStringLiteral(": "));
        }
        m_details->setText(text);
    });

    auto *rule = named(new QLabel(CatalogueHealth::outOfLineRule() + QLatin1Char(' ')
                               + tr("Products, range sets and extras groups left out of uploads are not checked."),
                           this),
        "rule_lbl");
    rule->setWordWrap(true);
    // Dims the note with the palette's dark colour.
    rule->setStyleSheet(QStringLiteral("color: palette(dark);"));
    layout->addWidget(rule);

    auto *buttons = named(new QDialogButtonBox(this), "buttonBox");
    if (use == Use::BeforeUpload) {
        QPushButton *upload
            = named(buttons->addButton(tr("Upload anyway"), QDialogButtonBox::AcceptRole), "uploadAnyway_btn");
        QPushButton *cancel = named(buttons->addButton(QDialogButtonBox::Cancel), "cancel_btn");
        // Publishing a catalogue with problems is never what happens by just pressing Enter.
        upload->setAutoDefault(false);
        cancel->setDefault(true);
        cancel->setFocus();
    } else {
        // m_again exists only in the Browse use; before an upload it stays null.
        m_again = named(buttons->addButton(tr("Check Again"), QDialogButtonBox::ActionRole), "checkAgain_btn");
        m_again->setAutoDefault(false);
        QPushButton *close = named(buttons->addButton(QDialogButtonBox::Close), "close_btn");
        close->setDefault(true);
        // The dialog does not run the check itself: the receiver of checkAgain must call setReport
        // with the new report.
        connect(m_again, &QPushButton::clicked, this, &DlgCatalogueHealth::checkAgain);
    }
    // Only "Upload anyway" has the accept role, so in the Browse use the dialog can only be
    // rejected, for example through Close.
    connect(buttons, &QDialogButtonBox::accepted, this, &QDialog::accept);
    connect(buttons, &QDialogButtonBox::rejected, this, &QDialog::reject);
    layout->addWidget(buttons);

    connect(m_findings, &QTreeWidget::itemActivated, this, &DlgCatalogueHealth::onItemActivated);
    Utils::Window::restoreGeometry(this, kGeometryGroup, QSize(860, 520));
}

DlgCatalogueHealth::~DlgCatalogueHealth()
{
    Utils::Window::saveGeometry(this, kGeometryGroup);
}

// Settings places have fixed texts. Product and Catalogue findings show the last part of their
// file path: "a/b/prices.csv" gives "prices.csv", and thanks to SectionSkipEmpty, "a/b/" gives
// "b". An empty path gives an empty text.
QString DlgCatalogueHealth::tableText(const HealthFinding &finding)
{
    using Place = HealthFinding::Place;
    switch (finding.place) {
    case Place::Band:
        return tr("Price table %1").arg(finding.table);
    case Place::RangeSet:
        return tr("Range set %1").arg(finding.table);
    case Place::ExtrasGroup:
        return tr("Extras group %1").arg(finding.table);
    case Place::ExtrasPriceTable:
        return tr("Extras price table %1").arg(finding.table);
    case Place::PriceSettings:
        return tr("Price settings");
    case Place::ExtrasSettings:
        return tr("Extras price settings");
    case Place::MobileSettings:
        return tr("Mobile settings");
    case Place::Product:
    case Place::Catalogue:
        break;
    }
    return finding.file.isEmpty() ? QString()
                                  : finding.file.section(QLatin1Char('/'), -1, -1, QString::SectionSkipEmpty);
}

void DlgCatalogueHealth::setReport(const CatalogueHealth::Report &report)
{
    m_report = report;
    m_findings->clear();
    m_details->clear();
    const int count = int(report.findings.size());
    // Singular and plural are chosen by hand, so the counts 0 and 1 and above take separate
    // strings.
    const QString products
        = report.productsChecked == 1 ? tr("1 product") : tr("%1 products").arg(report.productsChecked);
    QString summary;
    if (count == 0)
        summary = tr("No problems found in %1 checked.").arg(products);
    else
        summary = tr("%1 found in %2 checked. Double-click a problem to show it.")
                      .arg(count == 1 ? tr("1 problem") : tr("%1 problems").arg(count), products);
    // The upload question is added only when there is something to warn about; with no findings,
    // the summary just says so.
    if (m_use == Use::BeforeUpload && count > 0)
        summary += QLatin1Char('\n') + tr("Surveyors' tablets receive the catalogue as it is. Upload anyway?");
    m_summary->setText(summary);

    QList<QTreeWidgetItem *> items;
    items.reserve(count);
    for (int i = 0; i < count; ++i) {
        const HealthFinding &finding = report.findings.at(i);
        auto *item
            = new QTreeWidgetItem(QStringList { finding.product, tableText(finding), finding.location, finding.text });
        // Row i holds finding i. onItemActivated reads the index back from this column and this
        // role.
        item->setData(ProductColumn, FindingRole, i);
        item->setToolTip(ProblemColumn, finding.text);
        // The table cell may show only a description or the file's last part, so the tooltip gives
        // the whole path.
        item->setToolTip(TableColumn, finding.file);
        items.append(item);
    }
    m_findings->addTopLevelItems(items);
    // Making the first row current fills the details label through currentItemChanged.
    if (!items.isEmpty())
        m_findings->setCurrentItem(items.first());
}

void DlgCatalogueHealth::onItemActivated(QTreeWidgetItem *item)
{
    if (!item)
        return;
    const int index = item->data(ProductColumn, FindingRole).toInt();
    // An index outside the current report is ignored rather than read.
    if (index < 0 || index >= m_report.findings.size())
        return;
    // A copy, so the emitted finding does not depend on m_report, which a receiver may replace
    // through setReport.
    const HealthFinding finding = m_report.findings.at(index);
    // Before an upload, going to a problem means not uploading now.
    if (m_use == Use::BeforeUpload)
        reject();
    emit showFinding(finding);
}
