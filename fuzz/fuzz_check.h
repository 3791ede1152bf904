#ifndef RAVLIN_FUZZ_FUZZ_CHECK_H_
#define RAVLIN_FUZZ_FUZZ_CHECK_H_

// The one check the fuzz targets make: a property that does not hold is reported with its
// place and ends the process, which the fuzzer (or the corpus replay) counts as a finding.

#include <cstdio>
#include <cstdlib>

#include "runtime/run_time_error.h"

namespace ravlin::fuzz {

inline void require(bool holds, const char* property, const CallSite& site = CallSite::current()) {
  if (holds) return;
  std::fprintf(stderr, "%s:%u: property broken: %s\n", site.file_name(),
               static_cast<unsigned>(site.line()), property);
  std::abort();
}

}  // namespace ravlin::fuzz

#endif  // RAVLIN_FUZZ_FUZZ_CHECK_H_
