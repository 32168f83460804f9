/*
 * Tests folder packing, archive inspection and extraction in ZipUtils and Utils::Zip from the
 * outside. Each slot either builds a real tree in a QTemporaryDir with makeTree or crafts an
 * archive entry by entry with craftArchive. It then runs the code under test and compares lists:
 * entry names read back through QuaZip, or the extracted tree walked by treeOf and filesOf.
 * Several slots patch raw archive bytes at fixed zip header offsets to fake damage or false size
 * claims. Every QTest::ignoreMessage is placed before the call expected to log, and slots needing
 * unzip, python3, zip or a file size limit skip when these are unavailable.
 */
#include "archivefixture.h"
#include "testdata.h"
#include "testmain.h"

#include "exchange/ziputils.h"

#include <QDirIterator>
#include <QJsonArray>
#include <QJsonDocument>
#include <QProcess>

#include <algorithm>

#include <quazip/quazip.h>
#include <quazip/quazipfile.h>
#include <quazip/quazipfileinfo.h>

namespace {
using ArchiveFixture::craftArchive;
using ArchiveFixture::CraftedEntry;

// Forwards to the fixture with the same fixed second argument for every test in this file.
QByteArray randomBytes(int size)
{
    return ArchiveFixture::randomBytes(size, 7);
}

// Runs an external tool through the fixture; extractsInfoZipArchives passes the source folder so
// that zip's "." means that folder, and output, when given, receives what the tool printed so a
// failed QVERIFY2 can show it.
bool run(const QString &program, const QStringList &arguments, const QString &folder = QString(),
    QByteArray *output = nullptr)
{
    return ArchiveFixture::runTool(program, arguments, folder, output);
}

// Turns C string literals into a QStringList, so data rows can list entry names compactly.
QStringList names(std::initializer_list<const char *> items)
{
    return TestData::texts(items);
}

using TestData::makeTree;

// Lists names in the archive's own order through QuaZip; an archive that won't open yields the
// single marker "<not a zip>", so a comparison against an expected empty list fails visibly
// instead of passing.
QStringList entryNames(const QString &archive)
{
    QuaZip zip(archive);
    if (!zip.open(QuaZip::mdUnzip))
        return { QStringLiteral("<not a zip>") };
    return zip.getFileNameList();
}

// Every file and folder below root, relative, folders with a trailing "/", hidden ones included.
QStringList treeOf(const QString &root)
{
    QStringList found;
    // Hidden and system entries are included so that hidden files the packer must skip, or stray
    // temporary files, would show up in tree comparisons.
    QDirIterator it(
        root, QDir::AllEntries | QDir::Hidden | QDir::System | QDir::NoDotAndDotDot, QDirIterator::Subdirectories);
    while (it.hasNext()) {
        it.next();
        const QString relative = QDir(root).relativeFilePath(it.filePath());
        found << (it.fileInfo().isDir() ? relative + QLatin1Char('/') : relative);
    }
    // Sorted so two trees compare equal whatever order the file system hands entries to the
    // iterator.
    found.sort();
    return found;
}

// Keeps only entries without a trailing "/"; used where leftover empty folders don't matter but
// any written file does.
QStringList filesOf(const QString &root)
{
    QStringList files;
    const QStringList all = treeOf(root);
    for (const QString &path : all) {
        if (!path.endsWith(QLatin1Char('/')))
            files << path;
    }
    return files;
}

QByteArray readAll(const QString &path)
{
    QFile file(path);
    // A file that can't be opened reads as an empty array, so a missing output compares unequal to
    // any non-empty expectation.
    return file.open(QIODevice::ReadOnly) ? file.readAll() : QByteArray();
}

// A small catalogue as an export packs it.
const QStringList catalogue = {
    QStringLiteral("account.ini"),
    QStringLiteral("Cfg/values.cfg"),
    QStringLiteral("Cfg/a.u"),
    QStringLiteral("Cfg/quote.html"),
    QStringLiteral("Cfg/x.u/keep.txt"),
    QStringLiteral("Products/Roller/prod.ini"),
    QStringLiteral("Products/Roller/Prices/Band A.csv"),
    QStringLiteral("Products/Roller/Prices/setting.ini"),
    QStringLiteral("Products/Roller/Extras/_info.csv"),
    QStringLiteral("Products/Roller/Extras/Prices/setting.ini"),
    QStringLiteral("Products/Venetian/Roller/deep.csv"),
    QStringLiteral("Products/Venetian/Ranges/Roller"),
    QStringLiteral("Products/Venetian/Ranges/Slats.csv"),
};

} // namespace

// Each private slot is a Qt Test function; a slot ending in _data fills the row table that the
// slot of the same name without the suffix then runs once per row, reading the columns with
// QFETCH.
class TestZipUtils : public QObject
{
    Q_OBJECT

private slots:
    void packsDepthFirstInNameOrder_data();
    void packsDepthFirstInNameOrder();
    void exclusions_data();
    void exclusions();
    void neverPacksItself();
    void failedPackKeepsPreviousArchive_data();
    void failedPackKeepsPreviousArchive();
    void emptyFolder();
    void extractsInArchiveOrder();
    void entryNameRule_data();
    void entryNameRule();
    void refusesEntriesLeavingTarget_data();
    void refusesEntriesLeavingTarget();
    void rejectsDamagedArchives_data();
    void rejectsDamagedArchives();
    void otherToolsReadOurArchives();
    void extractsInfoZipArchives();
    void removeFilesStopsAtFirstFailure();
    void limits_data();
    void limits();
    void entryCountLimit_data();
    void entryCountLimit();
    void twoEntriesForOneFile_data();
    void twoEntriesForOneFile();
    void progressAndCancel();
};

void TestZipUtils::packsDepthFirstInNameOrder_data()
{
    QTest::addColumn<bool>("recursive");
    QTest::addColumn<QStringList>("expected");
    // At each level folders come before files, and names compare without regard to case: "sub"
    // before "Sub2", "Y.csv" before "z.csv", "A.txt" before "b.txt". Hidden files and folders are
    // left out; empty folders still get entries.
    QTest::newRow("recursive") << true
                               << names({ "empty/", "sub/", "sub/inner/", "sub/Y.csv", "sub/z.csv", "Sub2/",
                                      "Sub2/x.csv", "A.txt", "b.txt" });
    // Without recursion only the top-level files are packed, with no folder entries at all.
    QTest::newRow("top level only") << false << names({ "A.txt", "b.txt" });
}

void TestZipUtils::packsDepthFirstInNameOrder()
{
    QFETCH(bool, recursive);
    QFETCH(QStringList, expected);
    QTemporaryDir dir;
    const QString source = dir.path() + QStringLiteral("/source");
    // Created out of order and with hidden entries, so the packer's own sorting and skipping
    // decide the result; "sub/inner/" and "empty/" are empty folders.
    makeTree(source,
        names({ "b.txt", "A.txt", "Sub2/x.csv", "sub/z.csv", "sub/Y.csv", "sub/inner/", "empty/", ".hidden",
            ".hiddendir/f.txt", "sub/.hidden.csv" }));
    // The "out" folder is never made here, so the passing QVERIFY requires compressFolder to
    // create the archive's parent folder.
    const QString archive = dir.path() + QStringLiteral("/out/a.zip");

    QVERIFY(ZipUtils::compressFolder(archive, source, recursive));

    QuaZip zip(archive);
    QVERIFY(zip.open(QuaZip::mdUnzip));
    QStringList names;
    const QList<QuaZipFileInfo64> infos = zip.getFileInfoList64();
    for (const QuaZipFileInfo64 &info : infos) {
        names << info.name;
        const bool folder = info.name.endsWith(QLatin1Char('/'));
        // Folder entries must be stored (method 0) with size 0; every file entry must be deflated.
        QCOMPARE(info.method, quint16(folder ? 0 : Z_DEFLATED));
        if (folder)
            QCOMPARE(info.uncompressedSize, quint64(0));
        else
            QCOMPARE(info.uncompressedSize, quint64(info.name.size()));
    }
    QCOMPARE(names, expected);
}

void TestZipUtils::exclusions_data()
{
    QTest::addColumn<QStringList>("exclusions");
    QTest::addColumn<QStringList>("removed");
    QTest::newRow("none") << QStringList() << QStringList();
    // The file name matches at every depth, including the one nested under Extras/Prices.
    QTest::newRow("file at every depth") << names({ "setting.ini" })
                                         << names({ "Products/Roller/Prices/setting.ini",
                                                "Products/Roller/Extras/Prices/setting.ini" });
    // A bare name matches folders and files alike at any depth: the Roller product folder with
    // everything below it, the Venetian/Roller folder, and the plain file Ranges/Roller.
    QTest::newRow("folder and file of the name at every depth")
        << names({ "Roller" })
        << names({ "Products/Roller/", "Products/Roller/prod.ini", "Products/Roller/Prices/",
               "Products/Roller/Prices/Band A.csv", "Products/Roller/Prices/setting.ini", "Products/Roller/Extras/",
               "Products/Roller/Extras/_info.csv", "Products/Roller/Extras/Prices/",
               "Products/Roller/Extras/Prices/setting.ini", "Products/Venetian/Roller/",
               "Products/Venetian/Roller/deep.csv", "Products/Venetian/Ranges/Roller" });
    // "*.u" removes the file Cfg/a.u but not the folder Cfg/x.u, so its keep.txt stays.
    QTest::newRow("wildcard spares folders") << names({ "*.u" }) << names({ "Cfg/a.u" });
    // Removes the names starting with "a" or "q": account.ini, a.u and quote.html; no folder name
    // starts with either letter.
    QTest::newRow("wildcard with set") << names({ "[aq]*" }) << names({ "account.ini", "Cfg/a.u", "Cfg/quote.html" });
    // A set with no "*" or "?" is taken literally, and no entry is named "[a].u".
    QTest::newRow("set alone is no wildcard") << names({ "[a].u" }) << QStringList();
    // Upper-case variants of names that exist remove nothing.
    QTest::newRow("case-sensitive") << names({ "SETTING.INI", "roller", "*.U" }) << QStringList();
    QTest::newRow("without settings") << names({ "account.ini", "Cfg" })
                                      << names({ "account.ini", "Cfg/", "Cfg/values.cfg", "Cfg/a.u", "Cfg/quote.html",
                                             "Cfg/x.u/", "Cfg/x.u/keep.txt" });
}

void TestZipUtils::exclusions()
{
    QFETCH(QStringList, exclusions);
    QFETCH(QStringList, removed);
    QTemporaryDir dir;
    const QString source = dir.path() + QStringLiteral("/data");
    makeTree(source, catalogue);
    const QString full = dir.path() + QStringLiteral("/full.ulz");
    const QString archive = dir.path() + QStringLiteral("/part.ulz");
    // The reference archive comes from compressFolder without exclusions, and expected is its
    // entry list minus the removed names, so zipFolder must also keep compressFolder's order.
    QVERIFY(ZipUtils::compressFolder(full, source, true));
    QString error;
    QVERIFY(Utils::Zip::zipFolder(source, archive, exclusions, &error));

    QStringList expected = entryNames(full);
    // removeOne fails the check when a name to remove isn't in the full archive, which catches
    // typos in the data rows.
    for (const QString &name : qAsConst(removed))
        QVERIFY2(expected.removeOne(name), qPrintable(name));
    QCOMPARE(entryNames(archive), expected);
}

void TestZipUtils::neverPacksItself()
{
    QTemporaryDir dir;
    // The archive is written inside the very folder being packed.
    makeTree(dir.path(), names({ "Products/Roller/prod.ini", "notes.txt" }));
    const QString archive = dir.path() + QStringLiteral("/backup.ulz");
    const QStringList expected = names({ "Products/", "Products/Roller/", "Products/Roller/prod.ini", "notes.txt" });

    // The second run packs the same folder while the first archive lies in it.
    for (int run = 0; run < 2; ++run) {
        // On the second pass backup.ulz from the first pass lies in the folder; the expected list
        // still lacks it, so the packer must skip its own output file.
        QVERIFY(ZipUtils::compressFolder(archive, dir.path(), true));
        QCOMPARE(entryNames(archive), expected);
    }
    // Exactly one archive and nothing else beside the packed files: neither run leaves a temporary
    // file behind.
    QCOMPARE(treeOf(dir.path()),
        names({ "Products/", "Products/Roller/", "Products/Roller/prod.ini", "backup.ulz", "notes.txt" }));
}

void TestZipUtils::failedPackKeepsPreviousArchive_data()
{
    // previous puts an older archive at the target path first; diskFull makes a source whose
    // archive can't be written in full.
    QTest::addColumn<bool>("previous");
    QTest::addColumn<bool>("diskFull");
    QTest::newRow("missing folder") << false << false;
    QTest::newRow("missing folder over an archive") << true << false;
    QTest::newRow("disk full") << false << true;
    QTest::newRow("disk full over an archive") << true << true;
}

void TestZipUtils::failedPackKeepsPreviousArchive()
{
    QFETCH(bool, previous);
    QFETCH(bool, diskFull);
    QTemporaryDir dir;
    const QString source = dir.path() + QStringLiteral("/source");
    const QString outFolder = dir.path() + QStringLiteral("/out");
    const QString archive = outFolder + QStringLiteral("/data.ulz");
    QVERIFY(QDir().mkpath(outFolder));
    if (diskFull) {
        QVERIFY(QDir().mkpath(source));
        // 256 KiB of random bytes, four times the 64 KiB cap below, so the archive can't fit under
        // it.
        QFile big(source + QStringLiteral("/big.bin"));
        QVERIFY(big.open(QIODevice::WriteOnly));
        big.write(randomBytes(256 * 1024));
    }
    const QByteArray old = "previous archive";
    if (previous) {
        QFile file(archive);
        QVERIFY(file.open(QIODevice::WriteOnly));
        file.write(old);
    }

    QString error;
    bool packed = false;
    if (diskFull) {
#ifdef Q_OS_UNIX
        // The process may write no file beyond 64 KiB: the archive write fails part-way.
        ArchiveFixture::FileSizeLimit limit(64 * 1024);
        // Fails here if the cap couldn't be set, rather than letting the pack succeed for the
        // wrong reason.
        QVERIFY(limit.isActive());
        packed = Utils::Zip::zipFolder(source, archive, {}, &error);
#else
        // On systems without this cap the disk full rows are skipped.
        QSKIP("needs a file size limit");
#endif
    } else {
        // In these rows the source folder was never created.
        packed = Utils::Zip::zipFolder(source, archive, {}, &error);
    }

    // Both kinds of failure give the same exact error text, and the out folder then holds either
    // the old archive byte for byte or nothing: no partial archive replaces or joins it.
    QVERIFY(!packed);
    QCOMPARE(error, QStringLiteral("Failed to  compress data"));
    QCOMPARE(treeOf(outFolder), previous ? names({ "data.ulz" }) : QStringList());
    if (previous)
        QCOMPARE(readAll(archive), old);
}

void TestZipUtils::emptyFolder()
{
    QTemporaryDir dir;
    const QString source = dir.path() + QStringLiteral("/empty");
    QVERIFY(QDir().mkpath(source));
    const QString archive = dir.path() + QStringLiteral("/empty.zip");
    // An empty folder still packs successfully.
    QVERIFY(ZipUtils::compressFolder(archive, source, true));
    // A zip file with no entries is its end record alone.
    QCOMPARE(readAll(archive), QByteArray("PK\x05\x06").append(18, '\0'));
    // Opening the empty archive logs a debug line starting "zip.open "; ignoreMessage has to come
    // before the call, and QTest fails the test if that message never arrives.
    QTest::ignoreMessage(QtDebugMsg, QRegularExpression(QStringLiteral("^zip\\.open ")));
    // An archive with no entries extracts to nothing: the list of written paths is empty.
    QVERIFY(ZipUtils::extractFolder(archive, dir.path() + QStringLiteral("/target")).isEmpty());
}

void TestZipUtils::extractsInArchiveOrder()
{
    QTemporaryDir dir;
    const QString source = dir.path() + QStringLiteral("/source");
    // Non-ASCII folder and file names must survive packing and extraction unchanged; "Ranges/" is
    // an empty folder.
    makeTree(source, names({ "Products/Rollo Ä/Prices/Band ü.csv", "Products/Rollo Ä/Ranges/", "account.ini" }));
    // An uncommon mix (owner all, group read only, others none) so that restored permissions can't
    // match merely by default.
    const QFile::Permissions permissions = QFile::ReadOwner | QFile::WriteOwner | QFile::ExeOwner | QFile::ReadUser
        | QFile::WriteUser | QFile::ExeUser | QFile::ReadGroup;
    QVERIFY(QFile::setPermissions(source + QStringLiteral("/account.ini"), permissions));
    const QString archive = dir.path() + QStringLiteral("/a.ulz");
    QVERIFY(ZipUtils::compressFolder(archive, source, true));

    const QString target = dir.path() + QStringLiteral("/target");
    // Native separators on the archive path and a trailing "/" on the target: the written paths
    // must still join target and entry with exactly one "/".
    const QStringList written = ZipUtils::extractFolder(QDir::toNativeSeparators(archive), target + QLatin1Char('/'));

    // Written paths are expected in archive entry order, folder entries included.
    QStringList expected;
    const QStringList entries = entryNames(archive);
    for (const QString &entry : entries)
        expected << target + QLatin1Char('/') + entry;
    QCOMPARE(written, expected);
    QCOMPARE(treeOf(target), treeOf(source));
    for (const QString &file : filesOf(source))
        QCOMPARE(readAll(target + QLatin1Char('/') + file), TestData::content(file));
    // Unix permissions stored in the archive are restored on extraction.
    QCOMPARE(QFile::permissions(target + QStringLiteral("/account.ini")), permissions);

    // A single entry by name to a path of the caller's choice.
    QuaZip zip(archive);
    QVERIFY(zip.open(QuaZip::mdUnzip));
    const QString single = dir.path() + QStringLiteral("/single/band.csv");
    // extractFile takes an already opened QuaZip and writes one named entry to a path of the
    // caller's choice, creating the missing "single" folder; its content is the entry's own name
    // in UTF-8.
    QVERIFY(ZipUtils::extractFile(&zip, QStringLiteral("Products/Rollo Ä/Prices/Band ü.csv"), single));
    QCOMPARE(readAll(single), QStringLiteral("Products/Rollo Ä/Prices/Band ü.csv").toUtf8());
}

void TestZipUtils::entryNameRule_data()
{
    QTest::addColumn<QString>("name");
    QTest::addColumn<bool>("safe");
    QTest::newRow("folder") << QStringLiteral("Products/") << true;
    QTest::newRow("table") << QStringLiteral("Products/Roller/Prices/Band A.csv") << true;
    QTest::newRow("dots inside a name") << QStringLiteral("Products/a..b.csv") << true;
    // Leading dots that form part of a longer name are not a parent step.
    QTest::newRow("name starting with dots") << QStringLiteral("..hidden") << true;
    // A "." step is allowed since it stays inside the target.
    QTest::newRow("current folder") << QStringLiteral("./Products/x.csv") << true;
    QTest::newRow("empty") << QString() << false;
    QTest::newRow("parent") << QStringLiteral("..") << false;
    QTest::newRow("leading parent") << QStringLiteral("../x.csv") << false;
    QTest::newRow("climbing out") << QStringLiteral("a/../../x.csv") << false;
    QTest::newRow("trailing parent") << QStringLiteral("a/..") << false;
    QTest::newRow("absolute") << QStringLiteral("/etc/x") << false;
    QTest::newRow("network share") << QStringLiteral("//server/share/x") << false;
    QTest::newRow("drive") << QStringLiteral("C:/x.csv") << false;
    // A drive letter without a separator is refused as well.
    QTest::newRow("drive relative") << QStringLiteral("c:x.csv") << false;
    // A backslash counts as a separator, so "..\\" is a parent step.
    QTest::newRow("backslash") << QStringLiteral("..\\x.csv") << false;
    // Older Windows tools separate folders with "\\".
    QTest::newRow("backslash folders") << QStringLiteral("Products\\Win\\Prices\\Band 2.csv") << true;
    QTest::newRow("backslash drive") << QStringLiteral("C:\\x.csv") << false;
    QTest::newRow("backslash share") << QStringLiteral("\\\\server\\share\\x.csv") << false;
    // Components made only of dots, or of dots and blanks, are refused even when they aren't
    // exactly "..".
    QTest::newRow("three dots") << QStringLiteral(".../x.csv") << false;
    QTest::newRow("dots and blanks") << QStringLiteral("a/. ./x.csv") << false;
    QTest::newRow("parent with blank") << QStringLiteral("a/.. /x.csv") << false;
}

void TestZipUtils::entryNameRule()
{
    QFETCH(QString, name);
    QFETCH(bool, safe);
    // The rule is checked on the name string alone; nothing is extracted.
    QCOMPARE(ZipUtils::isSafeEntryName(name), safe);
}

void TestZipUtils::refusesEntriesLeavingTarget_data()
{
    QTest::addColumn<QString>("name");
    QTest::addColumn<quint32>("unixMode");
    // The bad entry is always third, after a folder and a good file and before another file, so
    // extraction of entries on either side of it would show in the sandbox.
    QTest::newRow("parent") << QStringLiteral("../outside/evil.txt") << quint32(0100644);
    QTest::newRow("climbing out") << QStringLiteral("a/../../outside/evil.txt") << quint32(0100644);
    // "<sandbox>" becomes the real absolute sandbox path at run time.
    QTest::newRow("absolute") << QStringLiteral("<sandbox>/outside/evil.txt") << quint32(0100644);
    QTest::newRow("drive") << QStringLiteral("C:/evil.txt") << quint32(0100644);
    QTest::newRow("backslash") << QStringLiteral("..\\outside\\evil.txt") << quint32(0100644);
    // Unix mode 0120777 marks a symbolic link, whose stored content "../outside" is its target;
    // the other rows use 0100644, a regular file.
    QTest::newRow("symbolic link") << QStringLiteral("link") << quint32(0120777);
}

void TestZipUtils::refusesEntriesLeavingTarget()
{
    QFETCH(QString, name);
    QFETCH(quint32, unixMode);
    QTemporaryDir dir;
    const QString sandbox = dir.path() + QStringLiteral("/sandbox");
    const QString target = sandbox + QStringLiteral("/target");
    QVERIFY(QDir().mkpath(sandbox + QStringLiteral("/outside")));
    name.replace(QStringLiteral("<sandbox>"), sandbox);
    const QString archive = dir.path() + QStringLiteral("/crafted.zip");
    QVERIFY(craftArchive(archive,
        { { QStringLiteral("first/"), {}, 040755 }, { QStringLiteral("first/good.txt"), "good" },
            { name, "../outside", unixMode }, { QStringLiteral("after.txt"), "after" } }));
    // Confirms the crafted name was stored unchanged as entry index 2.
    QCOMPARE(entryNames(archive).value(2), name);

    // The whole archive is refused: nothing is returned and, as the sandbox tree shows, not even
    // the target folder is created.
    QVERIFY(ZipUtils::extractFolder(archive, target).isEmpty());

    // Every name is checked before anything is written.
    QCOMPARE(treeOf(sandbox), (names({ "outside/" })));
}

void TestZipUtils::rejectsDamagedArchives_data()
{
    QTest::addColumn<QString>("damage");
    QTest::newRow("not a zip") << QStringLiteral("not a zip");
    QTest::newRow("empty file") << QStringLiteral("empty file");
    QTest::newRow("truncated") << QStringLiteral("truncated");
    QTest::newRow("corrupt data") << QStringLiteral("corrupt data");
    QTest::newRow("claims a huge size") << QStringLiteral("huge size");
    QTest::newRow("claims a smaller size") << QStringLiteral("small size");
}

void TestZipUtils::rejectsDamagedArchives()
{
    QFETCH(QString, damage);
    QTemporaryDir dir;
    const QString source = dir.path() + QStringLiteral("/source");
    // Next to a.txt and sub/ goes 64 KiB of random data, so the deflated data of sub/big.bin runs
    // well past 1000 bytes.
    makeTree(source, names({ "a.txt", "sub/" }));
    QFile big(source + QStringLiteral("/sub/big.bin"));
    QVERIFY(big.open(QIODevice::WriteOnly));
    big.write(randomBytes(64 * 1024));
    big.close();
    const QString archive = dir.path() + QStringLiteral("/damaged.zip");
    QVERIFY(ZipUtils::compressFolder(archive, source, true));

    QByteArray bytes = readAll(archive);
    // Entries: "sub/", "sub/big.bin", "a.txt"; the last central directory record is "a.txt".
    const int bigHeader = bytes.indexOf("PK\x03\x04", bytes.indexOf("PK\x03\x04") + 4);
    // The last central directory record, which belongs to "a.txt".
    const int lastCentral = bytes.lastIndexOf("PK\x01\x02");
    QVERIFY(bigHeader > 0 && lastCentral > 0);
    // Writes a 32-bit little-endian value at offset 24 of that record, the uncompressed size field
    // in the zip format; e.g. 1 becomes bytes 01 00 00 00.
    const auto putSize = [&](quint32 size) {
        for (int i = 0; i < 4; ++i)
            bytes[lastCentral + 24 + i] = char(size >> (8 * i) & 0xff);
    };
    if (damage == QLatin1String("not a zip")) {
        // 200 bytes with no zip structure; QuaZip can't open it and logs a debug line starting
        // "zip.open ".
        bytes = QByteArray(200, 'x');
        QTest::ignoreMessage(QtDebugMsg, QRegularExpression(QStringLiteral("^zip\\.open ")));
    } else if (damage == QLatin1String("empty file")) {
        bytes.clear();
        QTest::ignoreMessage(QtDebugMsg, QRegularExpression(QStringLiteral("^zip\\.open ")));
    } else if (damage == QLatin1String("truncated")) {
        // Half the archive: the central directory, which comes last, is lost.
        bytes.truncate(bytes.size() / 2);
    } else if (damage == QLatin1String("corrupt data")) {
        // The 30-byte fixed local header plus the 11-byte name "sub/big.bin" puts this offset 1000
        // bytes into the compressed data; XOR with 0x55 changes that byte so the data no longer
        // matches what was stored.
        bytes[bigHeader + 30 + 11 + 1000] = char(bytes.at(bigHeader + 30 + 11 + 1000) ^ 0x55);
    } else if (damage == QLatin1String("huge size")) {
        // "a.txt" then claims an uncompressed size near 4 GiB.
        putSize(0xfffffff0u);
    } else if (damage == QLatin1String("small size")) {
        // "a.txt" then claims one byte, less than it holds.
        putSize(1);
    }
    QFile file(archive);
    // Truncate so that shorter damaged bytes, as in the empty and truncated rows, don't leave the
    // old tail in place.
    QVERIFY(file.open(QIODevice::WriteOnly | QIODevice::Truncate));
    file.write(bytes);
    file.close();

    const QString target = dir.path() + QStringLiteral("/target");
    QVERIFY(ZipUtils::extractFolder(archive, target).isEmpty());
    // No file may remain, not even from entries before the damage; folders aren't checked here.
    QCOMPARE(filesOf(target), QStringList());
}

void TestZipUtils::otherToolsReadOurArchives()
{
    const QString unzip = QStandardPaths::findExecutable(QStringLiteral("unzip"));
    const QString python = QStandardPaths::findExecutable(QStringLiteral("python3"));
    if (unzip.isEmpty() || python.isEmpty())
        QSKIP("unzip or python3 is not installed");
    QTemporaryDir dir;
    const QString source = dir.path() + QStringLiteral("/source");
    makeTree(source, catalogue);
    makeTree(source, names({ "Products/Rollo Ä/Prices/Band ü.csv", "Products/Empty/" }));
    // Larger than the writer's buffer, so its header is completed after its start has been written out.
    QFile big(source + QStringLiteral("/Cfg/logo.bin"));
    QVERIFY(big.open(QIODevice::WriteOnly));
    // 1.5 MiB of random data.
    big.write(randomBytes(1536 * 1024));
    big.close();
    const QString archive = dir.path() + QStringLiteral("/catalogue.ulz");
    QVERIFY(ZipUtils::compressFolder(archive, source, true));

    QByteArray output;
    // unzip -t reads every entry and checks its CRC, and -q keeps the output short; that output is
    // shown if the check fails.
    QVERIFY2(run(unzip, { QStringLiteral("-t"), QStringLiteral("-q"), archive }, QString(), &output), output);

    // Python's zipfile must accept every CRC (testzip returns None) and print the entry names as a
    // JSON array.
    const QString script = QStringLiteral("import json, sys, zipfile\n"
                                          "z = zipfile.ZipFile(sys.argv[1])\n"
                                          "assert z.testzip() is None\n"
                                          "print(json.dumps(z.namelist()))\n");
    QVERIFY2(run(python, { QStringLiteral("-c"), script, archive }, QString(), &output), output);
    QStringList pythonNames;
    const QJsonArray names = QJsonDocument::fromJson(output).array();
    for (const QJsonValue &name : names)
        pythonNames << name.toString();
    // Same names in the same order as QuaZip reads them, so the UTF-8 name with umlauts is
    // understood by another reader.
    QCOMPARE(pythonNames, entryNames(archive));
    QVERIFY(pythonNames.contains(QStringLiteral("Products/Rollo Ä/Prices/Band ü.csv")));
}

void TestZipUtils::extractsInfoZipArchives()
{
    const QString zipTool = QStandardPaths::findExecutable(QStringLiteral("zip"));
    if (zipTool.isEmpty())
        QSKIP("zip is not installed");
    QTemporaryDir dir;
    const QString source = dir.path() + QStringLiteral("/source");
    makeTree(source, catalogue);
    makeTree(source, names({ "Products/Empty/" }));
    QFile big(source + QStringLiteral("/Cfg/logo.bin"));
    QVERIFY(big.open(QIODevice::WriteOnly));
    big.write(randomBytes(100 * 1024));
    big.close();
    const QString archive = dir.path() + QStringLiteral("/infozip.zip");
    // Runs inside source with "." so entry names are relative to it, giving an archive written by
    // a different packer.
    QVERIFY(run(zipTool, { QStringLiteral("-r"), QStringLiteral("-q"), archive, QStringLiteral(".") }, source));

    const QString target = dir.path() + QStringLiteral("/target");
    const QStringList written = ZipUtils::extractFolder(archive, target);
    // One written path for each entry, folder entries included.
    QCOMPARE(written.size(), entryNames(archive).size());
    QCOMPARE(treeOf(target), treeOf(source));
    for (const QString &file : filesOf(source))
        QCOMPARE(readAll(target + QLatin1Char('/') + file), readAll(source + QLatin1Char('/') + file));
}

void TestZipUtils::removeFilesStopsAtFirstFailure()
{
    QTemporaryDir dir;
    makeTree(dir.path(), names({ "a", "c" }));
    const QString a = dir.path() + QStringLiteral("/a");
    const QString c = dir.path() + QStringLiteral("/c");
    // Removal stops at the missing file: a is already gone and stays gone, c is untouched, and the
    // call reports failure.
    QVERIFY(!ZipUtils::removeFiles({ a, dir.path() + QStringLiteral("/missing"), c }));
    QVERIFY(!QFile::exists(a));
    QVERIFY(QFile::exists(c));
    // With only existing files removal succeeds.
    QVERIFY(ZipUtils::removeFiles({ c }));
}

void TestZipUtils::limits_data()
{
    QTest::addColumn<QByteArray>("content");
    QTest::addColumn<quint32>("claimedEach"); // 0: what the entries hold
    QTest::addColumn<bool>("accepted");
    // 256 KiB of random data per entry barely compresses, so the ratio stays near one.
    QTest::newRow("ordinary") << randomBytes(256 * 1024) << quint32(0) << true;
    // Repetitive data compresses well; below the floor the ratio does not count.
    QTest::newRow("small and repetitive") << QByteArray(8 * 1024 * 1024, ',') << quint32(0) << true;
    // 40 MiB of zeros per entry, 80 MiB in all, which must be refused.
    QTest::newRow("zeros at a ratio of a thousand") << QByteArray(40 * 1024 * 1024, '\0') << quint32(0) << false;
    // Each entry claims 600 MiB, 1200 MiB in all, while holding only 1 KiB, which must be refused
    // on the claim alone.
    QTest::newRow("claims beyond the total") << randomBytes(1024) << quint32(600u * 1024 * 1024) << false;
}

void TestZipUtils::limits()
{
    QFETCH(QByteArray, content);
    QFETCH(quint32, claimedEach);
    QFETCH(bool, accepted);
    QTemporaryDir dir;
    const QString archive = dir.path() + QStringLiteral("/a.zip");
    QVERIFY(craftArchive(archive, { { QStringLiteral("one.csv"), content }, { QStringLiteral("two.csv"), content } }));
    if (claimedEach != 0) {
        QFile file(archive);
        QVERIFY(file.open(QIODevice::ReadWrite));
        QByteArray bytes = file.readAll();
        // Patches the uncompressed size field of every central directory record; the search
        // resumes 4 bytes past each signature found.
        for (int at = bytes.indexOf("PK\x01\x02"); at >= 0; at = bytes.indexOf("PK\x01\x02", at + 4)) {
            for (int i = 0; i < 4; ++i)
                bytes[at + 24 + i] = char(claimedEach >> (8 * i) & 0xff);
        }
        // The patch keeps the length, so writing from the start without truncating is enough.
        file.seek(0);
        file.write(bytes);
    }
    // inspect logs a warning starting "Refused archive " when it refuses.
    if (!accepted)
        QTest::ignoreMessage(QtWarningMsg, QRegularExpression(QStringLiteral("^Refused archive ")));
    const ZipContents contents = ZipUtils::inspect(archive);
    QCOMPARE(contents.status, accepted ? ZipContents::Ok : ZipContents::BeyondLimits);
    // Both names are listed even when the archive is refused.
    QCOMPARE(contents.names, names({ "one.csv", "two.csv" }));
    // extractFolder checks the limits again and logs its own refusal.
    if (!accepted)
        QTest::ignoreMessage(QtWarningMsg, QRegularExpression(QStringLiteral("^Refused archive ")));
    const QString target = dir.path() + QStringLiteral("/target");
    // Refused archives yield no written path and no file.
    QCOMPARE(ZipUtils::extractFolder(archive, target).size(), accepted ? 2 : 0);
    QCOMPARE(filesOf(target), accepted ? names({ "one.csv", "two.csv" }) : QStringList());
}

void TestZipUtils::entryCountLimit_data()
{
    QTest::addColumn<int>("maxEntries");
    QTest::addColumn<bool>("accepted");
    QTest::newRow("as many as allowed") << 4 << true;
    QTest::newRow("one more than allowed") << 3 << false;
}

// Each entry costs a file to create and a line to log, whatever its size: an archive of many tiny
// entries is refused before anything is written. Folder entries count.
void TestZipUtils::entryCountLimit()
{
    QFETCH(int, maxEntries);
    QFETCH(bool, accepted);
    QTemporaryDir dir;
    const QString archive = dir.path() + QStringLiteral("/a.zip");
    // Four entries, the folder "sub/" among them, so folder entries count toward the limit.
    QVERIFY(craftArchive(archive,
        { { QStringLiteral("sub/"), {}, 040755 }, { QStringLiteral("sub/a"), "a" }, { QStringLiteral("b"), "b" },
            { QStringLiteral("c"), "c" } }));
    if (!accepted)
        QTest::ignoreMessage(QtWarningMsg, QRegularExpression(QStringLiteral("^Refused archive .* more than 3 ")));
    // A limit of 4 accepts all four entries; a limit of 3 refuses them, and both the warning and
    // the text name 3.
    const ZipContents contents = ZipUtils::inspect(archive, maxEntries);
    QCOMPARE(contents.status, accepted ? ZipContents::Ok : ZipContents::TooManyEntries);
    QCOMPARE(ZipUtils::refusalText(contents),
        accepted ? QString() : QStringLiteral("It holds more than 3 files and folders."));
    const QString target = dir.path() + QStringLiteral("/target");
    // extract works from the inspected contents; a refused archive writes nothing and the target
    // folder is never created.
    QCOMPARE(ZipUtils::extract(archive, contents, target).written.size(), accepted ? 4 : 0);
    QCOMPARE(QFileInfo::exists(target), accepted);
}

void TestZipUtils::twoEntriesForOneFile_data()
{
    QTest::addColumn<QStringList>("entries");
    QTest::addColumn<QString>("earlier"); // empty: the archive is accepted
    QTest::addColumn<QString>("later");
    QTest::addColumn<QString>("text");

    // Text for an exact duplicate; %1 is the name.
    const QString twice = QStringLiteral("It holds two entries named %1.");
    const QString caseOnly = QStringLiteral(
        "It holds both %1 and %2, names that differ only in letter case, which Windows takes for one file.");
    // The later copy comes after an unrelated folder entry.
    QTest::newRow("one name twice") << names({ "Cfg/values.cfg", "Products/", "Cfg/values.cfg" })
                                    << QStringLiteral("Cfg/values.cfg") << QStringLiteral("Cfg/values.cfg")
                                    << twice.arg(QStringLiteral("Cfg/values.cfg"));
    // "//" and "/./" collapse, so the second spelling names the same file as the first.
    QTest::newRow("one name written two ways")
        << names({ "Products/Roller/a.csv", "Products//Roller/./a.csv" }) << QStringLiteral("Products/Roller/a.csv")
        << QStringLiteral("Products/Roller/a.csv") << twice.arg(QStringLiteral("Products/Roller/a.csv"));
    // Backslashes count as separators, so both entries name one file.
    QTest::newRow("backslashes") << names({ "Products/Roller/a.csv", "Products\\Roller\\a.csv" })
                                 << QStringLiteral("Products/Roller/a.csv") << QStringLiteral("Products/Roller/a.csv")
                                 << twice.arg(QStringLiteral("Products/Roller/a.csv"));
    QTest::newRow("files differing in case")
        << names({ "values.cfg", "Values.CFG" }) << QStringLiteral("values.cfg") << QStringLiteral("Values.CFG")
        << caseOnly.arg(QStringLiteral("values.cfg"), QStringLiteral("Values.CFG"));
    // Two different files whose parent folders differ only in case; the clash is reported as
    // folder paths with a trailing "/".
    QTest::newRow("product folders differing in case")
        << names({ "Products/Roller/Prices/A.csv", "Products/roller/Prices/B.csv" })
        << QStringLiteral("Products/Roller/") << QStringLiteral("Products/roller/")
        << caseOnly.arg(QStringLiteral("Products/Roller/"), QStringLiteral("Products/roller/"));
    // A folder entry clashes with a folder that only a file's path implies.
    QTest::newRow("folder entry and a file's folder")
        << names({ "Products/ROLLER/", "Products/Roller/a.csv" }) << QStringLiteral("Products/ROLLER/")
        << QStringLiteral("Products/Roller/")
        << caseOnly.arg(QStringLiteral("Products/ROLLER/"), QStringLiteral("Products/Roller/"));
    // A file and a folder may not share one path.
    QTest::newRow("a file and a folder of one name")
        << names({ "Products/Roller", "Products/Roller/a.csv" }) << QStringLiteral("Products/Roller")
        << QStringLiteral("Products/Roller/")
        << QStringLiteral("It holds both a file and a folder named Products/Roller.");
    // A name that differs only by a trailing dot is refused as one file.
    QTest::newRow("trailing dot") << names({ "Products/a.csv", "Products/a.csv." }) << QStringLiteral("Products/a.csv")
                                  << QStringLiteral("Products/a.csv.")
                                  << QStringLiteral("It holds both Products/a.csv and Products/a.csv., names that "
                                                    "Windows takes for one file.");

    // Accepted: a folder named again, before or after its files, and names that only look alike.
    QTest::newRow("folder entries repeated")
        << names({ "Products/", "Products/Roller/a.csv", "Products/", "Products/Roller/" }) << QString() << QString()
        << QString();
    // Names that share only a prefix, a deeper path, or Strasse against Straße, aren't taken for
    // one file.
    QTest::newRow("names alike") << names({ "Products/Roller/a.csv", "Products/Rollers/a.csv", "Products/Roller/a.cs",
        "Products/Roller/b/a.csv", "Products/Strasse/", "Products/Straße/" })
                                 << QString() << QString() << QString();
}

// An archive may name one file twice, or in two spellings that Windows takes for one: the later
// would silently replace the earlier. Such an archive is refused, naming both, before anything
// is written.
void TestZipUtils::twoEntriesForOneFile()
{
    QFETCH(QStringList, entries);
    QFETCH(QString, earlier);
    QFETCH(QString, later);
    QFETCH(QString, text);
    QTemporaryDir dir;
    const QString archive = dir.path() + QStringLiteral("/a.zip");
    // Folder entries get mode 040755 and no data; each file holds its own name as content.
    QVector<CraftedEntry> crafted;
    for (const QString &name : entries) {
        if (name.endsWith(QLatin1Char('/')))
            crafted.append({ name, {}, 040755 });
        else
            crafted.append({ name, name.toUtf8() });
    }
    QVERIFY(craftArchive(archive, crafted));

    // An empty earlier marks a row whose archive must be accepted.
    const bool accepted = earlier.isEmpty();
    if (!accepted)
        QTest::ignoreMessage(QtWarningMsg, QRegularExpression(QStringLiteral("^Refused archive .* one file")));
    const ZipContents contents = ZipUtils::inspect(archive);
    QCOMPARE(contents.status, accepted ? ZipContents::Ok : ZipContents::SameFile);
    // otherName is the earlier entry and refusedName the later; both stay empty when accepted.
    QCOMPARE(contents.otherName, earlier);
    QCOMPARE(contents.refusedName, later);
    QCOMPARE(ZipUtils::refusalText(contents), text);
    const QString target = dir.path() + QStringLiteral("/target");
    // extract refuses again with SameFile and doesn't create the target.
    QCOMPARE(
        ZipUtils::extract(archive, contents, target).status, accepted ? ZipExtraction::Done : ZipExtraction::SameFile);
    QCOMPARE(QFileInfo::exists(target), accepted);
}

void TestZipUtils::progressAndCancel()
{
    QTemporaryDir dir;
    const QString archive = dir.path() + QStringLiteral("/a.zip");
    const QByteArray content = randomBytes(3 * 1024 * 1024 + 17);
    QVERIFY(craftArchive(archive,
        { { QStringLiteral("a.bin"), content }, { QStringLiteral("sub/b.bin"), content },
            { QStringLiteral("c.txt"), "c" } }));
    const ZipContents contents = ZipUtils::inspect(archive);
    // The claimed total is the sum of uncompressed sizes: 2 × (3145728 + 17) + 1 = 6291491 bytes.
    QCOMPARE(contents.claimed, quint64(2 * content.size() + 1));

    // Reported from the start, growing, within the claimed total.
    QVector<quint64> reports;
    const ZipExtraction done = ZipUtils::extract(
        archive, contents, dir.path() + QStringLiteral("/all"), [&](quint64 written, quint64 total) {
            reports.append(written);
            return total == contents.claimed;
        });
    QCOMPARE(done.status, ZipExtraction::Done);
    QCOMPARE(done.written.size(), 3);
    // Over 6 MiB across three entries must yield at least six reports.
    QVERIFY(reports.size() >= 6);
    // The first report is 0, before any byte is written; reports never decrease and never pass the
    // claimed total.
    QCOMPARE(reports.first(), quint64(0));
    QVERIFY(std::is_sorted(reports.cbegin(), reports.cend()) && reports.last() <= contents.claimed);

    // Stopped part-way: nothing stays.
    int calls = 0;
    const QString target = dir.path() + QStringLiteral("/cancelled");
    const ZipExtraction cancelled
        = ZipUtils::extract(archive, contents, target, [&](quint64, quint64) { return ++calls < 5; });
    QCOMPARE(cancelled.status, ZipExtraction::Cancelled);
    // Files written before the cancel are removed again.
    QCOMPARE(filesOf(target), QStringList());
}

ULVO_TEST_MAIN(TestZipUtils)
#include "tst_ziputils.moc"
