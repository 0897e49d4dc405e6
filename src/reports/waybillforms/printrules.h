#pragma once

#include "platform/decimal.h"

#include <QDate>
#include <QString>

// How the paper waybill forms print what a waybill holds. Every form drawn by the program uses
// these, so that a figure looks the same on each of them.
namespace waybillforms {

// A whole number in plain digits; empty for zero (the box stays free for the pen).
QString numberText(qint64 value);
// Hours and minutes as 07:05; empty when both are zero.
QString timeText(int hours, int minutes);
// One part of a time, at least two digits: 7 -> "07"; empty for zero.
QString twoDigits(int value);
// A fuel quantity as an exact decimal in its shortest form: 12.5, 40.49, 12; empty for zero.
QString quantityText(Decimal4 value);
// The norm and the economy or overrun: at least two whole digits and two decimals, 00.50; empty
// for zero.
QString normText(Decimal4 value);
// Money and prices with two decimals; empty for zero.
QString moneyText(Decimal4 value);

// NORM − FACT goes to the economy box when positive, its absolute value to the overrun box when
// negative; equal figures fill neither.
struct Saving {
  QString economy;
  QString overrun;
  bool operator==(const Saving&) const = default;
};
Saving saving(Decimal4 norm, Decimal4 fact);

// Working time as "8 ч. 05 мин."; empty when both are zero.
QString workTimeText(int hours, int minutes);
// The trip's dates as a caption ("1-31 мая 2024г."); empty without a departure date.
QString periodText(const QDate& departure, const QDate& returned);
// "января" ... "декабря"; empty outside 1..12.
QString genitiveMonth(int month);
// The fuel's name as the form wants it: upper case, the first "БЕНЗИН" cut out ("Бензин АИ-92"
// prints as АИ-92).
QString fuelGrade(const QString& fuelName);
// A text column's value without its trailing blanks.
QString trimmedText(const QString& text);

// The prices of a vehicle's work for clients (AVPRICE).
struct Prices {
  Decimal4 km;           // one kilometre
  Decimal4 hour;         // one hour for a client of the organisation
  Decimal4 outsideHour;  // one hour for an outside client
};

// One line of clients served, as far as its charge needs it.
struct ServiceLine {
  int hours = 0;
  int minutes = 0;
  Decimal4 km;
  bool internal = false;
};

// The charge of one line: its kilometres at the kilometre price plus its hours (the minutes taken
// as hours to two decimals) at the hourly price of an internal or an outside client, each part
// rounded to two decimals.
Decimal4 ClientServiceCharge(const ServiceLine& line, const Prices& prices);

}  // namespace waybillforms
