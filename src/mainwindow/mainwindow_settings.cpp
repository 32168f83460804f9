// Settings and accounts from the main window: the settings dialog, the first usage of a new
// user, a new mobile settings value, and the settings updates an installation leaves behind.
#include "mainwindow/mainform.h"
#include "mainwindow/mainwindow.h"

#include "app/interaction.h"
#include "app/workspace.h"
#include "cloud/accountuserswidget.h"
#include "documents/documentfiles.h"
#include "mainwindow/extraspricetablesform.h"
#include "mainwindow/pricespanel.h"
#include "mainwindow/productmeasuresetc.h"
#include "mainwindow/tablesetpanel.h"
#include "settings/dlgfirstusage.h"
#include "settings/dlgnewsettingsvalue.h"
#include "settings/dlgsettings.h"
#include "settings/edisettingswidget.h"
#include "settings/settingsfiles.h"
#include "storage/catalogue.h"

#include <QAction>
#include <QDebug>
#include <QDir>
#include <QFileInfo>
#include <QLayout>
#include <QSettings>
#include <QShortcut>
#include <QStandardPaths>
#include <QTimer>

namespace {
// Set while the start-up opens the settings right after the first usage was declined.
bool firstUsageJustDeclined = false;
} // namespace

void MainWindow::setupSettings()
{
    connect(
        ui->actionSettings, &QAction::triggered, this, [this] { onActionSettings(DlgSettings::MobileSettingsTab); });
    // Ctrl+Y stays with redo.
    auto *firstUsageKey = new QShortcut(QKeySequence(Qt::CTRL | Qt::ALT | Qt::Key_U), this);
    firstUsageKey->setObjectName(QStringLiteral("firstUsageShortcut"));
    connect(firstUsageKey, &QShortcut::activated, this, &MainWindow::firstUsage);
    auto *newValueKey = new QShortcut(QKeySequence(Qt::CTRL | Qt::Key_N), this);
    newValueKey->setObjectName(QStringLiteral("newSettingValueShortcut"));
    connect(newValueKey, &QShortcut::activated, this, &MainWindow::newSettingValue);

    // Once the window runs: a second launch, which builds a window only to hand its argument to
    // the running one, never merges updates or asks a new user anything.
    QTimer::singleShot(0, this, [this] {
        checkifNewInstall();
        if (Utils::Workspace::account().isEmpty()) {
            firstUsage();
            firstUsageJustDeclined = Utils::Workspace::account().isEmpty();
            onActionSettings(DlgSettings::AccountTab);
        }
    });
}

void MainWindow::readExtrasExclusionOffered()
{
    ui->extras->setExclusionOffered(
        Utils::Workspace::accountSettings().value(QStringLiteral("excludeextras_b"), false).toBool());
}

void MainWindow::onActionSettings(int tab)
{
    // The dialog can switch the account: what the window holds is written first.
    onActionSave();
    DlgSettings dialog(tab, this, !firstUsageJustDeclined);
    firstUsageJustDeclined = false;
    dialog.setBeforeAccountChange([this] { return saveBeforeAccountChange(); });
    connect(&dialog, &DlgSettings::accountChanged, this, &MainWindow::onAccountChanged);

    // The account's users: synchronised when the Account tab opens and before closing; a
    // synchronisation after changed settings values publishes the settings too.
    auto *users = new AccountUsersWidget(dialog.usersArea());
    dialog.usersArea()->layout()->addWidget(users);
    connect(&dialog, &DlgSettings::settingsValuesChanged, users, [users] { users->setSettingsChanged(true); });
    connect(users, &AccountUsersWidget::settingsUploadRequested, this, [this] { onUploadCfgData(true); });
    dialog.setUsersHooks({ [users] { users->scheduleSynchronise(200); }, [users] { users->clearUsers(); },
        [users] { return users->synchroniseIfChanged(); } });

    // The order-transfer controls: the window's tables are saved before the code-column update
    // and read again after it.
    auto *edi = new EdiSettingsWidget(dialog.ediArea());
    dialog.ediArea()->layout()->addWidget(edi);
    connectEdiSettings(edi);
    dialog.setEdiRefresh([edi] { edi->refresh(); });

    Interaction::exec(&dialog);
    setDefaultHeaders();
    readExtrasExclusionOffered();
}

void MainWindow::firstUsage()
{
    DlgFirstUsage dialog(this);
    Interaction::exec(&dialog);
    if (Utils::Workspace::account().isEmpty())
        Interaction::information(this, tr("Ulvo"), DlgFirstUsage::noAccountText());
    updateWindowTitle();
}

void MainWindow::newSettingValue()
{
    DlgNewSettingsValue dialog(this);
    if (Interaction::exec(&dialog) != QDialog::Accepted || dialog.key().isEmpty())
        return;
    QString reason;
    if (!SettingsFiles::storeValueWithDescription(
            Utils::Workspace::cfgFolder(), dialog.key(), dialog.description(), dialog.value(), &reason))
        Interaction::critical(this, tr("Error"), reason);
}

void MainWindow::checkifNewInstall()
{
    const QString defaultCfg
        = QStandardPaths::writableLocation(QStandardPaths::AppDataLocation) + QStringLiteral("/UlvoData/Cfg");
    const SettingsFiles::UpdateResult result
        = SettingsFiles::applyInstallUpdates(Utils::Workspace::rootFolder(), defaultCfg, Utils::Workspace::cfgFolder());
    if (!result.unwritableFolder.isEmpty()) {
        Interaction::critical(this, tr("Ulvo"),
            tr("Ulvo cannot update the folder: ") + QDir::toNativeSeparators(result.unwritableFolder)
                + tr("\nYou will not be able to update your settings")
                + tr("Please check you have permission or contact Ulvo support"));
        return;
    }
    if (!result.errors.isEmpty())
        Interaction::critical(this, tr("Error"), result.errors.join(QLatin1String("\n\n")));
    if (!result.updateFound)
        return;
    if (!result.updatedFolders.isEmpty()) {
        Utils::Workspace::appSettings().remove(QStringLiteral("webview"));
        // The quote and worksheet documents of every updated account are generated again from
        // their merged settings, and the open account's product settings tidied.
        QStringList documentErrors;
        for (const QString &cfgFolder : result.updatedFolders)
            Documents::generateDocuments(cfgFolder, Documents::worksheetShowsPrices(), &documentErrors);
        if (!documentErrors.isEmpty())
            Interaction::critical(this, tr("Error"), documentErrors.join(QLatin1String("\n\n")));
        Catalogue::scanV3Settings(Utils::Workspace::productFolder());
        loadVatRate();
    }

    // A new user without a catalogue is offered the example one.
    const QString products = Utils::Workspace::productFolder();
    const bool noCatalogue
        = !QFileInfo(products).isDir() || QDir(products).entryList(QDir::Dirs | QDir::NoDotAndDotDot).isEmpty();
    if (!noCatalogue)
        return;
    if (Interaction::question(this, tr("Ulvo Setup: First Usage"),
            tr("Download an example catalogue of products and prices?.\n\nThe example catalogue is useful to test "
               "Ulvo or as a starting point to edit for your business. Please contact Ulvo support to obtain "
               "current  supplier catalogues in Ulvo format.\nNote that you can copy copy and paste to and from a "
               "spreasheet to help build your Ulvo catalogue."),
            Interaction::Yes | Interaction::No)
        != Interaction::Yes)
        return;
    // The user has just said Yes: the download's own question is not asked again.
    downloadExample();
}
