#pragma once

#include <QMainWindow>

class MainWindow : public QMainWindow
{
    Q_OBJECT
public:
    explicit MainWindow(QWidget *parent = nullptr);
    ~MainWindow() override;

    void updateWindowTitle();

public slots:
    // Opens a catalogue file (a path, possibly prefixed "file:///") for import.
    void openUlzFile(const QString &path);

signals:
    // Emitted with the path of every catalogue file handed to openUlzFile().
    void ulzFileOpened(const QString &path);

protected:
    void closeEvent(QCloseEvent *event) override;
};

// Shows and raises the application's first top-level window.
void bringToFront();
