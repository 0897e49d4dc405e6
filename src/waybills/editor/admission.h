#pragma once

// What a waybill carries about the admission of the driver and the vehicle to the line: the
// medical checks before and after the trip, the technical check before it, the driver's
// licence, the kinds of communication and carriage and the odometer when the second driver
// takes over. The rules here fill them from what the header already knows and judge them at the
// save; the editor's page "Осмотры и допуск" only shows them.

#include "waybills/editor/headerrules.h"

#include <QDate>
#include <QDateTime>
#include <QString>
#include <QStringList>

namespace headerrules {

// The licence as the driver's card gives it.
struct Licence {
  QString series;
  QString number;
  QDate issued;
};

// The pre-trip checks are taken to be done this long before the departure.
inline constexpr int kCheckLeadMinutes = 15;

// The moment the pre-trip checks default to: the departure less kCheckLeadMinutes; invalid
// when the departure date or its time is not known (00:00 is a time not given).
QDateTime preTripDefault(const Header& header);

// What the admission fields take from the header when it has gone from `before` to `after`
// (a new waybill goes from the empty header to its defaults):
// - another vehicle: its card's kinds of communication and carriage, each unless the person
//   chose one other than the previous vehicle's card gave; the medics and the mechanic of its
//   previous waybill where the waybill names none;
// - another driver: the licence on his card (none when his card has none);
// - another departure: the pre-trip checks still empty or at the old default move to the new
//   default;
// - no second driver any more: the odometer at the change is dropped.
RuleResult followHeader(const Header& before, const Header& after, HeaderData& data);

// What stops the save: an odometer at the change of drivers below the departure reading or
// above the return one (or below zero).
QList<Problem> checkAdmission(const Header& header);
// What looks wrong but may be so: a driver the pre-trip check did not admit, a pre-trip check
// after the departure, a post-trip check before the return, none after a carriage of passengers
// that is back (its return odometer given). One sentence each, naming the check by its caption.
QStringList admissionWarnings(const Header& header);
// The question asked before such a waybill is saved.
QString admissionQuestion(const QStringList& warnings);

}  // namespace headerrules
