#pragma once

// Small builders of test data shared by the tests: lists of texts, trees of files and folders,
// and the fixture files kept in the repository.

#include <QDir>
#include <QFile>
#include <QFileInfo>
#include <QStringList>
#include <QtTest>

#include <initializer_list>

namespace TestData {

inline QStringList texts(std::initializer_list<const char *> items)
{
    QStringList list;
    for (const char *item : items)
        list << QString::fromUtf8(item);
    return list;
}

// What makeTree() writes into a file: its own path, so a round trip shows which file went where;
// in settings files as a comment, so they stay valid INI files.
inline QByteArray content(const QString &path)
{
    if (path.endsWith(QLatin1String(".ini")) || path.endsWith(QLatin1String(".cfg")))
        return "; " + path.toUtf8() + '\n';
    return path.toUtf8();
}

// Makes files and folders below root: a path ending in "/" is a folder, any other a file holding
// content(path).
inline void makeTree(const QString &root, const QStringList &paths)
{
    for (const QString &path : paths) {
        const QString full = root + QLatin1Char('/') + path;
        if (path.endsWith(QLatin1Char('/'))) {
            QVERIFY(QDir().mkpath(full));
            continue;
        }
        QVERIFY(QDir().mkpath(QFileInfo(full).absolutePath()));
        QFile file(full);
        QVERIFY(file.open(QIODevice::WriteOnly | QIODevice::Truncate));
        file.write(content(path));
    }
}

// A fixture file of the repository's tests folder ("tables/fixtures/band_a_mm.tsv"), as text.
inline QString fixture(const QString &relativePath)
{
    QFile file(QStringLiteral(ULVO_SOURCE_DIR "/tests/") + relativePath);
    if (!file.open(QIODevice::ReadOnly))
        QTest::qFail(qPrintable(QStringLiteral("no fixture %1").arg(relativePath)), __FILE__, __LINE__);
    return QString::fromUtf8(file.readAll());
}

} // namespace TestData
