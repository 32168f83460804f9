#pragma once

#include "exchange/ziputils.h"

#include <QCoreApplication>
#include <QList>
#include <QSet>
#include <QString>
#include <QStringList>
#include <QVector>

#include <functional>
#include <memory>

class QTemporaryDir;

// Importing a catalogue file (".ulz") into the open account.
//
// The file is unpacked into a temporary folder of its own (removed with this object). Its
// tables below "Products/" are offered item by item; an item is named by its path in the file
// ("Products/Roller/Prices/Band A.csv", folders ending in "/"). Importing moves the chosen files
// into the account's products folder ("Products/" of the file stands for the products folder,
// whatever its name), creating product folders with their standard subfolders as needed. A
// product folder brings its "prod.ini"; a Prices or Extras folder brings its price settings
// ("setting.ini") unless % price changes are left out. Existing files are kept unless Replace
// is chosen; a replaced file is swapped for the new one in one step, never emptied first.
//
// Nothing here talks to the user: results carry the texts to show, and the settings question is
// the caller's to ask (settingsOffer, then importSettings). The whole import is two calls with
// progress and cancel callbacks: unpack(), which fills the tree to choose from, and run() with
// the choices, whose outcome says what to show and whether the import is over.
//
// An archive made by another zip tool from the account folder itself (entries below one
// top-level folder that holds "Products/") is read the same way.
//
// Before anything is written, every entry name of the archive is checked ("\" is read as a
// folder separator, as older Windows tools write it): a name that could lead outside the
// temporary folder (".." parts, absolute paths, drive letters), or a link entry, refuses the
// whole file; so does an archive beyond the size limits of ZipLimits or one that claims more
// data than the temporary location has room for.
class CatalogueImport
{
    Q_DECLARE_TR_FUNCTIONS(CatalogueImport)

public:
    enum class UnpackStatus {
        Unpacked,
        NoTemporaryFolder, // the temporary folder could not be created
        Unreadable, // not a zip archive, damaged, or holding nothing
        UnsafeEntries, // an entry could lead outside the temporary folder
        TooLarge, // the claimed content does not fit in the temporary location
        BeyondLimits, // it claims more than a catalogue file can hold
        BadEntries, // too many entries, or two for one file (unpackProblem() says which)
        Cancelled, // the progress callback stopped the unpacking
    };

    // One item of the offered tree, in the order the file holds them (parents first).
    struct TreeEntry
    {
        QString itemPath; // "Products/", "Products/Roller/", "Products/Roller/Prices/Band A.csv"
        QString name; // shown name: folder name, or table name without ".csv"
        QString parentPath; // empty for the top item
        bool folder = false;
    };

    // Something that went wrong with one item, worded for a critical message box.
    struct Failure
    {
        QString title;
        QString text;
    };

    struct ItemResult
    {
        QStringList imported; // base names of the files moved in
        QStringList importedItems; // their item paths, in the order they were moved in
        QStringList replaced; // base names of the existing files they replaced
        bool stopped = false; // a product or destination folder could not be created
        bool cancelled = false; // the progress callback stopped it; importedItems is what is in
        QList<Failure> failures; // in the order they happened; the last one stopped the import
                                 // when stopped is set
    };

    // What the file's settings ask of the caller after an import.
    enum class SettingsOffer {
        None, // the file has no settings for this account to take
        OtherAccount, // the settings are for another account (or name none): tell the user
        Ask, // ask whether to overwrite the account's settings (settingsQuestion)
    };

    // The paths of the open account are taken now (products folder, Cfg folder, account).
    // How far the unpacking (bytes) or the import (items) is; the total may grow.
    using Progress = std::function<void(quint64 done, quint64 total)>;
    // Asked after each report of progress; true stops the unpacking or the import there.
    using Cancel = std::function<bool()>;

    // What the user chose to import.
    struct Choices
    {
        QStringList workList; // item paths of the fully checked items, in tree order
        bool excludePriceChanges = false; // leave out the file's % price changes ("setting.ini")
        bool replace = false; // replace existing items
    };

    // The outcome of a run, worded for the user.
    struct Outcome
    {
        enum class Status {
            NothingChosen, // an empty work list: nothing happens
            Imported, // items went in: the import is over (the dialog closes)
            NothingImported, // nothing went in (existing items kept without Replace)
            Stopped, // a folder could not be created; what went in before stays
            Cancelled, // the cancel callback stopped it; what went in before stays
        };
        Status status = Status::NothingChosen;
        QList<Failure> failures; // critical messages, in the order they happened
        QString summary; // the information to show afterwards; empty: none
        SettingsOffer settingsOffer = SettingsOffer::None; // Imported: what to do about the settings
        ItemResult items;

        bool finished() const { return status == Status::Imported; }
    };

    explicit CatalogueImport(const QString &filePath);
    ~CatalogueImport();
    CatalogueImport(const CatalogueImport &) = delete;
    CatalogueImport &operator=(const CatalogueImport &) = delete;

    QString filePath() const { return m_filePath; }

    // Creates the temporary folder and unpacks the file into it. Shows nothing; the progress
    // callback hears how far the unpacking is (bytes), and the cancel callback may stop it.
    UnpackStatus unpack(const Progress &progress = Progress(), const Cancel &cancel = Cancel());
    // Why the last unpack() refused the file's entries (BadEntries), worded for the user.
    QString unpackProblem() const { return m_unpackProblem; }
    // The text the user sees when unpacking fails; `problem` is unpackProblem().
    static QString unpackErrorText(UnpackStatus status, const QString &filePath, const QString &problem = QString());

    QString temporaryFolder() const;
    QVector<TreeEntry> treeEntries() const { return m_tree; }
    // The file holds "account.ini" / "Cfg/values.cfg" at its top.
    bool hasAccountFile() const { return m_hasAccountFile; }
    bool hasSettingsValues() const { return m_hasSettingsValues; }

    // Called before each item with the items done so far and the current length of the work
    // list (which grows), and once more at the end; returning false stops the import there.
    using ImportProgress = std::function<bool(int done, int total)>;

    // Moves the items of the work list (item paths; folders end in "/") into the catalogue.
    // The list grows while it is worked through (a product's "prod.ini", price settings).
    // A folder that cannot be created stops the import, other failures skip the item; each is
    // in the result's failures. The time taken grows in step with the number of items.
    ItemResult importItems(const QStringList &workList, bool excludePriceChanges, bool replace,
        const ImportProgress &progress = ImportProgress());

    // Imports the chosen items and works out what the user is told: the failures, then the
    // counts (or which items went in before a cancel, or that nothing went in). Only a run that
    // imported something finishes the import: it stores the "exclude % price changes" choice
    // and says what to do about the file's settings.
    Outcome run(const Choices &choices, const Progress &progress = Progress(), const Cancel &cancel = Cancel());

    // What the import has changed so far, for the caller to read again: catalogue items moved
    // in (by any run), the settings folder copied.
    bool catalogueChanged() const { return !m_moved.isEmpty(); }
    bool settingsImported() const { return m_settingsImported; }

    // The texts of the outcome: the counts ("Number of items imported: ..."), and the text for
    // an import that moved nothing in.
    static QString countsText(const ItemResult &result, bool replace);
    static QString nothingImportedText(bool replace);
    // The text for an import the user cancelled: which items did go in, and the counts.
    static QString cancelledText(const ItemResult &result, bool replace);

    // The file's settings folder goes only to the account it was made for, and only when the
    // user agrees: settingsOffer() says what to do, otherAccountText() is the text for
    // OtherAccount, settingsQuestion() the question for Ask; on Yes importSettings() copies the
    // folder over the account's Cfg folder (false, with the reason when copying failed; false
    // without a reason when the offer was not Ask).
    SettingsOffer settingsOffer() const;
    QString otherAccountText() const;
    static QString settingsQuestion();
    bool importSettings(QString *errorText = nullptr);

    // The last state of "exclude % price changes" ("import/pcntChanges").
    static bool excludePriceChangesSetting();
    static void storeExcludePriceChangesSetting(bool exclude);

private:
    QString sourceOf(const QString &itemPath) const;
    QString destinationOf(const QString &itemPath) const;
    QString fileAccount() const;
    void scanUnpacked(const QStringList &written);

    QString m_filePath;
    QString m_productFolder;
    QString m_cfgFolder;
    QString m_account;
    std::unique_ptr<QTemporaryDir> m_temporary;
    QString m_root; // the folder of the unpacked file that holds "Products/", ending in "/"
    QVector<TreeEntry> m_tree;
    QString m_unpackProblem;
    bool m_hasAccountFile = false;
    bool m_hasSettingsValues = false;
    QSet<QString> m_moved; // items already moved in by an earlier run of this import
    bool m_settingsImported = false;
};
