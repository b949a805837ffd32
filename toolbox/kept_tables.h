// Working tables kept from call to call, so that a call pays neither fresh
// pages nor clearing for them: pair counters and split curves for the
// sample passes, and each stripe's own counters.  A call leases as many
// sets as it has stripes and gives them back at its end; sets nobody holds
// wait on a shelf for the next call (at most as many as were ever leased
// at once).  Every counter in a set on the shelf is zero.
#ifndef ZUZUVIZ_TOOLBOX_KEPT_TABLES_H
#define ZUZUVIZ_TOOLBOX_KEPT_TABLES_H

#include <cstddef>
#include <cstdint>
#include <memory>
#include <vector>

#include "tone/sample_passes.h"

namespace zuzuviz::toolbox_impl {

struct StripeTables {
    tone::PassScratch scratch;
    tone::Histogram8 counts8 = {};
    std::vector<std::uint64_t> counts16[3];  // 65,536 each once a 16-bit stripe used them

    // The 16-bit counters, made on first use; may throw std::bad_alloc.
    tone::Histogram16 Counts16();
};

class TablesLease {
  public:
    // Takes `count` sets off the shelf, making those it lacks (may throw
    // std::bad_alloc, leaving the shelf as it was).
    explicit TablesLease(std::size_t count);
    // Gives the sets back.
    ~TablesLease();
    TablesLease(const TablesLease&) = delete;
    TablesLease& operator=(const TablesLease&) = delete;

    StripeTables& operator[](std::size_t index) { return *sets_[index]; }

  private:
    void GiveBack() noexcept;

    std::vector<std::unique_ptr<StripeTables>> sets_;
};

}  // namespace zuzuviz::toolbox_impl

#endif
