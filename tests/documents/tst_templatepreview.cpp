// The editor's preview in the real embedded browser, and the documents the mobile app receives
// rendered and printed by the same browser engine. With ULVO_SCREENSHOT_DIR set, the previews are
// also saved there as pictures for a person to look at.

#include "testworkspace.h"
#include "webenginetest.h"

#include "../update/localhttpserver.h"
#include "app/inifiles.h"

#include "scriptedinteraction.h"
#include "windowtest.h"

#include "documents/dlgtemplateeditor.h"
#include "documents/documentfiles.h"
#include "widgets/inputdialogs.h"

#include <QSettings>
#include <QTabWidget>
#include <QTableWidget>
#include <QTextEdit>
#include <QWebEnginePage>
#include <QWebEngineScript>
#include <QWebEngineView>

#include <memory>

using namespace Documents;
using WindowTest::child;

namespace {
// Runs a script in the page and waits for its result. The script runs in a world of its own
// beside the page's (it sees the same document), so it runs while the page's own scripts are
// off. A script sent while the page is being replaced may never answer: then the result is
// invalid after a short wait.
QVariant evaluate(QWebEnginePage *page, const QString &script)
{
    QVariant result;
    bool done = false;
    page->runJavaScript(script, QWebEngineScript::ApplicationWorld, [&](const QVariant &value) {
        result = value;
        done = true;
    });
    QElapsedTimer timer;
    timer.start();
    while (!done && timer.elapsed() < 3000)
        QTest::qWait(20);
    return result;
}

// Waits until the page shows a text (the preview is loaded asynchronously; the first page of a
// process also starts the browser engine, which takes long on a busy machine).
bool waitForText(QWebEnginePage *page, const QString &text)
{
    QElapsedTimer timer;
    timer.start();
    while (timer.elapsed() < 120000) {
        if (evaluate(page, "document.body ? document.body.innerText : ''"_s).toString().contains(text))
            return true;
        QTest::qWait(100);
    }
    return false;
}

int count(QWebEnginePage *page, const QString &selector)
{
    return evaluate(page, "document.querySelectorAll(\"%1\").length"_s.arg(selector)).toInt();
}

void screenshot(QWidget *widget, const QString &name)
{
    const QString folder = qEnvironmentVariable("ULVO_SCREENSHOT_DIR");
    if (folder.isEmpty())
        return;
    QTest::qWait(500);
    widget->grab().save(QDir(folder).filePath(name));
}
} // namespace

class TestTemplatePreview : public QObject
{
    Q_OBJECT

private slots:
    void initTestCase();
    void init();
    void cleanup();
    void previewShowsMarkedDocuments();
    void previewIsInert();
    void appDocumentsRenderAndPrint_data();
    void appDocumentsRenderAndPrint();

private:
    std::unique_ptr<TestWorkspace> m_workspace;
    std::unique_ptr<ScriptedInteraction> m_script;
};

void TestTemplatePreview::initTestCase()
{
    ULVO_SKIP_WITHOUT_WEBENGINE();
}

void TestTemplatePreview::init()
{
    TestWorkspace::Options options;
    options.defaultCfg = true;
    m_workspace = std::make_unique<TestWorkspace>(options);
    QVERIFY(m_workspace->isValid());
    m_script = std::make_unique<ScriptedInteraction>();
}

void TestTemplatePreview::cleanup()
{
    m_script.reset();
    m_workspace.reset();
}

void TestTemplatePreview::previewShowsMarkedDocuments()
{
    DlgTemplateEditor editor;
    editor.show();
    QVERIFY(QTest::qWaitForWindowExposed(&editor));
    QWebEngineView *view = editor.webView();
    QVERIFY(view);
    QVERIFY(view->isVisible());
    QWebEnginePage *page = view->page();

    QVERIFY(waitForText(page, "Ro Rovevi Div"_s));
    // Green: what the retailer changes here; orange: what the app fills in.
    QVERIFY(count(page, "font[color='#669E40']"_s) >= 6);
    QVERIFY(count(page, "font[color='#E95327']"_s) >= 10);
    QCOMPARE(evaluate(page, "getComputedStyle(document.querySelector(\"font[color='#E95327']\")).color"_s).toString(),
        "rgb(233, 83, 39)"_s);
    screenshot(&editor, "quote-preview.png"_s);

    // An edited value shows at once.
    m_script->handleDialog([](QObject *dialog) {
        qobject_cast<GetInputMultiLineStringDialog *>(dialog)->textEdit()->setPlainText("Smith & Sons Blinds"_s);
        return int(QDialog::Accepted);
    });
    auto *quote = child<QTableWidget>(&editor, "quoteTable");
    int row = 0;
    while (quote->item(row, 0)->text() != "BusinessName"_s)
        ++row;
    editor.editValue(row, 1);
    QVERIFY(waitForText(page, "Smith & Sons Blinds"_s));

    // The worksheet shows a sample item row.
    child<QTabWidget>(&editor, "tabWidget")->setCurrentIndex(1);
    QVERIFY(waitForText(page, "170101-abc-1"_s));
    QCOMPARE(count(page, "tr.item"_s), 1);
    screenshot(&editor, "worksheet-preview.png"_s);
}

// Template values also arrive in settings archives from the cloud: the preview keeps the raw
// HTML a value beginning with "@" gives, but runs no script in it and loads nothing from the
// network except the logo.
void TestTemplatePreview::previewIsInert()
{
    LocalHttpServer server;
    QVERIFY(server.isListening());
    {
        QSettings values(m_workspace->cfgFolder() + "quote.ini"_s, IniFiles::format());
        values.setValue("BusinessLogo"_s, server.url("/logo.png"_s).toString());
        values.setValue("FooterText"_s,
            "@<i id='raw'>RAW footer</i><img src='%1'>"
            "<script>document.body.setAttribute('data-ran', 'yes')</script>"_s.arg(
                server.url("/tracker.png"_s).toString()));
    }

    DlgTemplateEditor editor;
    editor.show();
    QVERIFY(QTest::qWaitForWindowExposed(&editor));
    QWebEnginePage *page = editor.webView()->page();
    QVERIFY(waitForText(page, "RAW footer"_s));
    QCOMPARE(evaluate(page, "document.getElementById('raw').tagName"_s).toString(), "I"_s);
    // The page is complete once everything it was let load has come: the server has seen every
    // request by then.
    QTRY_COMPARE_WITH_TIMEOUT(evaluate(page, "document.readyState"_s).toString(), "complete"_s, 60000);
    QStringList requested = server.requestedPaths();
    requested.removeDuplicates();
    QCOMPARE(requested, QStringList { "/logo.png"_s });
    QCOMPARE(evaluate(page, "String(document.body.getAttribute('data-ran'))"_s).toString(), "null"_s);

    // Shown again after an edit, the preview fetches the logo again: a new logo behind the same
    // address shows at once.
    m_script->handleDialog([](QObject *dialog) {
        qobject_cast<GetInputMultiLineStringDialog *>(dialog)->textEdit()->setPlainText("Smith & Sons Blinds"_s);
        return int(QDialog::Accepted);
    });
    auto *quote = child<QTableWidget>(&editor, "quoteTable");
    int row = 0;
    while (quote->item(row, 0)->text() != "BusinessName"_s)
        ++row;
    editor.editValue(row, 1);
    QVERIFY(waitForText(page, "Smith & Sons Blinds"_s));
    QTRY_COMPARE_WITH_TIMEOUT(evaluate(page, "document.readyState"_s).toString(), "complete"_s, 60000);
    QCOMPARE(server.requestedPaths(), QStringList({ "/logo.png"_s, "/logo.png"_s }));
}

void TestTemplatePreview::appDocumentsRenderAndPrint_data()
{
    QTest::addColumn<QString>("file");
    QTest::addColumn<QString>("text");
    QTest::newRow("quote") << "quote.m"_s
                           << "Ro Rovevi Div"_s;
    QTest::newRow("worksheet") << "job.m"_s
                               << "Check every measurement before fitting."_s;
}

void TestTemplatePreview::appDocumentsRenderAndPrint()
{
    QFETCH(QString, file);
    QFETCH(QString, text);
    QVERIFY(regenerateDocuments());

    QWebEngineView view;
    view.resize(800, 1000);
    view.show();
    QVERIFY(QTest::qWaitForWindowExposed(&view));
    QSignalSpy loaded(view.page(), &QWebEnginePage::loadFinished);
    // Shown as the app shows it: as HTML, whatever the file's ending.
    view.setHtml(QString::fromLocal8Bit(m_workspace->readFile("Cfg/"_s + file)));
    QTRY_COMPARE_WITH_TIMEOUT(loaded.count(), 1, 120000);
    QVERIFY(loaded.first().first().toBool());
    QVERIFY(waitForText(view.page(), text));
    QVERIFY(count(view.page(), "table"_s) >= 3);
    QCOMPARE(evaluate(view.page(), "document.title"_s).toString(), file == "quote.m"_s ? "Quotation"_s : "Worksheet"_s);
    // The app's document carries no preview colours.
    QCOMPARE(count(view.page(), "font"_s), 0);
    screenshot(&view, file + ".png"_s);

    QByteArray pdf;
    bool printed = false;
    view.page()->printToPdf([&](const QByteArray &data) {
        pdf = data;
        printed = true;
    });
    QTRY_VERIFY_WITH_TIMEOUT(printed, 120000);
    QVERIFY(pdf.startsWith("%PDF"));
    QVERIFY(pdf.size() > 1000);
}

ULVO_WEBENGINE_TEST_MAIN(TestTemplatePreview)
#include "tst_templatepreview.moc"
