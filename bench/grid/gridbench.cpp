// Price grid benchmark: loads price tables of 50 x 50, 100 x 100 and 300 x 300 cells, computes
// every displayed price the way a view asks for them (cell by cell), and writes the CSV text in
// both forms. Prints one figure per line, "name value":
//   load_ns_per_cell_<n>, display_ns_per_cell_<n>, csv_base_ns_per_cell_<n>,
//   csv_displayed_ns_per_cell_<n>   time of each step per cell (fastest sample)
//   per_cell_<n>                    the four steps together, nanoseconds per cell
//   per_cell_300_vs_50              how the cost per cell grows with the grid (1 = not at all)
//   displayed_vs_base               writing the displayed prices over writing the base prices
//                                   (300 x 300), i.e. what pricing every cell adds to a pass
//   limits_follow_disk              1 when section limits changed on disk showed at the next
//                                   computation
// Runs in a workspace of its own in a temporary folder (home, settings and data).
#include "app/appinfo.h"
#include "app/inifiles.h"
#include "app/workspace.h"
#include "pricing/pricingrule.h"
#include "storage/cataloguesettings.h"
#include "tables/pricetablemodel.h"

#include <QCoreApplication>
#include <QDir>
#include <QElapsedTimer>
#include <QFile>
#include <QSettings>
#include <QStandardPaths>
#include <QTemporaryDir>

#include <algorithm>
#include <cstdio>
#include <functional>
#include <limits>
#include <memory>
#include <vector>

namespace {
const QString kProduct = QStringLiteral("Bench");

QString gridText(int size)
{
    QString text;
    for (int c = 0; c < size; ++c)
        text += QStringLiteral(",%1").arg(300 + 20 * c);
    text += QLatin1Char('\n');
    for (int r = 0; r < size; ++r) {
        text += QString::number(300 + 15 * r);
        for (int c = 0; c < size; ++c)
            text += QStringLiteral(",%1").arg(20 + (r * 7 + c * 13) % 900 + (c % 100) / 100.0, 0, 'f', 2);
        text += QLatin1Char('\n');
    }
    return text;
}

void print(const char *name, double value)
{
    std::printf("%s %.3f\n", name, value);
}

void print(const QString &name, double value)
{
    print(name.toUtf8().constData(), value);
}

volatile double g_sink = 0;
} // namespace

int main(int argc, char *argv[])
{
    QTemporaryDir home;
    if (!home.isValid())
        return 1;
    const QByteArray homePath = home.path().toLocal8Bit();
    qputenv("HOME", homePath);
    qputenv("XDG_CONFIG_HOME", homePath + "/config");
    qputenv("XDG_DATA_HOME", homePath + "/data");
    QCoreApplication app(argc, argv);
    AppInfo::apply();
    QStandardPaths::setTestModeEnabled(true);
    QSettings::setPath(QSettings::NativeFormat, QSettings::UserScope, home.path() + QStringLiteral("/settings"));
    QSettings::setPath(QSettings::IniFormat, QSettings::UserScope, home.path() + QStringLiteral("/settings"));
    qSetMessagePattern(QStringLiteral("%{if-critical}%{message}%{endif}"));

    const QString root = home.path() + QStringLiteral("/root");
    const QString account = root + QStringLiteral("/Bench/");
    QDir().mkpath(account + QStringLiteral("Products/") + kProduct + QStringLiteral("/Prices"));
    QDir().mkpath(account + QStringLiteral("Cfg"));
    {
        QSettings ini(account + QStringLiteral("account.ini"), IniFiles::format());
        ini.setValue(QStringLiteral("account"), QStringLiteral("bench@example.com"));
        QSettings settings;
        settings.setValue(QStringLiteral("rootFolder"), root);
        settings.setValue(QStringLiteral("accountName"), QStringLiteral("Bench"));
    }
    if (!Utils::Workspace::openWorkspace())
        return 1;
    const QString prices = Utils::Workspace::productFolder() + kProduct + QStringLiteral("/Prices/");
    {
        PriceSettings settings(prices + QStringLiteral("setting.ini"));
        settings.setSectionLimitTexts(
            { QStringLiteral("2000"), QStringLiteral("1600"), QStringLiteral("3500"), QStringLiteral("2400") });
        settings.sync();
    }
    Pricing::setVatRate(20);

    const int runs = qEnvironmentVariableIsSet("ULVO_BENCH_RUNS") ? qEnvironmentVariableIntValue("ULVO_BENCH_RUNS") : 7;
    const int sizes[] = { 50, 100, 300 };
    std::vector<std::unique_ptr<PriceTableModel>> models;
    QStringList files;
    for (int size : sizes) {
        const QString file = prices + QStringLiteral("Band %1.csv").arg(size);
        QFile out(file);
        if (!out.open(QIODevice::WriteOnly))
            return 1;
        out.write(gridText(size).toLatin1());
        out.close();
        auto model = std::make_unique<PriceTableModel>(nullptr, kProduct);
        model->setPricing({ true, true, 10, 50, 0, 0 });
        model->setRounding(true);
        model->setSectionChanges({ 0, 5, 10 });
        if (!model->loadFile(file))
            return 1;
        models.push_back(std::move(model));
        files << file;
    }

    // The sizes take turns, round after round, so that other work on the machine falls on all of
    // them alike; each sample of a small grid repeats the step until it has covered about as many
    // cells as one pass over the largest grid. The fastest sample of each step counts.
    enum Step { Load, Display, CsvBase, CsvDisplayed, StepCount };
    double best[3][StepCount];
    for (auto &sizeBest : best)
        std::fill(std::begin(sizeBest), std::end(sizeBest), std::numeric_limits<double>::max());
    for (int round = 0; round < runs; ++round) {
        for (int s = 0; s < 3; ++s) {
            const int size = sizes[s];
            PriceTableModel &model = *models[s];
            const QString &file = files.at(s);
            const int repeats = qMax(1, 90000 / (size * size));
            const std::function<void()> steps[StepCount] = {
                [&] { model.loadFile(file); },
                [&] {
                    double sum = 0;
                    for (int r = 0; r < size; ++r)
                        for (int c = 0; c < size; ++c)
                            sum += model.data(model.index(r, c)).toDouble();
                    g_sink = sum;
                },
                [&] { g_sink = model.toCsv(true).size(); },
                [&] { g_sink = model.toCsv(false).size(); },
            };
            for (int step = 0; step < StepCount; ++step) {
                QElapsedTimer timer;
                timer.start();
                for (int i = 0; i < repeats; ++i)
                    steps[step]();
                best[s][step] = qMin(best[s][step], double(timer.nsecsElapsed()) / (double(repeats) * size * size));
            }
        }
    }

    double perCell[3] = { 0, 0, 0 };
    for (int s = 0; s < 3; ++s) {
        const int size = sizes[s];
        print(QStringLiteral("load_ns_per_cell_%1").arg(size), best[s][Load]);
        print(QStringLiteral("display_ns_per_cell_%1").arg(size), best[s][Display]);
        print(QStringLiteral("csv_base_ns_per_cell_%1").arg(size), best[s][CsvBase]);
        print(QStringLiteral("csv_displayed_ns_per_cell_%1").arg(size), best[s][CsvDisplayed]);
        perCell[s] = best[s][Load] + best[s][Display] + best[s][CsvBase] + best[s][CsvDisplayed];
        print(QStringLiteral("per_cell_%1").arg(size), perCell[s]);
    }
    const double displayedVsBase = best[2][CsvDisplayed] / best[2][CsvBase];
    print("per_cell_300_vs_50", perCell[2] / perCell[0]);
    print("displayed_vs_base", displayedVsBase);

    // Section limits edited on disk show at the next computation, without a reload.
    PriceTableModel model(nullptr, kProduct);
    model.parsePriceText(QStringLiteral(",2000\n1600,100"), QLatin1Char(','));
    model.setPricing({ false, false, 0, 0, 0, 0 });
    model.setSectionChanges({ 0, 50, 0 });
    const double before = model.data(model.index(0, 0)).toDouble();
    {
        QSettings ini(prices + QStringLiteral("setting.ini"), IniFiles::format());
        ini.setValue(QStringLiteral("section_1/maxWidth"), QStringLiteral("1999"));
    }
    const double after = model.data(model.index(0, 0)).toDouble();
    print("limits_follow_disk", before == 100.0 && after == 150.0 ? 1 : 0);
    return 0;
}
