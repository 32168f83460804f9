#pragma once

#include <QDialog>
#include <QString>

class QCheckBox;
class QDialogButtonBox;
class QLineEdit;
class QPushButton;
class QTextBrowser;
class QTreeWidget;

// "Export Data": the user picks the products, whether the % price changes and the account
// settings go in, and the file; OK closes the dialog and then writes the catalogue file
// (CatalogueExport), so the overwrite question and the outcome appear after the dialog has gone.
// Run it through Interaction::exec(); exported() tells whether a file was written.
class DlgExportData : public QDialog
{
    Q_OBJECT

public:
    explicit DlgExportData(QWidget *parent = nullptr);
    ~DlgExportData() override;

    // True once OK has written the catalogue file.
    bool exported() const { return m_exported; }
    // The file path shown (native separators).
    QString filePath() const { return m_filePath; }

public slots:
    // Chooses the file with a save-file chooser.
    void dataPath();
    // Writes the file (runs after the dialog was accepted).
    void okClicked();

private:
    QString m_exportFolder;
    QString m_fileName;
    QString m_filePath;
    bool m_exported = false;

    QTextBrowser *instructions;
    QTreeWidget *treeWidget;
    QCheckBox *chk_productsOnly;
    QCheckBox *chk_exportSettings;
    QLineEdit *filePath_le;
    QPushButton *btnFilePath;
    QDialogButtonBox *buttonBox;
};
