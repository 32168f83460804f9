// Opens the main window over synthetic catalogues and times opening and showing products.
#include "app/appinfo.h"
#include "app/interaction.h"
#include "app/workspace.h"
#include "mainwindow/mainwindow.h"

#include <QApplication>
#include <QComboBox>
#include <QDir>
#include <QElapsedTimer>
#include <QFile>
#include <QSettings>
#include <QStandardPaths>
#include <QTemporaryDir>
#include <QTextStream>

#include <algorithm>
#include <cstdio>

namespace {
void writeFile(const QString &path, const QByteArray &data)
{
    QDir().mkpath(QFileInfo(path).absolutePath());
    QFile f(path);
    if (f.open(QIODevice::WriteOnly))
        f.write(data);
}

QByteArray bandText(int seed)
{
    QByteArray text;
    for (int w = 0; w < 40; ++w)
        text += ',' + QByteArray::number(500 + w * 100);
    text += '\n';
    for (int d = 0; d < 40; ++d) {
        text += QByteArray::number(500 + d * 100);
        for (int w = 0; w < 40; ++w)
            text += ',' + QByteArray::number(10 + seed + w * 1.5 + d * 2.25, 'f', 2);
        text += '\n';
    }
    return text;
}

// Builds an account with n products of 10 bands, a range set and an extras group each.
QString buildCatalogue(const QString &root, int products)
{
    const QString account = root + QStringLiteral("/Bench/");
    writeFile(account + QStringLiteral("account.ini"), "[General]\naccount=bench@example.com\n");
    writeFile(account + QStringLiteral("Cfg/values.cfg"), "[General]\nvr_d=20\n");
    QDir().mkpath(account + QStringLiteral("Products"));
    const QByteArray band = bandText(0);
    for (int p = 0; p < products; ++p) {
        const QString product = account + QStringLiteral("Products/Product %1/").arg(p, 4, 10, QLatin1Char('0'));
        for (int b = 0; b < 10; ++b)
            writeFile(product + QStringLiteral("Prices/Band %1.csv").arg(b), band);
        writeFile(product + QStringLiteral("Prices/setting.ini"),
            "[all_bands]\ntrade=true\napplyVat=true\ndiscount=10.00\nmarkup=50.00\n");
        QByteArray ranges = "Range,Colour,Band,Max Width,Min Width,Max Drop\n";
        for (int r = 0; r < 60; ++r)
            ranges
                += "Range " + QByteArray::number(r) + ",Colour,Band " + QByteArray::number(r % 10) + ",3000,400,3000\n";
        writeFile(product + QStringLiteral("Ranges/Supplier.csv"), ranges);
        writeFile(product + QStringLiteral("Extras/Options.csv"),
            "Extra,Pricing a,Cost a,Pricing b,Cost b\nBrackets,Fixed,4.50,,\nMotor,Fixed,120.00,,\n");
    }
    return account;
}

struct Figures
{
    double openMs = 0;
    double switchMs = 0;
};

Figures measure(int products)
{
    QTemporaryDir dir;
    buildCatalogue(dir.path(), products);
    {
        QSettings settings;
        settings.clear();
        settings.setValue(QStringLiteral("rootFolder"), dir.path());
        settings.setValue(QStringLiteral("accountName"), QStringLiteral("Bench"));
    }
    Utils::Workspace::openWorkspace();

    Figures figures;
    double bestOpen = 1e18;
    for (int round = 0; round < 3; ++round) {
        QElapsedTimer timer;
        timer.start();
        MainWindow window;
        window.show();
        QCoreApplication::processEvents();
        bestOpen = std::min(bestOpen, timer.nsecsElapsed() / 1e6);
        if (round < 2)
            continue;

        auto *products_cb = window.findChild<QComboBox *>(QStringLiteral("cbProducts"));
        if (products_cb->count() == 0) {
            window.close();
            continue;
        }
        const int switches = 40;
        double best = 1e18;
        for (int pass = 0; pass < 3; ++pass) {
            timer.restart();
            for (int i = 0; i < switches; ++i) {
                products_cb->setCurrentIndex((i * 7 + pass) % products_cb->count());
                QCoreApplication::processEvents();
            }
            best = std::min(best, timer.nsecsElapsed() / 1e6 / switches);
        }
        figures.switchMs = best;
        window.close();
    }
    figures.openMs = bestOpen;
    Utils::Workspace::closeWorkspace();
    return figures;
}
} // namespace

int main(int argc, char *argv[])
{
    QTemporaryDir home;
    qputenv("HOME", home.path().toLocal8Bit());
    qputenv("XDG_CONFIG_HOME", (home.path() + QStringLiteral("/config")).toLocal8Bit());
    qputenv("XDG_DATA_HOME", (home.path() + QStringLiteral("/data")).toLocal8Bit());
    QApplication app(argc, argv);
    AppInfo::apply();
    QSettings::setPath(QSettings::NativeFormat, QSettings::UserScope, home.path() + QStringLiteral("/settings"));
    qInstallMessageHandler([](QtMsgType, const QMessageLogContext &, const QString &) {});

    const Figures empty = measure(0);
    const Figures small = measure(20);
    const Figures large = measure(200);
    const Figures huge = measure(2000);
    std::printf("open_ms_0 %.1f\n", empty.openMs);
    std::printf("open_ms_20 %.1f\n", small.openMs);
    std::printf("open_ms_200 %.1f\n", large.openMs);
    std::printf("open_ms_2000 %.1f\n", huge.openMs);
    std::printf("switch_ms_20 %.2f\n", small.switchMs);
    std::printf("switch_ms_200 %.2f\n", large.switchMs);
    std::printf("switch_ms_2000 %.2f\n", huge.switchMs);
    std::printf("switch_200_vs_20 %.2f\n", large.switchMs / small.switchMs);
    std::printf("open_2000_vs_empty %.2f\n", huge.openMs / empty.openMs);
    std::printf("switch_2000_vs_20 %.2f\n", huge.switchMs / small.switchMs);
    return 0;
}
