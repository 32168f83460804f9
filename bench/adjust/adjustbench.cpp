// Price adjuster benchmark: a +3 % base price change with rounding (minimum 20) over a catalogue
// of 2,000 products with 5 price bands of 20 x 20 each, done the way the adjuster's Apply does it
// (the chosen catalogue paths mapped to files, every new file computed, then all written), and in
// the same run the time to read and write the same files once through the program's CSV reader
// and atomic writer. The two take turns, round after round, each going first in every other
// round, and the fastest of each counts.
// Prints one figure per line, "name value":
//   files               price tables changed per run
//   adjust_ms           the price change over every file
//   adjust_plan_ms      of which reading and computing (the fastest run's)
//   rewrite_ms          reading and writing every file once
//   adjust_vs_rewrite   adjust_ms / rewrite_ms (goal: at most 1.5)
//   adjust_cpu_vs_rewrite  the same for the processor time of the fastest runs (what other work
//                       on the machine and its disk disturbs less: waits for the disk not counted)
//   adjust_changed_all  1 when every file was changed by every run
// Runs in a temporary folder of its own.
#include "pricing/priceadjustment.h"
#include "storage/cataloguepaths.h"
#include "storage/csvfile.h"

#include <QCoreApplication>
#include <QDir>
#include <QElapsedTimer>
#include <QFile>
#include <QTemporaryDir>

#include <cstdio>
#include <ctime>
#include <limits>

namespace {
QByteArray gridText(int seed)
{
    QString text;
    for (int c = 0; c < 20; ++c)
        text += QStringLiteral(",%1").arg(500 + 100 * c);
    text += QLatin1Char('\n');
    for (int r = 0; r < 20; ++r) {
        text += QString::number(500 + 100 * r);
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
    const int runs = qEnvironmentVariableIsSet("ULVO_BENCH_RUNS") ? qEnvironmentVariableIntValue("ULVO_BENCH_RUNS") : 4;

    const QString productFolder = work.path() + QStringLiteral("/Products/");
    QStringList items;
    QStringList files;
    for (int p = 0; p < products; ++p) {
        const QString product = QStringLiteral("Product %1").arg(p, 4, 10, QLatin1Char('0'));
        QDir().mkpath(productFolder + product + QStringLiteral("/Prices"));
        for (int b = 0; b < 5; ++b) {
            const QString relative = product + QStringLiteral("/Prices/Band %1.csv").arg(QChar(QLatin1Char('A' + b)));
            QFile file(productFolder + relative);
            if (!file.open(QIODevice::WriteOnly) || file.write(gridText(p * 5 + b)) < 0)
                return 1;
            items << CataloguePaths::root() + QLatin1Char('/') + relative;
            files << productFolder + relative;
        }
    }

    PriceAdjustment::PercentChange change;
    change.percent = 3;
    change.round = true;
    change.minimum = 20;

    double bestAdjust = std::numeric_limits<double>::max();
    double bestRewrite = std::numeric_limits<double>::max();
    double planOfBest = 0;
    double cpuAdjust = 0;
    double cpuRewrite = 1;
    bool changedAll = true;
    for (int round = 0; round < runs; ++round) {
        // Whichever goes first in a round pays for what the round before left to the disk, so
        // the two take turns going first.
        const auto adjust = [&] {
            QElapsedTimer timer;
            timer.start();
            const std::clock_t cpu = std::clock();
            QStringList chosen;
            chosen.reserve(items.size());
            CataloguePaths::Resolver catalogue(productFolder);
            for (const QString &item : qAsConst(items))
                chosen << catalogue.toAbsolute(item);
            const PriceAdjustment::Plan plan = PriceAdjustment::planPercentChange(chosen, change);
            const double planned = timer.nsecsElapsed() / 1e6;
            const PriceAdjustment::ApplyResult result = PriceAdjustment::applyPlan(plan.changes);
            const double adjusted = timer.nsecsElapsed() / 1e6;
            if (adjusted < bestAdjust) {
                bestAdjust = adjusted;
                planOfBest = planned;
                cpuAdjust = double(std::clock() - cpu);
            }
            changedAll = changedAll && result.ok && plan.changes.size() == files.size();
        };
        const auto rewrite = [&] {
            QElapsedTimer timer;
            timer.start();
            const std::clock_t cpu = std::clock();
            for (const QString &path : qAsConst(files)) {
                CsvFile table(path);
                if (!table.save())
                    return false;
            }
            if (timer.nsecsElapsed() / 1e6 < bestRewrite) {
                bestRewrite = timer.nsecsElapsed() / 1e6;
                cpuRewrite = double(std::clock() - cpu);
            }
            return true;
        };
        if (round % 2 == 0) {
            adjust();
            if (!rewrite())
                return 1;
        } else {
            if (!rewrite())
                return 1;
            adjust();
        }
    }

    print("files", files.size());
    print("adjust_ms", bestAdjust);
    print("adjust_plan_ms", planOfBest);
    print("rewrite_ms", bestRewrite);
    print("adjust_vs_rewrite", bestAdjust / bestRewrite);
    print("adjust_cpu_vs_rewrite", cpuAdjust / cpuRewrite);
    print("adjust_changed_all", changedAll ? 1 : 0);
    return 0;
}
