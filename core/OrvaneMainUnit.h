#pragma once

#include <QMainWindow>

// The program's main window.
class TOrvaneMainForm : public QMainWindow {
    Q_OBJECT

public:
    explicit TOrvaneMainForm(QWidget* parent = nullptr);
};
