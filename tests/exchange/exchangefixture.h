#pragma once

// Helpers shared by the catalogue export and import tests: small catalogue trees, archive
// listings and archives written entry by entry the way a foreign or hostile tool could.
#include <QDir>
#include <QDirIterator>
#include <QFile>
#include <QFileInfo>
#include <QProcess>
#include <QStandardPaths>
#include <QtTest>

#include "archivefixture.h"
#include "testdata.h"

#include <quazip/quazip.h>
#include <quazip/quazipfile.h>

namespace Fixture {

using ArchiveFixture::craftArchive;
using ArchiveFixture::CraftedEntry;
#ifdef Q_OS_UNIX
using ArchiveFixture::FileSizeLimit;
#endif

inline QByteArray randomBytes(int size)
{
    return ArchiveFixture::randomBytes(size, 11);
}

inline bool run(const QString &program, const QStringList &arguments, const QString &folder)
{
    return ArchiveFixture::runTool(program, arguments, folder);
}

inline QStringList names(std::initializer_list<const char *> items)
{
    return TestData::texts(items);
}

// A small catalogue, relative to an account folder. Besides the usual product it has a folder named like a
// product inside another product, and a product named like the settings folder.
inline QStringList sampleCatalogue()
{
    return names({ "Cfg/values.cfg", "Cfg/quote.ini", "Products/Roller/prod.ini", "Products/Roller/Prices/Band A.csv",
        "Products/Roller/Prices/setting.ini", "Products/Roller/Ranges/Fabrics.csv",
        "Products/Roller/Extras/Brackets.csv", "Products/Roller/Extras/_info.csv",
        "Products/Roller/Extras/Prices/Motor.csv", "Products/Roller/Extras/Prices/setting.ini",
        "Products/Venetian/Prices/Band 1.csv", "Products/Venetian/Prices/setting.ini",
        "Products/Venetian/Ranges/Roller/Slats.csv", "Products/Cfg/Prices/Band C.csv" });
}

using TestData::content;
using TestData::makeTree;

inline void writeFile(const QString &path, const QByteArray &content)
{
    QVERIFY(QDir().mkpath(QFileInfo(path).absolutePath()));
    QFile file(path);
    QVERIFY(file.open(QIODevice::WriteOnly | QIODevice::Truncate));
    QCOMPARE(file.write(content), qint64(content.size()));
}

inline QByteArray readAll(const QString &path)
{
    QFile file(path);
    return file.open(QIODevice::ReadOnly) ? file.readAll() : QByteArray();
}

// Every file and folder below root, relative, folders with a trailing "/", hidden ones included.
inline QStringList treeOf(const QString &root)
{
    QStringList found;
    QDirIterator it(
        root, QDir::AllEntries | QDir::Hidden | QDir::System | QDir::NoDotAndDotDot, QDirIterator::Subdirectories);
    while (it.hasNext()) {
        it.next();
        const QString relative = QDir(root).relativeFilePath(it.filePath());
        found << (it.fileInfo().isDir() && !it.fileInfo().isSymLink() ? relative + QLatin1Char('/') : relative);
    }
    found.sort();
    return found;
}

inline QStringList filesOf(const QString &root)
{
    QStringList files;
    const QStringList all = treeOf(root);
    for (const QString &path : all) {
        if (!path.endsWith(QLatin1Char('/')))
            files << path;
    }
    return files;
}

// The file entries of an archive (folder entries left out), sorted.
inline QStringList archiveFiles(const QString &archive)
{
    QuaZip zip(archive);
    if (!zip.open(QuaZip::mdUnzip))
        return { QStringLiteral("<not a zip>") };
    QStringList files;
    const QStringList all = zip.getFileNameList();
    for (const QString &name : all) {
        if (!name.endsWith(QLatin1Char('/')))
            files << name;
    }
    files.sort();
    return files;
}

} // namespace Fixture
