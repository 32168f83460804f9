// Catalogue check benchmark: the check over a catalogue of 2,000 products (5 price bands of
// 20 x 20 each, a range set naming every band, an extras group with an extra priced from an
// extras price table, that table, the group index and both pricing settings files), and in the
// same run the time to read every file of that catalogue once (listing its folders and reading
// each file whole). The same again with 200 products, to see how the check grows. The two take
// turns, round after round, each going first in every other round, and the fastest of each
// counts. The catalogue is healthy, so the check goes through every rule without stopping early.
// Prints one figure per line, "name value":
//   files_2000             files in the catalogue of 2,000 products
//   findings_2000          findings of the check (0: the catalogue is healthy)
//   health_ms_2000         the check
//   read_ms_2000           reading every file once
//   health_vs_read_2000    health_ms_2000 / read_ms_2000 (goal: at most 2)
//   health_ms_200          the check of 200 products
//   health_2000_vs_200     health_ms_2000 / health_ms_200 (goal: at most 12)
//   health_cpu_vs_read_2000, health_cpu_2000_vs_200
//                          the same for the processor time of the fastest runs (what other work
//                          on the machine and its disk disturbs less)
// Runs in a temporary folder of its own. ULVO_BENCH_PRODUCTS changes the 2,000 (the smaller
// catalogue is a tenth of it; the names of the figures stay).
#include "storage/catalogue.h"
#include "storage/cataloguehealth.h"

#include <QCoreApplication>
#include <QDir>
#include <QDirIterator>
#include <QElapsedTimer>
#include <QFile>
#include <QTemporaryDir>

#include <cstdio>
#include <ctime>
#include <limits>

namespace {
QByteArray gridText(int seed, int firstWidth, int step)
{
    QByteArray text;
    for (int c = 0; c < 20; ++c)
        text += ',' + QByteArray::number(firstWidth + step * c);
    text += '\n';
    for (int r = 0; r < 20; ++r) {
        text += QByteArray::number(500 + 100 * r);
        for (int c = 0; c < 20; ++c)
            text += ','
                + QByteArray::number(20 + seed % 7 + 0.02 * (firstWidth + step * c) + 0.015 * (500 + 100 * r), 'f', 2);
        text += '\n';
    }
    return text;
}

bool write(const QString &path, const QByteArray &content)
{
    QDir().mkpath(QFileInfo(path).absolutePath());
    QFile file(path);
    return file.open(QIODevice::WriteOnly) && file.write(content) == content.size();
}

bool makeCatalogue(const QString &folder, int products)
{
    for (int p = 0; p < products; ++p) {
        const QString product = folder + QStringLiteral("Product %1/").arg(p, 4, 10, QLatin1Char('0'));
        QByteArray ranges = "Range,Colour,Band,Max Width,Min Width,Max Drop\n";
        for (int b = 0; b < 5; ++b) {
            const QByteArray band = "Band " + QByteArray(1, char('A' + b));
            if (!write(product + QStringLiteral("Prices/") + QString::fromLatin1(band) + QStringLiteral(".csv"),
                    gridText(p * 5 + b, 500, 100)))
                return false;
            for (int colour = 0; colour < 4; ++colour)
                ranges += "Range " + band + ",Colour " + QByteArray::number(colour) + ',' + band + ",2400,300,2400\n";
        }
        if (!write(product + QStringLiteral("Ranges/Fabrics.csv"), ranges)
            || !write(product + QStringLiteral("Prices/setting.ini"),
                "[all_bands]\ntrade=true\ndiscount=10.00\nmarkup=60.00\napplyVat=true\n")
            || !write(product + QStringLiteral("Extras/Controls.csv"),
                "Extra,Pricing a,Cost a,Pricing b,Cost b\nChain,Fixed,,,\nSpring,Fixed,9.50,,\n"
                "Motor,Price Table,Motors,,\nBracket,Width,4.00,Percentage,5\n")
            || !write(product + QStringLiteral("Extras/_info.csv"), "group,required,multiple,notes\nControls,y,,\n")
            || !write(product + QStringLiteral("Extras/Prices/Motors.csv"), gridText(p, 600, 100))
            || !write(product + QStringLiteral("Extras/Prices/setting.ini"), "[xg_Controls]\ntrade=true\nmarkup=40\n"))
            return false;
    }
    return true;
}

// Every file of the folder read once, as plain bytes.
qint64 readEverything(const QString &folder, int *files)
{
    qint64 bytes = 0;
    *files = 0;
    QDirIterator it(folder, QDir::Files | QDir::NoDotAndDotDot, QDirIterator::Subdirectories);
    while (it.hasNext()) {
        QFile file(it.next());
        if (file.open(QIODevice::ReadOnly)) {
            bytes += file.readAll().size();
            ++*files;
        }
    }
    return bytes;
}

void print(const char *name, double value)
{
    std::printf("%s %.3f\n", name, value);
    std::fflush(stdout);
}

// Processor time of the process (user and system), in milliseconds.
double cpuMs()
{
    return double(std::clock()) * 1000.0 / CLOCKS_PER_SEC;
}

struct Timing
{
    double health = std::numeric_limits<double>::max();
    double read = std::numeric_limits<double>::max();
    double healthCpu = std::numeric_limits<double>::max();
    double readCpu = std::numeric_limits<double>::max();
    int files = 0;
    int findings = 0;
};

Timing measure(const QString &root, const QString &cfg, int runs)
{
    Timing best;
    const Catalogue catalogue(root);
    for (int run = 0; run < runs; ++run) {
        for (int turn = 0; turn < 2; ++turn) {
            QElapsedTimer timer;
            const double cpu = cpuMs();
            if ((run + turn) % 2 == 0) {
                timer.start();
                const CatalogueHealth::Report report = CatalogueHealth::check(catalogue, cfg);
                best.health = qMin(best.health, timer.nsecsElapsed() / 1e6);
                best.healthCpu = qMin(best.healthCpu, cpuMs() - cpu);
                best.findings = int(report.findings.size());
            } else {
                timer.start();
                readEverything(root, &best.files);
                best.read = qMin(best.read, timer.nsecsElapsed() / 1e6);
                best.readCpu = qMin(best.readCpu, cpuMs() - cpu);
            }
        }
    }
    return best;
}
} // namespace

int main(int argc, char *argv[])
{
    QCoreApplication app(argc, argv);
    qSetMessagePattern(QStringLiteral("%{if-critical}%{message}%{endif}"));
    QTemporaryDir work;
    if (!work.isValid())
        return 1;
    const int runs = qEnvironmentVariableIsSet("ULVO_BENCH_RUNS") ? qEnvironmentVariableIntValue("ULVO_BENCH_RUNS") : 5;
    const QString cfg = work.path() + QStringLiteral("/Cfg/");
    if (!write(cfg + QStringLiteral("values.cfg"), "[General]\nvr_d=20\n"))
        return 1;
    const QString large = work.path() + QStringLiteral("/Large/Products/");
    const QString small = work.path() + QStringLiteral("/Small/Products/");
    const int products
        = qEnvironmentVariableIsSet("ULVO_BENCH_PRODUCTS") ? qEnvironmentVariableIntValue("ULVO_BENCH_PRODUCTS") : 2000;
    if (!makeCatalogue(large, products) || !makeCatalogue(small, products / 10)) {
        std::fprintf(stderr, "cannot write the catalogue\n");
        return 1;
    }

    const Timing big = measure(large, cfg, runs);
    const Timing little = measure(small, cfg, runs);
    print("files_2000", big.files);
    print("findings_2000", big.findings);
    print("health_ms_2000", big.health);
    print("read_ms_2000", big.read);
    print("health_vs_read_2000", big.health / big.read);
    print("health_ms_200", little.health);
    print("health_2000_vs_200", big.health / little.health);
    print("health_cpu_vs_read_2000", big.healthCpu / big.readCpu);
    print("health_cpu_2000_vs_200", big.healthCpu / little.healthCpu);
    return big.findings == 0 ? 0 : 1;
}
