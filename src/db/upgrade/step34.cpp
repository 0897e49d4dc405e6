#include "db/upgrade/context.h"

namespace upgrade {

void addStep34(std::vector<Step>& steps) {
  (void)steps;
}

}  // namespace upgrade
