#pragma once

// The monitor windows' panels of values: a titled box with one caption and
// value label a row, built from a table of the form's label fields. The box
// keeps its own picture, so a new value costs a copy of the box behind it,
// and each label sits in a field that has the window laid out again only
// for a value of another size.

#include <QFormLayout>
#include <QGroupBox>
#include <QLabel>
#include <cstddef>

#include "screens/monitor/widgets/PaintedGroupBox.h"
#include "screens/monitor/widgets/ValueField.h"

namespace screens::monitor {

template <class Form>
struct ValueRow {
    QLabel* Form::*label;
    const char* caption;
    const char* name;  // the label's object name
};

template <class Form, std::size_t N>
QGroupBox* ValueBox(Form& form, const char* title, const char* name, const ValueRow<Form> (&rows)[N],
                    int valueWidth) {
    auto* box = new PaintedGroupBox(title);
    box->setObjectName(name);
    auto* layout = new QFormLayout(box);
    for (const ValueRow<Form>& row : rows) {
        auto* value = new QLabel;
        value->setObjectName(row.name);
        layout->addRow(row.caption, new ValueField(value, valueWidth));
        form.*row.label = value;
    }
    return box;
}

}  // namespace screens::monitor
