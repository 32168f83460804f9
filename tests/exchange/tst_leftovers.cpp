// The names of the program's temporary files and folders, and the start's clean-up that removes
// what a killed run left of them: whatever a template makes, the clean-up knows; names that only
// look like them stay.

#include "testdata.h"
#include "testmain.h"

#include "app/temporarynames.h"
#include "exchange/leftovers.h"

#include <QTemporaryFile>

using namespace Utils;

namespace {
QStringList sorted(QStringList list)
{
    list.sort();
    return list;
}
} // namespace

class TestLeftovers : public QObject
{
    Q_OBJECT

private slots:
    void everyTemporaryIsRemoved();
    void saveLeftovers_data();
    void saveLeftovers();
    void qtSaveCopyIsALeftover();
};

void TestLeftovers::everyTemporaryIsRemoved()
{
    QTemporaryDir home;
    const QString account = home.path() + "/UlvoData"_s;
    const QString cfg = account + "/Cfg"_s;
    QVERIFY(QDir().mkpath(cfg));

    // What each template makes, left behind as a killed run leaves it.
    QStringList made;
    for (const QString &pattern : { TemporaryNames::importFolderTemplate(), TemporaryNames::publishFolderTemplate(),
             TemporaryNames::settingsFolderTemplate(), TemporaryNames::newFolderTemplate(cfg),
             TemporaryNames::oldFolderTemplate(cfg + QLatin1Char('/')) }) {
        QTemporaryDir dir(pattern);
        QVERIFY2(dir.isValid(), qPrintable(pattern));
        dir.setAutoRemove(false);
        TestData::makeTree(dir.path(), TestData::texts({ "Cfg/values.cfg" }));
        made << dir.path();
    }
    {
        QTemporaryFile download(TemporaryNames::downloadFileTemplate());
        QVERIFY(download.open());
        download.setAutoRemove(false);
        QVERIFY(download.fileName().endsWith(".ulz"_s));
        made << download.fileName();
    }
    made << TemporaryNames::pendingFilePath(account + "/UlvoData_131226.ulz"_s, 0xffffffffu);
    QFile pending(made.last());
    QVERIFY(pending.open(QIODevice::WriteOnly));
    pending.close();

    // Alike, but not the program's: they stay.
    const QString tmp = QDir::tempPath();
    const QStringList others = TestData::texts({ "ulvo-import-mine/a.csv", "ulvo-publisher-AbCdEf/a.csv",
        "ulvo-download-AbCdEf.zip", "ulvo-settings-AbCdEf", "Ulvo-publish-AbCdEf/a.csv" });
    TestData::makeTree(tmp, others);
    TestData::makeTree(account, TestData::texts({ ".notes.txt.1x2y3z.part", "Cfg.new-AbCdEf/a", ".Cfg.new-mine/a" }));

    QCOMPARE(sorted(Leftovers::removeIn({ tmp, account })), sorted(made));
    for (const QString &path : qAsConst(made))
        QVERIFY2(!QFileInfo::exists(path), qPrintable(path));
    for (const QString &path : others)
        QVERIFY2(QFileInfo::exists(tmp + QLatin1Char('/') + path), qPrintable(path));
    QCOMPARE(sorted(QDir(account).entryList(QDir::AllEntries | QDir::Hidden | QDir::NoDotAndDotDot)),
        sorted({ "Cfg"_s, ".notes.txt.1x2y3z.part"_s, "Cfg.new-AbCdEf"_s, ".Cfg.new-mine"_s }));
}

void TestLeftovers::saveLeftovers_data()
{
    QTest::addColumn<QString>("name");
    QTest::addColumn<QString>("savedFile"); // empty: not a save leftover

    // What a save killed before its end leaves beside the file: the copy being written (Qt names
    // it with six random letters, older versions letters and digits) and a settings file's lock.
    QTest::newRow("copy") << "values.cfg.QwErTy"_s
                          << "values.cfg"_s;
    QTest::newRow("copy with digits") << "Band A.csv.a1B2c3"_s
                                      << "Band A.csv"_s;
    QTest::newRow("lock") << "valuesDesc.ini.lock"_s
                          << "valuesDesc.ini"_s;
    // A user's own files.
    QTest::newRow("no extension before") << "notes.backup"_s << QString();
    QTest::newRow("short ending") << "logo0.png.bak"_s << QString();
    QTest::newRow("long ending") << "values.cfg.QwErTyU"_s << QString();
    QTest::newRow("other characters") << "values.cfg.QwE-Ty"_s << QString();
    QTest::newRow("saved file") << "values.cfg"_s << QString();
    QTest::newRow("download") << "ulvo-download-AbCdEf.ulz"_s << QString();
}

void TestLeftovers::saveLeftovers()
{
    QFETCH(QString, name);
    QFETCH(QString, savedFile);
    QCOMPARE(TemporaryNames::isSaveLeftover(name), !savedFile.isEmpty());
    if (!savedFile.isEmpty())
        QCOMPARE(TemporaryNames::savedFileOf(name), savedFile);
}

// The copy Qt itself makes beside a file it saves (where the system has no nameless files, as on
// Windows) is one.
void TestLeftovers::qtSaveCopyIsALeftover()
{
    QTemporaryDir dir;
    QTemporaryFile copy(dir.path() + "/values.cfg"_s);
    QVERIFY(copy.open());
    QVERIFY2(TemporaryNames::isSaveLeftover(QFileInfo(copy.fileName()).fileName()), qPrintable(copy.fileName()));
}

ULVO_TEST_MAIN(TestLeftovers)
#include "tst_leftovers.moc"
