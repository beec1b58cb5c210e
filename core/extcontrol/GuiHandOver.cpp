/*
 * A mutex-guarded stage carries one piece of work from Posted through Running to Done. Run stores
 * the work, posts a closure and sleeps on the condition variable until the closure reports Done or
 * Cancel sets its flag. There is a single work slot and stage, so only one Run may be under way at
 * a time.
 */
#include "core/extcontrol/GuiHandOver.h"

namespace core::extcontrol {

// Lives as long as the last posted call that refers to it, which may run
// after the hand-over has gone.
struct GuiHandOver::Shared {
    enum class Stage { Idle, Posted, Running, Done };

    std::mutex lock;
    std::condition_variable changed;
    Stage stage = Stage::Idle;
    bool cancelled = false;
    Work work;
};

GuiHandOver::GuiHandOver(Poster post)
    : post_(std::move(post)), shared_(std::make_shared<Shared>()) {}

GuiHandOver::~GuiHandOver() { Cancel(); }

bool GuiHandOver::Run(Work work) {
    Shared& shared = *shared_;
    {
        std::lock_guard<std::mutex> hold(shared.lock);
        if (shared.cancelled) return false;
        shared.work = std::move(work);
        shared.stage = Shared::Stage::Posted;
    }
    post_([state = shared_] {
        std::unique_lock<std::mutex> hold(state->lock);
        if (state->cancelled || state->stage != Shared::Stage::Posted) return;
        state->stage = Shared::Stage::Running;
        Work run = std::move(state->work);
        // The lock is released while the work runs: work that leads to Cancel on this same thread
        // would otherwise lock a mutex it already holds.
        hold.unlock();
        run();
        hold.lock();
        state->stage = Shared::Stage::Done;
        state->changed.notify_all();
    });
    std::unique_lock<std::mutex> hold(shared.lock);
    shared.changed.wait(hold,
                        [&] { return shared.cancelled || shared.stage == Shared::Stage::Done; });
    const bool ran = shared.stage == Shared::Stage::Done;
    shared.stage = Shared::Stage::Idle;
    shared.work = nullptr;
    return ran;
}

void GuiHandOver::Cancel() {
    std::lock_guard<std::mutex> hold(shared_->lock);
    shared_->cancelled = true;
    shared_->changed.notify_all();
}

}  // namespace core::extcontrol
