#include "print_service/printing/copies_plan.h"

namespace orvi {

std::optional<CopiesPlan> PlanCopies(int copies, int driverMaxCopies, long long pixelsPerPage) {
  if (copies <= 1) return CopiesPlan{};
  if (driverMaxCopies >= copies) return CopiesPlan{1, static_cast<short>(copies)};
  if (pixelsPerPage > kCopiesPixelBudget / copies) return std::nullopt;
  return CopiesPlan{copies, 1};
}

void ApplyCopies(DEVMODEW& devmode, const CopiesPlan& plan) {
  if (plan.driverCopies <= 1) return;
  devmode.dmFields |= DM_COPIES | DM_COLLATE;
  devmode.dmCopies = plan.driverCopies;
  devmode.dmCollate = DMCOLLATE_TRUE;
}

}  // namespace orvi
