#include "settings/accounts.h"

#include "app/inifiles.h"
#include "app/utils.h"
#include "settings/settingsfiles.h"

#include <QCoreApplication>
#include <QDir>
#include <QFileInfo>
#include <QSettings>

namespace {
QString tr(const char *text)
{
    return QCoreApplication::translate("Accounts", text);
}

QString clean(const QString &path)
{
    const QFileInfo info(path);
    const QString canonical = info.canonicalFilePath();
    return QDir::cleanPath(canonical.isEmpty() ? info.absoluteFilePath() : canonical);
}

QStringList foldersHolding(const QString &rootFolder, const QString &entry)
{
    QStringList names;
    const QStringList folders = Utils::Fs::listEntries(rootFolder, QDir::Dirs | QDir::NoDotAndDotDot);
    for (const QString &folder : folders) {
        if (QFileInfo::exists(QDir(rootFolder).filePath(folder + QLatin1Char('/') + entry)))
            names << folder;
    }
    return names;
}

QString accountIniOf(const QString &rootFolder, const QString &name)
{
    return QDir(rootFolder).filePath(name + QStringLiteral("/account.ini"));
}

// The folder that holds a products folder path ("/root/Shop/Products/" -> "/root/Shop").
QString productParent(const QString &productFolder)
{
    QString path = QDir::fromNativeSeparators(productFolder);
    while (path.endsWith(QLatin1Char('/')) && path.size() > 1)
        path.chop(1);
    return QFileInfo(path).absolutePath();
}
} // namespace

namespace Accounts {

QStringList accountNames(const QString &rootFolder)
{
    return foldersHolding(rootFolder, QStringLiteral("account.ini"));
}

QStringList cfgFolderNames(const QString &rootFolder)
{
    return foldersHolding(rootFolder, QStringLiteral("Cfg"));
}

QStringList productFolderNames(const QString &rootFolder)
{
    return foldersHolding(rootFolder, QStringLiteral("Products"));
}

Details details(const QString &rootFolder, const QString &name)
{
    Details result;
    result.accountIni = accountIniOf(rootFolder, name);
    result.exists = QFileInfo::exists(result.accountIni);
    if (!result.exists)
        return result;
    const QSettings ini(result.accountIni, IniFiles::format());
    result.account = ini.value(QStringLiteral("account")).toString();
    result.productFolder = ini.value(QStringLiteral("productFolder")).toString();
    if (!result.productFolder.isEmpty())
        result.productDataName = QFileInfo(productParent(result.productFolder)).fileName();
    return result;
}

bool sameFolder(const QString &a, const QString &b)
{
    return clean(a) == clean(b);
}

bool isInside(const QString &inner, const QString &outer)
{
    const QString in = clean(inner);
    const QString out = clean(outer);
    return in.startsWith(out.endsWith(QLatin1Char('/')) ? out : out + QLatin1Char('/'));
}

QString deletionRefusal(const QString &rootFolder, const QString &name, const QString &openAccountName)
{
    if (name == openAccountName)
        return tr("%1 is the account you have open. Switch to another account before deleting this one.").arg(name);
    const QString folder = QDir(rootFolder).filePath(name);
    for (const QString &other : accountNames(rootFolder)) {
        if (other == name)
            continue;
        const Details otherDetails = details(rootFolder, other);
        if (!otherDetails.productFolder.isEmpty() && isInside(otherDetails.productFolder, folder))
            return tr("The account %1 uses the product data of %2. Choose other product data for %1 before "
                      "deleting %2.")
                .arg(other, name);
    }
    return QString();
}

bool copyRoot(const QString &rootFolder, const QString &newRoot, QString *errorText)
{
    if (!Utils::Fs::copyFolder(rootFolder, newRoot, false)) {
        if (errorText)
            *errorText = Utils::lastError();
        return false;
    }
    const QString oldRoot = clean(rootFolder);
    const QString target = clean(newRoot);
    for (const QString &name : accountNames(newRoot)) {
        SettingsFiles::SettingsFile ini(accountIniOf(newRoot, name));
        const QString products = clean(ini.text(QStringLiteral("productFolder")));
        if (ini.text(QStringLiteral("productFolder")).isEmpty() || !isInside(products, oldRoot))
            continue;
        const QString moved = target + products.mid(oldRoot.size());
        if (!ini.setValue(QStringLiteral("productFolder"), Utils::Fs::withTrailingSlash(moved), errorText))
            return false;
    }
    return true;
}

bool isUsableName(const QString &name)
{
    // A name is a folder inside the root: "." and ".." and names that begin or end with a dot
    // or a blank would name another folder, or one some systems cannot keep.
    if (name.isEmpty() || name.startsWith(QLatin1Char('.')) || name.endsWith(QLatin1Char('.'))
        || name != name.trimmed())
        return false;
    for (const QChar c : name) {
        if (c == QLatin1Char('/') || c == QLatin1Char('\\') || c == QLatin1Char(':'))
            return false;
    }
    return true;
}

InitialValues initialValues(const QString &rootFolder, const QString &name)
{
    InitialValues initial;
    if (name.isEmpty())
        return initial;
    const QString cfg = QDir(rootFolder).filePath(name + QStringLiteral("/Cfg"));
    initial.businessEmail = SettingsFiles::readValue(cfg, QStringLiteral("busem_s"));
    initial.businessName = SettingsFiles::readValue(cfg, QStringLiteral("bus_s"));
    const Details account = details(rootFolder, name);
    if (account.productFolder.isEmpty())
        return initial;
    const QString parent = productParent(account.productFolder);
    if (sameFolder(QFileInfo(parent).absolutePath(), rootFolder)) {
        initial.products = AccountForm::Products::Account;
        initial.productSource = QFileInfo(parent).fileName();
    } else {
        initial.products = AccountForm::Products::Folder;
        initial.productSource = QDir::cleanPath(QDir::fromNativeSeparators(account.productFolder));
    }
    return initial;
}

bool writeAccount(
    const QString &rootFolder, const AccountForm &form, bool isNew, const InitialValues &initial, QString *errorText)
{
    const QString folder = QDir(rootFolder).filePath(form.name);
    const QString cfg = folder + QStringLiteral("/Cfg");
    auto fail = [errorText](const QString &text) {
        if (errorText)
            *errorText = text;
        return false;
    };
    if (!QDir().mkpath(cfg))
        return fail(tr("Failed to create new account folder: ") + cfg + tr("\n Permission or file access problem?"));
    if (isNew && !Utils::Fs::copyFolder(QDir(rootFolder).filePath(form.cfgSource + QStringLiteral("/Cfg")), cfg, true))
        return fail(tr("Failed to copy new Cfg folder: ") + cfg + tr("\n Permission or file access problem?"));

    QString reason;
    const bool emailChanged = form.businessEmail != initial.businessEmail;
    if (emailChanged
        && !SettingsFiles::storeValue(cfg, QStringLiteral("busem_s"), form.businessEmail.toLower(), &reason))
        return fail(reason);
    if (form.businessName != initial.businessName
        && (!SettingsFiles::storeValue(cfg, QStringLiteral("bus_s"), form.businessName, &reason)
            || !SettingsFiles::setBusinessName(cfg, form.businessName, &reason)))
        return fail(reason);

    SettingsFiles::SettingsFile ini(folder + QStringLiteral("/account.ini"));
    QList<QPair<QString, QVariant>> values { { QStringLiteral("account"), form.account } };
    if (emailChanged)
        values.append({ QStringLiteral("busem_s"), form.businessEmail.toLower() });

    QString products;
    switch (form.products) {
    case AccountForm::Products::NewEmpty:
        products = folder + QStringLiteral("/Products");
        if (!QDir().mkpath(products))
            return fail(
                tr("Failed to create new account folder: ") + products + tr("\n Permission or file access problem?"));
        break;
    case AccountForm::Products::Account:
        if (form.products != initial.products || form.productSource != initial.productSource)
            products = QDir(rootFolder).filePath(form.productSource + QStringLiteral("/Products"));
        break;
    case AccountForm::Products::Folder:
        if (form.products != initial.products || form.productSource != initial.productSource)
            products = QDir::fromNativeSeparators(form.productSource);
        break;
    }
    if (!products.isEmpty())
        values.append({ QStringLiteral("productFolder"), Utils::Fs::withTrailingSlash(products) });
    return ini.setValues(values, errorText);
}

} // namespace Accounts
