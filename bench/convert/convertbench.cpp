// Older-format conversion benchmark: a catalogue of 2,000 products with 5 price bands of 20 x 20
// each, every band holding price changes by size section, converted the way start-up does it
// (OlderFormat::convert over the products folder), and in the same run the time to write the
// same files once through the program's atomic writer. The two take turns going first, round
// after round, and the fastest of each counts. Each round starts from the unconverted catalogue.
// Prints one figure per line, "name value":
//   files               price tables converted per run
//   convert_ms          the whole conversion
//   convert_file_ms     the same per price table
//   write_ms            writing every file once (atomic replace)
//   convert_vs_write    convert_ms / write_ms (goal: at most 2: the writes dominate)
//   convert_cpu_vs_write  the same for the processor time of the fastest runs (what other work on
//                       the machine and its disk disturbs less)
//   convert_ok          1 when every run converted every product
// Runs in a temporary folder of its own.
#include "app/inifiles.h"
#include "app/utils.h"
#include "pricing/olderformat.h"
#include "storage/catalogue.h"

#include <QCoreApplication>
#include <QDir>
#include <QElapsedTimer>
#include <QFile>
#include <QSettings>
#include <QTemporaryDir>

#include <cstdio>
#include <ctime>
#include <limits>

namespace {
QByteArray gridText(int seed)
{
    QString text;
    for (int c = 0; c < 20; ++c)
        text += QStringLiteral(",%1").arg(500 + 200 * c);
    text += QLatin1Char('\n');
    for (int r = 0; r < 20; ++r) {
        text += QString::number(500 + 150 * r);
        for (int c = 0; c < 20; ++c)
            text += QStringLiteral(",%1").arg(15 + (seed * 31 + r * 7 + c * 13) % 900 + (c % 4) / 4.0, 0, 'f', 2);
        text += QLatin1Char('\n');
    }
    return text.toLatin1();
}

void print(const char *name, double value)
{
    std::printf("%s %.3f\n", name, value);
    std::fflush(stdout);
}

QString bandName(int band)
{
    return QStringLiteral("Band %1").arg(QChar(QLatin1Char(char('A' + band))));
}
} // namespace

int main(int argc, char *argv[])
{
    QCoreApplication app(argc, argv);
    qSetMessagePattern(QStringLiteral("%{if-critical}%{message}%{endif}"));
    QTemporaryDir work;
    if (!work.isValid())
        return 1;
    const int products
        = qEnvironmentVariableIsSet("ULVO_BENCH_PRODUCTS") ? qEnvironmentVariableIntValue("ULVO_BENCH_PRODUCTS") : 2000;
    const int runs = qEnvironmentVariableIsSet("ULVO_BENCH_RUNS") ? qEnvironmentVariableIntValue("ULVO_BENCH_RUNS") : 3;
    constexpr int bands = 5;

    const QString productFolder = work.path() + QStringLiteral("/Products/");
    QStringList files;
    QList<QByteArray> contents;
    for (int p = 0; p < products; ++p) {
        const QString product = QStringLiteral("Product %1").arg(p, 4, 10, QLatin1Char('0'));
        QDir().mkpath(productFolder + product + QStringLiteral("/Prices"));
        for (int b = 0; b < bands; ++b) {
            files << productFolder + product + QStringLiteral("/Prices/") + bandName(b) + QStringLiteral(".csv");
            contents << gridText(p * bands + b);
        }
    }
    // The unconverted catalogue: the band files and settings with section changes.
    const auto setUp = [&] {
        for (int i = 0; i < files.size(); ++i) {
            QFile file(files.at(i));
            if (!file.open(QIODevice::WriteOnly | QIODevice::Truncate) || file.write(contents.at(i)) < 0)
                return false;
        }
        for (int p = 0; p < products; ++p) {
            const QString product = QStringLiteral("Product %1").arg(p, 4, 10, QLatin1Char('0'));
            QSettings ini(productFolder + product + QStringLiteral("/Prices/setting.ini"), IniFiles::format());
            ini.setValue(QStringLiteral("all_bands/trade"), false);
            for (int b = 0; b < bands; ++b) {
                for (int s = 1; s <= 3; ++s)
                    ini.setValue(QStringLiteral("band_%1/section_%2/change").arg(bandName(b)).arg(s), 5 * s);
            }
            ini.sync();
            if (ini.status() != QSettings::NoError)
                return false;
        }
        return true;
    };

    double bestConvert = std::numeric_limits<double>::max();
    double bestWrite = std::numeric_limits<double>::max();
    double cpuConvert = 0;
    double cpuWrite = 1;
    bool allOk = true;
    for (int round = 0; round < runs; ++round) {
        const auto convert = [&] {
            if (!setUp())
                return false;
            QElapsedTimer timer;
            timer.start();
            const std::clock_t cpu = std::clock();
            const OlderFormat::Result result = OlderFormat::convert(Catalogue(productFolder));
            if (timer.nsecsElapsed() / 1e6 < bestConvert) {
                bestConvert = timer.nsecsElapsed() / 1e6;
                cpuConvert = double(std::clock() - cpu);
            }
            int converted = 0;
            for (const OlderFormat::ProductResult &product : result.products)
                converted += product.converted.size();
            allOk = allOk && result.ok() && converted == files.size();
            return true;
        };
        const auto write = [&] {
            QElapsedTimer timer;
            timer.start();
            const std::clock_t cpu = std::clock();
            for (int i = 0; i < files.size(); ++i) {
                if (!Utils::Fs::saveToFile(files.at(i), contents.at(i)))
                    return false;
            }
            if (timer.nsecsElapsed() / 1e6 < bestWrite) {
                bestWrite = timer.nsecsElapsed() / 1e6;
                cpuWrite = double(std::clock() - cpu);
            }
            return true;
        };
        const bool ok = round % 2 == 0 ? convert() && write() : write() && convert();
        if (!ok)
            return 1;
    }

    print("files", files.size());
    print("convert_ms", bestConvert);
    print("convert_file_ms", bestConvert / qMax(1, files.size()));
    print("write_ms", bestWrite);
    print("convert_vs_write", bestConvert / bestWrite);
    print("convert_cpu_vs_write", cpuConvert / cpuWrite);
    print("convert_ok", allOk ? 1 : 0);
    return 0;
}
