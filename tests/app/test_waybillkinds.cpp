#include "app/waybillkinds.h"

#include <gtest/gtest.h>

namespace {

// A stored number names one kind everywhere; 0 (not chosen) and numbers no list holds name none.
TEST(WaybillKinds, AStoredNumberNamesItsKind) {
  const struct {
    int kind;
    const char* communication;
    const char* carriage;
  } cases[] = {
      {-1, "", ""},
      {0, "", ""},
      {1, "городское", "регулярная"},
      {2, "пригородное", "заказная"},
      {3, "междугородное", "такси"},
      {4, "международное", "грузовая"},
      {5, "", "для собственных нужд"},
      {6, "", ""},
  };
  for (const auto& c : cases) {
    EXPECT_EQ(waybillkinds::communicationName(c.kind), QString::fromUtf8(c.communication))
        << c.kind;
    EXPECT_EQ(waybillkinds::carriageName(c.kind), QString::fromUtf8(c.carriage)) << c.kind;
  }
  EXPECT_EQ(waybillkinds::carriageName(waybillkinds::Taxi), QStringLiteral("такси"));
  EXPECT_EQ(waybillkinds::communicationName(waybillkinds::International),
            QStringLiteral("международное"));
}

// After a trip with passengers aboard the driver is examined again.
TEST(WaybillKinds, PassengerCarriageAsksForTheCheckAfterTheTrip) {
  const std::pair<int, bool> cases[] = {{0, false}, {1, true},  {2, true},
                                        {3, true},  {4, false}, {5, false}};
  for (const auto& [kind, passengers] : cases)
    EXPECT_EQ(waybillkinds::carriesPassengers(kind), passengers) << kind;
}

}  // namespace
