// A live value's label in its field sits and looks exactly as a label in
// the form itself, and a new value of the same size does not lay its window
// out again.

#include <gtest/gtest.h>

#include <QApplication>
#include <QFormLayout>
#include <QImage>
#include <QLabel>

#include "screens/monitor/widgets/ValueField.h"

namespace {

// Compares two windows with the same form, one with the value label placed straight in it and one
// with the label inside a ValueField. Each text is shown in both, and the label's place, the
// window size and the grabbed picture must agree. An event filter then counts the layout requests
// reaching the window, to tell a value of the same size from a wider one.
constexpr int kMinimumWidth = 80;

// Counts the layout passes asked of a widget.
class LayoutRequests : public QObject {
  public:
    explicit LayoutRequests(QWidget& widget) { widget.installEventFilter(this); }
    int count = 0;

  protected:
    bool eventFilter(QObject*, QEvent* event) override {
        // The comparison adds 1 or 0; returning false passes the event on, so counting does not
        // stop the layout.
        count += event->type() == QEvent::LayoutRequest;
        return false;
    }
};

struct ValueWindow {
    QWidget window;
    QLabel* value = new QLabel;

    explicit ValueWindow(bool inField) {
        auto* form = new QFormLayout(&window);
        if (inField) {
            form->addRow("Data Ready Count", new screens::ValueField(value, kMinimumWidth));
        } else {
            value->setMinimumWidth(kMinimumWidth);
            form->addRow("Data Ready Count", value);
        }
        form->addRow("Stream Time", new QLabel("001:02:03:04.000005"));
        window.show();
    }
    void Show(const char* text) {
        value->setText(text);
        for (int i = 0; i < 3; ++i) QApplication::processEvents();
    }
    // Mapped to the window, since inside a field the label's own position is relative to the
    // field.
    QRect Place() const { return QRect(value->mapTo(&window, QPoint(0, 0)), value->size()); }
};

TEST(ValueField, TheLabelSitsAsInTheFormAndOnlyANewSizeIsLaidOut) {
    ValueWindow plain(false);
    ValueWindow ours(true);
    for (const char* text : {"0x00000007", "", "7", "A much longer value than the minimum width",
                             "0x00000007"}) {
        plain.Show(text);
        ours.Show(text);
        EXPECT_EQ(ours.Place(), plain.Place()) << text;
        EXPECT_EQ(ours.window.size(), plain.window.size()) << text;
        EXPECT_EQ(ours.window.grab().toImage(), plain.window.grab().toImage()) << text;
    }
    for (ValueWindow* window : {&plain, &ours}) window->window.resize(500, 120);
    plain.Show("0x00000007");
    ours.Show("0x00000007");
    EXPECT_EQ(ours.Place(), plain.Place()) << "a wider window";

    QLabel probe("0x00000009");
    const QSize nine = probe.sizeHint();
    probe.setText("0x00000007");
    // If the font gave 7 and 9 different widths, the new value would rightly cause a layout, so
    // the count of 0 below rests on this.
    ASSERT_EQ(probe.sizeHint(), nine) << "digits of one width";
    LayoutRequests requests(ours.window);
    ours.Show("0x00000009");
    EXPECT_EQ(ours.value->text(), "0x00000009");
    EXPECT_EQ(requests.count, 0) << "a value of the same size";
    ours.Show("0x000000090");
    EXPECT_GT(requests.count, 0) << "a wider value";
    plain.Show("0x000000090");
    EXPECT_EQ(ours.Place(), plain.Place());
}

}  // namespace
