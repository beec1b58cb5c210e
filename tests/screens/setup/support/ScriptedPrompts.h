#pragma once

// Prompts that answer from a script and record what they were asked. A
// number taken outside its range is held to it, as the program's prompt does.

#include <algorithm>
#include <deque>
#include <string>
#include <vector>

#include "screens/setup/panels/SetupPrompts.h"

namespace screens::test {

class ScriptedPrompts : public panels::SetupPrompts {
  public:
    struct Number {
        Answer answer;
        std::int32_t value;
    };
    struct Text {
        bool ok;
        std::string text;
    };

    Answer AskInteger(const std::string& prompt, std::int32_t& value, std::int32_t upper,
                      std::int32_t lower) override {
        asked.push_back(prompt + " [" + std::to_string(lower) + "-" + std::to_string(upper) + "]");
        if (numbers.empty()) return Answer::Cancelled;
        const Number next = numbers.front();
        numbers.pop_front();
        if (next.answer == Answer::Taken) value = std::clamp(next.value, lower, upper);
        return next.answer;
    }

    bool AskText(const std::string& caption, const std::string& prompt,
                 std::string& text) override {
        asked.push_back(caption + ": " + prompt + " (" + text + ")");
        if (texts.empty()) return false;
        const Text next = texts.front();
        texts.pop_front();
        if (next.ok) text = next.text;
        return next.ok;
    }

    std::deque<Number> numbers;
    std::deque<Text> texts;
    std::vector<std::string> asked;
};

}  // namespace screens::test
