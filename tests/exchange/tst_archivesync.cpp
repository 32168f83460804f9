// Archives reach the disk before they take the place of the old file: the written file is synced
// (fdatasync) before the rename that makes it the target, so a power cut cannot leave a
// catalogue file that names data never written. The system calls are watched by defining them in
// this test program, which the dynamic linker then prefers to the C library's.
#include "testmain.h"
#include "testworkspace.h"

#include "exchange/catalogueexport.h"
#include "exchange/ziputils.h"
#include "exchangefixture.h"

#ifdef Q_OS_LINUX
#include <dlfcn.h>
#include <unistd.h>

#include <cstdio>
#endif

using namespace Fixture;

namespace {
// The watched calls in order: "sync <path>" and "rename <from> <to>".
QStringList &calls()
{
    static QStringList list;
    return list;
}

#ifdef Q_OS_LINUX
QString pathOfHandle(int fd)
{
    char buffer[4096];
    const ssize_t n
        = readlink(QByteArray("/proc/self/fd/" + QByteArray::number(fd)).constData(), buffer, sizeof buffer);
    return n > 0 ? QFile::decodeName(QByteArray(buffer, int(n))) : QString();
}
#endif
} // namespace

#ifdef Q_OS_LINUX
extern "C" int fdatasync(int fd)
{
    using Real = int (*)(int);
    static const auto real = reinterpret_cast<Real>(dlsym(RTLD_NEXT, "fdatasync"));
    calls().append(QStringLiteral("sync ") + pathOfHandle(fd));
    return real(fd);
}

extern "C" int fsync(int fd)
{
    using Real = int (*)(int);
    static const auto real = reinterpret_cast<Real>(dlsym(RTLD_NEXT, "fsync"));
    calls().append(QStringLiteral("sync ") + pathOfHandle(fd));
    return real(fd);
}

extern "C" int rename(const char *from, const char *to)
{
    using Real = int (*)(const char *, const char *);
    static const auto real = reinterpret_cast<Real>(dlsym(RTLD_NEXT, "rename"));
    calls().append(QStringLiteral("rename %1 %2").arg(QFile::decodeName(from), QFile::decodeName(to)));
    return real(from, to);
}
#endif

class TestArchiveSync : public QObject
{
    Q_OBJECT

private slots:
    void syncedBeforeRename_data();
    void syncedBeforeRename();
};

void TestArchiveSync::syncedBeforeRename_data()
{
    QTest::addColumn<bool>("viaExport");
    QTest::newRow("catalogue file") << true;
    QTest::newRow("packed folder") << false;
}

void TestArchiveSync::syncedBeforeRename()
{
#ifdef Q_OS_LINUX
    QFETCH(bool, viaExport);
    TestWorkspace ws;
    QVERIFY(ws.isValid());
    makeTree(ws.accountFolder(), sampleCatalogue());
    QTemporaryDir out;
    const QString file = QDir(out.path()).canonicalPath() + QStringLiteral("/backup.ulz");
    writeFile(file, "the previous backup");

    calls().clear();
    if (viaExport) {
        QString error;
        QVERIFY(CatalogueExport::writeCatalogueFile(file, CatalogueExport::Selection(), &error));
    } else {
        QVERIFY(ZipUtils::compressFolder(file, ws.productFolder(), true));
    }
    const QStringList seen = calls();
    calls().clear();

    // The last rename onto the target moved the temporary file in; that file was synced before.
    int renamed = -1;
    QString temporary;
    for (int i = 0; i < seen.size(); ++i) {
        const QStringList parts = seen.at(i).split(QLatin1Char(' '));
        if (parts.first() == QLatin1String("rename") && seen.at(i).endsWith(QLatin1Char(' ') + file)) {
            renamed = i;
            temporary = seen.at(i).mid(7, seen.at(i).size() - 8 - file.size());
        }
    }
    QVERIFY2(renamed >= 0, qPrintable(seen.join(QLatin1Char('\n'))));
    QVERIFY(temporary.endsWith(QLatin1String(".part")));
    QVERIFY2(
        seen.mid(0, renamed).contains(QStringLiteral("sync ") + temporary), qPrintable(seen.join(QLatin1Char('\n'))));
    QVERIFY(archiveFiles(file).contains(
        viaExport ? QStringLiteral("Products/Roller/Prices/Band A.csv") : QStringLiteral("Roller/Prices/Band A.csv")));
#else
    QSKIP("watches Linux system calls");
#endif
}

ULVO_TEST_MAIN(TestArchiveSync)
#include "tst_archivesync.moc"
