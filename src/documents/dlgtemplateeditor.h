#pragma once

#include "documents/documentfiles.h"

#include <QDialog>
#include <QElapsedTimer>
#include <QPoint>

class QPushButton;
class QSplitter;
class QTabWidget;
class QTableWidget;
class QTableWidgetItem;
class QTextEdit;
class QWebEngineProfile;
class QWebEngineView;
class PreviewRequestGuard;

// The quote and worksheet editor. Each tab lists a document's fields and values; a value is
// edited in a multi-line dialog, stored at once in the document's INI file, and the document is
// shown again in the preview below. When the editor closes (or, created hidden, when it goes) it
// writes the documents the mobile app prints.
//
// The preview is a web view that runs no scripts and loads nothing from the network but the logo
// (templates and values also come from the cloud). Some older graphics drivers crash the embedded browser, so with the
// application setting "wvcheck" the editor remembers in "webview" whether the last preview worked:
// absent (never tried), 0 (tried, did not close normally), 1 (no preview), 2 (works).
class DlgTemplateEditor : public QDialog
{
    Q_OBJECT
public:
    // hidden: build nothing visible; only regenerate the documents when destroyed.
    explicit DlgTemplateEditor(QWidget *parent = nullptr, bool hidden = false);
    ~DlgTemplateEditor() override;

    void done(int result) override;

    Documents::Document currentDocument() const { return m_document; }
    // The merged pieces of the document shown (with preview colours in preview mode).
    const Documents::MergedDocument &document() const { return m_merged; }
    // The HTML the preview shows (the worksheet with a sample item row).
    QString previewHtml() const;
    QWebEngineView *webView() const { return m_webView; }

public slots:
    // Loads a document (0 quote, 1 worksheet) into its table and the preview.
    void readSettings(int document);
    void itemChanged(QTableWidgetItem *item);
    void editValue(int row, int column);
    void onViewInBrowser();
    void on_logoBtn_clicked();
    void readAppSettings();

protected:
    void showEvent(QShowEvent *event) override;

private:
    void buildForm();
    void restoreSplitters();
    // Decides on the web view at opening (the work-around above); true when it is created.
    bool webViewWanted();
    void createWebView();
    // Generates the documents and, unless hidden, saves the window state; runs once.
    void finish();
    void saveAppSettings();
    void webViewBookkeeping();
    QTableWidget *table(Documents::Document document) const;
    Documents::LoadedDocument loadCurrent() const;
    // Shows a document in the preview.
    void showDocument(const Documents::LoadedDocument &loaded);
    QString valuesFile() const;

    QTabWidget *m_tabWidget = nullptr;
    QTableWidget *m_quoteTable = nullptr;
    QTableWidget *m_workSheetTable = nullptr;
    QTextEdit *m_instructions = nullptr;
    QPushButton *m_logoBtn = nullptr;
    QPushButton *m_viewBrowserBtn = nullptr;
    QPushButton *m_closeButton = nullptr;
    QWidget *m_webWidget = nullptr;
    QWebEngineProfile *m_webProfile = nullptr;
    QWebEngineView *m_webView = nullptr;
    PreviewRequestGuard *m_requestGuard = nullptr;
    QSplitter *m_split1 = nullptr;
    QSplitter *m_split2 = nullptr;

    Documents::Document m_document = Documents::Document::Quote;
    Documents::MergedDocument m_merged;
    bool m_preview = false;
    bool m_edited = false;
    bool m_hidden = false;
    bool m_finished = false;
    bool m_splittersRestored = false;
    // A double click also arrives as a click: the second request for the same cell right after
    // an edit is the same gesture and opens nothing.
    bool m_editing = false;
    QPoint m_lastEditedCell { -1, -1 };
    QElapsedTimer m_sinceEdit;
};
