#include "core/OrvaneMainUnit.h"

TOrvaneMainForm::TOrvaneMainForm(QWidget* parent) : QMainWindow(parent) {
    setWindowTitle("Orvane");
    resize(800, 200);
}
