// For tests: a umask set for a while, put back when the object goes.
#pragma once

#include <sys/stat.h>

namespace tutor {

// Modes of new files are checked under 027 and 0, which tell 0644 from 0666
// and from 0600; the usual 022 would not.
inline constexpr mode_t TELLING_UMASKS[] = {027, 0};

class UmaskScope {
 public:
  explicit UmaskScope(mode_t mask) : saved_(umask(mask)) {}
  ~UmaskScope() { umask(saved_); }
  UmaskScope(const UmaskScope&) = delete;
  UmaskScope& operator=(const UmaskScope&) = delete;

 private:
  mode_t saved_;
};

}  // namespace tutor
