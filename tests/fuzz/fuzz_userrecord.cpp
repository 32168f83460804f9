// The account users' records: any deciphered record reads without harm, and one read and written
// again by the program reads back to the same user (when the local encoding, in which records
// are written, can hold the user's name).
#include "cloud/accountusers.h"

#include <QByteArray>

#include <cstdlib>

extern "C" int LLVMFuzzerTestOneInput(const uint8_t *data, size_t size)
{
    const QByteArray plain(reinterpret_cast<const char *>(data), int(size));
    AccountUsers::Record record;
    if (!AccountUsers::parseRecord(plain, &record))
        return 0;
    AccountUsers::registrationText(record.registration);

    bool numbered = false;
    const int index = record.index.toInt(&numbered);
    const auto representable = [](const QString &text) { return QString::fromLocal8Bit(text.toLocal8Bit()) == text; };
    if (!numbered || !representable(record.name) || !representable(record.registration))
        return 0;
    AccountUsers::Record again;
    if (!AccountUsers::parseRecord(AccountUsers::formatRecord(index, record.name, record.registration), &again))
        std::abort();
    if (again.index != QString::number(index) || again.name != record.name || again.registration != record.registration)
        std::abort();
    return 0;
}
