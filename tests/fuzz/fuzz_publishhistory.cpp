// The publish history: any archive among the kept copies is listed, checked and compared with
// the catalogue without harm; a comparison succeeds exactly when the archive checks as whole,
// and what it reports is consistent (no product both added and removed, no changed table
// without a changed cell).
//
// Input: a first byte, then either the bytes of an archive (first byte even) or the entries of
// one made here (odd): names and contents alternating, separated by NUL bytes, so the data of
// well-formed entries reaches the comparison of tables. Bit 1 of the first byte writes the copy's
// checksum right.
#include "fuzzsandbox.h"

#include "exchange/publishhistory.h"

#include <QCryptographicHash>
#include <QDir>
#include <QSet>

#include <quazip/quazip.h>
#include <quazip/quazipfile.h>
#include <quazip/quazipnewinfo.h>

#include <cstdlib>

namespace {
QString account()
{
    static const QString folder = [] {
        const QString account = FuzzSandbox::folder() + QStringLiteral("/Account");
        const QString products = account + QStringLiteral("/Products/");
        QDir().mkpath(products + QStringLiteral("Roller/Prices"));
        QDir().mkpath(products + QStringLiteral("Vertical/Ranges"));
        FuzzSandbox::write(products + QStringLiteral("Roller/Prices/Band A.csv"),
            "Drop/Width,1000,1500,2000\n1000,10.00,15.00,20.00\n1500,12.50,17.50,22.50\n");
        FuzzSandbox::write(products + QStringLiteral("Roller/prod.ini"), "[General]\nnote=roller\n");
        FuzzSandbox::write(
            products + QStringLiteral("Vertical/Ranges/Fabrics.csv"), "Range,Colour,Band\nAlto,White,A\n");
        return account;
    }();
    return folder;
}

bool makeArchive(const QString &path, const QByteArray &spec)
{
    QuaZip zip(path);
    if (!zip.open(QuaZip::mdCreate))
        return false;
    const QList<QByteArray> parts = spec.split('\0');
    for (int i = 0; i < parts.size(); i += 2) {
        QuaZipFile out(&zip);
        if (!out.open(QIODevice::WriteOnly, QuaZipNewInfo(QString::fromUtf8(parts.at(i)))))
            return false;
        out.write(parts.value(i + 1));
        out.close();
    }
    zip.close();
    return zip.getZipError() == 0;
}
} // namespace

extern "C" int LLVMFuzzerTestOneInput(const uint8_t *data, size_t size)
{
    if (size < 1)
        return 0;
    const PublishHistory history(account());
    QDir(history.folder()).removeRecursively();
    QDir().mkpath(history.folder());
    const QString archive = history.folder() + QStringLiteral("V3UlvoData_20240102_030405.zip");
    const QByteArray rest(reinterpret_cast<const char *>(data) + 1, int(size) - 1);
    if (data[0] & 1) {
        if (!makeArchive(archive, rest))
            return 0;
    } else {
        FuzzSandbox::write(archive, rest);
    }
    QFile copy(archive);
    QCryptographicHash hash(QCryptographicHash::Sha256);
    if (!copy.open(QIODevice::ReadOnly) || !hash.addData(&copy))
        std::abort();
    FuzzSandbox::write(archive + QStringLiteral(".sha256"), (data[0] & 2) ? hash.result().toHex() : "0123");

    if (history.entries().size() != 1)
        std::abort();
    const bool whole = PublishHistory::verify(archive);
    const PublishHistory::Comparison comparison
        = PublishHistory::compare(archive, PublishHistory::catalogueFiles(account() + QStringLiteral("/Products/")));
    if (comparison.ok != whole)
        std::abort();
    const QSet<QString> added(comparison.productsAdded.begin(), comparison.productsAdded.end());
    for (const QString &product : comparison.productsRemoved) {
        if (added.contains(product))
            std::abort();
    }
    for (const PublishHistory::TableChange &change : comparison.tablesChanged) {
        if (change.cells <= 0)
            std::abort();
    }
    return 0;
}
