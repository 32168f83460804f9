// The worker of the kill test (killtest.sh): prepares a workspace for one operation, runs that
// operation in an endless loop until it is killed, cleans up the way a new start does, and checks
// that every file is whole. Each operation switches its files between two known versions, A and
// B, so after a kill at any moment every file must be byte for byte one of the two.
//
// Operations: grid and ranges (saving a table), export, import, download (a catalogue file
// fetched into a temporary file and imported from there), publish (what an upload does before it
// sends: the catalogue and settings archives packed in a working folder; nothing may change) and
// settings (a downloaded settings archive replacing the Cfg folder's files).
//
//   crashworker setup ROOT OP     a workspace in ROOT for OP
//   crashworker run ROOT OP       prints "ready", then saves A, B, A, ... until killed
//   crashworker restart ROOT      removes what interrupted runs left, as a new start does
//   crashworker check ROOT OP     prints "corrupted N leftovers M"
//
// The environment (HOME, XDG_CONFIG_HOME, TMPDIR) is the caller's: it keeps the application
// settings and the temporary folder of each run apart.
#include "app/appinfo.h"
#include "app/temporarynames.h"
#include "app/utils.h"
#include "app/workspace.h"
#include "cloud/publishing.h"
#include "exchange/catalogueexport.h"
#include "exchange/catalogueimport.h"
#include "exchange/leftovers.h"
#include "exchange/ziputils.h"
#include "tables/pricetablemodel.h"
#include "tables/producttablemodel.h"

#include <QCoreApplication>
#include <QDir>
#include <QDirIterator>
#include <QFile>
#include <QFileInfo>
#include <QSettings>
#include <QTemporaryDir>
#include <QTemporaryFile>

#include <cstdio>

namespace {

QString g_root;

QString workspaceRoot()
{
    return g_root + QStringLiteral("/ws");
}
QString account()
{
    return workspaceRoot() + QStringLiteral("/UlvoData/");
}
QString products()
{
    return account() + QStringLiteral("Products/");
}
QString refs()
{
    return g_root + QStringLiteral("/refs/");
}
QString exportsFolder()
{
    return g_root + QStringLiteral("/exports");
}

// The file each operation switches between its two versions (import: every file of the tree).
QString targetOf(const QString &op)
{
    if (op == QLatin1String("grid"))
        return products() + QStringLiteral("Roller/Prices/Band A.csv");
    if (op == QLatin1String("ranges"))
        return products() + QStringLiteral("Roller/Ranges/Fabrics.csv");
    if (op == QLatin1String("export"))
        return exportsFolder() + QStringLiteral("/UlvoData_backup.ulz");
    return QString();
}

bool writeFile(const QString &path, const QByteArray &bytes)
{
    QDir().mkpath(QFileInfo(path).absolutePath());
    QFile file(path);
    return file.open(QIODevice::WriteOnly | QIODevice::Truncate) && file.write(bytes) == bytes.size();
}

QByteArray readFile(const QString &path)
{
    QFile file(path);
    return file.open(QIODevice::ReadOnly) ? file.readAll() : QByteArray();
}

// The files of the Cfg folder in one version (a settings download switches between two).
QMap<QString, QByteArray> settingsTree(int version)
{
    QMap<QString, QByteArray> files;
    const QByteArray v = QByteArray::number(version);
    files.insert(QStringLiteral("values.cfg"), "[General]\nvr_d=2" + v + ".00\n");
    files.insert(QStringLiteral("valuesDesc.ini"), "[General]\nvr_d=VAT rate " + v + '\n');
    for (int i = 0; i < 12; ++i)
        files.insert(QStringLiteral("docs/field%1.txt").arg(i), QByteArray(20000 + i, char('a' + version)));
    return files;
}

// A price grid of widths x drops whose prices depend on the version.
QByteArray gridText(int size, int version)
{
    QByteArray text;
    for (int w = 0; w < size; ++w)
        text += ',' + QByteArray::number(600 + 100 * w);
    text += '\n';
    for (int d = 0; d < size; ++d) {
        text += QByteArray::number(500 + 100 * d);
        for (int w = 0; w < size; ++w)
            text += ',' + QByteArray::number(10 + w + d + version * 0.37, 'f', 2);
        text += '\n';
    }
    return text;
}

QByteArray rangesText(int rows, int version)
{
    QByteArray text = "Range,Colour,Band,Max Width,Min Width,Max Drop,Pattern Direction,Turnable\n";
    for (int r = 0; r < rows; ++r) {
        text += "Range " + QByteArray::number(r / 10) + ",Colour " + QByteArray::number(r) + " v"
            + QByteArray::number(version) + ",Band " + QByteArray::number(r % 5) + ",3000,300,3000,Down,y\n";
    }
    return text;
}

// The files of an import source tree of one version, relative to the account folder.
QMap<QString, QByteArray> importTree(int version)
{
    QMap<QString, QByteArray> files;
    for (int p = 0; p < 30; ++p) {
        const QString product = QStringLiteral("Products/Product %1/").arg(p, 2, 10, QLatin1Char('0'));
        files.insert(
            product + QStringLiteral("prod.ini"), "[notes]\nFabrics=version " + QByteArray::number(version) + '\n');
        for (int b = 0; b < 4; ++b)
            files.insert(product + QStringLiteral("Prices/Band %1.csv").arg(b), gridText(12, version + b));
        files.insert(product + QStringLiteral("Ranges/Fabrics.csv"), rangesText(40, version));
    }
    return files;
}

QStringList relativeFiles(const QString &folder)
{
    QStringList files;
    QDirIterator it(folder, QDir::Files | QDir::Hidden | QDir::System, QDirIterator::Subdirectories);
    while (it.hasNext())
        files << QDir(folder).relativeFilePath(it.next());
    files.sort();
    return files;
}

QStringList entriesOf(const QString &folder)
{
    return QDir(folder).entryList(QDir::AllEntries | QDir::Hidden | QDir::System | QDir::NoDotAndDotDot);
}

bool openWorkspace()
{
    QString error;
    if (!Utils::Workspace::openWorkspace(&error)) {
        std::fprintf(stderr, "workspace: %s\n", qPrintable(error));
        return false;
    }
    return true;
}

template <typename Model> bool saveVersion(const QByteArray &text, const QString &to)
{
    const QString source = refs() + QStringLiteral("source.csv");
    if (!writeFile(source, text))
        return false;
    Model model;
    return model.loadFile(source) && model.saveFile(to);
}

CatalogueExport::Selection exportSelection(int version)
{
    CatalogueExport::Selection selection;
    if (version == 1)
        selection.excludedProducts << QStringLiteral("Product 03");
    return selection;
}

QStringList importWork(const CatalogueImport &import)
{
    QStringList work;
    const QVector<CatalogueImport::TreeEntry> entries = import.treeEntries();
    for (const CatalogueImport::TreeEntry &entry : entries) {
        if (!entry.parentPath.isEmpty())
            work << entry.itemPath;
    }
    return work;
}

bool importFile(const QString &file)
{
    CatalogueImport import(file);
    if (import.unpack() != CatalogueImport::UnpackStatus::Unpacked)
        return false;
    const CatalogueImport::ItemResult result = import.importItems(importWork(import), false, true);
    return !result.stopped && result.failures.isEmpty();
}

bool importVersion(int version)
{
    return importFile(refs() + QStringLiteral("import-%1.ulz").arg(version));
}

// A catalogue file fetched from the cloud goes into a temporary file of its own and is imported
// from there.
bool downloadVersion(int version)
{
    QTemporaryFile file(Utils::TemporaryNames::downloadFileTemplate());
    if (!file.open() || file.write(readFile(refs() + QStringLiteral("import-%1.ulz").arg(version))) <= 0
        || !file.flush())
        return false;
    file.close();
    return importFile(file.fileName());
}

// An upload packs the catalogue and a copy of the Cfg folder in a working folder of its own.
bool publishOnce()
{
    QTemporaryDir work(Utils::TemporaryNames::publishFolderTemplate());
    QString error;
    const QString copy = work.filePath(QStringLiteral("Cfg"));
    return work.isValid() && Utils::Fs::copyFolder(Utils::Workspace::cfgFolder(), copy, true)
        && Publishing::packSettings(copy, work.filePath(QStringLiteral("UlvoCfg.zip")), &error)
        && Publishing::packCatalogue(products(), work.filePath(QStringLiteral("V3UlvoData.zip")), &error)
        == Publishing::PackStatus::Packed;
}

bool writeTree(const QString &folder, const QMap<QString, QByteArray> &tree)
{
    bool ok = true;
    for (auto it = tree.cbegin(); it != tree.cend(); ++it)
        ok = ok && writeFile(folder + it.key(), it.value());
    return ok;
}

int setup(const QString &op)
{
    {
        QSettings settings;
        settings.clear();
        settings.setValue(QStringLiteral("rootFolder"), workspaceRoot());
        settings.setValue(QStringLiteral("accountName"), QStringLiteral("UlvoData"));
        settings.setValue(QStringLiteral("exportDir"), exportsFolder());
        settings.sync();
    }
    QDir().mkpath(exportsFolder());
    QDir().mkpath(refs());
    writeFile(account() + QStringLiteral("account.ini"), "[General]\naccount=crash@example.com\n");
    writeFile(account() + QStringLiteral("Cfg/values.cfg"), "[General]\nvr_d=20.00\n");
    if (!openWorkspace())
        return 1;

    bool ok = true;
    if (op == QLatin1String("grid")) {
        for (int v = 0; v < 2; ++v)
            ok = ok && saveVersion<PriceTableModel>(gridText(60, v), refs() + QStringLiteral("version-%1").arg(v));
    } else if (op == QLatin1String("ranges")) {
        for (int v = 0; v < 2; ++v)
            ok = ok && saveVersion<ProductTableModel>(rangesText(400, v), refs() + QStringLiteral("version-%1").arg(v));
    } else if (op == QLatin1String("publish")) {
        ok = writeTree(account(), importTree(0)) && writeTree(account() + QStringLiteral("Cfg/"), settingsTree(0));
        return ok ? 0 : 1;
    } else if (op == QLatin1String("settings")) {
        for (int v = 0; v < 2; ++v) {
            const QString source = refs() + QStringLiteral("settings-%1/").arg(v);
            ok = ok && writeTree(source, settingsTree(v))
                && ZipUtils::compressFolder(refs() + QStringLiteral("settings-%1.zip").arg(v), source, true);
        }
        ok = ok && writeTree(account() + QStringLiteral("Cfg/"), settingsTree(0));
        return ok ? 0 : 1;
    } else if (op == QLatin1String("export")) {
        ok = writeTree(account(), importTree(0));
        for (int v = 0; v < 2; ++v) {
            ok = ok
                && CatalogueExport::writeCatalogueFile(
                    refs() + QStringLiteral("version-%1").arg(v), exportSelection(v), nullptr);
        }
    } else if (op == QLatin1String("import") || op == QLatin1String("download")) {
        for (int v = 0; v < 2; ++v) {
            const QString source = refs() + QStringLiteral("source-%1/").arg(v);
            ok = ok && writeTree(source, importTree(v))
                && ZipUtils::compressFolder(refs() + QStringLiteral("import-%1.ulz").arg(v), source, true);
        }
        ok = ok && importVersion(0);
        return ok ? 0 : 1;
    } else {
        return 2;
    }
    QDir().mkpath(QFileInfo(targetOf(op)).absolutePath());
    ok = ok && QFile::copy(refs() + QStringLiteral("version-0"), targetOf(op));
    return ok ? 0 : 1;
}

[[noreturn]] void run(const QString &op)
{
    PriceTableModel grids[2];
    ProductTableModel ranges[2];
    for (int v = 0; v < 2; ++v) {
        const QString ref = refs() + QStringLiteral("version-%1").arg(v);
        if (op == QLatin1String("grid"))
            grids[v].loadFile(ref);
        else if (op == QLatin1String("ranges"))
            ranges[v].loadFile(ref);
    }
    std::printf("ready\n");
    std::fflush(stdout);
    const QString target = targetOf(op);
    for (int v = 1;; v = 1 - v) {
        if (op == QLatin1String("grid"))
            grids[v].saveFile(target);
        else if (op == QLatin1String("ranges"))
            ranges[v].saveFile(target);
        else if (op == QLatin1String("export"))
            CatalogueExport::writeCatalogueFile(target, exportSelection(v), nullptr);
        else if (op == QLatin1String("import"))
            importVersion(v);
        else if (op == QLatin1String("download"))
            downloadVersion(v);
        else if (op == QLatin1String("publish"))
            publishOnce();
        else if (op == QLatin1String("settings"))
            Publishing::replaceSettings(
                refs() + QStringLiteral("settings-%1.zip").arg(v), Utils::Workspace::cfgFolder());
    }
}

int check(const QString &op)
{
    int corrupted = 0;
    int leftovers = 0;
    const auto expectEntries = [&leftovers](const QString &folder, const QStringList &expected) {
        for (const QString &entry : entriesOf(folder)) {
            if (!expected.contains(entry)) {
                std::printf("leftover %s/%s\n", qPrintable(folder), qPrintable(entry));
                ++leftovers;
            }
        }
    };
    const auto oneOf = [&corrupted](const QString &path, const QByteArray &a, const QByteArray &b) {
        const QByteArray now = readFile(path);
        if (now != a && now != b) {
            std::printf("corrupted %s\n", qPrintable(path));
            ++corrupted;
        }
    };
    expectEntries(account(), { QStringLiteral("account.ini"), QStringLiteral("Cfg"), QStringLiteral("Products") });
    expectEntries(QDir::tempPath(), {});
    // Each file of a tree is one of its two versions, and the folder holds nothing else.
    const auto wholeTree = [&](const QString &folder, const QString &prefix, const QMap<QString, QByteArray> &a,
                               const QMap<QString, QByteArray> &b) {
        for (auto it = a.cbegin(); it != a.cend(); ++it) {
            if (it.key().startsWith(prefix))
                oneOf(account() + it.key(), it.value(), b.value(it.key()));
        }
        for (const QString &file : relativeFiles(account() + prefix)) {
            if (!a.contains(prefix + file)) {
                std::printf("leftover %s%s\n", qPrintable(folder), qPrintable(file));
                ++leftovers;
            }
        }
    };
    const auto settings = [](int version) {
        QMap<QString, QByteArray> tree;
        const QMap<QString, QByteArray> files = settingsTree(version);
        for (auto it = files.cbegin(); it != files.cend(); ++it)
            tree.insert(QStringLiteral("Cfg/") + it.key(), it.value());
        return tree;
    };
    const QString target = targetOf(op);
    if (op == QLatin1String("import") || op == QLatin1String("download")) {
        wholeTree(products(), QStringLiteral("Products/"), importTree(0), importTree(1));
    } else if (op == QLatin1String("publish")) {
        wholeTree(products(), QStringLiteral("Products/"), importTree(0), importTree(0));
        wholeTree(account() + QStringLiteral("Cfg/"), QStringLiteral("Cfg/"), settings(0), settings(0));
    } else if (op == QLatin1String("settings")) {
        wholeTree(account() + QStringLiteral("Cfg/"), QStringLiteral("Cfg/"), settings(0), settings(1));
    } else {
        oneOf(target, readFile(refs() + QStringLiteral("version-0")), readFile(refs() + QStringLiteral("version-1")));
        expectEntries(QFileInfo(target).absolutePath(), { QFileInfo(target).fileName() });
    }
    std::printf("corrupted %d leftovers %d\n", corrupted, leftovers);
    return 0;
}

} // namespace

int main(int argc, char *argv[])
{
    QCoreApplication app(argc, argv);
    AppInfo::apply();
    // Only warnings and worse reach the output; the rest would drown the script's own.
    qInstallMessageHandler([](QtMsgType type, const QMessageLogContext &, const QString &text) {
        if (type != QtDebugMsg && type != QtInfoMsg)
            std::fprintf(stderr, "%s\n", qPrintable(text));
    });
    const QStringList args = QCoreApplication::arguments();
    if (args.size() < 3) {
        std::fprintf(stderr, "usage: crashworker setup|run|restart|check ROOT [OP]\n");
        return 2;
    }
    const QString &command = args.at(1);
    g_root = QDir::cleanPath(QFileInfo(args.at(2)).absoluteFilePath());
    const QString op = args.value(3);
    if (command == QLatin1String("setup"))
        return setup(op);
    if (!openWorkspace())
        return 1;
    if (command == QLatin1String("run"))
        run(op);
    if (command == QLatin1String("restart")) {
        Utils::Leftovers::removeAfterInterruptedRuns();
        // A start shows the first product, whose tables' interrupted saves go then.
        Utils::Leftovers::removeInProduct(products() + QStringLiteral("Roller"));
        return 0;
    }
    if (command == QLatin1String("check"))
        return check(op);
    return 2;
}
