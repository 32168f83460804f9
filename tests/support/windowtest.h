#pragma once

// Helpers of the tests that drive real widgets: finding a named child (the test stops when it is
// missing), typing into a table cell the way a user does, and opening the main window on the
// test's workspace.

#include <QAbstractItemDelegate>
#include <QApplication>
#include <QSignalSpy>
#include <QTableView>
#include <QTest>

#include <memory>

namespace WindowTest {

// The child of that name and type. A missing widget is a failed test: it stops at once with the
// name, instead of crashing later on a null pointer.
template <typename T> T *child(const QObject *parent, const char *name)
{
    T *widget = parent->findChild<T *>(QLatin1String(name));
    if (!widget) {
        QTest::qFail(qPrintable(QStringLiteral("no child %1 of the expected type").arg(QLatin1String(name))), __FILE__,
            __LINE__);
        qFatal("no child %s", name);
    }
    return widget;
}

// Opens the cell's editor with a double click, types the text and commits it with Return.
inline void typeIntoCell(QTableView *view, int row, int column, const QString &text)
{
    const QModelIndex index = view->model()->index(row, column);
    view->scrollTo(index);
    const QRect rect = view->visualRect(index);
    QTest::mouseClick(view->viewport(), Qt::LeftButton, {}, rect.center());
    QTest::mouseDClick(view->viewport(), Qt::LeftButton, {}, rect.center());
    // The editor is the open child of the view's viewport.
    QWidget *editor = nullptr;
    QTRY_VERIFY((editor = view->viewport()->findChild<QWidget *>()) != nullptr);
    if (QWidget *focus = editor->focusProxy())
        editor = focus;
    QTest::keyClick(editor, Qt::Key_A, Qt::ControlModifier);
    QTest::keyClicks(editor, text);
    QSignalSpy closed(view->itemDelegate(), &QAbstractItemDelegate::closeEditor);
    QTest::keyClick(editor, Qt::Key_Return);
    // The view commits the editor's value once the key press has been handled.
    QTRY_COMPARE(closed.count(), 1);
}

// Creates a window, shows it and makes it the active one (keys go to it).
template <typename Window> std::unique_ptr<Window> openWindow()
{
    auto window = std::make_unique<Window>();
    window->show();
    if (!QTest::qWaitForWindowExposed(window.get()))
        QTest::qFail("the window was not shown", __FILE__, __LINE__);
    QApplication::setActiveWindow(window.get());
    return window;
}

} // namespace WindowTest
