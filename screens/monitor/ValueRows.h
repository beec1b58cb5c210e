#pragma once

// The monitor windows' panels of values: a titled box with one caption and
// value label a row, built from a table of the form's label fields.

#include <QFormLayout>
#include <QGroupBox>
#include <QLabel>
#include <cstddef>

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
    auto* box = new QGroupBox(title);
    box->setObjectName(name);
    auto* layout = new QFormLayout(box);
    for (const ValueRow<Form>& row : rows) {
        auto* value = new QLabel;
        value->setObjectName(row.name);
        value->setMinimumWidth(valueWidth);
        layout->addRow(row.caption, value);
        form.*row.label = value;
    }
    return box;
}

}  // namespace screens::monitor
