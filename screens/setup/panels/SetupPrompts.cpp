/*
 * Puts one null check and one error beep around a page's integer prompt, so that a page without
 * prompts behaves as if the operator had cancelled.
 */
#include "screens/setup/panels/SetupPrompts.h"

#include "common/Speaker.h"

namespace screens::panels {

SetupPrompts::Answer AskNumber(SetupPrompts* prompts, const std::string& prompt,
                               std::int32_t& value, std::int32_t upper, std::int32_t lower) {
    using Answer = SetupPrompts::Answer;
    if (prompts == nullptr) return Answer::Cancelled;
    const Answer answer = prompts->AskInteger(prompt, value, upper, lower);
    if (answer == Answer::Refused) common::SpeakerErrorBeep();
    return answer;
}

}  // namespace screens::panels
