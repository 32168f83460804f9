/*
 * Shows the account's users in an editable table and runs the cloud operations on them. The table
 * is the working copy: users() reads it back into a list, and showUsers() and appendRow() write it
 * under a Filling guard, so that only the user's own edits set m_usersChanged. Adding, removing
 * and unregistering act on the cloud at once for one user. synchronise() hands the whole list to
 * AccountUsers::synchronise under a Busy guard, with a progress dialog, and writes the result back
 * into the table. The hidden registration column keeps the raw field that the visible column shows
 * as text, so users() returns the value the cloud holds.
 */
#include "cloud/accountuserswidget.h"

#include "app/interaction.h"
#include "cloud/dialognewuser.h"
#include "widgets/formhelpers.h"

#include <QApplication>
#include <QHBoxLayout>
#include <QHeaderView>
#include <QIcon>
#include <QLineEdit>
#include <QProgressDialog>
#include <QPushButton>
#include <QRegularExpressionValidator>
#include <QSignalBlocker>
#include <QStyledItemDelegate>
#include <QTableWidget>
#include <QTimer>
#include <QVBoxLayout>

#include <memory>

using namespace AccountUsers;
using FormHelpers::named;

namespace {

// Caption of every message box and progress dialog of the widget.
const QString Title = QStringLiteral("Ulvo");

// While the cloud is busy the widget takes no input (events keep running meanwhile), the cursor
// says so, and the flag keeps a synchronisation from starting inside another cloud operation.
class Busy
{
public:
    // Held as a const local, so the widget stays disabled and the flag stays set until the end of
    // the enclosing scope. The destructor undoes the steps in reverse order.
    Busy(QWidget *widget, bool *flag)
        : m_widget(widget)
        , m_flag(flag)
    {
        *m_flag = true;
        m_widget->setEnabled(false);
        QApplication::setOverrideCursor(Qt::WaitCursor);
    }
    ~Busy()
    {
        QApplication::restoreOverrideCursor();
        m_widget->setEnabled(true);
        *m_flag = false;
    }
    Busy(const Busy &) = delete;
    Busy &operator=(const Busy &) = delete;

private:
    QWidget *m_widget;
    bool *m_flag;
};

QStringList idsOf(const QList<User> &users)
{
    QStringList ids;
    for (const User &user : users)
        ids.append(user.id);
    return ids;
}

// The table is filled by the program with its signals blocked and sorting off, so that only the
// user's edits mark the users as changed and rows stay where they are put.
class Filling
{
public:
    // Members are initialised in declaration order, so the blocker silences the table's signals
    // from here until the Filling object is destroyed.
    explicit Filling(QTableWidget *table)
        : m_table(table)
        , m_blocker(table)
        , m_sorting(table->isSortingEnabled())
    {
        table->setSortingEnabled(false);
    }
    // The destructor body runs before m_blocker is destroyed. Re-enabling sorting may reorder the
    // rows, and this happens while the table's signals are still blocked.
    ~Filling() { m_table->setSortingEnabled(m_sorting); }
    Filling(const Filling &) = delete;
    Filling &operator=(const Filling &) = delete;

private:
    QTableWidget *m_table;
    QSignalBlocker m_blocker;
    bool m_sorting;
};

// Callers pass a maximum of 5 for a synchronisation, matching its steps 0 to 5, and 1 for
// unregistering. A minimum duration of 0 plus show() makes the dialog appear at once. The
// unique_ptr owner closes it when it is destroyed.
std::unique_ptr<QProgressDialog> progressBox(QWidget *parent, const QString &text, int maximum)
{
    auto box = std::make_unique<QProgressDialog>(text, AccountUsersWidget::tr("Cancel"), 0, maximum, parent);
    box->setObjectName(QStringLiteral("usersProgress"));
    box->setWindowTitle(Title);
    box->setWindowModality(Qt::WindowModal);
    box->setMinimumDuration(0);
    box->setValue(0);
    box->show();
    return box;
}

// The table's editor takes a name as the new-user dialog does: what the name rule allows is
// typed, white space is simplified, and an empty name leaves the cell as it was.
class NameDelegate : public QStyledItemDelegate
{
public:
    using QStyledItemDelegate::QStyledItemDelegate;

    // Only line editors of the name column get the validator, so nothing outside the name rule can
    // be typed there.
    QWidget *createEditor(QWidget *parent, const QStyleOptionViewItem &option, const QModelIndex &index) const override
    {
        QWidget *editor = QStyledItemDelegate::createEditor(parent, option, index);
        auto *line = qobject_cast<QLineEdit *>(editor);
        if (line && index.column() == AccountUsersWidget::NameColumn)
            line->setValidator(new QRegularExpressionValidator(userNamePattern(), line));
        return editor;
    }

    // Other columns keep the default behaviour. Only the name column is editable, because
    // appendRow makes every other item read-only.
    void setModelData(QWidget *editor, QAbstractItemModel *model, const QModelIndex &index) const override
    {
        const auto *line = qobject_cast<QLineEdit *>(editor);
        if (!line || index.column() != AccountUsersWidget::NameColumn) {
            QStyledItemDelegate::setModelData(editor, model, index);
            return;
        }
        // "  Ann   Lee " becomes "Ann Lee". A name that is blank after simplifying fails
        // isValidUserName, so nothing is stored and itemChanged is not emitted.
        const QString name = line->text().simplified();
        if (isValidUserName(name))
            model->setData(index, name, Qt::EditRole);
    }
};

QTableWidgetItem *readOnlyItem(const QString &text)
{
    auto *item = new QTableWidgetItem(text);
    item->setFlags(item->flags() & ~Qt::ItemIsEditable);
    return item;
}

} // namespace

AccountUsersWidget::AccountUsersWidget(QWidget *parent)
    : QWidget(parent)
    , usersTable(named(new QTableWidget(0, 4, this), "usersTable"))
    , addBtn(FormHelpers::button(this, "addBtn", tr("Add User..."), tr("Add a user of Ulvo Mobile.")))
    , removeBtn(FormHelpers::button(
          this, "removeBtn", tr("Remove User"), tr("Remove the selected user and the user's data in the cloud.")))
    , unregisterBtn(FormHelpers::button(this, "unregisterBtn", tr("Unregister Device"),
          tr("Unregister the selected user's device so that another device can register.")))
    , refreshBtn(FormHelpers::button(this, "refreshBtn", tr("Update Users"), tr("Sychronise users with your account.")))
{
    refreshBtn->setIcon(QIcon(QStringLiteral(":/images/sync.png")));

    usersTable->setHorizontalHeaderLabels(
        { tr("User ID"), tr("User Name"), tr("Ulvo Mobile registered date and time"), QString() });
    // This column holds the raw registration that users() returns. The visible registered column
    // holds only its display text.
    usersTable->setColumnHidden(RegistrationColumn, true);
    usersTable->setSelectionBehavior(QAbstractItemView::SelectRows);
    usersTable->setSelectionMode(QAbstractItemView::SingleSelection);
    usersTable->horizontalHeader()->setSectionResizeMode(RegisteredColumn, QHeaderView::Stretch);
    usersTable->setColumnWidth(IdColumn, 90);
    usersTable->setColumnWidth(NameColumn, 180);
    usersTable->setSortingEnabled(true);
    usersTable->sortByColumn(-1, Qt::AscendingOrder);
    // The delegate is parented to the table, which deletes it.
    usersTable->setItemDelegate(new NameDelegate(usersTable));

    auto *buttons = new QHBoxLayout;
    buttons->addWidget(addBtn);
    buttons->addWidget(removeBtn);
    buttons->addWidget(unregisterBtn);
    buttons->addStretch();
    buttons->addWidget(refreshBtn);

    auto *layout = new QVBoxLayout(this);
    layout->setContentsMargins(0, 0, 0, 0);
    layout->addWidget(usersTable);
    layout->addLayout(buttons);

    connect(addBtn, &QPushButton::clicked, this, &AccountUsersWidget::addClicked);
    connect(removeBtn, &QPushButton::clicked, this, &AccountUsersWidget::removeClicked);
    connect(unregisterBtn, &QPushButton::clicked, this, &AccountUsersWidget::unregisterClicked);
    connect(refreshBtn, &QPushButton::clicked, this, &AccountUsersWidget::refreshCloudUsers);
    // Every edit that reaches the model marks the list as changed. Fills done by the program run
    // with signals blocked and are not counted.
    connect(usersTable, &QTableWidget::itemChanged, this, &AccountUsersWidget::valueUserChanged);
    // Sorting by a column gives users new rows: their records follow at the next synchronisation.
    connect(usersTable->horizontalHeader(), &QHeaderView::sortIndicatorChanged, this,
        [this]() { m_usersChanged = usersTable->rowCount() > 1 || m_usersChanged; });
}

AccountUsersWidget::~AccountUsersWidget() = default;

// Rows are read in their current order, which may follow a sort. A row's position becomes the
// index its record gets, and a cell without an item gives empty text.
QList<User> AccountUsersWidget::users() const
{
    QList<User> list;
    for (int row = 0; row < usersTable->rowCount(); ++row) {
        const auto text = [this, row](int column) {
            const QTableWidgetItem *item = usersTable->item(row, column);
            return item ? item->text() : QString();
        };
        list.append(User { text(IdColumn), text(NameColumn), text(RegistrationColumn) });
    }
    return list;
}

// The caller holds a Filling guard. Only the name cell is editable, and setRegistration fills the
// two registration cells created here.
void AccountUsersWidget::appendRow(const User &user)
{
    const int row = usersTable->rowCount();
    usersTable->insertRow(row);
    usersTable->setItem(row, IdColumn, readOnlyItem(user.id));
    usersTable->setItem(row, NameColumn, new QTableWidgetItem(user.name));
    usersTable->setItem(row, RegisteredColumn, readOnlyItem(QString()));
    usersTable->setItem(row, RegistrationColumn, readOnlyItem(QString()));
    setRegistration(row, user.registration);
}

// The row needs both registration items, which appendRow creates.
void AccountUsersWidget::setRegistration(int row, const QString &registration)
{
    usersTable->item(row, RegisteredColumn)->setText(registrationText(registration));
    usersTable->item(row, RegistrationColumn)->setText(registration);
}

void AccountUsersWidget::showUsers(const QList<User> &users)
{
    const Filling filling(usersTable);
    // All rows are dropped before the list is appended, so the table shows exactly the given
    // users.
    usersTable->setRowCount(0);
    for (const User &user : users)
        appendRow(user);
}

int AccountUsersWidget::selectedRow() const
{
    const QList<QTableWidgetItem *> selected = usersTable->selectedItems();
    // With single row selection, the first selected item gives the row; -1 means no row is
    // selected.
    return selected.isEmpty() ? -1 : selected.constFirst()->row();
}

void AccountUsersWidget::clearUsers()
{
    showUsers({});
    m_usersChanged = false;
}

void AccountUsersWidget::valueUserChanged(QTableWidgetItem *)
{
    m_usersChanged = true;
}

// The error is shown to the user here, so callers only need to check the result.
bool AccountUsersWidget::uploadUid(const QString &id, int index, const QString &name, const QString &registration)
{
    QString error;
    if (uploadRecord(id, index, name, registration, &error))
        return true;
    Interaction::information(this, Title, tr("Failed to upload user data:\n") + error);
    return false;
}

void AccountUsersWidget::addClicked()
{
    QString id;
    QString name;
    // A new dialog is built on each pass, and the loop repeats until the entries pass or the
    // dialog is dismissed.
    for (;;) {
        DialogNewUser dialog(this);
        if (Interaction::exec(&dialog) != QDialog::Accepted)
            return;
        id = dialog.userId();
        name = dialog.userName();
        if (id.isEmpty() || name.isEmpty())
            Interaction::warning(this, Title, tr("User ID or User name cannot be empty"));
        else if (!isValidUserName(name))
            Interaction::warning(this, Title, userNameRuleText());
        else
            break;
    }
    // IDs are compared without letter case, against the table as it is now, and nothing is added
    // when the ID exists.
    if (containsId(idsOf(users()), id)) {
        Interaction::warning(this, Title, tr("Duplicate user ID"));
        return;
    }
    int row = 0;
    {
        const Filling filling(usersTable);
        // The row count before appending is the new row's position, and it becomes the record's
        // index.
        row = usersTable->rowCount();
        appendRow(User { id, name, QString() });
    }
    // Set whether or not the upload succeeds, so synchroniseIfChanged will still run a
    // synchronisation.
    m_usersChanged = true;
    // A failure leaves the row: the next synchronisation writes the record.
    const Busy busy(this, &m_busy);
    uploadUid(id, row, name, QString());
}

void AccountUsersWidget::removeClicked()
{
    const int row = selectedRow();
    if (row < 0)
        return;
    if (Interaction::question(this, tr("Confirm"), tr("Remove this user?"), Interaction::Yes | Interaction::No)
        != Interaction::Yes)
        return;
    const QString id = usersTable->item(row, IdColumn)->text();
    // A row without an ID has nothing in the cloud and is only removed from the table.
    if (!id.isEmpty()) {
        const Busy busy(this, &m_busy);
        QString error;
        // When the cloud removal fails, the row stays.
        if (!removeUser(id, &error)) {
            Interaction::warning(this, Title, tr("Failed to delete cloud data: ") + error);
            return;
        }
    }
    {
        const Filling filling(usersTable);
        usersTable->removeRow(row);
    }
    m_usersChanged = true;
}

void AccountUsersWidget::unregisterClicked()
{
    const int row = selectedRow();
    if (row < 0)
        return;
    const QString id = usersTable->item(row, IdColumn)->text();
    const QString name = usersTable->item(row, NameColumn)->text();
    // Rows lacking an ID or a name are left untouched.
    if (id.isEmpty() || name.isEmpty())
        return;
    const Busy busy(this, &m_busy);
    const auto box = progressBox(this, tr("Unregistering user..."), 1);
    // Rewrites the record with the row's index and name and an empty registration, which replaces
    // whatever the device wrote. The table is updated only when the upload succeeded.
    const bool ok = uploadUid(id, row, name, QString());
    box->setValue(1);
    if (ok) {
        const Filling filling(usersTable);
        setRegistration(row, QString());
    }
}

void AccountUsersWidget::refreshCloudUsers()
{
    synchronise();
}

void AccountUsersWidget::scheduleSynchronise(int delayMs)
{
    // Stays disabled until synchronise() runs, which enables it again on every path.
    refreshBtn->setEnabled(false);
    QTimer::singleShot(delayMs, this, &AccountUsersWidget::synchronise);
}

bool AccountUsersWidget::synchroniseIfChanged()
{
    // Returns true without any cloud traffic when nothing changed; otherwise returns the
    // synchronisation's result.
    return !m_usersChanged || synchronise();
}

bool AccountUsersWidget::synchronise()
{
    // Another cloud operation of the list is still waiting for its answer.
    if (m_busy) {
        // The button a delayed start disabled is usable again once that operation ends.
        refreshBtn->setEnabled(true);
        return false;
    }
    QList<User> list = users();
    SyncResult result;
    {
        const Busy busy(this, &m_busy);
        std::unique_ptr<QProgressDialog> box;
        // With a duplicate ID, AccountUsers::synchronise returns before reporting any step, so no
        // dialog is opened and the callback would simply return true.
        if (duplicateId(idsOf(list)).isEmpty())
            box = progressBox(this, tr("Synchronizing..."), 5);
        // The callback holds box by reference. Both the box and the Busy guard end with this
        // block, before any message is shown.
        result = AccountUsers::synchronise(&list, [&box](int step) {
            if (!box)
                return true;
            box->setValue(step);
            return !box->wasCanceled();
        });
    }
    refreshBtn->setEnabled(true);

    switch (result.status) {
    case SyncResult::DuplicateId:
        Interaction::information(this, Title,
            tr("Duplicate User ID \"%1\".  You cannot have users with the same User ID").arg(result.duplicateId));
        break;
    case SyncResult::Failed:
    case SyncResult::Cancelled:
        // What was read so far is shown; the rest follows at the next synchronisation.
        if (result.readFromCloud || list.size() == usersTable->rowCount())
            showUsers(list);
        if (result.status == SyncResult::Failed)
            Interaction::warning(this, Title, result.error);
        break;
    case SyncResult::Completed:
        // The table takes the registrations the cloud holds, and the warnings are shown after the
        // table is refreshed.
        showUsers(list);
        if (!result.warning.isEmpty())
            Interaction::warning(this, Title, result.warning);
        m_usersChanged = false;
        // A settings upload is requested only after a completed synchronisation, and the flag is
        // cleared before the signal is emitted.
        if (m_settingsChanged) {
            m_settingsChanged = false;
            emit settingsUploadRequested();
        }
        break;
    }
    const bool ok = result.status == SyncResult::Completed;
    // Emitted for every outcome, DuplicateId included, with true only for Completed.
    emit synchronised(ok);
    return ok;
}
