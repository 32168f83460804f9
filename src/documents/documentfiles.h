#pragma once

#include "documents/templatemerge.h"

#include <QString>
#include <QStringList>

// The document files of an account's Cfg folder:
//   "quote.html" / "job.html"  the templates (UTF-8), provided with the installation;
//   "quote.ini" / "job.ini"    the field values (INI, top-level keys = field names);
//   "quote.m" / "job.m"        the merged documents the mobile app prints, written in the
//                              system's local 8-bit encoding and replaced whole.
// The templates stay on this computer; the merged documents travel with the settings.
namespace Documents {

struct DocumentFiles
{
    QString values; // the field values
    QString templateFile;
    QString merged; // the document for the mobile app
};

// The files of a document in a Cfg folder (ending in "/").
DocumentFiles documentFiles(const QString &cfgFolder, Document document);

// The field values of an INI file in the settings library's key order (alphabetical). A missing
// or unreadable file gives none (ok false). A value the INI format reads as a list (an unquoted
// comma) is joined again with ", ".
FieldValues readFieldValues(const QString &iniPath, bool *ok = nullptr);

// Stores one field value and writes the file at once (whole: a new file renamed over the old
// one). False, with the reason, when it could not be written.
bool writeFieldValue(const QString &iniPath, const QString &name, const QString &value, QString *errorText);

// Sets "vr_b" of the mobile settings ("values.cfg" in the Cfg folder) to "Yes" or "No" and
// writes the file at once.
bool setVatRegistered(const QString &cfgFolder, bool registered, QString *errorText);
// Sets "vr_b" from the quote's "BusinessVatNum": "Yes" when it is not empty.
bool updateVatRegisteredFromQuote(const QString &cfgFolder, QString *errorText);

// A document read from its files and merged.
struct LoadedDocument
{
    FieldValues values;
    MergedDocument merged;
    bool templateRead = false; // false: the template is missing or unreadable (logged)
    bool valuesRead = false; // false: the field values are missing or unreadable (logged)
};
LoadedDocument loadDocument(const QString &cfgFolder, Document document, const MergeOptions &options);

// Whether a worksheet shows prices: the account setting "jobPrices" (default true).
bool worksheetShowsPrices();

// Writes the merged document for the mobile app ("quote.m" or "job.m"); a worksheet without
// prices loses its pricing sections. When the template or the field values cannot be read the
// old document is kept (a broken document would replace the retailer's quote) and a warning is
// logged; that is not a failure. False, with the text to show the user, when the document could not be written.
bool generateDocument(const QString &cfgFolder, Document document, bool worksheetPrices, QString *errorText);
// Both documents; every failure's text is appended to errors.
bool generateDocuments(const QString &cfgFolder, bool worksheetPrices, QStringList *errors);

// Regenerates "quote.m" and "job.m" of the open account after its templates or field values
// changed (for example after an update of the installation), without any window. Failures are
// logged and returned as the texts to show the user.
bool regenerateDocuments(QStringList *errors = nullptr);

} // namespace Documents
