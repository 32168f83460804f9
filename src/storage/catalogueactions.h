#pragma once

#include "storage/catalogue.h"

#include <QCoreApplication>
#include <QString>

// The file work behind the catalogue management of the main window: creating, renaming and
// removing products, price tables, range sets and extras groups, with the settings that belong
// to them moved or removed alongside. Each operation returns false with a reason in errorText;
// the window decides what to tell the user.
class CatalogueActions
{
    Q_DECLARE_TR_FUNCTIONS(CatalogueActions)

public:
    explicit CatalogueActions(const Catalogue &catalogue);

    enum class CreateResult { Created, Exists, Failed };

    // A product is a folder holding "Ranges", "Prices" and "Extras".
    CreateResult createProduct(const QString &name, QString *errorText = nullptr) const;
    bool renameProduct(const QString &from, const QString &to, QString *errorText = nullptr) const;
    bool removeProduct(const QString &name, QString *errorText = nullptr) const;

    // Deletes the band file now and its "band_" settings.
    bool removeBand(const QString &product, const QString &band, QString *errorText = nullptr) const;
    bool renameBand(const QString &product, const QString &from, const QString &to, QString *errorText = nullptr) const;

    // Creates a new table file holding only its heading row; fails when the file exists.
    bool createTable(const QString &path, const QString &headingRow, QString *errorText = nullptr) const;

    bool renameRangeSet(
        const QString &product, const QString &from, const QString &to, QString *errorText = nullptr) const;
    bool removeRangeSet(const QString &product, const QString &name, QString *errorText = nullptr) const;

    bool renameExtrasGroup(
        const QString &product, const QString &from, const QString &to, QString *errorText = nullptr) const;
    bool removeExtrasGroup(const QString &product, const QString &name, QString *errorText = nullptr) const;

    // The row of an extras group in the group index ("_info.csv").
    struct GroupInfo
    {
        bool required = false;
        bool multiple = false;
        QString notes;
    };
    GroupInfo groupInfo(const QString &product, const QString &group) const;
    bool setGroupInfo(
        const QString &product, const QString &group, const GroupInfo &info, QString *errorText = nullptr) const;

    // Whether new range sets of a product get the pattern columns ("Pattern Direction",
    // "Turnable"): products whose name holds the word "roller" in lower case.
    static bool hasPatternColumns(const QString &product);

    const Catalogue &catalogue() const { return m_catalogue; }

private:
    Catalogue m_catalogue;
};
