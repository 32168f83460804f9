// The document files of an account: field values, "vr_b", and the merged documents the mobile
// app prints, generated from the templates shipped with the program.

#include "app/inifiles.h"
#include "testmain.h"
#include "testworkspace.h"

#include "app/workspace.h"
#include "documents/documentfiles.h"

using namespace Documents;

namespace {
// Every test here except readsAndWritesFieldValues starts from a workspace with defaultCfg set, so
// the shipped templates and field values are on disk before any document is generated.
TestWorkspace::Options withDefaultCfg()
{
    TestWorkspace::Options options;
    options.defaultCfg = true;
    return options;
}

// Returns "<missing>" rather than an empty string when no field has the name, so a QCOMPARE
// against an empty value still fails for a field that was never read.
QString valueOf(const FieldValues &values, const QString &name)
{
    for (const FieldValue &field : values) {
        if (field.name == name)
            return field.value;
    }
    return QStringLiteral("<missing>");
}

// Opens values.cfg afresh on each call with the program's own INI format and returns "vr_b" as
// text, so the checks compare the "Yes" and "No" strings written on disk.
QString vatRegistered(const TestWorkspace &workspace)
{
    return QSettings(workspace.cfgFolder() + "values.cfg"_s, IniFiles::format()).value("vr_b"_s).toString();
}
} // namespace

class TestDocumentFiles : public QObject
{
    Q_OBJECT

private slots:
    void generatesShippedDocuments();
    void worksheetWithoutPrices();
    void keepsDocumentWithoutTemplateOrValues_data();
    void keepsDocumentWithoutTemplateOrValues();
    void reportsFailedWrite();
    void readsAndWritesFieldValues();
    void setsVatRegistered();
};

void TestDocumentFiles::generatesShippedDocuments()
{
    TestWorkspace workspace(withDefaultCfg());
    QVERIFY(workspace.isValid());

    QStringList errors;
    // With the shipped configuration, regenerateDocuments returns true and leaves the error list
    // empty; reportsFailedWrite shows the false result and its message.
    QVERIFY(regenerateDocuments(&errors));
    QVERIFY(errors.isEmpty());

    const QString quote = QString::fromLocal8Bit(workspace.readFile("Cfg/quote.m"_s));
    QVERIFY(quote.startsWith("<!DOCTYPE html>"_s));
    QVERIFY(quote.contains("font-size:13px"_s));
    QVERIFY(quote.contains("Ro Rovevi Div"_s));
    QVERIFY(quote.contains("Your address<br>Town<br>Postcode"_s));
    QVERIFY(quote.contains("[QuoteNo]"_s));
    QVERIFY(quote.contains("<!--[items]-->"_s));
    QVERIFY(quote.contains("<!--pricing-->"_s));
    // No field is left unmerged, and no preview colour reaches the app.
    QVERIFY(!quote.contains(QLatin1Char('|')));
    QVERIFY(!quote.contains("<font"_s));

    const QString job = QString::fromLocal8Bit(workspace.readFile("Cfg/job.m"_s));
    QVERIFY(job.contains("Check every measurement before fitting.<br>"_s));
    QVERIFY(job.contains("[Balance]"_s)); // prices are shown by default
    QVERIFY(!job.contains(QLatin1Char('|')));
}

void TestDocumentFiles::worksheetWithoutPrices()
{
    TestWorkspace workspace(withDefaultCfg());
    // The setting is read when asked, so worksheetShowsPrices already reports false before the
    // documents are regenerated.
    Utils::Workspace::accountSettings().setValue("jobPrices"_s, false);
    QVERIFY(worksheetShowsPrices() == false);
    QVERIFY(regenerateDocuments());

    const QString job = QString::fromLocal8Bit(workspace.readFile("Cfg/job.m"_s));
    // The opening pricing marker and [Balance] are gone while the closing marker and [Notes]
    // remain, so leaving out prices removes only the pricing part of the worksheet.
    QVERIFY(!job.contains("<!--pricing-->"_s));
    QVERIFY(!job.contains("[Balance]"_s));
    QVERIFY(job.contains("<!--/pricing-->"_s));
    QVERIFY(job.contains("[Notes]"_s));
    // The quote keeps its prices.
    const QString quote = QString::fromLocal8Bit(workspace.readFile("Cfg/quote.m"_s));
    QVERIFY(quote.contains("<!--pricing-->"_s));
    QVERIFY(quote.contains("[Total]"_s));
}

void TestDocumentFiles::keepsDocumentWithoutTemplateOrValues_data()
{
    QTest::addColumn<QString>("missing");
    // Each row deletes one of the two files a document is built from: its HTML template or its
    // field values.
    QTest::newRow("template") << "Cfg/quote.html"_s;
    QTest::newRow("field values") << "Cfg/quote.ini"_s;
}

void TestDocumentFiles::keepsDocumentWithoutTemplateOrValues()
{
    QFETCH(QString, missing);
    TestWorkspace workspace(withDefaultCfg());
    workspace.writeFile("Cfg/quote.m"_s, "the published quote");
    QVERIFY(QFile::remove(workspace.accountFolder() + missing));

    QString error;
    // A missing input is not a failure: generateDocument still returns true with no error, and the
    // quote.m written beforehand survives byte for byte.
    QVERIFY(generateDocument(workspace.cfgFolder(), Document::Quote, true, &error));
    QVERIFY(error.isEmpty());
    QCOMPARE(workspace.readFile("Cfg/quote.m"_s), QByteArray("the published quote"));

    const LoadedDocument loaded = loadDocument(workspace.cfgFolder(), Document::Quote, {});
    // loadDocument reports which input it could not read, so at least one of the two flags must be
    // false.
    QVERIFY(!loaded.templateRead || !loaded.valuesRead);
}

void TestDocumentFiles::reportsFailedWrite()
{
    TestWorkspace workspace(withDefaultCfg());
    // A folder in the way: the document cannot be written there.
    QVERIFY(QDir().mkpath(workspace.cfgFolder() + "quote.m/inside"_s));

    QStringList errors;
    // With one document blocked, regenerateDocuments returns false and gives exactly one message,
    // which names the blocked path and follows it with a full stop.
    QVERIFY(!regenerateDocuments(&errors));
    QCOMPARE(errors.size(), 1);
    QVERIFY2(errors.first().startsWith("Failed to write file: "_s + workspace.cfgFolder() + "quote.m."_s),
        qPrintable(errors.first()));
    // The other document is still written.
    QVERIFY(workspace.readFile("Cfg/job.m"_s).startsWith("<!DOCTYPE html>"));
}

void TestDocumentFiles::readsAndWritesFieldValues()
{
    TestWorkspace workspace;
    // This test uses a plain workspace and writes its own quote.ini; BusinessAddress is quoted, so
    // its comma stays inside the value, while Terms is left unquoted.
    const QString ini = workspace.writeFile("Cfg/quote.ini"_s,
        "[General]\nfont_size=13\nBusinessName=Acme\nTerms=Pay now, not later\nBusinessAddress=\"1 High St, Town\"\n");

    bool ok = false;
    FieldValues values = readFieldValues(ini, &ok);
    QVERIFY(ok);
    QStringList names;
    for (const FieldValue &field : values)
        names << field.name;
    // The names come back sorted by character code, capitals before lower case, not in the order
    // the file lists them.
    QCOMPARE(names, QStringList({ "BusinessAddress"_s, "BusinessName"_s, "Terms"_s, "font_size"_s }));
    QCOMPARE(valueOf(values, "BusinessAddress"_s), "1 High St, Town"_s);
    // Written without quotes, a comma makes a list; it is read back as one text.
    QCOMPARE(valueOf(values, "Terms"_s), "Pay now, not later"_s);

    QString error;
    // The written value holds a comma, an accented letter and markup, and is read back unchanged
    // while the other fields keep their values.
    QVERIFY(writeFieldValue(ini, "Terms"_s, "Café, <br>bar"_s, &error));
    QVERIFY(error.isEmpty());
    values = readFieldValues(ini);
    QCOMPARE(valueOf(values, "Terms"_s), "Café, <br>bar"_s);
    QCOMPARE(valueOf(values, "BusinessName"_s), "Acme"_s);

    // A file that does not exist yields an empty list and sets ok to false, so callers can tell it
    // apart from a file with no fields.
    QVERIFY(readFieldValues(workspace.cfgFolder() + "missing.ini"_s, &ok).isEmpty());
    QVERIFY(!ok);
}

void TestDocumentFiles::setsVatRegistered()
{
    TestWorkspace workspace(withDefaultCfg());
    // With the shipped configuration the account starts as not VAT registered.
    QCOMPARE(vatRegistered(workspace), "No"_s);

    QString error;
    QVERIFY(writeFieldValue(workspace.cfgFolder() + "quote.ini"_s, "BusinessVatNum"_s, "GB123"_s, &error));
    // updateVatRegisteredFromQuote sets "vr_b" from the quote's BusinessVatNum, "Yes" for the
    // number written above; setVatRegistered then sets it directly, here back to "No".
    QVERIFY(updateVatRegisteredFromQuote(workspace.cfgFolder(), &error));
    QCOMPARE(vatRegistered(workspace), "Yes"_s);
    QVERIFY(setVatRegistered(workspace.cfgFolder(), false, &error));
    QCOMPARE(vatRegistered(workspace), "No"_s);
    // The other mobile settings stay.
    const QSettings values(workspace.cfgFolder() + "values.cfg"_s, IniFiles::format());
    QVERIFY(values.value("rooms_sl"_s).toString().startsWith("Living Room,Dining Room,"_s));
    QCOMPARE(values.value("vr_d"_s).toString(), "20"_s);
}

ULVO_TEST_MAIN(TestDocumentFiles)
#include "tst_documentfiles.moc"
