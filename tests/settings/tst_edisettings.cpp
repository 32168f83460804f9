// Order-transfer settings: edi.cfg read and written, and the supplier code columns added to a
// catalogue.

#include "app/inifiles.h"
#include "catalogueworkspace.h"
#include "privatefiles.h"
#include "testmain.h"

#include "app/workspace.h"
#include "settings/edisettings.h"

#include <QDirIterator>

#include <memory>

namespace {
// Every file below a folder with its content, to see what an operation changed.
QMap<QString, QByteArray> snapshot(const QString &folder)
{
    // Keys are paths relative to the folder, so two snapshots of the same tree compare entry by
    // entry. A file that fails to open is simply absent from the map.
    QMap<QString, QByteArray> files;
    // QDir::Files without QDir::Hidden skips hidden files. Subdirectories makes the walk reach
    // every product folder and its nested Ranges, Extras and Prices folders.
    QDirIterator it(folder, QDir::Files, QDirIterator::Subdirectories);
    while (it.hasNext()) {
        QFile file(it.next());
        if (file.open(QIODevice::ReadOnly))
            files.insert(QDir(folder).relativeFilePath(file.fileName()), file.readAll());
    }
    return files;
}

// Eight header columns. The second row's first field is quoted because it holds a comma, and it
// must stay quoted once code columns are put in front of it. The empty trailing fields give rows
// that end in commas.
const QByteArray RangeTable = "Range,Colour,Band,Max Width,Min Width,Max Drop,Pattern Direction,Turnable\n"
                              "Alto,White,A,3000,400,3000,,\n"
                              "\"Alto, blackout\",Cream,B,2400,400,2600,Up,Yes\n";
// One extras group with empty trailing fields. It is used both under a real product and under a
// product whose name looks like a folder of the layout.
const QByteArray ExtrasGroup = "Extra,Pricing a,Cost a,Pricing b,Cost b\nBracket,Fixed,5.00,,\n";
} // namespace

class TestEdiSettings : public QObject
{
    Q_OBJECT

private slots:
    void init();
    void cleanup();

    void detailsRoundTrip();
    void otherSettings_data();
    void otherSettings();
    void unknownKeysAndBrokenPassword();
    void enabledFlag();
    void fileIsOwnerOnly();
    void proposedScheme_data();
    void proposedScheme();
    void codeColumns();
    void codeColumnsWriteFailure();

private:
    // Both helpers are valid only between init() and cleanup(), while m_workspace is set.
    // ediFile() appends the name with no separator, so it names the file only because cfgFolder()
    // ends in one.
    QString cfg() const { return m_workspace->cfgFolder(); }
    QString ediFile() const { return cfg() + QStringLiteral("edi.cfg"); }

    std::unique_ptr<CatalogueWorkspace> m_workspace;
};

void TestEdiSettings::init()
{
    m_workspace = std::make_unique<CatalogueWorkspace>();
    // A failed QVERIFY here stops the test function from running against a broken workspace.
    QVERIFY(m_workspace->isValid());
}

void TestEdiSettings::cleanup()
{
    m_workspace.reset();
}

void TestEdiSettings::detailsRoundTrip()
{
    // A fresh workspace has no edi.cfg. setEnabled creates it, so the write below merges into an
    // existing file rather than starting one.
    QVERIFY(!EdiSettings::fileExists(cfg()));
    QString error;
    QVERIFY(EdiSettings::setEnabled(cfg(), true, &error));

    EdiSettings::Details details;
    details.remote = "Blindata"_s;
    details.scheme = "ftp"_s;
    // The padding is trimmed on read: "  ftp.example.com " comes back as "ftp.example.com" and "
    // s3cret:pass " as "s3cret:pass". The colon checks that the password is kept whole.
    details.address = "  ftp.example.com "_s;
    details.path = "Orders/EDI-"_s;
    details.userName = "shop1"_s;
    details.password = " s3cret:pass "_s;
    details.accountCode = "AC42"_s;
    details.accountName = "Shop One"_s;
    details.other = { { "totPrices_b"_s, "true"_s } };
    QVERIFY2(EdiSettings::write(cfg(), details, &error), qPrintable(error));

    // Saving keeps the enabled flag; the password is never stored in the clear.
    QVERIFY(EdiSettings::enabled(cfg()));
    // The raw bytes are searched, so only the enciphered form of the password may be on disk.
    QVERIFY(!m_workspace->readFile(ediFile()).contains("s3cret"));

    QString passwordError;
    // passwordError stays empty only when the stored password deciphers.
    const EdiSettings::Details read = EdiSettings::read(cfg(), &passwordError);
    QVERIFY(passwordError.isEmpty());
    QCOMPARE(read.address, "ftp.example.com"_s);
    QCOMPARE(read.path, "Orders/EDI-"_s);
    QCOMPARE(read.password, "s3cret:pass"_s);
    QCOMPARE(read.remote, "Blindata"_s);
    QCOMPARE(read.accountName, "Shop One"_s);
    QCOMPARE(EdiSettings::formatOther(read.other), "totPrices_b=true"_s);
}

void TestEdiSettings::otherSettings_data()
{
    // Each row pairs the text a user types for the "other" settings with what formatOther gives
    // after a write and a read.
    QTest::addColumn<QString>("typed");
    QTest::addColumn<QString>("readBack");
    // A piece is split at its first '=' only, so "b=x=y" keeps "x=y" as the value.
    QTest::newRow("value holding =") << "a=1,b=x=y"_s
                                     << "a=1,b=x=y"_s;
    // A piece without '=' becomes a key with an empty value. The pieces come back ordered by key,
    // so "c=3" now comes before "flag=".
    QTest::newRow("piece without =") << "flag,c=3"_s
                                     << "c=3,flag="_s;
    QTest::newRow("empty pieces dropped") << ",a=1,,"_s
                                          << "a=1"_s;
    // A null string stays null all the way through.
    QTest::newRow("empty") << QString() << QString();
}

void TestEdiSettings::otherSettings()
{
    QFETCH(QString, typed);
    EdiSettings::Details details;
    // Only "other" is set, so the write also shows that the remaining default details save without
    // error.
    details.other = EdiSettings::parseOther(typed);
    QString error;
    QVERIFY(EdiSettings::write(cfg(), details, &error));
    // read accepts a null password-error pointer. QTEST compares the result with the row's
    // readBack column.
    QTEST(EdiSettings::formatOther(EdiSettings::read(cfg(), nullptr).other), "readBack");
}

// A file from elsewhere: keys the program does not know, a value with commas, a password that
// does not decipher and no "other" group.
void TestEdiSettings::unknownKeysAndBrokenPassword()
{
    // The password value is written as given and must fail to decipher. There is no path key and
    // no "other" group.
    m_workspace->writeFile(ediFile(),
        "[General]\nediEnabled=true\nediRemote=blindata\nediUserPass=bm90IGNpcGhlcg==\n"
        "ediAccntName=Smith,Jones and Co\nsupplierRegion=north\n\n[extra]\nmode=2\n");
    QString passwordError;
    EdiSettings::Details details = EdiSettings::read(cfg(), &passwordError);
    // A password that fails to decipher is reported through passwordError and left empty, while
    // the other details are still returned.
    QVERIFY(!passwordError.isEmpty());
    QVERIFY(details.password.isEmpty());
    QVERIFY(details.other.isEmpty());
    // An unquoted value holding commas is read whole.
    QCOMPARE(details.accountName, "Smith,Jones and Co"_s);
    // With no path key in the file, read gives "EDI-".
    QCOMPARE(details.path, "EDI-"_s);

    QString error;
    // Writing back must keep the unknown General key and the whole [extra] group.
    QVERIFY(EdiSettings::write(cfg(), details, &error));
    // The file is opened with the program's own INI format so the raw keys can be checked
    // directly.
    const QSettings ini(ediFile(), IniFiles::format());
    QCOMPARE(ini.value("supplierRegion"_s).toString(), "north"_s);
    QCOMPARE(ini.value("extra/mode"_s).toString(), "2"_s);
    QVERIFY(ini.value("ediEnabled"_s).toBool());
    // The unreadable password is replaced by an empty one.
    QCOMPARE(ini.value("ediUserPass"_s).toString(), QString());
    // After the rewrite, the value with commas still reads whole. The stored password is now
    // empty, so it no longer raises a password error.
    QCOMPARE(EdiSettings::read(cfg(), &passwordError).accountName, "Smith,Jones and Co"_s);
    QVERIFY(passwordError.isEmpty());
}

void TestEdiSettings::enabledFlag()
{
    QString error;
    QVERIFY(EdiSettings::setEnabled(cfg(), true, &error));
    QVERIFY(EdiSettings::enabled(cfg()));
    QVERIFY(EdiSettings::setEnabled(cfg(), false, &error));
    QVERIFY(!EdiSettings::enabled(cfg()));
    // Turning the flag off keeps edi.cfg on disk.
    QVERIFY(EdiSettings::fileExists(cfg()));
}

// edi.cfg holds the order-transfer password, enciphered with a key every copy of the program
// knows: only its owner may read it, from the moment it is created, and a file open to others is
// closed again when the details are saved.
void TestEdiSettings::fileIsOwnerOnly()
{
    // Skips where the platform has no POSIX permission bits.
    ULVO_SKIP_WITHOUT_POSIX_PERMISSIONS();
    const TestSupport::SharedUmask umask;
    QString error;
    QVERIFY(EdiSettings::setEnabled(cfg(), true, &error));
    // Checked straight after setEnabled creates the file, before any details are written.
    QVERIFY(!TestSupport::othersCanReach(ediFile()));

    // The file is opened to others first, so the write below has to narrow its permissions again.
    QVERIFY(TestSupport::openToOthers(ediFile()));
    EdiSettings::Details details;
    details.password = "s3cret"_s;
    QVERIFY2(EdiSettings::write(cfg(), details, &error), qPrintable(error));
    QVERIFY(!TestSupport::othersCanReach(ediFile()));
    // The password still round-trips, and the enabled flag set earlier survives the write.
    QCOMPARE(EdiSettings::read(cfg(), nullptr).password, "s3cret"_s);
    QVERIFY(EdiSettings::enabled(cfg()));
}

void TestEdiSettings::proposedScheme_data()
{
    // Maps a remote name to a transfer scheme. A null string means no scheme is proposed.
    QTest::addColumn<QString>("remote");
    QTest::addColumn<QString>("scheme");
    QTest::newRow("Urban Shutters") << "Urban Shutters"_s
                                    << "http"_s;
    QTest::newRow("Blindata") << "Blindata"_s
                              << "ftp"_s;
    // "Email" and "EMAIL orders" both give "email", so that match ignores letter case and accepts
    // extra words.
    QTest::newRow("Email") << "Email"_s
                           << "email"_s;
    QTest::newRow("EMAIL orders") << "EMAIL orders"_s
                                  << "email"_s;
    // The lower-case name proposes nothing, so this match, unlike the e-mail one, depends on
    // letter case.
    QTest::newRow("urban: letter case counts") << "urban"_s << QString();
    QTest::newRow("other") << "Acme"_s << QString();
}

void TestEdiSettings::proposedScheme()
{
    QFETCH(QString, remote);
    QTEST(EdiSettings::proposedScheme(remote), "scheme");
}

void TestEdiSettings::codeColumns()
{
    // A range table without code columns, and one that already has "Fabric Code" as its first
    // column.
    m_workspace->write("Roller/Ranges/Standard.csv"_s, RangeTable);
    m_workspace->write("Roller/Ranges/Half.csv"_s, "Fabric Code,Range,Colour,Band\nF1,Alto,White,A\n");
    m_workspace->write("Roller/Extras/Brackets.csv"_s, ExtrasGroup);
    m_workspace->write("Roller/Extras/_info.csv"_s, "Code,group,required,multiple,notes\n,Brackets,0,0,\n");
    // Price grids under Prices and Extras/Prices must be left alone.
    m_workspace->write("Roller/Prices/A.csv"_s, ",1000,2000\n1000,10.00,20.00\n");
    m_workspace->write("Roller/Extras/Prices/Motor.csv"_s, ",1000\n1000,50.00\n");
    // Product names that look like folders of the layout play no part.
    m_workspace->write("Extras Prices/Ranges/Basic.csv"_s, RangeTable);
    m_workspace->write("Extras Prices/Extras/Cords.csv"_s, ExtrasGroup);
    // An empty range table is neither updated nor failed.
    m_workspace->write("Roller/Ranges/Empty.csv"_s, QByteArray());
    const QMap<QString, QByteArray> before = snapshot(m_workspace->products());

    QStringList shown;
    const EdiSettings::CodeColumnsResult result
        = EdiSettings::addCodeColumns(m_workspace->products(), [&shown](const QString &text) { shown.append(text); });
    QVERIFY(result.failed.isEmpty());
    // The six tables are Standard, Half, Basic, Brackets, Cords and _info. The price grids and the
    // empty table are not counted.
    QCOMPARE(result.updated.size(), 6);
    // Progress text names a table by "Products/" plus its path, without ".csv".
    QVERIFY(shown.contains("Updating Products/Roller/Ranges/Standard"_s));
    QCOMPARE(EdiSettings::completedText(result), "Completed adding codes"_s);

    // A range table gains "Type Code" and "Fabric Code" in front, and each row gains two empty
    // leading fields.
    const QByteArray rangeHead = "Type Code,Fabric Code,Range,Colour,Band,Max Width,Min Width,Max Drop,Pattern "
                                 "Direction,Turnable\n";
    QVERIFY(m_workspace->read("Roller/Ranges/Standard.csv"_s).startsWith(rangeHead + ",,Alto,White,A,"));
    QVERIFY(m_workspace->read("Roller/Ranges/Standard.csv"_s).contains(",,\"Alto, blackout\",Cream,"));
    // Half already had "Fabric Code", so only "Type Code" is added. Its old first value F1 moves
    // to the second field.
    QVERIFY(m_workspace->read("Roller/Ranges/Half.csv"_s).startsWith("Type Code,Fabric Code,Range,Colour,Band\n,F1,"));
    QVERIFY(m_workspace->read("Extras Prices/Ranges/Basic.csv"_s).startsWith(rangeHead));
    QVERIFY(m_workspace->read("Roller/Extras/Brackets.csv"_s)
                .startsWith("Code,Extra,Pricing a,Cost a,Pricing b,Cost b\n,Bracket,"));
    QVERIFY(m_workspace->read("Extras Prices/Extras/Cords.csv"_s).startsWith("Code,Extra,"));
    // On _info the leading Code column is dropped from the header and from every row.
    QVERIFY(m_workspace->read("Roller/Extras/_info.csv"_s).startsWith("group,required,multiple,notes\nBrackets,0,0,"));

    QMap<QString, QByteArray> after = snapshot(m_workspace->products());
    // The price grids and the empty table stay byte-identical to the first snapshot.
    for (const QString &untouched :
        { "Roller/Prices/A.csv"_s, "Roller/Extras/Prices/Motor.csv"_s, "Roller/Ranges/Empty.csv"_s })
        QCOMPARE(after.value(untouched), before.value(untouched));

    // The second run changes nothing.
    const EdiSettings::CodeColumnsResult again = EdiSettings::addCodeColumns(m_workspace->products());
    // Tables that already carry the columns, and an _info without Code, give no updates and no
    // failures.
    QVERIFY(again.updated.isEmpty());
    QVERIFY(again.failed.isEmpty());
    QCOMPARE(snapshot(m_workspace->products()), after);
}

void TestEdiSettings::codeColumnsWriteFailure()
{
#ifndef Q_OS_LINUX
    QSKIP("needs a readable file in a folder nobody can write to");
#else
    // The test needs /proc for a file that reads but cannot be replaced.
    if (!QFile::exists("/proc/version"_s))
        QSKIP("no /proc");
    m_workspace->write("Roller/Ranges/A.csv"_s, RangeTable);
    m_workspace->write("Roller/Ranges/C.csv"_s, RangeTable);
    // A table that reads but cannot be replaced: a link to a file of /proc.
    QVERIFY(QFile::link("/proc/version"_s, m_workspace->products() + "Roller/Ranges/B.csv"_s));
    QStringList shown;
    // QTest fails the test if this warning is never emitted, so the failed write must also be
    // logged.
    QTest::ignoreMessage(QtWarningMsg, QRegularExpression("^addCodeColumns: failed to write"_s));
    const EdiSettings::CodeColumnsResult result
        = EdiSettings::addCodeColumns(m_workspace->products(), [&shown](const QString &text) { shown.append(text); });
    QCOMPARE(result.failed.size(), 1);
    // A failure entry is the table's "Products/" path with ".csv", then ": " and the reason.
    QVERIFY(result.failed.constFirst().startsWith("Products/Roller/Ranges/B.csv: "_s));
    // The same text is passed to the progress callback.
    QVERIFY(shown.contains(result.failed.constFirst()));
    QVERIFY(EdiSettings::completedText(result).contains("Roller/Ranges/B.csv"_s));
    // The others carry on.
    QCOMPARE(result.updated, QStringList({ "Products/Roller/Ranges/A.csv"_s, "Products/Roller/Ranges/C.csv"_s }));
#endif
}

ULVO_TEST_MAIN(TestEdiSettings)
#include "tst_edisettings.moc"
