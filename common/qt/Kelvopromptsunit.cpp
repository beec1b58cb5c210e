/*
 * Joins the modal input dialog to the display-free number reading. Each prompt builds its texts
 * from the current value, shows the dialog, and passes the outcome to a finishing function that
 * reads and clamps. The signed and unsigned prompts share one template and differ only in the
 * functions they call.
 */
#include "common/qt/Kelvopromptsunit.h"

#include <QInputDialog>

#include "common/prompts/PromptReading.h"

namespace {

// Shows the dialog and hands the typed text (null after Cancel) to `finish`.
template <class Finish>
bool Prompt(const std::string& prompt, const common::PromptTexts& texts, bool* cancelled,
            Finish finish) {
    QString typed = QString::fromStdString(texts.startText);
    const bool ok =
        InputQuery(QString::fromStdString(texts.caption), QString::fromStdString(prompt), typed);
    // Set before the finishing step, so the caller learns of a cancel whatever that step returns.
    if (cancelled) *cancelled = !ok;
    const std::string text = typed.toStdString();
    // The pointer is good only during this call. Null stands for Cancel, and the range test still
    // runs on the value.
    return finish(ok ? &text : nullptr);
}

}  // namespace

bool InputQuery(const QString& caption, const QString& prompt, QString& text) {
    QInputDialog dialog;  // no parent: centred on the screen
    dialog.setWindowTitle(caption);
    dialog.setLabelText(prompt);
    dialog.setInputMode(QInputDialog::TextInput);
    dialog.setTextValue(text);
    // After a cancel the caller's text keeps its starting contents.
    if (dialog.exec() != QDialog::Accepted) return false;
    text = dialog.textValue();
    return true;
}

bool InputIntegerInRange(const std::string& prompt, std::int32_t& value, std::int32_t upper,
                         std::int32_t lower, int radix, bool* cancelled) {
    const common::PromptTexts texts = common::SignedPromptTexts(value, upper, lower, radix);
    // Capturing by reference is sound because the dialog is modal and the callback has run before
    // this function returns.
    return Prompt(prompt, texts, cancelled, [&](const std::string* typed) {
        return common::FinishSignedPrompt(texts, typed, value, upper, lower);
    });
}

bool InputUnsignedInRange(const std::string& prompt, std::uint32_t& value, std::uint32_t upper,
                          std::uint32_t lower, int radix, bool* cancelled) {
    const common::PromptTexts texts = common::UnsignedPromptTexts(value, upper, lower, radix);
    return Prompt(prompt, texts, cancelled, [&](const std::string* typed) {
        return common::FinishUnsignedPrompt(texts, typed, value, upper, lower);
    });
}
