#pragma once

#include <QString>

class EditRecord;

// The driver's licence on the driver's card. Older versions kept one box for it, SERTIFICATE
// ("Вод. удост. №:", ten characters, which the older print forms read); today's waybill names
// the licence by series, number and date of issue (LICSERIES, LICNUMBER, LICDATE). The card keeps
// both: each is filled from the other when only one is given.
namespace driverlicence {

struct Licence {
  QString series;
  QString number;
};

// The licence in the one box: ten digits are a licence of today's form, four of series, written
// as the licence prints them ("99 12"), and six of number; anything else is the number, whole.
// Blanks around are dropped.
Licence fromCertificate(const QString& certificate);

// Series and number in the one box, without blanks; empty when they do not fit its ten
// characters (a shortened number would be a wrong one).
QString certificateOf(const QString& series, const QString& number);

// Before a driver's card is saved: an empty licence number takes the one box's value, an empty
// box takes the licence's series and number.
void completeCard(EditRecord& record);

}  // namespace driverlicence
