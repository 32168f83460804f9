// Driver of the zip benchmark (run.sh times it against Info-ZIP's zip and unzip):
//   zipbench generate <folder> small|large   writes the synthetic catalogue
//   zipbench pack <folder> <archive>          ZipUtils::compressFolder
//   zipbench unpack <archive> <target>        ZipUtils::extractFolder
#include "exchange/ziputils.h"

#include <QCoreApplication>
#include <QDir>
#include <QFile>
#include <QRandomGenerator>
#include <QTextStream>

#include <cstdio>

namespace {

QByteArray priceTable(QRandomGenerator &random, int columns, int rows)
{
    QByteArray text;
    text.reserve(rows * columns * 8 + 256);
    text += "Drop/Width";
    for (int c = 0; c < columns; ++c)
        text += ',' + QByteArray::number(600 + 100 * c);
    text += '\n';
    for (int r = 0; r < rows; ++r) {
        text += QByteArray::number(600 + 100 * r);
        double base = 40.0 + r * 3.5 + random.bounded(20.0);
        for (int c = 0; c < columns; ++c) {
            base += 2.0 + random.bounded(4.0);
            text += ',' + QByteArray::number(base, 'f', 2);
        }
        text += '\n';
    }
    return text;
}

QByteArray rangeTable(QRandomGenerator &random, int rows)
{
    QByteArray text = "Range,Colour,Band,Min width,Max width,Min drop,Max drop\n";
    for (int r = 0; r < rows; ++r) {
        text += "Range " + QByteArray::number(r / 8) + ",Colour " + QByteArray::number(random.bounded(1000)) + ",Band "
            + char('A' + random.bounded(10)) + ",400," + QByteArray::number(2000 + random.bounded(1000)) + ",400,"
            + QByteArray::number(2500 + random.bounded(500)) + '\n';
    }
    return text;
}

bool write(const QString &path, const QByteArray &data)
{
    QDir().mkpath(path.left(path.lastIndexOf(QLatin1Char('/'))));
    QFile file(path);
    return file.open(QIODevice::WriteOnly) && file.write(data) == data.size();
}

// 1,000 products, each with ten 40 x 40 price bands, ranges, extras and their price tables: tens
// of thousands of small files.
bool generateSmall(const QString &root)
{
    QRandomGenerator random(2024);
    bool ok = write(root + QStringLiteral("/account.ini"), "[General]\naccount=bench@example.com\n")
        && write(root + QStringLiteral("/Cfg/values.cfg"), QByteArray(4000, 'v'));
    for (int p = 0; p < 1000 && ok; ++p) {
        const QString product = root + QStringLiteral("/Products/Product %1/").arg(p, 4, 10, QLatin1Char('0'));
        ok = ok && write(product + QStringLiteral("prod.ini"), "[General]\nmeasure=1\n");
        ok = ok && write(product + QStringLiteral("Prices/setting.ini"), "[General]\nmarkup=1.50\nvat=20.00\n");
        for (int b = 0; b < 10 && ok; ++b)
            ok = write(product + QStringLiteral("Prices/Band %1.csv").arg(QChar('A' + b)), priceTable(random, 40, 40));
        for (int r = 0; r < 3 && ok; ++r)
            ok = write(product + QStringLiteral("Ranges/Range set %1.csv").arg(r), rangeTable(random, 60));
        ok = ok && write(product + QStringLiteral("Extras/_info.csv"), "Group,Type\nBrackets,Fixed\nMotor,Table\n");
        for (int e = 0; e < 5 && ok; ++e)
            ok = write(product + QStringLiteral("Extras/Group %1.csv").arg(e), rangeTable(random, 10));
        ok = ok && write(product + QStringLiteral("Extras/Prices/setting.ini"), "[General]\nmarkup=1.00\n");
        for (int t = 0; t < 2 && ok; ++t)
            ok = write(product + QStringLiteral("Extras/Prices/Motor %1.csv").arg(t), priceTable(random, 10, 10));
    }
    return ok;
}

// One folder with a few large files (24 MiB of price text each, written in pieces).
bool generateLarge(const QString &root)
{
    QRandomGenerator random(4048);
    QDir().mkpath(root + QStringLiteral("/Large"));
    for (int f = 0; f < 4; ++f) {
        QFile file(root + QStringLiteral("/Large/table %1.csv").arg(f));
        if (!file.open(QIODevice::WriteOnly))
            return false;
        qint64 size = 0;
        while (size < 24LL * 1024 * 1024) {
            const QByteArray piece = priceTable(random, 200, 50);
            if (file.write(piece) != piece.size())
                return false;
            size += piece.size();
        }
    }
    return true;
}

} // namespace

int main(int argc, char *argv[])
{
    QCoreApplication app(argc, argv);
    const QStringList args = app.arguments();
    const QString command = args.value(1);
    if (command == QLatin1String("generate") && args.size() == 4) {
        const bool ok = args.at(3) == QLatin1String("large") ? generateLarge(args.at(2)) : generateSmall(args.at(2));
        return ok ? 0 : 1;
    }
    if (command == QLatin1String("pack") && args.size() == 4)
        return ZipUtils::compressFolder(args.at(3), args.at(2), true) ? 0 : 1;
    if (command == QLatin1String("unpack") && args.size() == 4)
        return ZipUtils::extractFolder(args.at(2), args.at(3)).isEmpty() ? 1 : 0;
    std::fprintf(stderr,
        "usage: zipbench generate <folder> small|large | pack <folder> <archive> | "
        "unpack <archive> <target>\n");
    return 2;
}
