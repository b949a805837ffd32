#include "toolbox/kept_tables.h"

#include <pthread.h>

#include <mutex>

namespace zuzuviz::toolbox_impl {
namespace {

struct Shelf {
    explicit Shelf(Shelf* parents) : replaced(parents) {}

    std::mutex mutex;
    std::vector<std::unique_ptr<StripeTables>> sets;
    [[maybe_unused]] Shelf* replaced;  // the parent's shelf, kept reachable
};

// The process's shelf, made on first use.  A child of fork() starts with
// an empty shelf of its own: the parent's mutex may have been held by a
// thread the child does not have.  The parent's sets stay where they were.
Shelf* processShelf = nullptr;
std::once_flag shelfMade;

void StartAfreshInChild() { processShelf = new Shelf(processShelf); }

Shelf& TheShelf() {
    std::call_once(shelfMade, [] {
        processShelf = new Shelf(nullptr);
        pthread_atfork(nullptr, nullptr, &StartAfreshInChild);
    });
    return *processShelf;
}

}  // namespace

tone::Histogram16 StripeTables::Counts16() {
    for (std::vector<std::uint64_t>& channel : counts16) {
        if (channel.empty()) channel.assign(65536, 0);
    }
    return tone::Histogram16{{counts16[0].data(), counts16[1].data(), counts16[2].data()}};
}

TablesLease::TablesLease(std::size_t count) {
    sets_.reserve(count);
    {
        Shelf& shelf = TheShelf();
        std::lock_guard<std::mutex> lock(shelf.mutex);
        while (sets_.size() < count && !shelf.sets.empty()) {
            sets_.push_back(std::move(shelf.sets.back()));
            shelf.sets.pop_back();
        }
    }
    try {
        while (sets_.size() < count) sets_.push_back(std::make_unique<StripeTables>());
    } catch (...) {
        GiveBack();
        throw;
    }
}

TablesLease::~TablesLease() { GiveBack(); }

void TablesLease::GiveBack() noexcept {
    Shelf& shelf = TheShelf();
    std::lock_guard<std::mutex> lock(shelf.mutex);
    for (std::unique_ptr<StripeTables>& set : sets_) {
        try {
            shelf.sets.push_back(std::move(set));
        } catch (...) {
            // No room on the shelf: this set is freed instead of kept.
        }
    }
    sets_.clear();
}

}  // namespace zuzuviz::toolbox_impl
