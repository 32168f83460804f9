#include "testmain.h"

#include "app/inifiles.h"
#include "catalogueworkspace.h"
#include "cloud/publishing.h"
#include "storage/catalogueupload.h"
#include "testdata.h"

#include <QSettings>

namespace {
void setIni(const QString &path, const QString &key, const QVariant &value)
{
    QSettings ini(path, IniFiles::format());
    ini.setValue(key, value);
}
} // namespace

class TestCatalogueUpload : public QObject
{
    Q_OBJECT

private slots:
    // One catalogue with every exclusion: the files taken, product by product, in archive order.
    void productEntriesFollowExclusions()
    {
        CatalogueWorkspace ws;
        QVERIFY(ws.isValid());
        const QString p = ws.products();
        TestData::makeTree(p,
            TestData::texts({ // Excluded: nothing at all.
                "Awning/prod.ini", "Awning/Prices/Band A.csv", "Awning/Ranges/Stripes.csv",
                // One range set and one extras group left out; the group's price tables still go,
                // because another extras file was taken. Files other than tables stay behind.
                "Roller/prod.ini", "Roller/Prices/Band A.csv", "Roller/Prices/band b.CSV", "Roller/Prices/notes.txt",
                "Roller/Ranges/Blackout.csv", "Roller/Ranges/Dimout.csv", "Roller/Ranges/readme.txt",
                "Roller/Extras/Brackets.csv", "Roller/Extras/Motors.csv", "Roller/Extras/.hidden.csv",
                "Roller/Extras/Prices/Motor table.csv", "Roller/Extras/Prices/sub/deep.txt",
                "Roller/Extras/Prices/empty/",
                // Prices left out, and its only extras group: no extras price tables either.
                "Vertical/Prices/Band A.csv", "Vertical/Ranges/Louvres.csv", "Vertical/Extras/Only.csv",
                "Vertical/Extras/Prices/Table.csv",
                // Every group left out, but the group index goes, and the price tables with it.
                "Venetian/Extras/Slats.csv", "Venetian/Extras/_info.csv", "Venetian/Extras/Prices/Slat table.csv",
                // Nothing but empty folders; a hidden folder is no product.
                "empty product/Prices/", "empty product/Ranges/", ".trash/Prices/Band A.csv" }));
        setIni(p + "Awning/Prices/setting.ini"_s, "excludeProduct"_s, true);
        setIni(p + "Roller/Prices/setting.ini"_s, "exc_Blackout"_s, true);
        setIni(p + "Roller/Extras/Prices/setting.ini"_s, "exc_Motors"_s, true);
        setIni(p + "Vertical/Prices/setting.ini"_s, "excludePriceBands"_s, true);
        setIni(p + "Vertical/Extras/Prices/setting.ini"_s, "exc_Only"_s, true);
        setIni(p + "Venetian/Extras/Prices/setting.ini"_s, "exc_Slats"_s, true);

        const QStringList products = CatalogueUpload::products(p);
        QCOMPARE(products, TestData::texts({ "Awning", "empty product", "Roller", "Venetian", "Vertical" }));
        QStringList names;
        for (const QString &product : products) {
            const QVector<CatalogueUpload::Entry> entries = CatalogueUpload::productEntries(p, product);
            QStringList sources;
            for (const CatalogueUpload::Entry &entry : entries) {
                names.append(entry.name);
                sources.append(entry.source);
                QCOMPARE(QFileInfo(entry.source).isDir(), entry.isFolder());
            }
            // The upload packs by the same rule.
            const QVector<Publishing::ArchiveEntry> packed = Publishing::productEntries(p, product);
            QStringList packedNames;
            QStringList packedSources;
            for (const Publishing::ArchiveEntry &entry : packed) {
                packedNames.append(entry.name);
                packedSources.append(entry.source);
            }
            QCOMPARE(names.mid(names.size() - entries.size()), packedNames);
            QCOMPARE(sources, packedSources);
        }
        QCOMPARE(names,
            TestData::texts({ "Products/Roller/", "Products/Roller/Extras/", "Products/Roller/Extras/Prices/",
                "Products/Roller/Extras/Prices/sub/", "Products/Roller/Extras/Prices/sub/deep.txt",
                "Products/Roller/Extras/Prices/Motor table.csv", "Products/Roller/Extras/Prices/setting.ini",
                "Products/Roller/Extras/Brackets.csv", "Products/Roller/Prices/", "Products/Roller/Prices/Band A.csv",
                "Products/Roller/Prices/band b.CSV", "Products/Roller/Prices/setting.ini", "Products/Roller/Ranges/",
                "Products/Roller/Ranges/Dimout.csv", "Products/Roller/prod.ini", "Products/Venetian/",
                "Products/Venetian/Extras/", "Products/Venetian/Extras/Prices/",
                "Products/Venetian/Extras/Prices/setting.ini", "Products/Venetian/Extras/Prices/Slat table.csv",
                "Products/Venetian/Extras/_info.csv", "Products/Vertical/", "Products/Vertical/Ranges/",
                "Products/Vertical/Ranges/Louvres.csv" }));
    }
};

ULVO_TEST_MAIN(TestCatalogueUpload)
#include "tst_catalogueupload.moc"
