#pragma once

#include "exchange/catalogueimport.h"

#include <QDialog>
#include <QString>
#include <QStringList>

#include <memory>

class QCheckBox;
class QDialogButtonBox;
class QPushButton;
class QTreeWidget;

// "Import Data": unpacks a catalogue file when it is constructed (CatalogueImport; a progress
// box with Cancel shows for a large file, and a cancelled dialog closes itself), shows its
// tables as a check-box tree and, on OK, hands the checked items and choices to the import,
// shows its outcome and asks about the file's settings. OK stays disabled until something is
// checked. The unpacked copy is removed with the dialog. Run it through Interaction::exec().
class DlgImportData : public QDialog
{
    Q_OBJECT

public:
    DlgImportData(QWidget *parent, const QString &filePath);
    ~DlgImportData() override;

    // The item paths of the fully checked items in tree order, the top item left out.
    QStringList workList() const;
    // Shows or hides the choice to leave out the file's % price changes (a catalogue of ours,
    // such as the example, is taken as it is).
    void setPriceChangesOffered(bool offered);
    // The account's settings folder was (at least partly) replaced by the file's.
    bool settingsImported() const;

public slots:
    void okClicked();
    // Enables OK exactly when the top item is checked or partly checked.
    void onTreeItemClicked();

private:
    // Unpacks the file, with a progress box (on the parent) for a large one.
    CatalogueImport::UnpackStatus unpack(QWidget *parent);
    // Runs the import, under a progress box with Cancel when there are many items.
    CatalogueImport::Outcome runImport(const CatalogueImport::Choices &choices);
    void fillTree();
    // Offers the file's settings after an import: refused for another account, else asked.
    void offerSettings(CatalogueImport::SettingsOffer offer);

    std::unique_ptr<CatalogueImport> m_import;

    QTreeWidget *treeWidget;
    QCheckBox *chk_pcntChanges;
    QCheckBox *chk_Replace;
    QPushButton *btnOK;
    QDialogButtonBox *buttonBox;
};
