/*
 * Tests the SettingsFiles functions against real files in temporary folders. They cover checking
 * typed values, converting lists for the editor, and building rows from values.cfg plus
 * valuesDesc.ini. They also check that foreign files are never overwritten, that failed writes are
 * reported and rolled back, that a value and its description are stored together, that the
 * business name is replaced, that the VAT flag follows the VAT number, that install updates are
 * merged into every account, and that account values are stored. Most tests build their files with
 * the helpers below, call one function, then compare the bytes or parsed values left behind.
 */
#include "app/inifiles.h"
#include "settings/settingsfiles.h"

#include "app/workspace.h"
#include "testmain.h"
#include "testworkspace.h"

#include <QDir>
#include <QFile>
#include <QProcess>
#include <QSettings>

using namespace SettingsFiles;

namespace {
// Creates any missing parent folders first, so tests can write straight into nested Cfg paths. A
// failed QVERIFY here returns only from this helper, but it still marks the running test as
// failed.
void write(const QString &path, const QByteArray &data)
{
    QDir().mkpath(QFileInfo(path).absolutePath());
    QFile f(path);
    QVERIFY(f.open(QIODevice::WriteOnly | QIODevice::Truncate));
    f.write(data);
}

// A missing file yields a marker instead of an empty array, so it never equals content a test
// wrote, not even an empty file.
QByteArray read(const QString &path)
{
    QFile f(path);
    return f.open(QIODevice::ReadOnly) ? f.readAll() : QByteArray("<missing>");
}

// Parses through the application's own INI format, so checks see a value the way the code under
// test reads it rather than as raw bytes.
QString iniValue(const QString &path, const QString &key)
{
    return QSettings(path, IniFiles::format()).value(key).toString();
}

// Makes a file refuse to be replaced. Permissions do not stop the super-user, so the immutable
// attribute is tried as well where the file system has one. False when neither works here.
bool blockFile(const QString &file)
{
    // Permissions are tried first; when they alone stop an append-open, that is enough and chattr
    // is never run.
    QFile::setPermissions(file, QFileDevice::ReadOwner | QFileDevice::ReadUser);
    // Opening with Append as well as ReadWrite tests write access without truncating the content
    // the test later compares.
    QFile probe(file);
    if (!probe.open(QIODevice::ReadWrite | QIODevice::Append))
        return true;
    probe.close();
    // If chattr is absent or fails, the second probe still opens and false is returned, so the
    // caller skips.
    QProcess::execute(QStringLiteral("chattr"), { QStringLiteral("+i"), file });
    return !probe.open(QIODevice::ReadWrite | QIODevice::Append);
}

// The immutable flag is cleared before the permissions are restored, because an immutable file
// refuses permission changes too.
void unblockFile(const QString &file)
{
    QProcess::execute(QStringLiteral("chattr"), { QStringLiteral("-i"), file });
    QFile::setPermissions(file, QFileDevice::ReadOwner | QFileDevice::WriteOwner);
}
} // namespace

class TestSettingsFiles : public QObject
{
    Q_OBJECT

private slots:
    // Each row gives a key, a text and the exact message valueError must return, where empty means
    // accepted. The key's ending selects the check. With _i, "-3" passes but "12.5" fails. With
    // _d, "12.5" passes but "12,5" fails. With _b, "YES" passes but "true" fails. With _s, or with
    // an ending that is not recognised, anything is accepted.
    void typedValues_data()
    {
        QTest::addColumn<QString>("key");
        QTest::addColumn<QString>("text");
        QTest::addColumn<QString>("error");
        // The whole-number text follows the description without a blank.
        const QString whole = "Daysvalue must be a whole number with no decimal places e.g. 999"_s;
        QTest::newRow("whole 12.5") << "days_i"_s
                                    << "12.5"_s << whole;
        QTest::newRow("whole 12") << "days_i"_s
                                  << "12"_s << QString();
        QTest::newRow("whole -3") << "days_i"_s
                                  << "-3"_s << QString();
        QTest::newRow("whole text") << "days_i"_s
                                    << "abc"_s << whole;
        QTest::newRow("decimal 12.5") << "rate_d"_s
                                      << "12.5"_s << QString();
        QTest::newRow("decimal 12,5") << "rate_d"_s
                                      << "12,5"_s
                                      << "Days value must be a number with optional decimal places e.g. 999.99"_s;
        QTest::newRow("yes in capitals") << "show_b"_s
                                         << "YES"_s << QString();
        QTest::newRow("no") << "show_b"_s
                            << "no"_s << QString();
        QTest::newRow("true") << "show_b"_s
                              << "true"_s
                              << "Days value must be yes or no"_s;
        QTest::newRow("text") << "name_s"_s
                              << "anything, at all"_s << QString();
        QTest::newRow("no ending") << "plain"_s
                                   << "12.5x"_s << QString();
    }

    void typedValues()
    {
        QFETCH(QString, key);
        QFETCH(QString, text);
        QFETCH(QString, error);
        // The messages are compared in full, so any change to their wording must be mirrored in
        // the rows above.
        QCOMPARE(valueError(key, "Days"_s, text), error);
    }

    void listEditor()
    {
        // Going to the editor, item text is left as it is, so "b " keeps its blank.
        QCOMPARE(listEditorText("a,b ,c"_s), "a\nb \nc"_s);
        // Items are trimmed; an empty line stays an empty item.
        QCOMPARE(listFromEditorText("a\nb \nc"_s), "a,b,c"_s);
        // CRLF line ends are accepted as well as LF, and the blank line becomes the empty middle
        // item.
        QCOMPARE(listFromEditorText(" a\n\nc\r\nd"_s), "a,,c,d"_s);
        QVERIFY(valueType("rooms_sl"_s) == ValueType::List);
        // Keys beginning with '#' or ';' are treated as comments and never shown.
        QVERIFY(!isShownKey("#note"_s));
        QVERIFY(!isShownKey(";note"_s));
    }

    void valueRows()
    {
        QTemporaryDir dir;
        // The file order is bus, rooms, quoted, nodesc; the rows are expected in key order, and
        // the %23hidden entry is expected to be left out.
        write(dir.filePath("values.cfg"_s),
            "[General]\n%23hidden=1\nbus_s=Shop\nrooms_sl=Hall, Kitchen ,Bath\nquoted_sl=\"a,b\"\nnodesc_i=3\n");
        // The description file only labels rows: nodesc_i has no description here but still gets a
        // row.
        write(dir.filePath("valuesDesc.ini"_s), "[General]\nbus_s=Business name\nrooms_sl=Rooms\nquoted_sl=Rooms\n");
        const QList<ValueRow> rows = readValueRows(dir.path());
        QStringList keys;
        for (const ValueRow &row : rows)
            keys << row.key;
        QCOMPARE(keys, QStringList({ "bus_s"_s, "nodesc_i"_s, "quoted_sl"_s, "rooms_sl"_s }));
        QCOMPARE(rows.at(0).description, "Business name"_s);
        // A key without a description gets an empty description rather than being dropped.
        QCOMPARE(rows.at(1).description, QString());
        // Quotes keep "a,b" as one value instead of splitting it into items.
        QCOMPARE(rows.at(2).value, "a,b"_s);
        // An unquoted list reads as its items.
        QCOMPARE(rows.at(3).value, "Hall,Kitchen,Bath"_s);
        // Two keys may share a description: each row keeps its own key.
        QCOMPARE(rows.at(2).description, rows.at(3).description);

        // Storing one list key must leave the other list readable exactly as before.
        QVERIFY(storeValue(dir.path(), "quoted_sl"_s, "x,y"_s));
        QCOMPARE(readValue(dir.path(), "quoted_sl"_s), "x,y"_s);
        QCOMPARE(readValue(dir.path(), "rooms_sl"_s), "Hall,Kitchen,Bath"_s);
    }

    void missingOrForeignFiles_data()
    {
        // "writable" says whether storeValue may write to the file. A missing or empty file counts
        // as a new settings file, while binary content, prose or an unclosed section header must
        // be refused.
        QTest::addColumn<QByteArray>("content");
        QTest::addColumn<bool>("exists");
        QTest::addColumn<bool>("writable");
        QTest::newRow("missing") << QByteArray() << false << true;
        QTest::newRow("empty") << QByteArray() << true << true;
        QTest::newRow("binary") << QByteArray("PK\x03\x04\x00\x01garbage", 13) << true << false;
        QTest::newRow("prose") << QByteArray("Dear customer,\nthis is a letter.\n") << true << false;
        QTest::newRow("broken section") << QByteArray("text line\n[broken\nx=1\n") << true << false;
    }

    void missingOrForeignFiles()
    {
        QFETCH(QByteArray, content);
        QFETCH(bool, exists);
        QFETCH(bool, writable);
        QTemporaryDir dir;
        const QString path = dir.filePath("values.cfg"_s);
        if (exists)
            write(path, content);
        // Unreadable content gives no rows rather than an error or partial rows.
        QVERIFY(readValueRows(dir.path()).isEmpty());
        // Reading never writes.
        QCOMPARE(QFileInfo::exists(path), exists);
        if (exists)
            QCOMPARE(read(path), content);

        QString error;
        // The error pointer is passed so the refusal reason can be checked below.
        QCOMPARE(storeValue(dir.path(), "new_s"_s, "v"_s, &error), writable);
        if (writable) {
            QCOMPARE(readValue(dir.path(), "new_s"_s), "v"_s);
        } else {
            // The original bytes must survive, so a foreign file is never rewritten as INI.
            QVERIFY2(error.contains("not a settings file"_s), qPrintable(error));
            QCOMPARE(read(path), content);
        }
    }

    void failedWriteIsReported()
    {
        QTemporaryDir dir;
        // A file where the Cfg folder should be: nothing can be written below it.
        write(dir.filePath("Cfg"_s), "a file");
        QString error;
        QVERIFY(!storeValue(dir.filePath("Cfg"_s), "bus_s"_s, "x"_s, &error));
        QVERIFY2(error.startsWith("Failed to write file: "_s), qPrintable(error));
        // setBusinessName must report the same failure and also leave the file untouched.
        QVERIFY(!setBusinessName(dir.filePath("Cfg"_s), "Shop"_s, &error));
        QCOMPARE(read(dir.filePath("Cfg"_s)), QByteArray("a file"));
    }

    // A value the file refused is gone: it reads as the file holds it, and a later write of
    // another value does not carry it into the file.
    void refusedValueIsNeverWrittenLater()
    {
        QTemporaryDir dir;
        const QString path = dir.filePath("values.cfg"_s);
        write(path, "[General]\nleadtime_i=10\nphotos_b=Yes\n");
        // Skips instead of failing where neither permissions nor the immutable flag can block
        // writes, for example when running as the super-user.
        if (!blockFile(path))
            QSKIP("no way to make a file read-only here");
        QString error;
        const bool stored = storeValue(dir.path(), "leadtime_i"_s, "7"_s, &error);
        const QString readBack = readValue(dir.path(), "leadtime_i"_s);
        // Unblocking happens before any check, because a failing QVERIFY returns at once and would
        // leave the temporary folder holding a locked file.
        unblockFile(path);
        QVERIFY(!stored);
        QVERIFY2(error.startsWith("Failed to write file: "_s), qPrintable(error));
        // The read-back shows the file's 10, not the refused 7 held in memory.
        QCOMPARE(readBack, "10"_s);

        QVERIFY(storeValue(dir.path(), "photos_b"_s, "No"_s));
        // The exact bytes prove that the later write of photos_b did not bring the refused
        // leadtime_i=7 back.
        QCOMPARE(read(path), QByteArray("[General]\nleadtime_i=10\nphotos_b=No\n"));

        // The same through one settings file object kept open over the failure.
        SettingsFile file(path);
        QVERIFY(blockFile(path));
        const bool written = file.setValue("leadtime_i"_s, "8"_s);
        const QString shown = file.text("leadtime_i"_s);
        unblockFile(path);
        QVERIFY(!written);
        QCOMPARE(shown, "10"_s);
        QVERIFY(file.setValue("photos_b"_s, "Yes"_s));
        // After the refused 8, the next setValue writes the file with leadtime_i still at 10.
        QCOMPARE(read(path), QByteArray("[General]\nleadtime_i=10\nphotos_b=Yes\n"));
    }

    // A value and its description are stored both or neither.
    void valueWithDescriptionIsStoredWhole()
    {
        QTemporaryDir dir;
        const QString values = dir.filePath("values.cfg"_s);
        const QString descriptions = dir.filePath("valuesDesc.ini"_s);
        write(values, "[General]\nsaveins3_b=Yes\n");
        write(descriptions, "[General]\nbus_s=Business name\n");
        // Only the description file is blocked, so the values file could be written on its own.
        if (!blockFile(descriptions))
            QSKIP("no way to make a file read-only here");
        QString error;
        const bool stored = storeValueWithDescription(dir.path(), "saveins3_b"_s, "Track"_s, "No"_s, &error);
        unblockFile(descriptions);
        QVERIFY(!stored);
        // The error names the file that refused, so the user can tell which of the two files is at
        // fault.
        QVERIFY2(error.contains("valuesDesc.ini"_s), qPrintable(error));
        QCOMPARE(read(values), QByteArray("[General]\nsaveins3_b=Yes\n"));
        QCOMPARE(read(descriptions), QByteArray("[General]\nbus_s=Business name\n"));

        // A new key refused by its description is not left behind in the values either.
        QVERIFY(blockFile(descriptions));
        // Without an error pointer the function still reports failure through its return value.
        const bool added = storeValueWithDescription(dir.path(), "new_i"_s, "New"_s, "1"_s);
        unblockFile(descriptions);
        QVERIFY(!added);
        // The new key must not be left in values.cfg.
        QCOMPARE(read(values), QByteArray("[General]\nsaveins3_b=Yes\n"));

        // Once unblocked, the same call must store both halves.
        QVERIFY(storeValueWithDescription(dir.path(), "saveins3_b"_s, "Track"_s, "No"_s));
        QCOMPARE(readValue(dir.path(), "saveins3_b"_s), "No"_s);
        QCOMPARE(iniValue(descriptions, "saveins3_b"_s), "Track"_s);
    }

    void businessName_data()
    {
        // quoteIni is the starting quote.ini, payment is the expected PaymentInfo, and document is
        // the expected quote.m. In "placeholder", only the exact-case "Ro Rovevi Div" in
        // PaymentInfo is replaced and the lower-case copy stays. In "renamed", only "Old Ltd" is
        // replaced, so the placeholder in the document survives. The '&' is written literally into
        // quote.m, not escaped.
        QTest::addColumn<QByteArray>("quoteIni");
        QTest::addColumn<QString>("payment");
        QTest::addColumn<QByteArray>("document");
        QTest::newRow("placeholder") << QByteArray(
            "[General]\nBusinessName=Ro Rovevi Div\nPaymentInfo=Pay Ro Rovevi Div or ro rovevi div\n")
                                     << "Pay Blind & Co or ro rovevi div"_s
                                     << QByteArray("<p>Blind & Co</p><p>Blind & Co</p>");
        QTest::newRow("renamed") << QByteArray("[General]\nBusinessName=Old Ltd\nPaymentInfo=Pay Old Ltd\n")
                                 << "Pay Blind & Co"_s << QByteArray("<p>Blind & Co</p><p>Ro Rovevi Div</p>");
        // No previous name: the placeholder is what the documents still carry.
        QTest::newRow("no previous name") << QByteArray("[General]\nPaymentInfo=Pay Ro Rovevi Div\n")
                                          << "Pay Blind & Co"_s << QByteArray("<p>Blind & Co</p><p>Blind & Co</p>");
    }

    void businessName()
    {
        QFETCH(QByteArray, quoteIni);
        QFETCH(QString, payment);
        QFETCH(QByteArray, document);
        QTemporaryDir dir;
        write(dir.filePath("quote.ini"_s), quoteIni);
        const bool renamed = quoteIni.contains("Old Ltd");
        // The document matches the row: an old name plus a placeholder when renamed, otherwise two
        // placeholders.
        write(dir.filePath("quote.m"_s),
            renamed ? QByteArray("<p>Old Ltd</p><p>Ro Rovevi Div</p>")
                    : QByteArray("<p>Ro Rovevi Div</p><p>Ro Rovevi Div</p>"));
        QString error;
        QVERIFY2(setBusinessName(dir.path(), "Blind & Co"_s, &error), qPrintable(error));
        QCOMPARE(iniValue(dir.filePath("quote.ini"_s), "BusinessName"_s), "Blind & Co"_s);
        QCOMPARE(iniValue(dir.filePath("quote.ini"_s), "PaymentInfo"_s), payment);
        QCOMPARE(read(dir.filePath("quote.m"_s)), document);
    }

    // vr_b follows whether BusinessVatNum is non-empty: "GB123" gives Yes and an empty number
    // gives No. Both calls return true.
    void vatRegistered()
    {
        QTemporaryDir dir;
        write(dir.filePath("values.cfg"_s), "[General]\nvr_b=No\n");
        write(dir.filePath("quote.ini"_s), "[General]\nBusinessVatNum=GB123\n");
        QVERIFY(updateVatRegistered(dir.path()));
        QCOMPARE(readValue(dir.path(), "vr_b"_s), "Yes"_s);
        write(dir.filePath("quote.ini"_s), "[General]\nBusinessVatNum=\n");
        QVERIFY(updateVatRegistered(dir.path()));
        QCOMPARE(readValue(dir.path(), "vr_b"_s), "No"_s);
    }

    void installUpdates()
    {
        QTemporaryDir dir;
        const QString root = dir.path();
        // Accounts are folders under root that hold a Cfg folder. logs and NoCfg have none and
        // must not be listed.
        const QString defaultCfg = root + "/UlvoData/Cfg"_s;
        const QString second = root + "/Second/Cfg"_s;
        write(defaultCfg + "/values.cfg"_s, "[General]\nleadtime_i=21\nold_s=x\nvr_b=No\n");
        write(defaultCfg + "/valuesDesc.ini"_s, "[General]\nleadtime_i=Old words\n");
        write(defaultCfg + "/quote.ini"_s, "[General]\nBusinessVatNum=GB1\n");
        write(defaultCfg + "/quote.html"_s, "<html>new quote</html>");
        write(defaultCfg + "/job.html"_s, "<html>new job</html>");
        // The .u files sit only in the default Cfg, yet they must be applied to every account. The
        // "-old_s" line asks for old_s to be removed.
        write(defaultCfg + "/values.cfg.u"_s, "[General]\nleadtime_i=14\nnew_i=5\n-old_s=\n");
        write(defaultCfg + "/valuesDesc.ini.u"_s, "[General]\nleadtime_i=Days to fitting\nnew_i=New value\n");
        write(second + "/values.cfg"_s, "[General]\nleadtime_i=7\nold_s=y\n");
        write(second + "/quote.html"_s, "<html>mine</html>");
        QDir().mkpath(root + "/logs"_s);
        QDir().mkpath(root + "/NoCfg"_s);

        // The expected order puts Second before UlvoData.
        QCOMPARE(accountCfgFolders(root), QStringList({ second, defaultCfg }));
        const UpdateResult result = applyInstallUpdates(root, defaultCfg, defaultCfg);
        QVERIFY(result.unwritableFolder.isEmpty());
        QVERIFY(result.updateFound);
        QVERIFY2(result.errors.isEmpty(), qPrintable(result.errors.join("\n"_s)));
        // Both accounts are reported as updated, not just the folder that held the update files.
        QCOMPARE(result.updatedFolders, QStringList({ second, defaultCfg }));

        for (const QString &cfg : { defaultCfg, second }) {
            // New keys are added, values the user set stay, "-key" removes the key.
            QCOMPARE(iniValue(cfg + "/values.cfg"_s, "new_i"_s), "5"_s);
            QVERIFY(!QSettings(cfg + "/values.cfg"_s, IniFiles::format()).contains("old_s"_s));
            // Descriptions are replaced.
            QCOMPARE(iniValue(cfg + "/valuesDesc.ini"_s, "leadtime_i"_s), "Days to fitting"_s);
            QVERIFY(!QFileInfo::exists(cfg + "/values.cfg.u"_s));
            QVERIFY(!QFileInfo::exists(cfg + "/valuesDesc.ini.u"_s));
        }
        // Existing values win over the update's 14: each account keeps its own leadtime_i.
        QCOMPARE(iniValue(defaultCfg + "/values.cfg"_s, "leadtime_i"_s), "21"_s);
        QCOMPARE(iniValue(second + "/values.cfg"_s, "leadtime_i"_s), "7"_s);
        // The current account's VAT registration follows its VAT number.
        QCOMPARE(iniValue(defaultCfg + "/values.cfg"_s, "vr_b"_s), "Yes"_s);
        // The other accounts get the new documents.
        QCOMPARE(read(second + "/quote.html"_s), QByteArray("<html>new quote</html>"));
        QCOMPARE(read(second + "/job.html"_s), QByteArray("<html>new job</html>"));

        // Without update files nothing happens.
        const UpdateResult again = applyInstallUpdates(root, defaultCfg, defaultCfg);
        QVERIFY(!again.updateFound);
        QVERIFY(again.updatedFolders.isEmpty());
    }

    void installUpdatesStopAtUnwritableFolder()
    {
        QTemporaryDir dir;
        const QString root = dir.path();
        const QString defaultCfg = root + "/UlvoData/Cfg"_s;
        const QString locked = root + "/Locked/Cfg"_s;
        write(defaultCfg + "/values.cfg"_s, "[General]\na_i=1\n");
        write(defaultCfg + "/values.cfg.u"_s, "[General]\nb_i=2\n");
        QDir().mkpath(locked);
        // Read and execute only: the folder can be listed but not written.
        QFile::setPermissions(locked, QFileDevice::ReadOwner | QFileDevice::ExeOwner);
        // Skips where the permissions are not enforced, for example for the super-user.
        if (QFileInfo(locked).isWritable())
            QSKIP("folder permissions are not enforced for this user");
        const UpdateResult result = applyInstallUpdates(root, defaultCfg, defaultCfg);
        // Permissions are restored before the checks, so a failing check cannot stop the temporary
        // folder from being removed.
        QFile::setPermissions(locked, QFileDevice::ReadOwner | QFileDevice::WriteOwner | QFileDevice::ExeOwner);
        QCOMPARE(result.unwritableFolder, locked);
        // Nothing merged anywhere; the update stays for the next start.
        QVERIFY(QFileInfo::exists(defaultCfg + "/values.cfg.u"_s));
        // The unwritable account is found before anything is merged, so even the writable default
        // Cfg stays unchanged.
        QVERIFY(!QSettings(defaultCfg + "/values.cfg"_s, IniFiles::format()).contains("b_i"_s));
    }

    void accountValues()
    {
        // The test workspace supplies the account folder whose account.ini storeAccountValues
        // writes.
        TestWorkspace workspace;
        QVERIFY(workspace.isValid());
        QVERIFY(storeAccountValues({ { "busem_s"_s, "orders@example.com"_s } }));
        const QString ini = workspace.accountFolder() + "account.ini"_s;
        QCOMPARE(iniValue(ini, "busem_s"_s), "orders@example.com"_s);

        // Refused values are put back: not read as stored, not written with the next change.
        if (!blockFile(ini))
            QSKIP("no way to make a file read-only here");
        // Both values are refused together, including excludeextras_b, which was never stored
        // before.
        const bool stored = storeAccountValues({ { "busem_s"_s, "new@example.com"_s }, { "excludeextras_b"_s, true } });
        unblockFile(ini);
        QVERIFY(!stored);
        QSettings &settings = Utils::Workspace::accountSettings();
        // The shared account settings hold the previous address again, and the refused new key is
        // absent.
        QCOMPARE(settings.value("busem_s"_s).toString(), "orders@example.com"_s);
        QVERIFY(!settings.contains("excludeextras_b"_s));
        // A later unrelated change rewrites account.ini; the raw bytes show the old address and no
        // excludeextras_b.
        QVERIFY(storeAccountValues({ { "multiAccount"_s, 1 } }));
        const QByteArray written = read(ini);
        QVERIFY2(written.contains("busem_s=orders@example.com\n"), written.constData());
        QVERIFY2(!written.contains("excludeextras_b"), written.constData());
    }
};

ULVO_TEST_MAIN(TestSettingsFiles)
#include "tst_settingsfiles.moc"
