// The header as the rules read it from the editor's record, the rules' changes written back,
// and the captions the rules name the record's fields by.
#include "waybills/editor/headerrules.h"

#include "framework/editrecord.h"

#include <QHash>

namespace headerrules {

namespace {

// A value the record lacks, or holds as null, reads as 0; other values go through QVariant::toInt,
// which also gives 0 for text that is not a number.
int intOf(const QVariant& v) {
  return (!v.isValid() || v.isNull()) ? 0 : v.toInt();
}

// Turns a stored value into Decimal4 by its type: missing or null gives zero, a Decimal4 as stored
// by decimalValue in the rules comes through unchanged, text is parsed and falls back to zero when
// it does not parse, and any other type is taken through double.
Decimal4 decimalOf(const QVariant& v) {
  if (!v.isValid() || v.isNull()) return {};
  if (v.userType() == qMetaTypeId<Decimal4>()) return v.value<Decimal4>();
  if (v.userType() == QMetaType::QString) return Decimal4::parse(v.toString()).value_or(Decimal4());
  return Decimal4::fromDouble(v.toDouble());
}

}  // namespace

// Builds the Header snapshot every rule works on from the record's current values. Missing integer
// fields become 0 and missing decimals zero, while a missing date gives an invalid QDate, which
// checkHeader reports as not given. The number and the inspection and licence texts are read
// through record.text rather than value.
Header readHeader(const EditRecord& record) {
  // Short readers for the three value kinds, so each field below is one line naming its record
  // field.
  auto i = [&](const char* f) { return intOf(record.value(QString::fromLatin1(f))); };
  auto d = [&](const char* f) { return decimalOf(record.value(QString::fromLatin1(f))); };
  auto date = [&](const char* f) { return record.value(QString::fromLatin1(f)).toDate(); };
  Header h;
  h.roadlist = i("ROADLIST");
  h.snumber = record.text(QStringLiteral("SNUMBER"));
  h.datein = date("DATEIN");
  h.dateout = date("DATEOUT");
  h.car = i("CAR");
  h.driver = i("DRIVER");
  h.driver2 = i("DRIVER2");
  h.trailer = i("TRAILER");
  h.fuel = i("FUEL");
  h.client = i("CLIENT");
  h.route = i("ROUTE");
  // DayTimes is filled in the order departure hour, departure minute, return hour, return minute;
  // cardTimes and onTimes build it in the same order.
  h.times = {i("HIN"), i("MINUTIN"), i("HOUT"), i("MOUT")};
  h.days = i("DAYS");
  h.kmin = i("KMIN");
  h.kmout = i("KMOUT");
  h.ostin = d("OSTIN");
  h.ostout = d("OSTOUT");
  h.lit = d("LIT");
  h.fact = d("FACT");
  h.norm = d("NORM");
  h.accdate = date("ACCDATE");
  h.km = i("KM");
  h.hours = i("HOURS");
  h.minutes = i("MINUTES");
  h.nhours = i("NHOURS");
  h.nmin = i("NMIN");
  // Inspection moments are read as date-times, unlike DATEIN and the other dates, which keep only
  // the day.
  auto moment = [&](const char* f) { return record.value(QString::fromLatin1(f)).toDateTime(); };
  auto text = [&](const char* f) { return record.text(QString::fromLatin1(f)); };
  h.medpre = moment("MEDPRE");
  h.medpreres = text("MEDPRERES");
  h.medprename = text("MEDPRENAME");
  h.medpost = moment("MEDPOST");
  h.medpostres = text("MEDPOSTRES");
  h.medpostname = text("MEDPOSTNAME");
  h.techcheck = moment("TECHCHECK");
  h.techname = text("TECHNAME");
  h.licseries = text("LICSERIES");
  h.licnumber = text("LICNUMBER");
  h.licdate = date("LICDATE");
  h.commkind = i("COMMKIND");
  h.carrkind = i("CARRKIND");
  h.kmchange = i("KMCHANGE");
  return h;
}

// Returns the value the rules set for a field, or an invalid QVariant when they left it alone. The
// rules store at most one change per field, so the first match is the only one.
QVariant RuleResult::value(const QString& field) const {
  for (const Change& c : changes)
    if (c.field == field) return c.value;
  return {};
}

// Writes each change in the order it was first stored; a field whose value was replaced later
// still keeps that first place.
void applyChanges(const RuleResult& result, EditRecord& record) {
  for (const Change& c : result.changes) record.setValue(c.field, c.value);
}

// Gives the caption a refusal or warning shows for a record field. The table is built on first use
// and then shared by every call.
QString fieldCaption(const QString& field) {
  static const QHash<QString, QString> captions = {
      {QStringLiteral("SNUMBER"), QStringLiteral("Номер путевого листа")},
      {QStringLiteral("DATEIN"), QStringLiteral("Дата выезда")},
      {QStringLiteral("DATEOUT"), QStringLiteral("Дата возвр.")},
      {QStringLiteral("ACCDATE"), QStringLiteral("Дата отношения")},
      {QStringLiteral("DRIVER"), QStringLiteral("Водитель")},
      {QStringLiteral("CAR"), QStringLiteral("Машина")},
      {QStringLiteral("HIN"), QStringLiteral("Выезд, ч")},
      {QStringLiteral("MINUTIN"), QStringLiteral("Выезд, мин")},
      {QStringLiteral("HOUT"), QStringLiteral("Возвр., ч")},
      {QStringLiteral("MOUT"), QStringLiteral("Возвр., мин")},
      {QStringLiteral("KMIN"), QStringLiteral("Спидометр, выезд")},
      {QStringLiteral("KMOUT"), QStringLiteral("Спидометр, возвр.")},
      {QStringLiteral("KM"), QStringLiteral("Отраб., км")},
      {QStringLiteral("DAYS"), QStringLiteral("Отраб., дней")},
      {QStringLiteral("HOURS"), QStringLiteral("Отраб., ч")},
      {QStringLiteral("MINUTES"), QStringLiteral("Отраб., мин")},
      {QStringLiteral("NHOURS"), QStringLiteral("Ночные, ч")},
      {QStringLiteral("NMIN"), QStringLiteral("Ночные, мин")},
      {QStringLiteral("HREP"), QStringLiteral("Рем, ч")},
      {QStringLiteral("MREP"), QStringLiteral("Рем, мин")},
      {QStringLiteral("HSHIP"), QStringLiteral("Погр/разгр, ч")},
      {QStringLiteral("MSHIP"), QStringLiteral("Погр/разгр, мин")},
      {QStringLiteral("OSTIN"), QStringLiteral("Ост при выезде")},
      {QStringLiteral("OSTOUT"), QStringLiteral("Ост при возвр")},
      {QStringLiteral("LIT"), QStringLiteral("Запр/закупл")},
      {QStringLiteral("FACT"), QStringLiteral("Фактически")},
      {QStringLiteral("NORM"), QStringLiteral("По норме")},
      {QStringLiteral("TNKM"), QStringLiteral("Тоннокм")},
      {QStringLiteral("MOTOH"), QStringLiteral("Моточс")},
      {QStringLiteral("PASSNUM"), QStringLiteral("Кол-во перевалов")},
      {QStringLiteral("KZ"), QStringLiteral("Кол-во подьемов кузова")},
      {QStringLiteral("POMPNUM"), QStringLiteral("Часов с насосом")},
      {QStringLiteral("WARM"), QStringLiteral("Часов разогр. двиг")},
      {QStringLiteral("NUMREQ"), QStringLiteral("Номер заявки")},
      {QStringLiteral("DTREQ"), QStringLiteral("Дата заявки")},
      {QStringLiteral("MEDPRE"), QStringLiteral("Предрейсовый медосмотр")},
      {QStringLiteral("MEDPRERES"), QStringLiteral("Предрейсовый медосмотр, результат")},
      {QStringLiteral("MEDPRENAME"), QStringLiteral("Предрейсовый медосмотр, медработник")},
      {QStringLiteral("MEDPOST"), QStringLiteral("Послерейсовый медосмотр")},
      {QStringLiteral("MEDPOSTRES"), QStringLiteral("Послерейсовый медосмотр, результат")},
      {QStringLiteral("MEDPOSTNAME"), QStringLiteral("Послерейсовый медосмотр, медработник")},
      {QStringLiteral("TECHCHECK"), QStringLiteral("Предрейсовый контроль технического состояния")},
      {QStringLiteral("TECHNAME"), QStringLiteral("Предрейсовый контроль, механик")},
      {QStringLiteral("LICSERIES"), QStringLiteral("Водительское удостоверение, серия")},
      {QStringLiteral("LICNUMBER"), QStringLiteral("Водительское удостоверение, номер")},
      {QStringLiteral("LICDATE"), QStringLiteral("Водительское удостоверение, дата выдачи")},
      {QStringLiteral("COMMKIND"), QStringLiteral("Вид сообщения")},
      {QStringLiteral("CARRKIND"), QStringLiteral("Вид перевозки")},
      {QStringLiteral("KMCHANGE"), QStringLiteral("Показания одометра при смене водителя")},
  };
  // A field with no caption is shown by its own name, so a message for an unlisted field still
  // says which field it means.
  return captions.value(field, field);
}

}  // namespace headerrules
