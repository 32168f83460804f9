#include "documents/dlgtemplateeditor.h"

#include "app/appinfo.h"
#include "app/interaction.h"
#include "app/utils.h"
#include "app/windowgeometry.h"
#include "app/workspace.h"
#include "cloud/publicaddress.h"
#include "documents/documentfiles.h"
#include "documents/logoimage.h"
#include "documents/logoimagedlg.h"
#include "widgets/formhelpers.h"
#include "widgets/inputdialogs.h"

#include <QApplication>
#include <QDebug>
#include <QDesktopServices>
#include <QDir>
#include <QHBoxLayout>
#include <QHeaderView>
#include <QSettings>
#include <QSignalBlocker>
#include <QSplitter>
#include <QTabWidget>
#include <QTableWidget>
#include <QTextEdit>
#include <QUrl>
#include <QVBoxLayout>
#include <QWebEnginePage>
#include <QWebEngineProfile>
#include <QWebEngineSettings>
#include <QWebEngineUrlRequestInfo>
#include <QWebEngineUrlRequestInterceptor>
#include <QWebEngineView>

// Lets the preview load the page it is given and the addresses allowed (the logo's), and
// nothing else: no tracking image, style sheet or page of a value or template.
class PreviewRequestGuard : public QWebEngineUrlRequestInterceptor
{
public:
    explicit PreviewRequestGuard(QObject *parent)
        : QWebEngineUrlRequestInterceptor(parent)
    { }

    void setAllowed(const QList<QUrl> &addresses) { m_allowed = addresses; }

    void interceptRequest(QWebEngineUrlRequestInfo &info) override
    {
        if (!Documents::previewMayLoad(info.requestUrl(), m_allowed))
            info.block(true);
    }

private:
    QList<QUrl> m_allowed;
};

using Documents::Document;
using FormHelpers::named;

namespace {
const QString kGeometryGroup = QStringLiteral("template");
const QString kSplit1 = QStringLiteral("template/split1");
const QString kSplit2 = QStringLiteral("template/split2");
const QString kWvCheck = QStringLiteral("wvcheck");
const QString kWebView = QStringLiteral("webview");

enum WebViewState { Trying = 0, WithoutPreview = 1, Works = 2 };

QTableWidget *fieldTable(QWidget *parent, const char *name)
{
    auto *table = named(new QTableWidget(0, 2, parent), name);
    table->setHorizontalHeaderLabels({ DlgTemplateEditor::tr("Field"), DlgTemplateEditor::tr("Value") });
    table->horizontalHeader()->setStretchLastSection(true);
    table->verticalHeader()->setVisible(false);
    table->setEditTriggers(QAbstractItemView::NoEditTriggers);
    table->setSelectionMode(QAbstractItemView::SingleSelection);
    table->setWordWrap(true);
    table->setAlternatingRowColors(true);
    // Wrapped values take the height their column's width gives them.
    QObject::connect(table->horizontalHeader(), &QHeaderView::sectionResized, table, [table](int column) {
        if (column == 1)
            table->resizeRowsToContents();
    });
    return table;
}

QTableWidgetItem *readOnlyItem(const QString &text)
{
    auto *item = new QTableWidgetItem(text);
    item->setFlags(Qt::ItemIsEnabled | Qt::ItemIsSelectable);
    return item;
}

int splitterSize(const QString &key, int defaultSize)
{
    bool ok = false;
    const int size = Utils::Workspace::appSettings().value(key, defaultSize).toInt(&ok);
    return ok && size >= 0 ? size : defaultSize;
}
} // namespace

DlgTemplateEditor::DlgTemplateEditor(QWidget *parent, bool hidden)
    : QDialog(parent, Qt::Window)
    , m_hidden(hidden)
{
    setObjectName(QStringLiteral("DlgTemplateEditor"));
    buildForm();
    if (m_hidden)
        return;

    if (webViewWanted())
        createWebView();
    m_preview = true;
    readSettings(int(Document::Quote));
    m_tabWidget->setCurrentIndex(0);
    readAppSettings();

    connect(m_tabWidget, &QTabWidget::currentChanged, this, &DlgTemplateEditor::readSettings);
    for (QTableWidget *fields : { m_quoteTable, m_workSheetTable }) {
        connect(fields, &QTableWidget::cellClicked, this, &DlgTemplateEditor::editValue);
        connect(fields, &QTableWidget::cellDoubleClicked, this, &DlgTemplateEditor::editValue);
        connect(fields, &QTableWidget::itemChanged, this, &DlgTemplateEditor::itemChanged);
    }
    connect(m_logoBtn, &QPushButton::clicked, this, &DlgTemplateEditor::on_logoBtn_clicked);
    connect(m_viewBrowserBtn, &QPushButton::clicked, this, &DlgTemplateEditor::onViewInBrowser);
    connect(m_closeButton, &QPushButton::clicked, this, &QDialog::accept);
}

DlgTemplateEditor::~DlgTemplateEditor()
{
    finish();
}

void DlgTemplateEditor::done(int result)
{
    finish();
    QDialog::done(result);
}

void DlgTemplateEditor::buildForm()
{
    setWindowTitle(AppInfo::applicationName());
    setWindowFlag(Qt::WindowMaximizeButtonHint, true);

    m_instructions = named(new QTextEdit(this), "instructionsTE");
    m_instructions->setReadOnly(true);
    m_instructions->setHtml(
        tr("<p><b>Click a Value to edit it.</b> The change is saved at once and shown in the document below.</p>"
           "<p>Text in square brackets, such as <span style='color:#E95327'>[Text]</span>, is filled in by the "
           "Ulvo Mobile App when it makes a quote or worksheet.</p>"
           "<p><span style='color:#669E40'>Green text</span> is the text you can change here. The colours only show "
           "in this editor; they are not published.</p>"
           "<p>The BusinessLogo value is the web address of your logo image. Click \"Your Logo...\" to choose an "
           "image file and publish it, or copy the address of a logo on your web site (in Chrome right click the "
           "image and select \"Copy image address\"; in Firefox \"Copy image location\").</p>"
           "<p>A value starting with @ is inserted as HTML, for example @&lt;i&gt;Thank you&lt;/i&gt;.</p>"));

    m_tabWidget = named(new QTabWidget(this), "tabWidget");
    m_quoteTable = fieldTable(m_tabWidget, "quoteTable");
    m_workSheetTable = fieldTable(m_tabWidget, "workSheetTable");
    m_tabWidget->addTab(m_quoteTable, tr("Quote"));
    m_tabWidget->addTab(m_workSheetTable, tr("Worksheet"));

    m_webWidget = named(new QWidget(this), "m_webWidget");
    auto *webLayout = new QVBoxLayout(m_webWidget);
    webLayout->setContentsMargins(0, 0, 0, 0);

    m_split1 = named(new QSplitter(Qt::Vertical, this), "splitter1");
    m_split1->addWidget(m_instructions);
    m_split1->addWidget(m_tabWidget);
    m_split1->setChildrenCollapsible(false);
    m_split1->setStretchFactor(1, 1);
    m_split2 = named(new QSplitter(Qt::Vertical, this), "splitter2");
    m_split2->addWidget(m_split1);
    m_split2->addWidget(m_webWidget);
    m_split2->setChildrenCollapsible(false);
    m_split2->setStretchFactor(1, 1);

    m_logoBtn = FormHelpers::button(this, "logoBtn", tr("Your Logo..."));
    m_viewBrowserBtn = FormHelpers::button(this, "viewbrowser_btn", tr("View in a web browser..."));
    m_closeButton = FormHelpers::button(this, "closeButton", tr("Close"));

    auto *buttons = new QHBoxLayout;
    buttons->addWidget(m_logoBtn);
    buttons->addWidget(m_viewBrowserBtn);
    buttons->addStretch();
    buttons->addWidget(m_closeButton);

    auto *layout = new QVBoxLayout(this);
    layout->addWidget(m_split2, 1);
    layout->addLayout(buttons);
}

bool DlgTemplateEditor::webViewWanted()
{
    QSettings &settings = Utils::Workspace::appSettings();
    if (!settings.value(kWvCheck, false).toBool())
        return true;
    if (!settings.contains(kWebView)) {
        settings.setValue(kWebView, int(Trying));
        Interaction::warning(this, tr("Ulvo"),
            tr("Windows PCs with older graphics cards can crash the application when dispaying the Templates.\n\nIf "
               "this happens after you click OK, please restart Ulvo Setup. It will then use a work-around to avoid "
               "this problem\n(This message is not shown again.)"));
        settings.sync();
        return true;
    }
    switch (settings.value(kWebView).toInt()) {
    case Trying:
        // The last opening did not close normally: the preview is left out from now on.
        settings.setValue(kWebView, int(WithoutPreview));
        settings.sync();
        m_webWidget->hide();
        return false;
    case WithoutPreview:
        m_webWidget->hide();
        return false;
    default:
        return true;
    }
}

void DlgTemplateEditor::createWebView()
{
    // A profile of the preview's own that keeps nothing: no cookies or storage for what a value
    // or template points at, and no cache, so a changed logo behind the same address shows at
    // once (clearing a cache before each showing raced the logo's own request, which then failed
    // now and then). Made after the web view's place, so it goes after the page does.
    m_webProfile = new QWebEngineProfile(this);
    m_webProfile->setHttpCacheType(QWebEngineProfile::NoCache);
    m_webView = named(new QWebEngineView(m_webWidget), "webView");
    m_webView->setPage(new QWebEnginePage(m_webProfile, m_webView));
    m_webView->setContextMenuPolicy(Qt::NoContextMenu);
    // The preview needs no scripts; a raw "@" value or a downloaded template may hold some.
    m_webView->settings()->setAttribute(QWebEngineSettings::JavascriptEnabled, false);
    m_requestGuard = new PreviewRequestGuard(m_webView);
    m_webView->page()->setUrlRequestInterceptor(m_requestGuard);
    m_webWidget->layout()->addWidget(m_webView);
}

QTableWidget *DlgTemplateEditor::table(Document document) const
{
    return document == Document::Quote ? m_quoteTable : m_workSheetTable;
}

QString DlgTemplateEditor::valuesFile() const
{
    return Documents::documentFiles(Utils::Workspace::cfgFolder(), m_document).values;
}

QString DlgTemplateEditor::previewHtml() const
{
    const QString html = m_merged.html();
    return m_document == Document::Worksheet ? Documents::withSampleItemRow(html) : html;
}

Documents::LoadedDocument DlgTemplateEditor::loadCurrent() const
{
    Documents::MergeOptions options;
    options.preview = m_preview;
    options.removePricing = m_document == Document::Worksheet && !Documents::worksheetShowsPrices();
    return Documents::loadDocument(Utils::Workspace::cfgFolder(), m_document, options);
}

void DlgTemplateEditor::readSettings(int document)
{
    m_document = document == int(Document::Worksheet) ? Document::Worksheet : Document::Quote;
    const Documents::LoadedDocument loaded = loadCurrent();

    QTableWidget *fields = table(m_document);
    {
        const QSignalBlocker blocker(fields);
        fields->setRowCount(0);
        fields->setRowCount(loaded.values.size());
        for (int row = 0; row < loaded.values.size(); ++row) {
            fields->setItem(row, 0, readOnlyItem(loaded.values.at(row).name));
            fields->setItem(row, 1, readOnlyItem(loaded.values.at(row).value));
        }
    }
    fields->resizeColumnToContents(0);
    fields->resizeRowsToContents();
    showDocument(loaded);
}

void DlgTemplateEditor::showDocument(const Documents::LoadedDocument &loaded)
{
    m_merged = loaded.merged;
    if (!m_preview || !m_webView)
        return;
    m_requestGuard->setAllowed(Documents::previewAddresses(loaded.values));
    m_webView->setHtml(previewHtml());
}

void DlgTemplateEditor::editValue(int row, int column)
{
    if (column != 1 || m_editing)
        return;
    QTableWidget *fields = table(m_document);
    QTableWidgetItem *nameItem = fields->item(row, 0);
    QTableWidgetItem *valueItem = fields->item(row, 1);
    if (!nameItem || !valueItem)
        return;
    const QPoint cell(row, m_document == Document::Quote ? 0 : 1);
    if (cell == m_lastEditedCell && m_sinceEdit.isValid()
        && m_sinceEdit.elapsed() < QApplication::doubleClickInterval())
        return;

    m_editing = true;
    GetInputMultiLineStringDialog dialog(this, nameItem->text(), valueItem->text());
    dialog.resize(m_document == Document::Quote ? QSize(400, 200) : QSize(400, 30));
    const bool accepted = Interaction::exec(&dialog) == QDialog::Accepted;
    m_editing = false;
    m_lastEditedCell = cell;
    m_sinceEdit.start();
    if (!accepted || dialog.text() == valueItem->text())
        return;
    m_edited = true;
    valueItem->setText(dialog.text());
}

void DlgTemplateEditor::itemChanged(QTableWidgetItem *item)
{
    if (!item || item->column() == 0)
        return;
    QTableWidget *fields = item->tableWidget();
    const QTableWidgetItem *nameItem = fields->item(item->row(), 0);
    if (!nameItem)
        return;
    const QString name = nameItem->text();
    const QString value = Documents::cleanFieldValue(item->text());

    if (name.contains(QLatin1String("BusinessLogo")) && !Documents::isValidLogoAddress(value)) {
        Interaction::information(this, tr("Invalid Business Logo path"),
            tr("The logo image path must be a web address starting with http:// or https://\nA logo is usually hosted "
               "on your company web site.\n\nTo get a logo web address using the Chrome web browser, right clck on "
               "the image and select \"Copy image address\". In Firefox it is \"Copy image location\".  Microsoft "
               "edge and internet explorer do not have this option.Paste into the BusinessLogo value. The address "
               "should start with http:// or https:// and end in .png, .jpg or .svg.<br></li><br>You cannot use a "
               "local file path, it must be a web address.\n\nContact Ulvo Support for assisance."));
        // The cell shows the stored value again (the table is not rebuilt while its item reports).
        const QSignalBlocker blocker(fields);
        for (const Documents::FieldValue &field : Documents::readFieldValues(valuesFile())) {
            if (field.name == name)
                item->setText(field.value);
        }
        return;
    }
    if (value != item->text()) {
        const QSignalBlocker blocker(fields);
        item->setText(value);
    }

    const QString cfgFolder = Utils::Workspace::cfgFolder();
    QString error;
    // The mobile app asks for VAT only when the business is VAT registered.
    if (m_document == Document::Quote && name == QLatin1String("BusinessVatNum")
        && !Documents::setVatRegistered(cfgFolder, !value.isEmpty(), &error))
        Interaction::warning(this, tr("Error"), error);
    if (!Documents::writeFieldValue(valuesFile(), name, value, &error))
        Interaction::warning(this, tr("Error"), error);
    fields->resizeRowToContents(item->row());
    showDocument(loadCurrent());
}

void DlgTemplateEditor::onViewInBrowser()
{
    const QString name
        = m_document == Document::Quote ? QStringLiteral("quote.html") : QStringLiteral("worksheet.html");
    // Never the shared temporary folder itself: another user could have put a link there under
    // the page's name, and the page would be written wherever it points.
    const QString folder = Utils::Fs::runTemporaryFolder();
    if (folder.isEmpty()) {
        Interaction::warning(this, tr("Error"),
            Utils::Fs::writeFailedText(QDir::toNativeSeparators(QDir::tempPath() + QLatin1Char('/') + name),
                tr("no private temporary folder could be made"), int(QFileDevice::OpenError)));
        return;
    }
    const QString path = QDir(folder).filePath(name);
    QString reason;
    int code = 0;
    if (!Utils::Fs::saveToFile(path, m_merged.html().toUtf8(), &reason, &code)) {
        Interaction::warning(this, tr("Error"), Utils::Fs::writeFailedText(path, reason, code));
        return;
    }
    QDesktopServices::openUrl(QUrl::fromLocalFile(path));
}

void DlgTemplateEditor::on_logoBtn_clicked()
{
    QString address;
    {
        LogoImageDlg dialog(this);
        if (Interaction::exec(&dialog) != QDialog::Accepted)
            return;
        // A failed upload is reported by the dialog; the field points at the logo's address all
        // the same, so a later upload of the settings or the logo makes it right.
        dialog.uploadLogo();
        QString error;
        address = Utils::Cloud::publicAddress(Documents::logoFileName(), &error);
        if (address.isEmpty()) {
            qWarning().noquote() << "No public address for the logo:" << error;
            return;
        }
    }
    // The logo belongs to the quote's fields.
    m_tabWidget->setCurrentIndex(int(Document::Quote));
    if (m_document != Document::Quote)
        readSettings(int(Document::Quote));
    for (int row = 0; row < m_quoteTable->rowCount(); ++row) {
        const QTableWidgetItem *name = m_quoteTable->item(row, 0);
        if (name && name->text().compare(QLatin1String("BusinessLogo"), Qt::CaseInsensitive) == 0) {
            // Stored through itemChanged(), as a typed value is.
            m_quoteTable->item(row, 1)->setText(address);
            break;
        }
    }
    readSettings(int(Document::Quote));
}

void DlgTemplateEditor::readAppSettings()
{
    Utils::Window::restoreGeometry(this, kGeometryGroup, QSize(700, 800));
    m_splittersRestored = false;
    if (isVisible())
        restoreSplitters();
}

void DlgTemplateEditor::restoreSplitters()
{
    // The sizes are taken as they were only once the splitters have their final height.
    m_splittersRestored = true;
    const int split2 = splitterSize(kSplit2, 300);
    m_split2->setSizes({ split2, qMax(1, m_split2->height() - split2) });
    const int split1 = splitterSize(kSplit1, 150);
    m_split1->setSizes({ split1, qMax(1, m_split1->height() - split1) });
}

void DlgTemplateEditor::showEvent(QShowEvent *event)
{
    QDialog::showEvent(event);
    if (!m_splittersRestored)
        restoreSplitters();
}

void DlgTemplateEditor::saveAppSettings()
{
    Utils::Window::saveGeometry(this, kGeometryGroup);
    QSettings &settings = Utils::Workspace::appSettings();
    settings.setValue(kSplit1, m_split1->sizes().value(0));
    settings.setValue(kSplit2, m_split2->sizes().value(0));
}

void DlgTemplateEditor::webViewBookkeeping()
{
    QSettings &settings = Utils::Workspace::appSettings();
    if (!settings.value(kWvCheck, false).toBool() || !settings.contains(kWebView)
        || settings.value(kWebView).toInt() != Trying)
        return;
    settings.setValue(kWebView, int(Works));
    if (m_edited)
        return;
    // Escape (Cancel) leaves the question for the next opening.
    const Interaction::Button answer = Interaction::question(this, tr("Ulvo"),
        tr("Did the dialog display correctly?\n\nIf you saw a blank window or only the background then click "
           "\"No\".\nIf the document template was displayed then click \"Yes\"."),
        Interaction::Buttons(Interaction::Yes) | Interaction::No | Interaction::Cancel, Interaction::Cancel);
    if (answer == Interaction::No)
        settings.setValue(kWebView, int(Trying));
    else if (answer != Interaction::Yes)
        settings.remove(kWebView);
}

void DlgTemplateEditor::finish()
{
    if (m_finished)
        return;
    m_finished = true;

    QStringList errors;
    if (!Documents::regenerateDocuments(&errors)) {
        // An unwritten document would leave the old quote to be published.
        Interaction::warning(m_hidden ? parentWidget() : this, tr("Ulvo"),
            tr("The documents for Ulvo Mobile could not be saved:\n\n%1").arg(errors.join(QLatin1String("\n\n"))));
    }
    if (m_hidden)
        return;
    saveAppSettings();
    webViewBookkeeping();
    Utils::Workspace::appSettings().sync();
}
