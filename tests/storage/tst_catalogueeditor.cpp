// The catalogue editor's file work without widgets: what each kind lists, the checks before a
// copy, copies that bring the settings along, removals with their settings, what a path names,
// and paths that would lead outside the catalogue.
#include "catalogueworkspace.h"
#include "testmain.h"

#include "storage/catalogueeditor.h"
#include "storage/cataloguepaths.h"

#include <QDir>
#include <QFile>
#include <QSettings>
#include <QtTest>

using Kind = CatalogueEditor::Kind;
using Item = CatalogueEditor::Item;

class TestCatalogueEditor : public QObject
{
    Q_OBJECT

private:
    // Made in init on the workspace's product folder; every path below is relative, starting with
    // "Products/", and folders end in "/".
    std::unique_ptr<CatalogueWorkspace> m_workspace;
    // Built on the workspace folder, so it is reset before the workspace in cleanup.
    std::unique_ptr<CatalogueEditor> m_editor;

private slots:
    void init();
    void cleanup();

    void listing_data();
    void listing();
    void sourcesAndDestinations();
    void checkCopy_data();
    void checkCopy();
    void itemsAndRenamedPaths_data();
    void itemsAndRenamedPaths();
    void copyBringsSettingsAlong();
    void copyReplacesWholeAndReportsErrors();
    void removeWithSettings();
    void pathsStayInsideTheCatalogue_data();
    void pathsStayInsideTheCatalogue();
    void symbolicLinksOutsideAreRefused();
};

void TestCatalogueEditor::init()
{
    // The fixture gives Roller one file of each kind plus band settings and a group index.
    // Vertical gets only empty kind folders, so it can receive copies but offers nothing to copy.
    m_workspace = std::make_unique<CatalogueWorkspace>();
    m_editor = std::make_unique<CatalogueEditor>(m_workspace->products());
    m_workspace->write("Roller/Ranges/Fabrics.csv"_s);
    m_workspace->write("Roller/Prices/Band A.csv"_s);
    // The band's stored change of 5.00 is what the copy test follows into another product.
    m_workspace->write("Roller/Prices/setting.ini"_s, "[band_Band A]\nchange=5.00\n");
    m_workspace->write("Roller/Extras/Brackets.csv"_s);
    // The group index lists Brackets; the copy test checks when this file travels with a group.
    m_workspace->write("Roller/Extras/_info.csv"_s, "group,required,multiple,notes\nBrackets,y,,\n");
    m_workspace->write("Roller/Extras/Prices/Pelmets.csv"_s);
    QDir().mkpath(m_workspace->products() + "Vertical/Ranges"_s);
    QDir().mkpath(m_workspace->products() + "Vertical/Prices"_s);
    QDir().mkpath(m_workspace->products() + "Vertical/Extras"_s);
}

void TestCatalogueEditor::cleanup()
{
    m_editor.reset();
    m_workspace.reset();
}

void TestCatalogueEditor::listing_data()
{
    // Kinds are kept as int in the table and cast back to Kind in listing.
    QTest::addColumn<int>("kind");
    QTest::addColumn<QStringList>("expected");

    // Folders first, then tables, each in path order.
    QTest::newRow("ranges") << int(Kind::Ranges)
                            << QStringList { "Products/Roller/"_s, "Products/Roller/Ranges/"_s, "Products/Vertical/"_s,
                                   "Products/Vertical/Ranges/"_s, "Products/Roller/Ranges/Fabrics.csv"_s };
    // Only .csv tables are listed, so "setting.ini" does not appear among the prices.
    QTest::newRow("product prices") << int(Kind::ProductPrices)
                                    << QStringList { "Products/Roller/"_s, "Products/Roller/Prices/"_s,
                                           "Products/Vertical/"_s, "Products/Vertical/Prices/"_s,
                                           "Products/Roller/Prices/Band A.csv"_s };
    // The group index "_info.csv" and the contents of Extras/Prices are left out of the extras
    // listing.
    QTest::newRow("extras") << int(Kind::Extras)
                            << QStringList { "Products/Roller/"_s, "Products/Roller/Extras/"_s, "Products/Vertical/"_s,
                                   "Products/Vertical/Extras/"_s, "Products/Roller/Extras/Brackets.csv"_s };
    // Every extras folder offers its Prices folder, even one that does not exist yet.
    QTest::newRow("extras prices") << int(Kind::ExtrasPrices)
                                   << QStringList { "Products/Roller/Extras/"_s, "Products/Roller/Extras/Prices/"_s,
                                          "Products/Vertical/Extras/"_s, "Products/Vertical/Extras/Prices/"_s,
                                          "Products/Roller/Extras/Brackets.csv"_s,
                                          "Products/Roller/Extras/Prices/Pelmets.csv"_s };
}

void TestCatalogueEditor::listing()
{
    QFETCH(int, kind);
    QFETCH(QStringList, expected);
    // The whole list is compared, so order counts as well as content.
    QCOMPARE(m_editor->paths(Kind(kind)), expected);
}

void TestCatalogueEditor::sourcesAndDestinations()
{
    // Tables are sources and kind folders are destinations, and only for the kind whose folder
    // they sit in.
    QVERIFY(CatalogueEditor::isSource("Products/Roller/Ranges/Fabrics.csv"_s, Kind::Ranges));
    QVERIFY(!CatalogueEditor::isSource("Products/Roller/Ranges/"_s, Kind::Ranges));
    QVERIFY(CatalogueEditor::isDestination("Products/Vertical/Ranges/"_s, Kind::Ranges));
    QVERIFY(!CatalogueEditor::isDestination("Products/Vertical/Prices/"_s, Kind::Ranges));
    // An extras price table is a source only from Extras/Prices, even though a group table in
    // Extras is listed for this kind too.
    QVERIFY(CatalogueEditor::isSource("Products/Roller/Extras/Prices/Pelmets.csv"_s, Kind::ExtrasPrices));
    QVERIFY(!CatalogueEditor::isSource("Products/Roller/Extras/Brackets.csv"_s, Kind::ExtrasPrices));
    QVERIFY(CatalogueEditor::isSource("Products/Roller/Extras/Brackets.csv"_s, Kind::Extras));
    QVERIFY(CatalogueEditor::isDestination("Products/Roller/Extras/Prices/"_s, Kind::ExtrasPrices));
    // The root folder and the three kind folder names are reserved; a product name is not.
    for (const QString &name : { "Products"_s, "Ranges"_s, "Prices"_s, "Extras"_s })
        QVERIFY(CatalogueEditor::isReservedName(name));
    QVERIFY(!CatalogueEditor::isReservedName("Roller"_s));
}

void TestCatalogueEditor::checkCopy_data()
{
    QTest::addColumn<QString>("source");
    QTest::addColumn<QString>("destination");
    QTest::addColumn<int>("check");

    QTest::newRow("ok") << "Products/Roller/Ranges/Fabrics.csv"_s
                        << "Products/Vertical/Ranges/"_s << int(CatalogueEditor::CopyCheck::Ok);
    // Copying a table into the folder it already lives in is reported as the same folder.
    QTest::newRow("same product and folder")
        << "Products/Roller/Ranges/Fabrics.csv"_s
        << "Products/Roller/Ranges/"_s << int(CatalogueEditor::CopyCheck::SameFolder);
    QTest::newRow("source too short") << "Products/"_s
                                      << "Products/Vertical/Ranges/"_s
                                      << int(CatalogueEditor::CopyCheck::InvalidSource);
    // Without a trailing "/" the path is neither a table nor a folder, so the pair is refused.
    QTest::newRow("source is a product") << "Products/Roller/Ranges"_s
                                         << "Products/Vertical/Ranges/"_s
                                         << int(CatalogueEditor::CopyCheck::InvalidPaths);
    // A product folder is not a destination; a kind folder inside it must be named.
    QTest::newRow("destination is a product")
        << "Products/Roller/Ranges/Fabrics.csv"_s
        << "Products/Vertical/"_s << int(CatalogueEditor::CopyCheck::InvalidPaths);
}

void TestCatalogueEditor::checkCopy()
{
    QFETCH(QString, source);
    QFETCH(QString, destination);
    QFETCH(int, check);
    QCOMPARE(int(CatalogueEditor::checkCopy(source, destination)), check);
}

void TestCatalogueEditor::itemsAndRenamedPaths_data()
{
    QTest::addColumn<QString>("path");
    QTest::addColumn<int>("type");
    QTest::addColumn<QString>("name");
    QTest::addColumn<QString>("renamed");

    // renamedPath swaps only the last name. A product keeps its trailing "/", and a table keeps
    // its ".csv" extension and folder.
    QTest::newRow("product") << "Products/Roller/"_s << int(Item::Product) << "Roller"_s
                             << "Products/New/"_s;
    QTest::newRow("range set") << "Products/Roller/Ranges/Fabrics.csv"_s << int(Item::RangeSet) << "Fabrics"_s
                               << "Products/Roller/Ranges/New.csv"_s;
    QTest::newRow("band") << "Products/Roller/Prices/Band A.csv"_s << int(Item::Band) << "Band A"_s
                          << "Products/Roller/Prices/New.csv"_s;
    QTest::newRow("extras group") << "Products/Roller/Extras/Brackets.csv"_s << int(Item::ExtrasGroup) << "Brackets"_s
                                  << "Products/Roller/Extras/New.csv"_s;
    QTest::newRow("extras price table") << "Products/Roller/Extras/Prices/Pelmets.csv"_s << int(Item::ExtrasPriceTable)
                                        << "Pelmets"_s
                                        << "Products/Roller/Extras/Prices/New.csv"_s;
    // Kind folders and files below a kind folder are Other, and renamedPath leaves them unchanged.
    QTest::newRow("kind folder") << "Products/Roller/Ranges/"_s << int(Item::Other) << QString()
                                 << "Products/Roller/Ranges/"_s;
    QTest::newRow("deeper file") << "Products/Roller/Ranges/Old/Fabrics.csv"_s << int(Item::Other) << "Fabrics"_s
                                 << "Products/Roller/Ranges/Old/Fabrics.csv"_s;
}

void TestCatalogueEditor::itemsAndRenamedPaths()
{
    QFETCH(QString, path);
    QFETCH(int, type);
    QFETCH(QString, name);
    QFETCH(QString, renamed);
    const Item item = CatalogueEditor::itemAt(path);
    QCOMPARE(int(item.type), type);
    // Product and name are checked only for recognised items; the "deeper file" row still gives a
    // name of "Fabrics" that is not compared.
    if (type != int(Item::Other)) {
        QCOMPARE(item.product, "Roller"_s);
        QCOMPARE(item.name, name);
    }
    QCOMPARE(CatalogueEditor::renamedPath(path, "New"_s), renamed);
}

void TestCatalogueEditor::copyBringsSettingsAlong()
{
    // A band goes to a product without price settings: the settings come along.
    QString error;
    // The error text is passed to QVERIFY2 so a failed copy shows the reason.
    QVERIFY2(m_editor->copy("Products/Roller/Prices/Band A.csv"_s, "Products/Vertical/Prices/"_s, &error),
        qPrintable(error));
    QCOMPARE(m_workspace->read("Vertical/Prices/Band A.csv"_s), m_workspace->read("Roller/Prices/Band A.csv"_s));
    // Vertical had no price settings, so the band's section is copied into a new setting.ini.
    QCOMPARE(m_workspace->ini("Vertical/Prices/setting.ini"_s, "band_Band A/change"_s).toString(), "5.00"_s);

    // ... but a product with settings of its own keeps them.
    m_workspace->write("Other/Prices/setting.ini"_s, "[all_bands]\nmarkup=10.00\n");
    QVERIFY(m_editor->copy("Products/Roller/Prices/Band A.csv"_s, "Products/Other/Prices/"_s));
    // The band's change is not merged into settings that already exist, and their own keys remain.
    QVERIFY(!m_workspace->ini("Other/Prices/setting.ini"_s, "band_Band A/change"_s).isValid());
    QCOMPARE(m_workspace->ini("Other/Prices/setting.ini"_s, "all_bands/markup"_s).toString(), "10.00"_s);

    // The group index comes with an extras group only when the destination has none.
    QVERIFY(m_editor->copy("Products/Roller/Extras/Brackets.csv"_s, "Products/Vertical/Extras/"_s));
    QCOMPARE(m_workspace->read("Vertical/Extras/_info.csv"_s), m_workspace->read("Roller/Extras/_info.csv"_s));
    m_workspace->write("Other/Extras/_info.csv"_s, "group,required,multiple,notes\n");
    QVERIFY(m_editor->copy("Products/Roller/Extras/Brackets.csv"_s, "Products/Other/Extras/"_s));
    QCOMPARE(m_workspace->read("Other/Extras/_info.csv"_s), QByteArray("group,required,multiple,notes\n"));

    // Extras price tables go into a Prices folder that is made for them; ranges bring nothing.
    QVERIFY(m_editor->copy("Products/Roller/Extras/Prices/Pelmets.csv"_s, "Products/Vertical/Extras/Prices/"_s));
    QVERIFY(m_workspace->exists("Vertical/Extras/Prices/Pelmets.csv"_s));
    QVERIFY(!m_workspace->exists("Vertical/Extras/Prices/setting.ini"_s));
    QVERIFY(m_editor->copy("Products/Roller/Ranges/Fabrics.csv"_s, "Products/Vertical/Ranges/"_s));
    // Copying a range set adds only its table to the destination folder.
    QCOMPARE(
        QDir(m_workspace->products() + "Vertical/Ranges"_s).entryList(QDir::Files), QStringList { "Fabrics.csv"_s });
}

void TestCatalogueEditor::copyReplacesWholeAndReportsErrors()
{
    // The old file is longer than the source, so an exact match afterwards shows the copy replaced
    // it whole instead of writing over its start.
    m_workspace->write("Vertical/Ranges/Fabrics.csv"_s, "Range,Colour\nold,old\nold,old\nold,old\n");
    // copiedPath gives the path the copy will take, so the caller can ask before overwriting.
    QVERIFY(m_editor->exists(
        CatalogueEditor::copiedPath("Products/Roller/Ranges/Fabrics.csv"_s, "Products/Vertical/Ranges/"_s)));
    QVERIFY(m_editor->copy("Products/Roller/Ranges/Fabrics.csv"_s, "Products/Vertical/Ranges/"_s));
    QCOMPARE(m_workspace->read("Vertical/Ranges/Fabrics.csv"_s), m_workspace->read("Roller/Ranges/Fabrics.csv"_s));

    // The system's own reason comes back: here a folder stands where the copy should go.
    QDir().mkpath(m_workspace->products() + "Other/Ranges/Fabrics.csv/inside"_s);
    QString error;
    QVERIFY(!m_editor->copy("Products/Roller/Ranges/Fabrics.csv"_s, "Products/Other/Ranges/"_s, &error));
    QVERIFY(!error.isEmpty());
    // The reason holds no catalogue path.
    QVERIFY(!error.contains("Products/Other"_s));

    // A source gone from the disk copies nothing.
    QFile::remove(m_workspace->products() + "Roller/Ranges/Fabrics.csv"_s);
    QVERIFY(!m_editor->copy("Products/Roller/Ranges/Fabrics.csv"_s, "Products/Vertical/Ranges/"_s, &error));
    QVERIFY(!error.isEmpty());
}

void TestCatalogueEditor::removeWithSettings()
{
    // Notes in prod.ini and the extras group's own pricing are the settings that removal should
    // clear, beside the shared all_bands values that must stay.
    m_workspace->write("Roller/prod.ini"_s, "[notes]\nFabrics=Measure twice\n");
    m_workspace->write(
        "Roller/Extras/Prices/setting.ini"_s, "[xg_Brackets]\nmarkup=10.00\n[all_bands]\nmarkup=20.00\n");

    // Removing a band deletes its table and its "band_" section in the price settings.
    QCOMPARE(m_editor->remove("Products/Roller/Prices/Band A.csv"_s), CatalogueEditor::RemoveResult::Removed);
    QVERIFY(!m_workspace->exists("Roller/Prices/Band A.csv"_s));
    QVERIFY(!m_workspace->ini("Roller/Prices/setting.ini"_s, "band_Band A/change"_s).isValid());

    // Removing a range set deletes its notes from the product ini.
    QCOMPARE(m_editor->remove("Products/Roller/Ranges/Fabrics.csv"_s), CatalogueEditor::RemoveResult::Removed);
    QVERIFY(!m_workspace->ini("Roller/prod.ini"_s, "notes/Fabrics"_s).isValid());

    // Removing an extras group clears its "xg_" section and leaves the product-level extras
    // pricing.
    QCOMPARE(m_editor->remove("Products/Roller/Extras/Brackets.csv"_s), CatalogueEditor::RemoveResult::Removed);
    QVERIFY(!m_workspace->ini("Roller/Extras/Prices/setting.ini"_s, "xg_Brackets/markup"_s).isValid());
    QCOMPARE(m_workspace->ini("Roller/Extras/Prices/setting.ini"_s, "all_bands/markup"_s).toString(), "20.00"_s);

    QCOMPARE(m_editor->remove("Products/Roller/Extras/Prices/Pelmets.csv"_s), CatalogueEditor::RemoveResult::Removed);
    QVERIFY(!m_workspace->exists("Roller/Extras/Prices/Pelmets.csv"_s));
    // A second removal of the same table reports Missing rather than Failed.
    QCOMPARE(m_editor->remove("Products/Roller/Extras/Prices/Pelmets.csv"_s), CatalogueEditor::RemoveResult::Missing);
}

void TestCatalogueEditor::pathsStayInsideTheCatalogue_data()
{
    QTest::addColumn<QString>("path");
    QTest::addColumn<bool>("inside");

    QTest::newRow("table") << "Products/Roller/Ranges/Fabrics.csv"_s << true;
    // Extras/Prices does not exist for Vertical, yet a path inside the catalogue is accepted
    // before it is created.
    QTest::newRow("new folder") << "Products/Vertical/Extras/Prices/"_s << true;
    QTest::newRow("climbing out") << "Products/Roller/../../account.ini"_s << false;
    // Single-dot steps, empty steps, backslashes and drive steps are refused outright, not tidied
    // into a plain path.
    QTest::newRow("dot step") << "Products/./Roller/"_s << false;
    QTest::newRow("empty step") << "Products//Roller/"_s << false;
    QTest::newRow("backslash") << "Products/Roller\\..\\..\\account.ini"_s << false;
    QTest::newRow("drive") << "Products/C:/Windows/"_s << false;
    QTest::newRow("not the catalogue") << "Cfg/values.cfg"_s << false;
}

void TestCatalogueEditor::pathsStayInsideTheCatalogue()
{
    QFETCH(QString, path);
    QFETCH(bool, inside);
    QString reason;
    // An empty result always comes with a reason; an accepted path is absolute under the
    // workspace's product folder.
    const QString absolute = m_editor->absolute(path, &reason);
    QCOMPARE(!absolute.isEmpty(), inside);
    QCOMPARE(reason.isEmpty(), inside);
    if (inside)
        QVERIFY(absolute.startsWith(m_workspace->products()));
}

void TestCatalogueEditor::symbolicLinksOutsideAreRefused()
{
    // One link points at a file outside the catalogue, the other at a folder outside it.
    const QString outside = m_workspace->writeFile(m_workspace->path() + "/outside/Secret.csv"_s, "keep");
    QVERIFY(QFile::link(outside, m_workspace->products() + "Roller/Ranges/Linked.csv"_s));
    QVERIFY(QFile::link(m_workspace->path() + "/outside"_s, m_workspace->products() + "Linked"_s));

    // The listing still shows the linked file; the refusal happens when a file operation is
    // attempted.
    QVERIFY(CatalogueEditor::filtered(CataloguePaths::list(m_workspace->products()), Kind::Ranges)
                .contains("Products/Roller/Ranges/Linked.csv"_s));
    QString reason;
    QCOMPARE(m_editor->remove("Products/Roller/Ranges/Linked.csv"_s, &reason), CatalogueEditor::RemoveResult::Failed);
    QVERIFY(!reason.isEmpty());
    // Copying from a linked file and copying into a linked folder are both refused, and a new path
    // under the linked folder does not resolve.
    QVERIFY(!m_editor->copy("Products/Roller/Ranges/Linked.csv"_s, "Products/Vertical/Ranges/"_s));
    QVERIFY(!m_editor->copy("Products/Roller/Ranges/Fabrics.csv"_s, "Products/Linked/"_s));
    QVERIFY(m_editor->absolute("Products/Linked/New/"_s).isEmpty());
    // The outside file keeps its content and nothing was copied into the outside folder, so no
    // refused operation reached past the links.
    QCOMPARE(m_workspace->readFile(outside), QByteArray("keep"));
    QVERIFY(!QFileInfo::exists(m_workspace->path() + "/outside/Fabrics.csv"_s));
}

ULVO_TEST_MAIN(TestCatalogueEditor)
#include "tst_catalogueeditor.moc"
