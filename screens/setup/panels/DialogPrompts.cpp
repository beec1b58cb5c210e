/*
 * Puts the setup pages' questions to the operator through the shared input dialogs and translates
 * the outcome for the caller. Each question works on a copy of the caller's value and writes it
 * back only when the entry is taken, so callers can go on using the old value after a refusal or a
 * cancel.
 */
#include "common/qt/Kelvopromptsunit.h"
#include "screens/setup/panels/SetupPrompts.h"

namespace screens::panels {

SetupPrompts::Answer DialogPrompts::AskInteger(const std::string& prompt, std::int32_t& value,
                                               std::int32_t upper, std::int32_t lower) {
    return AskIntegerInRadix(prompt, value, upper, lower, 10);
}

SetupPrompts::Answer DialogPrompts::AskIntegerInRadix(const std::string& prompt,
                                                      std::int32_t& value, std::int32_t upper,
                                                      std::int32_t lower, int radix) {
    bool cancelled = false;
    std::int32_t asked = value;
    // A false return is tested before the cancel flag, so a refusal wins whatever the flag says.
    if (!InputIntegerInRange(prompt, asked, upper, lower, radix, &cancelled)) {
        return Answer::Refused;
    }
    if (cancelled) return Answer::Cancelled;
    value = asked;
    return Answer::Taken;
}

bool DialogPrompts::AskText(const std::string& caption, const std::string& prompt,
                            std::string& text) {
    QString typed = QString::fromStdString(text);
    if (!InputQuery(QString::fromStdString(caption), QString::fromStdString(prompt), typed)) {
        return false;
    }
    text = typed.toStdString();
    return true;
}

}  // namespace screens::panels
