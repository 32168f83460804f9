#pragma once

#include <QDateTime>
#include <QList>
#include <QMap>
#include <QString>
#include <QStringList>

// The catalogue archives this computer has published, kept so the retailer can see what the
// tablets received, compare it with the catalogue now and bring it back through the import.
//
// Copies live in the folder "PublishHistory" of the account folder (beside "Products" and "Cfg",
// so neither an export nor a settings upload takes them), named "V3UlvoData_" + local date and
// time as yyyyMMdd_HHmmss + ".zip", each with a "<name>.sha256" file holding the SHA-256 of its
// bytes. The newest Kept copies are kept; recording one more removes the oldest.
//
// An archive is damaged when its bytes no longer match the recorded checksum, its directory
// cannot be read, it holds an entry that could not be unpacked safely, or (checked by verify)
// an entry's data does not match its own checksum. Damaged archives are listed as such and are
// never compared or imported.
class PublishHistory
{
public:
    static constexpr int Kept = 10;

    struct Entry
    {
        QString path; // absolute
        QDateTime published; // local time
        qint64 size = 0; // bytes
        int products = 0; // -1 when the archive's directory cannot be read
        bool damaged = false;
        QString problem; // why it is damaged
    };

    // Cells of one table that differ.
    struct TableChange
    {
        QString path; // "Products/<product>/..."
        int cells = 0;
    };

    // What differs between a published archive and the catalogue now.
    struct Comparison
    {
        bool ok = false; // false: the archive could not be read (errorText says why)
        QString errorText;
        QStringList productsAdded; // in the catalogue now, not in the archive
        QStringList productsRemoved; // in the archive, not in the catalogue now
        QStringList productsChanged; // in both, with some file that differs
        QStringList tablesAdded; // "Products/..." paths of tables ("*.csv")
        QStringList tablesRemoved;
        QList<TableChange> tablesChanged;
        QStringList settingsChanged; // other files ("prod.ini", "setting.ini"...) added, removed or changed
        int cellsChanged() const;
        bool same() const;
    };

    explicit PublishHistory(const QString &accountFolder);

    // The folder of the copies, ending in "/".
    QString folder() const;

    // Keeps a copy of a catalogue archive that was just published; the oldest copies beyond Kept
    // are removed. On failure (nothing is kept then) sets errorText and returns false.
    bool record(const QString &archivePath, QString *errorText = nullptr,
        const QDateTime &when = QDateTime::currentDateTime()) const;

    // The copies, newest first. Reads each archive's directory and checksum, not its data.
    QList<Entry> entries() const;

    // Reads every entry of an archive and checks its data; true when the whole archive can be
    // unpacked. problem says what is wrong otherwise.
    static bool verify(const QString &archive, QString *problem = nullptr);

    // The files of the catalogue as an upload takes them: every "*.csv" and "*.ini" file below
    // the product folder, by archive entry name ("Products/<product>/..."), with its path; the
    // products excluded from publishing are left out.
    static QMap<QString, QString> catalogueFiles(const QString &productFolder);

    // Compares an archive with the files of the catalogue now (catalogueFiles). Prices are
    // compared as numbers, so "100" and "100.00" are the same price.
    static Comparison compare(const QString &archive, const QMap<QString, QString> &current);

private:
    QString m_folder;
};
