#include "db/upgrade/context.h"
#include "db/upgrade/conversions.h"
#include "db/upgrade/schemascript.h"

namespace upgrade {

namespace {

// What a waybill carries under today's rules, and what the reference books give it.
struct NewColumn {
  const char* table;
  const char* column;
};
constexpr NewColumn kColumns[] = {
    {"AVROADLIST", "MEDPRE"},    {"AVROADLIST", "MEDPRERES"},  {"AVROADLIST", "MEDPRENAME"},
    {"AVROADLIST", "MEDPOST"},   {"AVROADLIST", "MEDPOSTRES"}, {"AVROADLIST", "MEDPOSTNAME"},
    {"AVROADLIST", "TECHCHECK"}, {"AVROADLIST", "TECHNAME"},   {"AVROADLIST", "LICSERIES"},
    {"AVROADLIST", "LICNUMBER"}, {"AVROADLIST", "LICDATE"},    {"AVROADLIST", "COMMKIND"},
    {"AVROADLIST", "CARRKIND"},  {"AVROADLIST", "KMCHANGE"},   {"AVDRIVER", "LICSERIES"},
    {"AVDRIVER", "LICNUMBER"},   {"AVDRIVER", "LICDATE"},      {"AVCAR", "COMMKIND"},
    {"AVCAR", "CARRKIND"},       {"USERS", "PASSHASH"},
};

// The licence number the driver's card kept in SERTIFICATE becomes the licence's series and
// number: ten digits are a licence of today's form, four of series (written "56 10", as the
// licence prints it) and six of number; anything else is kept whole as the number. Drivers whose
// licence is already filled are left alone, so the step can run again.
void licencesFromCertificates(Context& ctx) {
  ctx.exec(QStringLiteral(
      "update AVDRIVER set LICSERIES = substring(trim(SERTIFICATE) from 1 for 2) || ' ' || "
      "substring(trim(SERTIFICATE) from 3 for 2), "
      "LICNUMBER = substring(trim(SERTIFICATE) from 5 for 6) "
      "where LICNUMBER is null and LICSERIES is null and trim(SERTIFICATE) similar to "
      "'[0-9]{10}'"));
  ctx.exec(QStringLiteral(
      "update AVDRIVER set LICNUMBER = trim(SERTIFICATE) "
      "where LICNUMBER is null and LICSERIES is null and trim(coalesce(SERTIFICATE, '')) <> ''"));
}

// The indexes this program reads its lists and chains by (a vehicle's waybills by date, the
// journal's orders, the lines by waybill) came with its own script; an older database gets
// every index of the script it lacks. A database that passed the function steps under an older
// release still declares them as external functions, which this server cannot call: each
// becomes the script's PSQL function.
void objectsOfScript(Context& ctx) {
  for (const QString& index : ctx.script().names(QStringLiteral("INDEX")))
    ctx.create(QStringLiteral("INDEX"), index);
  for (const QString& function : ctx.script().names(QStringLiteral("FUNCTION")))
    ctx.createFunction(function);
}

}  // namespace

void addStep34(std::vector<Step>& steps) {
  steps.push_back(
      {{34, 0},
       QStringLiteral("осмотры и допуск к рейсу, удостоверение водителя, виды "
                      "сообщения и перевозки, ОГРН и телефон организации, индексы, пароли"),
       [](Context& ctx) {
         for (const NewColumn& c : kColumns)
           ctx.addColumnFromScript(QString::fromLatin1(c.table), QString::fromLatin1(c.column));
         licencesFromCertificates(ctx);
         objectsOfScript(ctx);
         ctx.insertConstant(QStringLiteral("OGRN"), QStringLiteral(" "), QString(""));
         ctx.insertConstant(QStringLiteral("ORGPHONE"), QStringLiteral(" "), QString(""));
         ctx.commit();
         ctx.orderColumnsAsScript();
         // Last, after the DDL: the hashes are committed by the runner with the version.
         conversions::hashStoredPasswords(ctx);
       }});
}

}  // namespace upgrade
