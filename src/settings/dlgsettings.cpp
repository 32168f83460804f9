/*
 * Runs the application settings dialog. It has four tabs: mobile settings values, the account's
 * order e-mail, the local data location with its switches, and the accounts found under the data
 * root. A tab reloads from the workspace and the settings files when it is selected, and most
 * edits are written to those files at once rather than on close. A move to another account or root
 * writes the application settings first, then reopens the workspace, reloads the tabs and emits
 * accountChanged. Optional hooks can veto an account change, clear or refresh the users list, or
 * refresh the order-transfer controls; each hook is called only when it is set.
 */
#include "settings/dlgsettings.h"

#include "app/interaction.h"
#include "app/utils.h"
#include "app/windowgeometry.h"
#include "app/workspace.h"
#include "cloud/emailcheck.h"
#include "settings/accounts.h"
#include "settings/dlgfirstusage.h"
#include "settings/dlgmultiaccount.h"
#include "settings/settingsfiles.h"
#include "widgets/formhelpers.h"
#include "widgets/inputdialogs.h"

#include <QApplication>
#include <QCheckBox>
#include <QComboBox>
#include <QDebug>
#include <QDir>
#include <QFileInfo>
#include <QFormLayout>
#include <QGroupBox>
#include <QHBoxLayout>
#include <QHeaderView>
#include <QLabel>
#include <QLineEdit>
#include <QPushButton>
#include <QSettings>
#include <QSignalBlocker>
#include <QTabWidget>
#include <QTableWidget>
#include <QTimer>
#include <QVBoxLayout>

using FormHelpers::button;
using FormHelpers::named;

namespace {
// Item data role that holds a value's key on both cells of a row. Rows get sorted, so the key, not
// the row index, ties a cell to its setting.
constexpr int KeyRole = Qt::UserRole + 1;
// Settings group for the window geometry. The width of the values table's first column is kept
// under this group's col0 key.
const char *const geometryGroup = "settingsdlg";

// Key of the order e-mail, used both in values.cfg and in the account settings.
QString busemKey()
{
    return QStringLiteral("busem_s");
}

QLabel *wrappedLabel(const QString &text, QWidget *parent)
{
    auto *label = new QLabel(text, parent);
    label->setWordWrap(true);
    return label;
}
} // namespace

DlgSettings::DlgSettings(int tab, QWidget *parent, bool offerFirstUsage)
    : QDialog(parent)
    , m_emailCheck([this](const QString &address) { return checkEmailAddress(this, address); })
    , m_offerFirstUsage(offerFirstUsage)
{
    setObjectName(QStringLiteral("DlgSettings"));
    setWindowTitle(tr("Application Settings"));

    auto *layout = new QVBoxLayout(this);
    m_tabs = named(new QTabWidget(this), "tabWidget");
    layout->addWidget(m_tabs, 1);
    m_tabs->addTab(buildValuesTab(), tr("Mobile Settings"));
    m_tabs->addTab(buildAccountTab(), tr("Account"));
    m_tabs->addTab(buildLocalTab(), tr("Local Settings"));
    // The page is kept in a member because the multi-account switch removes its tab and adds it
    // back, so it cannot be found by index.
    m_accountsPage = buildAccountsTab();
    m_tabs->addTab(m_accountsPage, tr("Multiple Accounts"));

    auto *buttons = new QHBoxLayout;
    buttons->addStretch();
    auto *close = named(new QPushButton(tr("Close"), this), "closeBtn");
    close->setAutoDefault(false);
    buttons->addWidget(close);
    layout->addLayout(buttons);
    connect(close, &QPushButton::clicked, this, &DlgSettings::onClose);

    // Restores the saved size and position, defaulting to 800 by 700.
    Utils::Window::restoreGeometry(this, QLatin1String(geometryGroup), QSize(800, 700));

    // Only the values and local tabs load here. The account and accounts tabs load when they are
    // selected, through tabPageChanged.
    m_account->setText(Utils::Workspace::account());
    loadValues();
    loadLocalTab();

    // The switch starts checked; the stored state then takes the accounts tab away when off.
    m_enableMultiAccount->setChecked(true);
    connect(m_enableMultiAccount, &QCheckBox::stateChanged, this, &DlgSettings::on_enableMultiAccnt_chk_stateChanged);
    // The handler is connected after the box is first checked, so that step stores nothing. The
    // stored state is clamped to 0..2. A 0 unchecks the box, and its handler then removes the
    // accounts tab and stores the state again. A 2 changes nothing, so no signal fires. A 1 fires
    // the handler, which leaves the tab in place.
    m_enableMultiAccount->setCheckState(
        Qt::CheckState(qBound(0, Utils::Workspace::appSettings().value(QStringLiteral("multiAccount"), 0).toInt(), 2)));

    // Connected after the tabs exist, so a start tab above 0 loads through tabPageChanged. Tab 0
    // is already current and its values were loaded above. A tab out of range keeps tab 0.
    connect(m_tabs, &QTabWidget::currentChanged, this, &DlgSettings::tabPageChanged);
    if (tab > 0 && tab < m_tabs->count())
        m_tabs->setCurrentIndex(tab);
}

DlgSettings::~DlgSettings() = default;

// --- Building the tabs ---

QWidget *DlgSettings::buildValuesTab()
{
    auto *page = named(new QWidget, "valuesTab");
    auto *layout = new QVBoxLayout(page);
    layout->addWidget(new QLabel(tr("These values will be used by the Ulvo Mobile App"), page));
    auto *hint = new QLabel(tr("Double click the Value to edit."), page);
    hint->setStyleSheet(QStringLiteral("QLabel { color: blue; font-weight: bold; }"));
    layout->addWidget(hint);

    // Starts with no rows; loadValues fills it. Edit triggers are off, so only a double click
    // opens an editor, and on_valuesTable_itemDoubleClicked picks which one.
    m_values = named(new QTableWidget(0, 2, page), "valuesTable");
    m_values->setHorizontalHeaderLabels({ tr("Description"), tr("Value") });
    m_values->setAlternatingRowColors(true);
    m_values->setSelectionMode(QAbstractItemView::NoSelection);
    m_values->setWordWrap(true);
    m_values->setEditTriggers(QAbstractItemView::NoEditTriggers);
    m_values->horizontalHeader()->setStretchLastSection(true);
    m_values->horizontalHeader()->setSortIndicator(0, Qt::AscendingOrder);
    m_values->verticalHeader()->hide();
    layout->addWidget(m_values, 1);
    connect(m_values, &QTableWidget::itemDoubleClicked, this, &DlgSettings::on_valuesTable_itemDoubleClicked);
    // An inline edit reaches valueChanged through itemChanged, which checks the text and stores
    // it.
    connect(m_values, &QTableWidget::itemChanged, this, &DlgSettings::valueChanged);
    return page;
}

QWidget *DlgSettings::buildAccountTab()
{
    auto *page = named(new QWidget, "accountTab");
    auto *layout = new QVBoxLayout(page);
    auto *form = new QFormLayout;
    m_account = named(new QLineEdit(page), "accountLE");
    // While the line is read-only, editAccountEmailFinished leaves the account as it is.
    m_account->setReadOnly(true);
    m_account->setToolTip(tr("Your Ulvo Mobile devices must register with this email.\nTo change it, contact Ulvo "
                             "support (see the Help menu for the support portal and email)."));
    m_businessEmail = named(new QLineEdit(page), "businessEmailLE");
    m_businessEmail->setToolTip(
        tr("This is the the email address that will receive the orders and worksheets sent from Ulvo Moblle. "));
    form->addRow(tr("Ulvo Account:"), m_account);
    form->addRow(tr("Email for receiving orders:"), m_businessEmail);
    layout->addLayout(form);
    connect(m_businessEmail, &QLineEdit::editingFinished, this, &DlgSettings::editBusinessEmailFinished);
    connect(m_account, &QLineEdit::editingFinished, this, &DlgSettings::editAccountEmailFinished);

    // The account's users list goes here.
    m_usersArea = named(new QWidget(page), "users_area");
    // The layout takes the area as its parent, so it is reached again through layout() to drop its
    // margins.
    new QVBoxLayout(m_usersArea);
    m_usersArea->layout()->setContentsMargins(0, 0, 0, 0);
    layout->addWidget(m_usersArea, 1);
    return page;
}

QWidget *DlgSettings::buildLocalTab()
{
    auto *page = named(new QWidget, "localTab");
    auto *layout = new QVBoxLayout(page);

    auto *location = new QGroupBox(tr("Ulvo Data Location:"), page);
    auto *locationLayout = new QVBoxLayout(location);
    m_rootLocation = named(new QLineEdit(location), "rootLocation_le");
    m_rootLocation->setReadOnly(true);
    locationLayout->addWidget(m_rootLocation);
    auto *locationButtons = new QHBoxLayout;
    auto *change = button(location, "rootLocationBTN", tr("Change the path"));
    auto *copy = button(location, "btnCopyRootLocation", tr("Copy to a new location (e.g. dropbox)..."));
    locationButtons->addWidget(change);
    locationButtons->addWidget(copy);
    locationButtons->addStretch();
    locationLayout->addLayout(locationButtons);
    locationLayout->addWidget(
        wrappedLabel(tr("<b>Important:</b> when you change the location, all your Ulvo data must be copied to the new "
                        "location as well. Ulvo Setup needs permission to read and write files there. Several "
                        "installations of Ulvo Setup must not edit the same data at the same time. Your last upload "
                        "can always be downloaded again from the Tools menu."),
            location));
    layout->addWidget(location);
    connect(change, &QPushButton::clicked, this, &DlgSettings::on_rootLocationBTN_clicked);
    connect(copy, &QPushButton::clicked, this, &DlgSettings::on_btnCopyRootLocation_clicked);

    m_ulvoTrack = named(new QCheckBox(tr("Copy sent orders to Ulvo Track"), page), "ulvoTrack_chk");
    m_showExcludeExtras = named(new QCheckBox(tr("Show exclude Extras checkbox"), page), "showExcludeExtras_chk");
    m_enableMultiAccount
        = named(new QCheckBox(tr("Enable multiple account management."), page), "enableMultiAccnt_chk");
    layout->addWidget(m_ulvoTrack);
    layout->addWidget(m_showExcludeExtras);
    layout->addWidget(m_enableMultiAccount);
    connect(m_ulvoTrack, &QCheckBox::clicked, this, &DlgSettings::on_ulvoTrack_chk_clicked);

    // The order-transfer controls go here.
    m_ediArea = named(new QWidget(page), "edi_area");
    new QVBoxLayout(m_ediArea);
    m_ediArea->layout()->setContentsMargins(0, 0, 0, 0);
    layout->addWidget(m_ediArea);
    layout->addStretch(1);
    return page;
}

QWidget *DlgSettings::buildAccountsTab()
{
    auto *page = named(new QWidget, "accountsTab");
    auto *layout = new QVBoxLayout(page);
    auto *row = new QHBoxLayout;
    m_business = named(new QComboBox(page), "cbBusiness");
    m_business->setMinimumWidth(220);
    auto *label = new QLabel(tr("Account Name:"), page);
    label->setBuddy(m_business);
    auto *add = button(page, "btnAddBusiness", tr("Add New"));
    auto *remove = button(page, "btnRemoveBusiness", tr("Delete"));
    auto *edit = button(page, "btnEditBusiness", tr("Edit"));
    row->addWidget(label);
    row->addWidget(m_business, 1);
    row->addWidget(add);
    row->addWidget(remove);
    row->addWidget(edit);
    layout->addLayout(row);

    auto *form = new QFormLayout;
    m_multiAccountId = named(new QLineEdit(page), "multi_accountID_le");
    m_dataFolder = named(new QLineEdit(page), "dataFolder_le");
    m_multiAccountId->setReadOnly(true);
    // Both fields only show details of the account selected in the combo box above them.
    m_dataFolder->setReadOnly(true);
    form->addRow(tr("Account ID"), m_multiAccountId);
    form->addRow(tr("Product Data:"), m_dataFolder);
    layout->addLayout(form);
    auto *switchRow = new QHBoxLayout;
    auto *switchButton = button(page, "switchaccnt_btn", tr("Switch Account/Apply changes..."));
    switchRow->addWidget(switchButton);
    switchRow->addStretch();
    layout->addLayout(switchRow);
    layout->addStretch(1);

    // A change of selection fills the ID and product-data fields. loadAccounts blocks this signal
    // while it refills the list, then calls the handler once.
    connect(m_business, &QComboBox::currentTextChanged, this, &DlgSettings::on_cbBusiness_currentTextChanged);
    connect(add, &QPushButton::clicked, this, &DlgSettings::on_btnAddBusiness_clicked);
    connect(remove, &QPushButton::clicked, this, &DlgSettings::on_btnRemoveBusiness_clicked);
    connect(edit, &QPushButton::clicked, this, &DlgSettings::on_btnEditBusiness_clicked);
    connect(switchButton, &QPushButton::clicked, this, &DlgSettings::on_switchaccnt_btn_clicked);
    return page;
}

// --- Tabs ---

void DlgSettings::tabPageChanged(int index)
{
    // The accounts tab is matched by its page, not by its index, because it can be removed and
    // later added back at the end.
    QWidget *page = m_tabs->widget(index);
    if (index == MobileSettingsTab)
        loadValues();
    else if (index == AccountTab)
        loadAccountTab();
    else if (index == LocalTab)
        loadLocalTab();
    else if (page == m_accountsPage)
        loadAccounts();
}

void DlgSettings::error(const QString &text)
{
    Interaction::critical(this, tr("Error"), text);
}

void DlgSettings::markValuesChanged()
{
    // Called after each successful store, so listeners hear of every change as it happens.
    m_valuesChanged = true;
    emit settingsValuesChanged();
}

// --- Mobile settings values ---

void DlgSettings::loadValues()
{
    // The flag and the signal blocker keep valueChanged from storing cells while they are filled.
    // Sorting is off during the fill because a sorting table moves rows as items are set, which
    // would put cells into the wrong rows.
    m_loadingValues = true;
    {
        const QSignalBlocker blocker(m_values);
        m_values->setSortingEnabled(false);
        m_values->setRowCount(0);
        const QList<SettingsFiles::ValueRow> rows = SettingsFiles::readValueRows(Utils::Workspace::cfgFolder());
        m_values->setRowCount(rows.size());
        for (int row = 0; row < rows.size(); ++row) {
            const SettingsFiles::ValueRow &value = rows.at(row);
            auto *description = new QTableWidgetItem(value.description);
            description->setFlags(Qt::ItemIsEnabled);
            description->setData(KeyRole, value.key);
            description->setToolTip(value.key);
            auto *cell = new QTableWidgetItem(value.value);
            // Only the value cell can be edited. Both cells carry the key, and the description's
            // tooltip shows it.
            cell->setFlags(Qt::ItemIsEnabled | Qt::ItemIsEditable);
            cell->setData(KeyRole, value.key);
            m_values->setItem(row, 0, description);
            m_values->setItem(row, 1, cell);
        }
    }
    // The width is saved on close. The default is half the dialog width, for example 400 for an
    // 800-wide dialog, and it never goes below 60 pixels.
    const int width = Utils::Workspace::appSettings()
                          .value(QLatin1String(geometryGroup) + QStringLiteral("/col0"), this->width() / 2)
                          .toInt();
    m_values->setColumnWidth(0, qMax(60, width));
    m_values->resizeRowsToContents();
    // Turning sorting back on sorts the rows by the current indicator: description ascending,
    // unless another header was clicked.
    m_values->setSortingEnabled(true);
    m_loadingValues = false;
}

void DlgSettings::on_valuesTable_itemDoubleClicked(QTableWidgetItem *item)
{
    // Only value cells react. A value that is not a list opens the inline editor, and valueChanged
    // then checks the result. A list opens a multi-line editor with one item per line and is
    // stored here, without valueChanged.
    if (!item || item->column() != 1)
        return;
    const QString key = item->data(KeyRole).toString();
    if (key.isEmpty()) {
        const QTableWidgetItem *description = m_values->item(item->row(), 0);
        qWarning() << "_valueDescKeyMap does not contain" << (description ? description->text() : QString());
        return;
    }
    if (SettingsFiles::valueType(key) != SettingsFiles::ValueType::List) {
        m_values->editItem(item);
        return;
    }
    GetInputMultiLine editor(this, tr("Input Values"), tr("Enter a  line for each separate item."),
        SettingsFiles::listEditorText(item->text()));
    if (Interaction::exec(&editor) != QDialog::Accepted)
        return;
    const QString list = SettingsFiles::listFromEditorText(editor.text());
    // A list that is unchanged is not written again.
    if (list == item->text())
        return;
    QString reason;
    if (!SettingsFiles::storeValue(Utils::Workspace::cfgFolder(), key, list, &reason)) {
        error(reason);
        return;
    }
    {
        // Blocked so the new text does not start itemChanged handling.
        const QSignalBlocker blocker(m_values);
        item->setText(list);
    }
    m_values->resizeRowToContents(item->row());
    markValuesChanged();
}

// Puts the stored value back into a cell whose edit was refused or could not be stored. Signals
// are blocked so the restored text is not checked and stored again.
void DlgSettings::restoreCell(QTableWidgetItem *item)
{
    const QString stored = SettingsFiles::readValue(Utils::Workspace::cfgFolder(), item->data(KeyRole).toString());
    const QSignalBlocker blocker(m_values);
    item->setText(stored);
}

// Finds the value cell by key, because sorting moves rows. When no row matches, the table is left
// as it is.
void DlgSettings::showValue(const QString &key, const QString &value)
{
    for (int row = 0; row < m_values->rowCount(); ++row) {
        QTableWidgetItem *cell = m_values->item(row, 1);
        if (cell && cell->data(KeyRole).toString() == key) {
            const QSignalBlocker blocker(m_values);
            cell->setText(value);
            return;
        }
    }
}

void DlgSettings::valueChanged(QTableWidgetItem *item)
{
    // The order of steps is: check the text against the key's rules, check the address of a new
    // order e-mail, store the value, and only then copy the order e-mail to the account page and
    // the account settings. A refused or failed store therefore leaves those places untouched.
    if (m_loadingValues || !item || item->column() != 1)
        return;
    const QString key = item->data(KeyRole).toString();
    const QTableWidgetItem *descriptionItem = m_values->item(item->row(), 0);
    const QString description = descriptionItem ? descriptionItem->text() : QString();
    if (key.isEmpty()) {
        qWarning() << "_valueDescKeyMap does not contain" << description;
        return;
    }
    // Lists are edited, checked and stored by their own editor.
    if (SettingsFiles::valueType(key) == SettingsFiles::ValueType::List)
        return;
    const QString text = item->text();
    const QString refusal = SettingsFiles::valueError(key, description, text);
    if (!refusal.isEmpty()) {
        Interaction::warning(this, tr("Error"), refusal);
        restoreCell(item);
        return;
    }
    // An order e-mail equal to what the account page already shows is not treated as new, so it is
    // neither checked nor copied again.
    const bool newOrderEmail = key == busemKey() && text != m_businessEmail->text();
    // The check shows any message it produces; storing goes ahead whatever it returns.
    if (newOrderEmail)
        m_emailCheck(text);
    QString reason;
    if (!SettingsFiles::storeValue(Utils::Workspace::cfgFolder(), key, text, &reason)) {
        error(reason);
        restoreCell(item);
        return;
    }
    markValuesChanged();
    // The order e-mail goes to the account page and account.ini once values.cfg holds it.
    if (newOrderEmail) {
        {
            const QSignalBlocker blocker(m_businessEmail);
            m_businessEmail->setText(text);
        }
        if (!SettingsFiles::storeAccountValues({ { busemKey(), text } }, &reason))
            error(reason);
    }
}

// --- Account tab ---

bool DlgSettings::checkEmailAddress(QWidget *parent, const QString &address)
{
    // The wait cursor is shown only when an e-mail service is configured, and only around the
    // check. A message from the check is shown as an error even when the address passes; valid is
    // what the check returns.
    const Utils::Email::Service service = Utils::Email::configuredService();
    if (service.isConfigured())
        QApplication::setOverrideCursor(Qt::WaitCursor);
    const Utils::Email::Result result
        = Utils::Email::checkEmailAddress(address, Utils::Workspace::accountSettings(), service);
    if (service.isConfigured())
        QApplication::restoreOverrideCursor();
    if (!result.message.isEmpty())
        Interaction::critical(parent, tr("Ulvo"), result.message);
    return result.valid;
}

void DlgSettings::loadAccountTab()
{
    // The value in values.cfg wins. The account settings are used only when values.cfg holds an
    // empty order e-mail.
    const QString fromAccount = Utils::Workspace::accountSettings().value(busemKey()).toString();
    const QString fromValues = SettingsFiles::readValue(Utils::Workspace::cfgFolder(), busemKey());
    {
        const QSignalBlocker blocker(m_businessEmail);
        m_businessEmail->setText(fromValues.isEmpty() ? fromAccount : fromValues);
    }
    // When m_offerFirstUsage is false, as the constructor may set it, the first-usage offer is
    // skipped once and the flag is set, so the next visit to this tab offers it.
    if (Utils::Workspace::account().isEmpty() && !m_offerFirstUsage) {
        // The first usage was just declined: this once, the tab is shown as it is.
        m_offerFirstUsage = true;
        return;
    }
    if (Utils::Workspace::account().isEmpty()) {
        DlgFirstUsage firstUsage(this);
        Interaction::exec(&firstUsage);
        // If first usage leaves no account, the tab stays as loaded and the users list is not
        // refreshed.
        if (Utils::Workspace::account().isEmpty()) {
            Interaction::information(this, tr("Ulvo"), DlgFirstUsage::noAccountText());
            return;
        }
        m_account->setText(Utils::Workspace::account());
        // First usage wrote the order e-mail and the business name.
        loadValues();
        const QSignalBlocker blocker(m_businessEmail);
        m_businessEmail->setText(SettingsFiles::readValue(Utils::Workspace::cfgFolder(), busemKey()));
    }
    // The users refresh runs 200 ms later. It is tied to this dialog, so it is dropped if the
    // dialog is destroyed first. The hook is checked again because it may be cleared in the
    // meantime.
    if (m_usersHooks.refresh)
        QTimer::singleShot(200, this, [this] {
            if (m_usersHooks.refresh)
                m_usersHooks.refresh();
        });
}

void DlgSettings::editBusinessEmailFinished()
{
    // A message box taking the focus finishes the editing a second time.
    if (m_checkingBusinessEmail)
        return;
    m_checkingBusinessEmail = true;
    const QString cfg = Utils::Workspace::cfgFolder();
    const QString address = m_businessEmail->text().trimmed().toLower();
    const QString stored = SettingsFiles::readValue(cfg, busemKey());
    QString reason;
    if (address == stored && address == Utils::Workspace::accountSettings().value(busemKey()).toString()) {
        // Nothing changed.
    } else if (Utils::Workspace::isValidEmail(address)) {
        m_emailCheck(address);
        if (!SettingsFiles::storeValue(cfg, busemKey(), address, &reason)) {
            error(reason);
        } else {
            showValue(busemKey(), address);
            markValuesChanged();
            if (!SettingsFiles::storeAccountValues({ { busemKey(), address } }, &reason))
                error(reason);
        }
        const QSignalBlocker blocker(m_businessEmail);
        m_businessEmail->setText(SettingsFiles::readValue(cfg, busemKey()));
    } else {
        Interaction::critical(
            this, tr("Ulvo"), tr("You must enter a valid email to receive the orders from Ulvo Mobile"));
        if (!SettingsFiles::storeAccountValues({ { busemKey(), stored } }, &reason))
            error(reason);
        {
            const QSignalBlocker blocker(m_businessEmail);
            m_businessEmail->setText(stored);
        }
        m_businessEmail->setFocus();
    }
    m_checkingBusinessEmail = false;
}

void DlgSettings::editAccountEmailFinished()
{
    // The account e-mail is changed by support only: the line is read-only here.
    const QString text = m_account->text().simplified().toLower();
    if (!m_account->isReadOnly() && text != Utils::Workspace::account())
        Utils::Workspace::setAccount(text);
}

// --- Local tab ---

void DlgSettings::loadLocalTab()
{
    m_rootLocation->setText(QDir::toNativeSeparators(Utils::Workspace::rootFolder()));
    // The track box mirrors saveins3_b in values.cfg, where "yes" in any case means checked. The
    // exclude-extras box mirrors the account settings and is stored only on close.
    m_ulvoTrack->setChecked(
        SettingsFiles::readValue(Utils::Workspace::cfgFolder(), QStringLiteral("saveins3_b")).toLower()
        == QLatin1String("yes"));
    m_showExcludeExtras->setChecked(
        Utils::Workspace::accountSettings().value(QStringLiteral("excludeextras_b"), false).toBool());
}

void DlgSettings::on_ulvoTrack_chk_clicked(bool checked)
{
    const QString cfg = Utils::Workspace::cfgFolder();
    const bool stored = SettingsFiles::readValue(cfg, QStringLiteral("saveins3_b")).toLower() == QLatin1String("yes");
    // Writes only when the click differs from what is stored. The value is written together with
    // its description.
    if (stored == checked)
        return;
    QString reason;
    if (SettingsFiles::storeValueWithDescription(cfg, QStringLiteral("saveins3_b"),
            tr("Copy sent orders to Ulvo Track"), checked ? QStringLiteral("Yes") : QStringLiteral("No"), &reason))
        markValuesChanged();
    else
        error(reason);
    // What the files hold, whether the write went through or not.
    m_ulvoTrack->setChecked(
        SettingsFiles::readValue(cfg, QStringLiteral("saveins3_b")).toLower() == QLatin1String("yes"));
    // The values tab is reloaded so its saveins3_b row shows the new value.
    loadValues();
}

void DlgSettings::on_enableMultiAccnt_chk_stateChanged(int state)
{
    // The state is stored first, so it holds the next time the dialog opens. Unchecking removes
    // the tab but keeps the page. Checking adds the tab back at the end if it is missing, and a
    // partial state 1 counts as on.
    Utils::Workspace::appSettings().setValue(QStringLiteral("multiAccount"), state);
    const int index = m_tabs->indexOf(m_accountsPage);
    if (state == 0) {
        if (index >= 0)
            m_tabs->removeTab(index);
    } else if (index < 0) {
        m_tabs->addTab(m_accountsPage, tr("Multiple Accounts"));
    }
}

// Reopens the workspace after the application settings have changed. On failure it shows the
// reason and leaves the tabs as they are. The accounts tab reloads only while it is shown, because
// otherwise it loads when selected.
bool DlgSettings::reopenWorkspace()
{
    QString reason;
    if (!Utils::Workspace::openWorkspace(&reason)) {
        Interaction::critical(this, tr("Ulvo"), reason);
        return false;
    }
    m_account->setText(Utils::Workspace::account());
    loadValues();
    loadLocalTab();
    if (m_tabs->currentWidget() == m_accountsPage)
        loadAccounts();
    return true;
}

void DlgSettings::on_rootLocationBTN_clicked()
{
    const QString folder = Interaction::existingDirectory(this, tr("UlvoData Folder"), Utils::Workspace::rootFolder());
    if (folder.isEmpty())
        return;
    // Opening a folder without any account would leave the program without a workspace.
    if (Accounts::accountNames(folder).isEmpty()) {
        Interaction::warning(this, tr("Ulvo"),
            tr("The folder %1 holds no Ulvo account.\nChoose the folder that holds your account folders (each with "
               "its account.ini).")
                .arg(QDir::toNativeSeparators(folder)));
        return;
    }
    // The before-change hook can still veto here, since nothing has been written yet.
    if (m_beforeAccountChange && !m_beforeAccountChange())
        return;
    QSettings &settings = Utils::Workspace::appSettings();
    settings.setValue(QStringLiteral("rootFolder"), QDir::fromNativeSeparators(folder));
    // The old account, its name and its data folder are removed so they do not carry over to the
    // new root.
    settings.remove(QStringLiteral("account"));
    settings.remove(QStringLiteral("accountName"));
    settings.remove(QStringLiteral("DataFolder"));
    settings.sync();
    if (m_usersHooks.clear)
        m_usersHooks.clear();
    if (reopenWorkspace())
        emit accountChanged();
}

void DlgSettings::on_btnCopyRootLocation_clicked()
{
    const QString root = Utils::Workspace::rootFolder();
    const QString folder = Interaction::existingDirectory(this, tr("New Ulvo Location Folder"), root);
    // Choosing the current root does nothing, and nested folders are refused in both directions.
    if (folder.isEmpty() || Accounts::sameFolder(folder, root))
        return;
    if (Accounts::isInside(folder, root) || Accounts::isInside(root, folder)) {
        Interaction::warning(this, tr("Ulvo Setup"),
            tr("The new location cannot be inside the current one, nor the current one inside it:\n%1")
                .arg(QDir::toNativeSeparators(folder)));
        return;
    }
    if (m_beforeAccountChange && !m_beforeAccountChange())
        return;
    QString reason;
    // rootFolder moves only after a successful copy. The account keys are left as they are.
    if (!Accounts::copyRoot(root, folder, &reason)) {
        Interaction::information(this, tr("Ulvo Setup"), tr("Copy failed\n") + reason);
        return;
    }
    QSettings &settings = Utils::Workspace::appSettings();
    settings.setValue(QStringLiteral("rootFolder"), QDir::fromNativeSeparators(folder));
    settings.sync();
    if (reopenWorkspace())
        emit accountChanged();
}

// --- Multiple accounts tab ---

void DlgSettings::loadAccounts()
{
    // The open account comes from accountName in the application settings. findText gives -1 when
    // that name is absent, so qMax selects the first entry. With no accounts the current text is
    // empty and the fields stay clear.
    const QStringList names = Accounts::accountNames(Utils::Workspace::rootFolder());
    const QString open = Utils::Workspace::appSettings().value(QStringLiteral("accountName")).toString();
    {
        const QSignalBlocker blocker(m_business);
        m_business->clear();
        m_business->addItems(names);
        m_business->setCurrentIndex(qMax(0, m_business->findText(open)));
    }
    qDebug() << "settings: " << Utils::Workspace::accountSettings().value(QStringLiteral("account")).toString()
             << Utils::Workspace::account() << open;
    on_cbBusiness_currentTextChanged(m_business->currentText());
}

void DlgSettings::on_cbBusiness_currentTextChanged(const QString &name)
{
    // Both fields are cleared first, so an empty name or a missing account.ini leaves them empty.
    m_multiAccountId->clear();
    m_dataFolder->clear();
    if (name.isEmpty())
        return;
    const Accounts::Details details = Accounts::details(Utils::Workspace::rootFolder(), name);
    if (!details.exists) {
        Interaction::critical(
            this, tr("Ulvo"), tr("Unable to switch account.\nFile does not exist: ") + details.accountIni);
        return;
    }
    m_multiAccountId->setText(details.account);
    m_dataFolder->setText(details.productDataName);
}

void DlgSettings::on_btnAddBusiness_clicked()
{
    const QString before = Utils::Workspace::account();
    // The dialog runs whatever its result. If it changed the open account, the users list of the
    // old account is cleared. The list always reloads so a new account appears.
    DlgMultiAccount dialog(QString(), this);
    Interaction::exec(&dialog);
    if (Utils::Workspace::account() != before && m_usersHooks.clear)
        m_usersHooks.clear();
    loadAccounts();
}

void DlgSettings::on_btnEditBusiness_clicked()
{
    const QString name = m_business->currentText();
    if (name.isEmpty())
        return;
    DlgMultiAccount dialog(name, this);
    // Values reload only when the accepted edit was of the open account, whose values the first
    // tab shows.
    if (Interaction::exec(&dialog) == QDialog::Accepted && name == Utils::Workspace::accountName())
        loadValues();
    on_cbBusiness_currentTextChanged(name);
}

void DlgSettings::on_btnRemoveBusiness_clicked()
{
    const QString name = m_business->currentText();
    if (name.isEmpty())
        return;
    // Fewer than two entries means this is the only account.
    if (m_business->count() < 2) {
        Interaction::warning(this, tr("Delete Account"), tr("You must have at least one account"));
        return;
    }
    const QString root = Utils::Workspace::rootFolder();
    // Accounts gives further reasons to refuse, given the open account's name; any non-empty text
    // stops the delete.
    const QString refusal = Accounts::deletionRefusal(root, name, Utils::Workspace::accountName());
    if (!refusal.isEmpty()) {
        Interaction::warning(this, tr("Delete Account"), refusal);
        return;
    }
    if (Interaction::question(this, tr("Delete account"),
            tr("Delete all local files for this account?\n\nThis does not remove the account from the cloud only "
               "your local data.\n"),
            Interaction::Yes | Interaction::No, Interaction::No)
        != Interaction::Yes)
        return;
    // Only the local folder root/name is removed. The combo entry goes only after that succeeds.
    // Removing it moves the selection, and the selection signal refills the fields.
    const QString folder = QDir(root).filePath(name);
    if (!QDir(folder).removeRecursively()) {
        Interaction::warning(this, tr("Delete Account"),
            tr("Failed to delete the account folder: ") + folder
                + tr("\n Check permission or that you don't have be of the files open"));
        return;
    }
    m_business->removeItem(m_business->currentIndex());
}

void DlgSettings::on_switchaccnt_btn_clicked()
{
    const QString name = m_business->currentText();
    if (name.isEmpty())
        return;
    const Accounts::Details details = Accounts::details(Utils::Workspace::rootFolder(), name);
    if (!details.exists) {
        Interaction::critical(
            this, tr("Ulvo"), tr("Unable to switch account.\nFile does not exist: ") + details.accountIni);
        return;
    }
    // Asks to apply changes when the selected account is the one this dialog last switched to, and
    // otherwise asks to switch. After the hook's veto, the users list is cleared, the account and
    // its name are written and the workspace is reopened. m_switchedTo is set and listeners are
    // told only when reopening succeeds.
    const QString question = name == m_switchedTo ? tr("Apply changes to the account: ") + details.account + tr("?")
                                                  : tr("Switch to the account: ") + details.account + tr("?");
    if (Interaction::question(this, tr("Switch Account"), question, Interaction::Yes | Interaction::No)
        != Interaction::Yes)
        return;
    if (m_beforeAccountChange && !m_beforeAccountChange())
        return;
    if (m_usersHooks.clear)
        m_usersHooks.clear();
    QSettings &settings = Utils::Workspace::appSettings();
    settings.setValue(QStringLiteral("account"), details.account);
    settings.setValue(QStringLiteral("accountName"), name);
    settings.sync();
    if (!reopenWorkspace())
        return;
    m_switchedTo = name;
    emit accountChanged();
    if (m_ediRefresh)
        m_ediRefresh();
}

// --- Closing ---

void DlgSettings::onClose()
{
    // Close is refused while the account line is empty. Otherwise it goes through reject, like the
    // window's own close.
    if (m_account->text().isEmpty()) {
        Interaction::warning(this, tr("Ulvo"),
            tr("You must enter your account email.\n\nThe Ulvo Mobile apps must use the same email in their "
               "settings"));
        return;
    }
    reject();
}

void DlgSettings::reject()
{
    // Closing with the window's own button or Escape: the account check of onClose() is not
    // repeated, so a user without an account is never shut in.
    if (m_usersHooks.beforeClose && !Utils::Workspace::account().isEmpty() && !m_usersHooks.beforeClose())
        return;
    Utils::Window::saveGeometry(this, QLatin1String(geometryGroup));
    QSettings &settings = Utils::Workspace::appSettings();
    // Saves the first column width that loadValues reads back. The exclude-extras state is stored
    // only here, on close.
    settings.setValue(QLatin1String(geometryGroup) + QStringLiteral("/col0"), m_values->columnWidth(0));
    QString reason;
    if (!SettingsFiles::storeAccountValues(
            { { QStringLiteral("excludeextras_b"), m_showExcludeExtras->isChecked() } }, &reason))
        error(reason);
    QDialog::reject();
}
