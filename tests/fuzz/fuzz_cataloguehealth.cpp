// The catalogue check: any catalogue reads without harm and every finding says what is wrong and
// names a product of the catalogue (or none). The check also names file names that would not
// survive the trip to another computer, and tells Windows-1252 text from other bytes.
//
// Input: the files of one product and the mobile settings, separated by NUL bytes, in the order
// of kFiles below.
#include "fuzzsandbox.h"

#include "storage/catalogue.h"
#include "storage/cataloguehealth.h"

#include <QDir>

#include <cstdlib>
#include <iterator>

namespace {
const char *const kFiles[] = { "Products/Roller/Prices/Band A.csv", "Products/Roller/Ranges/Fabrics.csv",
    "Products/Roller/Prices/setting.ini", "Products/Roller/Extras/Brackets.csv",
    "Products/Roller/Extras/Prices/Motor.csv", "Products/Roller/Extras/Prices/setting.ini", "Cfg/values.cfg",
    "Products/Roller/prod.ini", "Products/Roller/Extras/_info.csv" };
} // namespace

extern "C" int LLVMFuzzerTestOneInput(const uint8_t *data, size_t size)
{
    const QString root = FuzzSandbox::folder() + QStringLiteral("/Catalogue/");
    QDir(root).removeRecursively();
    const QByteArray input(reinterpret_cast<const char *>(data), int(size));
    const QList<QByteArray> parts = input.split('\0');
    for (int i = 0; i < parts.size() && i < int(std::size(kFiles)); ++i) {
        const QString path = root + QLatin1String(kFiles[i]);
        QDir().mkpath(QFileInfo(path).absolutePath());
        FuzzSandbox::write(path, parts.at(i));
        CatalogueHealth::nameProblem(QString::fromUtf8(parts.at(i).left(300)));
        CatalogueHealth::isWindows1252(parts.at(i).constData(), parts.at(i).size());
    }
    QDir().mkpath(root + QStringLiteral("Products/Roller/Prices"));

    const CatalogueHealth::Report report
        = CatalogueHealth::check(Catalogue(root + QStringLiteral("Products/")), root + QStringLiteral("Cfg/"));
    for (const HealthFinding &finding : report.findings) {
        if (finding.text.isEmpty() || finding.row < -1 || finding.column < -1)
            std::abort();
        if (!finding.product.isEmpty() && finding.product != QLatin1String("Roller"))
            std::abort();
    }
    return 0;
}
