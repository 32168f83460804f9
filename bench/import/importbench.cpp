// Imports synthetic catalogue files of 200 and 2,000 products through the import dialog, the way
// a user does it: every item checked, Replace checked, OK. Times the import itself (checking the
// items and moving them in), not the unpacking, into an empty catalogue and again over the
// products it brought in.
#include "app/appinfo.h"
#include "app/recordinginteraction.h"
#include "app/workspace.h"
#include "exchange/dlgimportdata.h"
#include "exchange/ziputils.h"

#include <QApplication>
#include <QCheckBox>
#include <QDir>
#include <QElapsedTimer>
#include <QFile>
#include <QPushButton>
#include <QSettings>
#include <QTemporaryDir>
#include <QTreeWidget>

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
    for (int w = 0; w < 20; ++w)
        text += ',' + QByteArray::number(500 + w * 100);
    text += '\n';
    for (int d = 0; d < 20; ++d) {
        text += QByteArray::number(500 + d * 100);
        for (int w = 0; w < 20; ++w)
            text += ',' + QByteArray::number(10 + seed + w * 1.5 + d * 2.25, 'f', 2);
        text += '\n';
    }
    return text;
}

// A catalogue file of n products with 10 bands, a range set, an extras group and their
// settings each.
QString catalogueFile(const QString &work, int products)
{
    const QString source = work + QStringLiteral("/source-%1/").arg(products);
    for (int p = 0; p < products; ++p) {
        const QString product = source + QStringLiteral("Products/Product %1/").arg(p, 4, 10, QLatin1Char('0'));
        for (int b = 0; b < 10; ++b)
            writeFile(product + QStringLiteral("Prices/Band %1.csv").arg(b), bandText(b));
        writeFile(product + QStringLiteral("Prices/setting.ini"), "[all_bands]\ntrade=true\nmarkup=50.00\n");
        writeFile(product + QStringLiteral("Ranges/Supplier.csv"),
            "Range,Colour,Band,Max Width,Min Width,Max Drop\nOxford,Blue,Band 1,3000,400,3000\n");
        writeFile(product + QStringLiteral("Extras/Options.csv"),
            "Extra,Pricing a,Cost a,Pricing b,Cost b\nBrackets,Fixed,4.50,,\n");
        writeFile(product + QStringLiteral("prod.ini"), "[notes]\nSupplier=Measure twice\n");
    }
    const QString file = work + QStringLiteral("/catalogue-%1.ulz").arg(products);
    ZipUtils::compressFolder(file, source, true);
    QDir(source).removeRecursively();
    return file;
}

// One import through the dialog: milliseconds from checking every item to the end of OK.
double importOnce(const QString &file)
{
    DlgImportData dialog(nullptr, file);
    auto *tree = dialog.findChild<QTreeWidget *>(QStringLiteral("treeWidget"));
    QElapsedTimer timer;
    timer.start();
    tree->topLevelItem(0)->setCheckState(0, Qt::Checked);
    dialog.findChild<QCheckBox *>(QStringLiteral("chk_Replace"))->setChecked(true);
    dialog.findChild<QPushButton *>(QStringLiteral("btnOK"))->click();
    return timer.nsecsElapsed() / 1e6;
}

struct Figures
{
    double newMs = 1e18;
    double replaceMs = 1e18;
};

Figures measure(const QString &work, int products, int rounds)
{
    const QString file = catalogueFile(work, products);
    Figures figures;
    for (int round = 0; round < rounds; ++round) {
        QTemporaryDir root;
        {
            QSettings settings;
            settings.clear();
            settings.setValue(QStringLiteral("rootFolder"), root.path());
            settings.setValue(QStringLiteral("accountName"), QStringLiteral("Bench"));
        }
        const QString account = root.path() + QStringLiteral("/Bench/");
        writeFile(account + QStringLiteral("account.ini"), "[General]\naccount=bench@example.com\n");
        QDir().mkpath(account + QStringLiteral("Products"));
        Utils::Workspace::openWorkspace();
        figures.newMs = std::min(figures.newMs, importOnce(file));
        figures.replaceMs = std::min(figures.replaceMs, importOnce(file));
        Utils::Workspace::closeWorkspace();
    }
    QFile::remove(file);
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
    // Messages are answered without being shown.
    RecordingInteraction answers(home.path() + QStringLiteral("/boxes.jsonl"));
    Interaction::install(&answers);

    const QString work = home.path() + QStringLiteral("/work");
    const Figures small = measure(work, 200, 3);
    const Figures large = measure(work, 2000, 2);
    std::printf("import_ms_200 %.0f\n", small.newMs);
    std::printf("import_ms_2000 %.0f\n", large.newMs);
    std::printf("import_replace_ms_200 %.0f\n", small.replaceMs);
    std::printf("import_replace_ms_2000 %.0f\n", large.replaceMs);
    std::printf("import_new_2000_vs_200 %.2f\n", large.newMs / small.newMs);
    std::printf("import_2000_vs_200 %.2f\n", large.replaceMs / small.replaceMs);
    Interaction::install(nullptr);
    return 0;
}
