#pragma once

#include <QString>
#include <QStringList>

// The measure types of one product, kept in the product's "prod.ini":
//   "measures"          the product's own measure types, in the order the mobile app shows them;
//   "incStdMeasures_b"  whether the default measure types of the mobile settings are offered too
//                       (false when missing).
// Each change is written at once, as a whole new file that replaces the old one only when
// complete; the file and its folder are created by the first change. A write that fails leaves
// the stored values as they were and hands out the standard write-failure text.
class ProductMeasures
{
public:
    // iniFile: the product's "prod.ini".
    explicit ProductMeasures(const QString &iniFile);
    // The "prod.ini" of a product folder (with or without a trailing "/").
    static QString iniFileOf(const QString &productFolder);

    QString fileName() const { return m_fileName; }

    QStringList measures() const;
    bool includeStandard() const;

    bool setMeasures(const QStringList &measures, QString *errorText = nullptr);
    bool setIncludeStandard(bool include, QString *errorText = nullptr);
    // Removes the first stored entry equal to text (exact comparison) and stores the rest.
    // Nothing is written when no entry matches.
    bool removeMeasure(const QString &text, QString *errorText = nullptr);

    // --- The editing rules, on a list as shown ---
    // Appends the trimmed text unless it is empty or already in the list, compared without
    // regard to letter case. Returns whether the list changed.
    static bool addTo(QStringList &list, const QString &text);
    // Replaces the entry at row with the trimmed text unless that is empty or row is not in the
    // list. Entries equal to it elsewhere in the list stay. Returns whether the list changed.
    static bool replaceIn(QStringList &list, int row, const QString &text);

private:
    QString m_fileName;
};
