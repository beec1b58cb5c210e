#pragma once

// How a setup page asks the operator for a number or a text. The program's
// prompts are modal dialogs (DialogPrompts); tests give scripted answers.

#include <cstdint>
#include <string>

namespace screens::panels {

class SetupPrompts {
  public:
    virtual ~SetupPrompts() = default;

    enum class Answer {
        Taken,      // `value` holds the number, held to the range (warning beep when it was not)
        Cancelled,  // `value` unchanged
        Refused,    // no number could be read; `value` unchanged
    };
    // "Input Range <lower> - <upper>" over `prompt`, starting at `value`.
    virtual Answer AskInteger(const std::string& prompt, std::int32_t& value, std::int32_t upper,
                              std::int32_t lower) = 0;
    // As AskInteger, the number shown and read in `radix` (16: hexadecimal).
    virtual Answer AskIntegerInRadix(const std::string& prompt, std::int32_t& value,
                                     std::int32_t upper, std::int32_t lower, int /*radix*/) {
        return AskInteger(prompt, value, upper, lower);
    }
    // A one-line input box starting with `text`; true on OK, with its text.
    virtual bool AskText(const std::string& caption, const std::string& prompt,
                         std::string& text) = 0;
};

// Asks through `prompts` (none: Cancelled, nothing asked); a text that reads
// as no number sounds the error beep.
SetupPrompts::Answer AskNumber(SetupPrompts* prompts, const std::string& prompt,
                               std::int32_t& value, std::int32_t upper, std::int32_t lower);

// The common numeric prompt and input box.
class DialogPrompts : public SetupPrompts {
  public:
    Answer AskInteger(const std::string& prompt, std::int32_t& value, std::int32_t upper,
                      std::int32_t lower) override;
    Answer AskIntegerInRadix(const std::string& prompt, std::int32_t& value, std::int32_t upper,
                             std::int32_t lower, int radix) override;
    bool AskText(const std::string& caption, const std::string& prompt, std::string& text) override;
};

}  // namespace screens::panels
