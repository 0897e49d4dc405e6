#pragma once

#include <QString>
#include <QStringList>

// The kinds of communication and of carriage a waybill names (AVROADLIST and AVCAR COMMKIND,
// CARRKIND). Stored as small integers: 0 or null is "not chosen", then 1, 2, ... in the order of
// the lists below. The reference books, the waybill editor and the print forms all take the
// names from here, so a stored number means the same everywhere.
namespace waybillkinds {

// "городское", "пригородное", "междугородное", "международное".
const QStringList& communicationNames();
// "регулярная", "заказная", "такси", "грузовая", "для собственных нужд".
const QStringList& carriageNames();

// The name of a stored kind; empty for 0, null (pass 0) and a number no list holds.
QString communicationName(int kind);
QString carriageName(int kind);

// Kinds of carriage with passengers aboard: after such a trip the driver is examined again.
bool carriesPassengers(int carriageKind);

// The numbers of the kinds, as stored.
enum Carriage { Regular = 1, Ordered = 2, Taxi = 3, Cargo = 4, OwnNeeds = 5 };
enum Communication { Urban = 1, Suburban = 2, Intercity = 3, International = 4 };

}  // namespace waybillkinds
