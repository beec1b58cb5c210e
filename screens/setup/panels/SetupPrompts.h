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
    // A one-line input box starting with `text`; true on OK, with its text.
    virtual bool AskText(const std::string& caption, const std::string& prompt,
                         std::string& text) = 0;
};

// The common numeric prompt and input box.
class DialogPrompts : public SetupPrompts {
  public:
    Answer AskInteger(const std::string& prompt, std::int32_t& value, std::int32_t upper,
                      std::int32_t lower) override;
    bool AskText(const std::string& caption, const std::string& prompt, std::string& text) override;
};

}  // namespace screens::panels
