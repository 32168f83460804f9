#pragma once

#include <QString>

// Creating a new price table (price band) file in a product's Prices folder. A grid table is
// created empty (it is then filled by pasting); a square-metre table is created complete: a
// heading row and one "Price" row with the price per square metre and the minimum price. The
// first table of a product also fixes whether its base prices are trade or retail prices.
namespace NewPriceTable {

enum class Minimum {
    None, // no minimum: the minimum price is 0
    Price, // a minimum price given directly
    Size, // a minimum width and drop: the minimum price is the price of that area
};

struct SquareMetreTable
{
    double price = 0; // per square metre
    Minimum minimum = Minimum::None;
    double minimumPrice = 0; // Minimum::Price
    int minimumWidth = 1000; // Minimum::Size, millimetres
    int minimumDrop = 1000; // Minimum::Size, millimetres
};

// The file text of a square-metre table (no line break after the last row).
QString squareMetreText(const SquareMetreTable &table);

// The settings file of a Prices folder: "<Prices folder>/setting.ini".
QString settingsFile(const QString &pricesFolder);

// True when the product's Prices folder has no settings file or no price table yet: the trade
// or retail choice is then asked for.
bool isFirstTable(const QString &pricesFolder);

// The file of a table: "<Prices folder>/<name>.csv".
QString tableFile(const QString &pricesFolder, const QString &name);

enum class CreateResult { Created, Exists, CreateFailed, WriteFailed };
// Creates the table file with the given content (written whole or not at all; the folder is
// made when missing). An existing file is never touched. errorText gets the system's reason.
CreateResult createTableFile(
    const QString &pricesFolder, const QString &name, const QByteArray &content, QString *errorText = nullptr);

// Stores the product settings of a new table in the Prices folder's settings file: the price
// kind when it was asked for (writeTrade), and the square-metre flag (set for square-metre
// tables, removed for grids). False (reason in errorText) when the file cannot be written.
bool saveTableSettings(
    const QString &pricesFolder, bool writeTrade, bool trade, bool squareMetre, QString *errorText = nullptr);

} // namespace NewPriceTable
