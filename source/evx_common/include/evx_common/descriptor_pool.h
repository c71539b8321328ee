// The descriptors of one event-triggering system: fresh ones, copies that
// resources append to chains, and placeholders. Chains share members, so no
// descriptor owns another; the pool owns them all and frees, when the system
// asks, exactly those that no listed chain reaches any more.
#pragma once

#include <cstddef>
#include <memory>
#include <unordered_set>
#include <vector>

namespace evx_common {

template <class Descriptor>
class descriptor_pool {
public:
    descriptor_pool() = default;
    descriptor_pool(const descriptor_pool&) = delete;
    descriptor_pool& operator=(const descriptor_pool&) = delete;

    // A fresh descriptor: id 0, state 0, job -1, empty expression.
    Descriptor* make() { return keep(std::make_unique<Descriptor>()); }

    // A copy of every field, its expression its own; it keeps the original's
    // next member.
    Descriptor* copy(const Descriptor& original) { return keep(std::make_unique<Descriptor>(original)); }

    // Frees every descriptor that no chain of the listed heads reaches and
    // answers how many were freed. Null heads are skipped.
    template <class Heads>
    std::size_t collect(const Heads& listed)
    {
        std::unordered_set<const Descriptor*> reached;
        for (const Descriptor* head : listed) {
            for (const Descriptor* member = head; member != nullptr && reached.insert(member).second;
                 member = member->next) {
            }
        }
        const std::size_t before = descriptors_.size();
        std::vector<std::unique_ptr<Descriptor>> kept;
        kept.reserve(before);
        for (std::unique_ptr<Descriptor>& descriptor : descriptors_) {
            if (reached.count(descriptor.get()) != 0) {
                kept.push_back(std::move(descriptor));
            }
        }
        descriptors_ = std::move(kept);
        return before - descriptors_.size();
    }

    // How many descriptors the pool holds.
    std::size_t size() const { return descriptors_.size(); }

private:
    Descriptor* keep(std::unique_ptr<Descriptor> descriptor)
    {
        descriptors_.push_back(std::move(descriptor));
        return descriptors_.back().get();
    }

    std::vector<std::unique_ptr<Descriptor>> descriptors_;
};

}  // namespace evx_common
