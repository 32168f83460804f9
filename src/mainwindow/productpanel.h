#pragma once

#include "tables/clipboardtext.h"

#include <QString>

class QUndoStack;
class UndoOwner;

// A page of the main window that edits the tables of the shown product: the prices, the range
// sets, the extras groups, the extras price tables and the measure types. The window talks to
// every page through this interface alone: it shows a product on all of them, asks them to save,
// asks the page on screen to copy or paste, and never asks which tab is which.
class ProductPanel
{
public:
    virtual ~ProductPanel() = default;

    // Shows the tables of a product ("" for none). Edits of the product shown before are written
    // first by the window, never here.
    virtual void showProduct(const QString &product) = 0;
    // True while an edit of this page is not written.
    virtual bool isDirty() const = 0;
    // Writes the page's unsaved edits. False when something could not be written: the user was
    // told, and the edit stays unsaved so that the next save tries again and closing asks.
    virtual bool save() = 0;
    // Forgets everything of the catalogue shown until now: models, file names, unsaved edits and
    // undo steps. Used when the workspace under the window changes (another account), after the
    // window has saved what it could.
    virtual void dropAll() = 0;

    // Copy and paste of the page's table. A page without a table copies nothing.
    virtual bool canCopy() const { return false; }
    // The shown table as CSV text, as the grid shows it.
    virtual QString copyText() const { return QString(); }
    // Replaces the shown table with a table from the clipboard.
    virtual void paste(const ClipboardText::Table &table) { Q_UNUSED(table) }

    // The page's own undo stack, when its edits do not go on the window's stack.
    virtual QUndoStack *ownUndoStack() const { return nullptr; }
    // What the page's undo steps report to: the window shows the page when one asks.
    virtual UndoOwner *undoOwner() const { return nullptr; }
    // The columns are sized to their contents again (after a paste or a row change).
    virtual void sizeColumns() { }
};
