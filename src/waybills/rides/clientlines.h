#pragma once

// The client-service lines of a waybill (AVRIDESCLI), without widgets: what a new line starts
// from. The leave rules and the work time are those of every line of a waybill (rides.h); the
// client editor (TfmEdAplCli) forwards to them with the client lines' night columns.

#include "waybills/rides/rides.h"

#include <optional>

namespace clientlines {

// The waybill's values a new client line starts from.
struct ClientWaybill {
  int client = 0;
  rides::Period period;
  int hship = 0;
  int mship = 0;
};

// What the waybill's client lines hold already.
struct EarlierLines {
  std::optional<rides::LastLine> last;  // none: the first line
  int loadingMinutes = 0;
};

// Every value of a new client line: the waybill's client, interval and loading time; a later
// line starts where the last one ended and carries the loading time not yet distributed (the
// waybill's when the lines have exceeded it); days, work time and mileage follow.
headerrules::RuleResult newClientLine(const ClientWaybill& waybill, const EarlierLines& earlier,
                                      const std::optional<headerrules::VehicleCard>& card,
                                      headerrules::NightWindow night);

}  // namespace clientlines
