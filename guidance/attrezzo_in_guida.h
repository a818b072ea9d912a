// A value guidance takes from the tool in use. Every copy of a mode's context
// reads the same cell, so the program rewrites it once at each tool commit
// (under the job's exclusive hold) and every mode sees the new tool from its
// next fix on.
#pragma once

#include <atomic>
#include <memory>

namespace velkor {

class ValoreAttrezzo {
public:
    ValoreAttrezzo() : cella_(std::make_shared<std::atomic<bool>>(false)) {}

    // Read on every fix; the copies share the cell.
    operator bool() const noexcept { return cella_->load(std::memory_order_acquire); } // NOLINT(google-explicit-constructor)
    void Imposta(bool v) const noexcept { cella_->store(v, std::memory_order_release); }

private:
    std::shared_ptr<std::atomic<bool>> cella_;
};

} // namespace velkor
