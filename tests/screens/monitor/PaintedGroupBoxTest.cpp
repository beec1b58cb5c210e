// The monitor windows' boxes of values keep their own picture: on the
// screen and in a grab they look exactly as a plain group box while their
// values change, after a change of colours, title or size, and disabled.

#include <gtest/gtest.h>

#include <QApplication>
#include <QFormLayout>
#include <QGroupBox>
#include <QHBoxLayout>
#include <QImage>
#include <QLabel>
#include <QScreen>
#include <memory>

#include "screens/monitor/widgets/PaintedGroupBox.h"

namespace {

// A window as the dump windows lay theirs out: a coloured client area with
// the box in a layout, a caption and a value a row.
struct BoxWindow {
    QWidget window;
    QWidget* client = new QWidget(&window);
    QGroupBox* box;
    QLabel* value = new QLabel;

    explicit BoxWindow(QGroupBox* made) : box(made) {
        auto* top = new QHBoxLayout(&window);
        top->setContentsMargins(0, 0, 0, 0);
        top->addWidget(client);
        auto* row = new QHBoxLayout(client);
        row->addWidget(box);
        auto* form = new QFormLayout(box);
        form->addRow("Data Ready Count", value);
        form->addRow("Stream Time", new QLabel("001:02:03:04.000005"));
        value->setMinimumWidth(80);
        Colour(QColor(0x80, 0x80, 0xFF));
        window.resize(360, 140);
        window.show();
    }
    void Colour(QColor background) {
        client->setAutoFillBackground(true);
        QPalette palette = client->palette();
        palette.setColor(QPalette::Window, background);
        palette.setColor(QPalette::WindowText, QColor(0, 0, 0x40));
        client->setPalette(palette);
    }
    QImage OnScreen() const {
        for (int i = 0; i < 3; ++i) QApplication::processEvents();
        return window.screen()->grabWindow(window.winId()).toImage();
    }
    QImage Grabbed() { return window.grab().toImage(); }
};

TEST(PaintedGroupBox, LooksAsAPlainGroupBox) {
    BoxWindow plain(new QGroupBox("Status Info"));
    BoxWindow painted(new screens::PaintedGroupBox("Status Info"));
    const auto alike = [&](const char* when) {
        const QImage shown = painted.OnScreen();
        EXPECT_EQ(shown, plain.OnScreen()) << when << ", on the screen";
        EXPECT_FALSE(shown.isNull());
        EXPECT_EQ(painted.Grabbed(), plain.Grabbed()) << when << ", grabbed";
    };
    alike("shown");
    for (const char* text : {"0x00000007", "0x000000FF", "1"}) {
        plain.value->setText(text);
        painted.value->setText(text);
        alike(text);
    }
    for (BoxWindow* window : {&plain, &painted}) window->Colour(QColor(0x20, 0x60, 0x40));
    alike("new colours");
    for (BoxWindow* window : {&plain, &painted}) window->box->setTitle("Setup Info");
    alike("a new title");
    for (BoxWindow* window : {&plain, &painted}) window->window.resize(420, 180);
    alike("a new size");
    for (BoxWindow* window : {&plain, &painted}) window->box->setEnabled(false);
    alike("disabled");
}

}  // namespace
