// The quote and worksheet editor driven through its real widgets: editing values, the checks on
// them, the documents written on closing, the web view work-around and the main window's entry.

#include "app/inifiles.h"
#include "privatefiles.h"
#include "testworkspace.h"
#include "webenginetest.h"

#include "scriptedinteraction.h"
#include "windowtest.h"

#include "app/workspace.h"
#include "documents/dlgtemplateeditor.h"
#include "documents/documentfiles.h"
#include "mainwindow/mainwindow.h"
#include "widgets/inputdialogs.h"

#include <QAction>
#include <QDesktopServices>
#include <QFileInfo>
#include <QPushButton>
#include <QSplitter>
#include <QTabWidget>
#include <QTableWidget>
#include <QTextEdit>

#include <memory>

using namespace Documents;
using WindowTest::child;

namespace {
// Each test starts from the shipped templates and field values, set up in init.
TestWorkspace::Options withDefaultCfg()
{
    TestWorkspace::Options options;
    options.defaultCfg = true;
    return options;
}

// Finds a field by its name in column 0, so the tests do not depend on row order; returns -1 when
// no row has the name.
int rowOf(const QTableWidget *table, const QString &field)
{
    for (int row = 0; row < table->rowCount(); ++row) {
        if (table->item(row, 0)->text() == field)
            return row;
    }
    return -1;
}

void clickValue(QTableWidget *table, int row)
{
    // Clicks the centre of the value cell in column 1; the click goes to the viewport because the
    // table draws its cells there.
    const QRect rect = table->visualRect(table->model()->index(row, 1));
    QTest::mouseClick(table->viewport(), Qt::LeftButton, {}, rect.center());
}

// Answers the next value dialog by typing the text and pressing OK.
void typeValue(ScriptedInteraction &script, const QString &text)
{
    // Only a GetInputMultiLineStringDialog is filled in and accepted; any other dialog is
    // rejected, so an unexpected dialog never receives the text.
    script.handleDialog([text](QObject *dialog) {
        auto *input = qobject_cast<GetInputMultiLineStringDialog *>(dialog);
        if (!input)
            return int(QDialog::Rejected);
        input->textEdit()->setPlainText(text);
        return int(QDialog::Accepted);
    });
}

QString storedValue(const TestWorkspace &workspace, const QString &ini, const QString &field)
{
    // Reads the value from the file in Cfg, showing what the editor stored rather than what the
    // table displays.
    return QSettings(workspace.cfgFolder() + ini, IniFiles::format()).value(field).toString();
}

// Receives the files the editor opens with the desktop's handler.
class OpenedUrls : public QObject
{
    Q_OBJECT
public:
    // Registers for the file scheme, so file links opened through QDesktopServices reach open()
    // instead of the desktop. The destructor removes the handler, so nothing after the test is
    // routed here.
    OpenedUrls() { QDesktopServices::setUrlHandler("file"_s, this, "open"); }
    ~OpenedUrls() override { QDesktopServices::unsetUrlHandler("file"_s); }
    // Every URL received, in the order it arrived.
    QList<QUrl> urls;
public slots:
    void open(const QUrl &url) { urls << url; }
};
} // namespace

class TestTemplateEditor : public QObject
{
    Q_OBJECT

private slots:
    void init();
    void cleanup();
    void showsBothDocuments();
    void editsValue();
    void refusesLogoAddressWithoutScheme();
    void vatNumberSetsVatRegistered();
    void worksheetPreviewWithoutPrices();
    void rewritesDocumentsOnClose();
    void reportsUnwrittenDocument();
    void hiddenEditorOnlyGenerates();
    void viewsInBrowser();
    void webViewWorkaround_data();
    void webViewWorkaround();
    void keepsGeometryAndSplitters();
    void mainWindowOpensEditor();

private:
    std::unique_ptr<TestWorkspace> m_workspace;
    std::unique_ptr<ScriptedInteraction> m_script;
};

void TestTemplateEditor::init()
{
    m_workspace = std::make_unique<TestWorkspace>(withDefaultCfg());
    QVERIFY(m_workspace->isValid());
    // The editor without its web view: the preview itself is shown by tst_templatepreview.
    Utils::Workspace::appSettings().setValue("wvcheck"_s, true);
    Utils::Workspace::appSettings().setValue("webview"_s, 1);
    // A new scripted interaction for each test, so no answers or messages carry over.
    m_script = std::make_unique<ScriptedInteraction>();
}

void TestTemplateEditor::cleanup()
{
    m_script.reset();
    m_workspace.reset();
}

void TestTemplateEditor::showsBothDocuments()
{
    DlgTemplateEditor editor;
    auto *quote = child<QTableWidget>(&editor, "quoteTable");
    auto *worksheet = child<QTableWidget>(&editor, "workSheetTable");
    QCOMPARE(editor.windowTitle(), "Ulvo Setup"_s);
    // Nine fields on the quote and four on the worksheet. The value cells cannot be edited in
    // place; values change only through the dialog.
    QCOMPARE(quote->rowCount(), 9);
    QCOMPARE(quote->item(0, 0)->text(), "BusinessAddress"_s);
    QCOMPARE(quote->item(0, 1)->text(), "Your address<br>Town<br>Postcode"_s);
    QVERIFY(!(quote->item(0, 1)->flags() & Qt::ItemIsEditable));
    QCOMPARE(editor.currentDocument(), Document::Quote);
    // The preview marks what the retailer can change and what the app fills in.
    QVERIFY(editor.previewHtml().contains("<font color = '#669E40'>Ro Rovevi Div</font>"_s));
    QVERIFY(editor.previewHtml().contains("<font color = '#E95327'>[QuoteNo]</font>"_s));
    // BusinessLogo is empty in the shipped values, so the preview's img tag has an empty src.
    QVERIFY(editor.previewHtml().contains("<img src=\"\""_s));

    child<QTabWidget>(&editor, "tabWidget")->setCurrentIndex(1);
    QCOMPARE(editor.currentDocument(), Document::Worksheet);
    QCOMPARE(worksheet->rowCount(), 4);
    QCOMPARE(worksheet->item(1, 0)->text(), "BusinessName"_s);
    // The sample job data appears only in the preview; the document's own HTML holds none of it.
    QVERIFY(editor.previewHtml().contains("<td>1 of 1<br>Living Room<br>170101-abc-1"_s));
    QVERIFY(!editor.document().html().contains("170101-abc-1"_s));
}

void TestTemplateEditor::editsValue()
{
    DlgTemplateEditor editor;
    editor.show();
    QVERIFY(QTest::qWaitForWindowExposed(&editor));
    auto *quote = child<QTableWidget>(&editor, "quoteTable");
    const int row = rowOf(quote, "BusinessName"_s);

    typeValue(*m_script, "  [Smith] | Sons & Co<br><b>Blinds</b> "_s);
    clickValue(quote, row);
    QCOMPARE(m_script->dialogClasses(), QStringList { "GetInputMultiLineStringDialog"_s });
    // Stored at once, without the template's own characters.
    QCOMPARE(quote->item(row, 1)->text(), "Smith  Sons & Co<br><b>Blinds</b>"_s);
    // Worked case: the brackets and the '|' go and the outer spaces are trimmed, while the spaces
    // on either side of the '|' stay, so "  [Smith] | Sons" becomes "Smith  Sons".
    QCOMPARE(storedValue(*m_workspace, "quote.ini"_s, "BusinessName"_s), "Smith  Sons & Co<br><b>Blinds</b>"_s);
    // In the preview the '&' is escaped to &amp; and <b> is dropped, while <br> stays.
    QVERIFY(editor.previewHtml().contains("<font color = '#669E40'>Smith  Sons &amp; Co<br>Blinds</font>"_s));

    // Raw HTML goes in as it is.
    typeValue(*m_script, "@<i>Smith & Sons</i>"_s);
    // Waiting longer than the double-click interval keeps this click from pairing with the last
    // one into a double click.
    QTest::qWait(QApplication::doubleClickInterval() + 50);
    clickValue(quote, row);
    // With a leading '@', the preview shows the markup unescaped, '&' included, without the '@'.
    QVERIFY(editor.previewHtml().contains("<font color = '#669E40'><i>Smith & Sons</i></font>"_s));

    // A double click is one gesture: one dialog. Cancelling it changes nothing.
    m_script->clear();
    QTest::qWait(QApplication::doubleClickInterval() + 50);
    const QRect rect = quote->visualRect(quote->model()->index(row, 1));
    QTest::mouseClick(quote->viewport(), Qt::LeftButton, {}, rect.center());
    QTest::mouseDClick(quote->viewport(), Qt::LeftButton, {}, rect.center());
    QCOMPARE(m_script->dialogClasses().size(), 1);
    // The stored value is still the one from before, '@' included.
    QCOMPARE(storedValue(*m_workspace, "quote.ini"_s, "BusinessName"_s), "@<i>Smith & Sons</i>"_s);

    // The field names are not edited.
    QTest::qWait(QApplication::doubleClickInterval() + 50);
    // A click on the name column opens no dialog, so the count stays at one.
    QTest::mouseClick(quote->viewport(), Qt::LeftButton, {}, quote->visualRect(quote->model()->index(row, 0)).center());
    QCOMPARE(m_script->dialogClasses().size(), 1);

    editor.close();
    // Closing writes quote.m from the stored values, and the raw markup lands there as it is.
    QVERIFY(QString::fromLocal8Bit(m_workspace->readFile("Cfg/quote.m"_s)).contains("<i>Smith & Sons</i>"_s));
}

void TestTemplateEditor::refusesLogoAddressWithoutScheme()
{
    DlgTemplateEditor editor;
    auto *quote = child<QTableWidget>(&editor, "quoteTable");
    const int row = rowOf(quote, "BusinessLogo"_s);

    typeValue(*m_script, "www.example.com/logo.png"_s);
    // editValue is the same edit a click on the value cell makes. A refused address gives a
    // message and leaves both the cell and the file empty.
    editor.editValue(row, 1);
    QCOMPARE(m_script->lastMessage().title, "Invalid Business Logo path"_s);
    QVERIFY(m_script->lastMessage().text.startsWith("The logo image path must be a web address"_s));
    QCOMPARE(quote->item(row, 1)->text(), QString());
    QCOMPARE(storedValue(*m_workspace, "quote.ini"_s, "BusinessLogo"_s), QString());

    m_script->clear();
    // The scheme is written in capitals and still accepted.
    typeValue(*m_script, "HTTPS://example.com/logo.png"_s);
    QTest::qWait(QApplication::doubleClickInterval() + 50);
    editor.editValue(row, 1);
    QVERIFY(m_script->messages().isEmpty());
    QCOMPARE(storedValue(*m_workspace, "quote.ini"_s, "BusinessLogo"_s), "HTTPS://example.com/logo.png"_s);
    // Inside an attribute: no colour, escaped.
    QVERIFY(editor.previewHtml().contains("<img src=\"HTTPS://example.com/logo.png\""_s));
}

void TestTemplateEditor::vatNumberSetsVatRegistered()
{
    DlgTemplateEditor editor;
    auto *quote = child<QTableWidget>(&editor, "quoteTable");
    const int row = rowOf(quote, "BusinessVatNum"_s);
    // "vr_b" in values.cfg follows the VAT number as it is edited.
    const auto vatRegistered = [this] { return storedValue(*m_workspace, "values.cfg"_s, "vr_b"_s); };

    typeValue(*m_script, "GB 123 4567 89"_s);
    editor.editValue(row, 1);
    QCOMPARE(vatRegistered(), "Yes"_s);

    // A value of spaces only is trimmed to nothing, stored as empty, and turns "vr_b" back to
    // "No".
    typeValue(*m_script, "  "_s);
    QTest::qWait(QApplication::doubleClickInterval() + 50);
    editor.editValue(row, 1);
    QCOMPARE(storedValue(*m_workspace, "quote.ini"_s, "BusinessVatNum"_s), QString());
    QCOMPARE(vatRegistered(), "No"_s);
}

void TestTemplateEditor::worksheetPreviewWithoutPrices()
{
    Utils::Workspace::accountSettings().setValue("jobPrices"_s, false);
    DlgTemplateEditor editor;
    // The quote keeps its [Total]; only the worksheet follows jobPrices, as the generated job.m
    // does in tst_documentfiles.
    QVERIFY(editor.previewHtml().contains("[Total]"_s));
    child<QTabWidget>(&editor, "tabWidget")->setCurrentIndex(1);
    QVERIFY(!editor.previewHtml().contains("[Balance]"_s));
    QVERIFY(!editor.previewHtml().contains("<!--pricing-->"_s));
    QVERIFY(editor.previewHtml().contains("<!--/pricing-->"_s));
}

void TestTemplateEditor::rewritesDocumentsOnClose()
{
    // Stale contents, so a rewritten file can be told from one left alone.
    m_workspace->writeFile("Cfg/quote.m"_s, "old quote");
    m_workspace->writeFile("Cfg/job.m"_s, "old worksheet");
    {
        DlgTemplateEditor editor;
        editor.show();
        QVERIFY(QTest::qWaitForWindowExposed(&editor));
        QTest::mouseClick(child<QPushButton>(&editor, "closeButton"), Qt::LeftButton);
        QVERIFY(!editor.isVisible());
        // Written when the editor closes, with nothing edited and no preview colours.
        const QString quote = QString::fromLocal8Bit(m_workspace->readFile("Cfg/quote.m"_s));
        QVERIFY(quote.contains("Ro Rovevi Div"_s));
        QVERIFY(!quote.contains("<font"_s));
        QVERIFY(m_workspace->readFile("Cfg/job.m"_s).startsWith("<!DOCTYPE html>"));
        QVERIFY(m_script->messages().isEmpty());
    }
}

void TestTemplateEditor::reportsUnwrittenDocument()
{
    // A folder at the job.m path keeps that document from being written.
    QVERIFY(QDir().mkpath(m_workspace->cfgFolder() + "job.m/in-the-way"_s));
    {
        // The editor is never shown: building it and letting it go is enough to write both
        // documents and report the one that failed.
        DlgTemplateEditor editor;
    }
    QCOMPARE(m_script->messages().size(), 1);
    QVERIFY(m_script->lastMessage().text.contains("Failed to write file: "_s + m_workspace->cfgFolder() + "job.m"_s));
    // The quote is still written even though the worksheet failed.
    QVERIFY(m_workspace->readFile("Cfg/quote.m"_s).startsWith("<!DOCTYPE html>"));
}

void TestTemplateEditor::hiddenEditorOnlyGenerates()
{
    {
        // With the second argument true, the tables stay empty, yet both documents are written
        // when the editor goes, and no window layout is saved.
        DlgTemplateEditor editor(nullptr, true);
        QCOMPARE(child<QTableWidget>(&editor, "quoteTable")->rowCount(), 0);
    }
    QVERIFY(QFileInfo::exists(m_workspace->cfgFolder() + "quote.m"_s));
    QVERIFY(QFileInfo::exists(m_workspace->cfgFolder() + "job.m"_s));
    // Nothing of the window is remembered.
    QVERIFY(!Utils::Workspace::appSettings().contains("template/split1"_s));
}

// The page goes into a folder of the program's own inside the temporary folder, which no one
// else can use: a link planted in the shared temporary folder under the page's name is never
// followed, so it cannot aim the write at one of the retailer's files.
void TestTemplateEditor::viewsInBrowser()
{
    const QString victim = m_workspace->writeFile(m_workspace->path() + "/victim.txt"_s, "the retailer's file");
    // Links under both page names in the shared temporary folder point at the workspace file,
    // which must still hold its text at the end.
    const QStringList planted { QDir::temp().filePath("quote.html"_s), QDir::temp().filePath("worksheet.html"_s) };
    for (const QString &link : planted)
        QVERIFY(QFile::link(victim, link));

    OpenedUrls opened;
    DlgTemplateEditor editor;
    QString folder;
    // Worksheet first, then quote: each click opens one more page, named after the document on
    // show, whose contents equal the editor's document HTML.
    for (const int tab : { 1, 0 }) {
        child<QTabWidget>(&editor, "tabWidget")->setCurrentIndex(tab);
        QTest::mouseClick(child<QPushButton>(&editor, "viewbrowser_btn"), Qt::LeftButton);
        QCOMPARE(opened.urls.size(), tab == 1 ? 1 : 2);
        const QFileInfo page(opened.urls.last().toLocalFile());
        QCOMPARE(page.fileName(), tab == 1 ? "worksheet.html"_s : "quote.html"_s);
        QVERIFY(!page.isSymLink());
        QFile file(page.filePath());
        QVERIFY(file.open(QIODevice::ReadOnly));
        QCOMPARE(QString::fromUtf8(file.readAll()), editor.document().html());
        // One folder for the run, inside the temporary folder but not the shared folder itself.
        if (folder.isEmpty())
            folder = page.absolutePath();
        QCOMPARE(page.absolutePath(), folder);
    }
    // The folder's parent must be the temporary folder itself. Both are compared canonically, so a
    // temporary folder reached through a link still matches.
    QCOMPARE(QFileInfo(QFileInfo(folder).absolutePath()).canonicalFilePath(), QDir::temp().canonicalPath());
#ifdef Q_OS_UNIX
    // On Unix, the test also requires that no other user can reach the folder.
    QVERIFY(!TestSupport::othersCanReach(folder));
#endif
    QCOMPARE(m_workspace->readFile(victim), QByteArray("the retailer's file"));
    for (const QString &link : planted)
        QFile::remove(link);
}

void TestTemplateEditor::webViewWorkaround_data()
{
    QTest::addColumn<QVariant>("before");
    QTest::addColumn<int>("answer");
    QTest::addColumn<bool>("warned");
    QTest::addColumn<bool>("preview");
    QTest::addColumn<QVariant>("after");

    // "before" is the webview setting when the editor opens, absent if never set; "answer" is the
    // reply to the question asked on closing, 0 when none is asked. With no setting the editor
    // warns, shows the preview and asks: Yes stores 2, No stores 0, and Cancel leaves no setting.
    // 0 opens without a preview and becomes 1; 1 stays 1 without a preview; 2 shows the preview
    // and stays 2.
    const QVariant absent;
    QTest::newRow("first opening, shown") << absent << int(Interaction::Yes) << true << true << QVariant(2);
    QTest::newRow("first opening, blank") << absent << int(Interaction::No) << true << true << QVariant(0);
    QTest::newRow("first opening, escaped") << absent << int(Interaction::Cancel) << true << true << absent;
    QTest::newRow("crashed last time") << QVariant(0) << 0 << false << false << QVariant(1);
    QTest::newRow("without preview") << QVariant(1) << 0 << false << false << QVariant(1);
    QTest::newRow("works") << QVariant(2) << 0 << false << true << QVariant(2);
}

void TestTemplateEditor::webViewWorkaround()
{
    QFETCH(QVariant, before);
    QFETCH(int, answer);
    QFETCH(bool, warned);
    QFETCH(bool, preview);
    QFETCH(QVariant, after);
    // Rows that expect a preview need WebEngine and are skipped without it.
    if (preview)
        ULVO_SKIP_WITHOUT_WEBENGINE();

    QSettings &settings = Utils::Workspace::appSettings();
    if (before.isValid())
        settings.setValue("webview"_s, before);
    else
        settings.remove("webview"_s);
    // Answers are given in the order the messages come: Ok to the warning on opening, then the
    // chosen button to the question on closing.
    if (warned)
        m_script->answer(Interaction::Ok);
    if (answer)
        m_script->answer(Interaction::Button(answer));
    {
        DlgTemplateEditor editor;
        editor.show();
        QVERIFY(QTest::qWaitForWindowExposed(&editor));
        QCOMPARE(m_script->messages().size(), warned ? 1 : 0);
        if (warned) {
            QVERIFY(m_script->lastMessage().text.startsWith("Windows PCs with older graphics cards"_s));
            // While the editor is open after the warning, the setting is already 0. If the preview
            // brings the program down, the next opening finds 0, as in the "crashed last time"
            // row.
            QCOMPARE(settings.value("webview"_s).toInt(), 0);
        }
        // The preview widget is visible, and webView() is non-null, only in the rows that expect a
        // preview.
        QCOMPARE(child<QWidget>(&editor, "m_webWidget")->isVisible(), preview);
        QCOMPARE(editor.webView() != nullptr, preview);
        editor.close();
    }
    // When a question was answered there are two messages, the warning and the question, with the
    // question last.
    QCOMPARE(m_script->messages().size(), answer ? 2 : 0);
    if (answer)
        QVERIFY(m_script->lastMessage().text.startsWith("Did the dialog display correctly?"_s));
    // An absent expectation means the setting must not exist at all after closing.
    QCOMPARE(settings.value("webview"_s), after.isValid() ? QVariant(after.toInt()) : QVariant());
}

void TestTemplateEditor::keepsGeometryAndSplitters()
{
    ULVO_SKIP_WITHOUT_WEBENGINE();
    Utils::Workspace::appSettings().setValue("webview"_s, 2); // with the preview below
    {
        DlgTemplateEditor editor;
        editor.show();
        QVERIFY(QTest::qWaitForWindowExposed(&editor));
        // With nothing saved, the editor opens at 700 by 800 with 150 and 300 as the first sizes
        // of its two splitters.
        QCOMPARE(editor.size(), QSize(700, 800));
        QCOMPARE(child<QSplitter>(&editor, "splitter1")->sizes().first(), 150);
        QCOMPARE(child<QSplitter>(&editor, "splitter2")->sizes().first(), 300);
        editor.resize(650, 720);
        child<QSplitter>(&editor, "splitter1")->setSizes({ 120, 200 });
        editor.close();
    }
    QSettings &settings = Utils::Workspace::appSettings();
    // Closing saves the size under template/size and the first size of splitter1 under
    // template/split1, and the next editor opens with both.
    QCOMPARE(settings.value("template/size"_s).toSize(), QSize(650, 720));
    QCOMPARE(settings.value("template/split1"_s).toInt(), 120);
    {
        DlgTemplateEditor editor;
        editor.show();
        QVERIFY(QTest::qWaitForWindowExposed(&editor));
        QCOMPARE(editor.size(), QSize(650, 720));
        QCOMPARE(child<QSplitter>(&editor, "splitter1")->sizes().first(), 120);
    }
}

void TestTemplateEditor::mainWindowOpensEditor()
{
    MainWindow window;
    // The action is found by its object name and must be enabled, with Alt+E as its shortcut.
    QAction *action = window.findChild<QAction *>("actionQuote_editor"_s);
    QVERIFY(action);
    QVERIFY(action->isEnabled());
    QCOMPARE(action->shortcut(), QKeySequence(Qt::ALT | Qt::Key_E));
    // The handler accepts only a DlgTemplateEditor showing the quote, and returns -1 for anything
    // else, which is neither Accepted nor Rejected.
    m_script->handleDialog([](QObject *dialog) {
        auto *editor = qobject_cast<DlgTemplateEditor *>(dialog);
        return editor && editor->currentDocument() == Document::Quote ? int(QDialog::Accepted) : -1;
    });
    action->trigger();
    QCOMPARE(m_script->dialogClasses(), QStringList { "DlgTemplateEditor"_s });
    // Opening the editor from the main window and closing it writes quote.m.
    QVERIFY(QFileInfo::exists(m_workspace->cfgFolder() + "quote.m"_s));
}

ULVO_WEBENGINE_TEST_MAIN(TestTemplateEditor)
#include "tst_templateeditor.moc"
