/*
 * Builds the single description of every SPCONST constant the first time it is asked for, and
 * offers lookups over it. all() holds the table, find() searches it by identifier, and window()
 * and initialised() return pointers into it, sorted by one of its two order fields. Small
 * file-local factories fill the fields shared by each kind of constant. build() lists the
 * constants in the order of a new database's rows and adjusts a few entries afterwards. The table
 * is a function-local static that nothing changes after it is built, so the pointers handed out
 * stay valid for the whole run.
 */
#include "app/constanttable.h"

#include "app/bsp.h"

#include <algorithm>

namespace constants {

// Every person caption ends in one of these two headers. personLabel cuts kNameHeader off again,
// so changing this text changes the captions and the labels together.
const QString kNameHeader = QStringLiteral("Фамилия И.О.");
const QString kPostHeader = QStringLiteral("Должность");

namespace {

// A new database's rows carry a blank NAME for some constants and a null one for others.
const QString kBlank = QStringLiteral(" ");
// This is default-constructed, so isNull() is true. A createdName taken from it stands for a null
// NAME, while kBlank stands for a NAME of one space.
const QString kNull;

// The row itself: what it holds, its caption and what a new database's row carries.
Constant row(const QString& id, Type type, const QString& caption, const QString& created,
             const QString& createdName) {
  // Only the fields every constant has are filled here. group stays None, both orders and width
  // stay 0, and member stays empty. A constant made with row() alone is therefore neither in the
  // window, nor in the initialisation, nor loaded into TBsp.
  Constant c;
  c.id = id;
  c.type = type;
  c.caption = caption;
  c.created = created;
  c.createdName = createdName;
  return c;
}

// The caption is the label, a space and a grid header. For example, "Механик :" with post false
// gives "Механик : Фамилия И.О.", and personLabel turns that back into "Механик :". initOrder is
// left at 0; build() sets it afterwards for the four people the initialisation fills.
Constant person(const char* id, const char* label, bool post, int order, QString TBsp::*member) {
  Constant c = row(QString::fromLatin1(id), Type::Text,
                   QString::fromUtf8(label) + QLatin1Char(' ') + (post ? kPostHeader : kNameHeader),
                   QString(), kNull);
  c.group = Group::People;
  c.windowOrder = order;
  c.member = member;
  return c;
}

// The last key chosen in the task parameters: 0 in a new database and after the initialisation.
Constant key(const char* id, const char* caption, int initOrder, int TBsp::*member) {
  // Keys get no group or windowOrder, so the window never shows them. An initOrder of 0, as for
  // AVTFUEL, AVTGSMT and AVTOBJ, keeps a key out of initialised(), because ordered() keeps only
  // positive orders.
  Constant c = row(QString::fromLatin1(id), Type::Key, QString::fromUtf8(caption),
                   QStringLiteral("0"), kNull);
  c.initOrder = initOrder;
  c.member = member;
  return c;
}

Constant dated(const char* id, const char* caption, int order, int initOrder,
               QDateTime TBsp::*member) {
  // Every date is created as "01.01.2000" with a null NAME, and is shown in the Seasons group with
  // a box 19 characters wide.
  Constant c = row(QString::fromLatin1(id), Type::Date, QString::fromUtf8(caption),
                   QStringLiteral("01.01.2000"), kNull);
  c.group = Group::Seasons;
  c.windowOrder = order;
  c.initOrder = initOrder;
  c.width = 19;
  c.member = member;
  return c;
}

Constant night(const char* id, const char* caption, Type type, const char* created, int order,
               int initOrder) {
  // The night constants get no member: the header says their four values make two fields, which
  // this table does not point at. Each gets a blank NAME, a two-character box, and a created value
  // passed per constant, e.g. "22" for the start hour.
  Constant c = row(QString::fromLatin1(id), type, QString::fromUtf8(caption),
                   QString::fromLatin1(created), kBlank);
  c.group = Group::Night;
  c.windowOrder = order;
  c.initOrder = initOrder;
  c.width = 2;
  return c;
}

Constant check(const char* id, const char* caption, const char* created, int order,
               bool TBsp::*member, bool lenient) {
  // The created value is "1" or "0" as passed. lenient marks the switches that are read at start
  // without complaint when their text is not a number.
  Constant c = row(QString::fromLatin1(id), Type::Check, QString::fromUtf8(caption),
                   QString::fromLatin1(created), kBlank);
  c.group = Group::Switches;
  c.windowOrder = order;
  c.member = member;
  c.lenient = lenient;
  return c;
}

Constant organisation(const char* id, const char* caption, int order, const QString& name,
                      int width = 0) {
  // Organisation constants have no member, so the loading at start does not put them into TBsp.
  // name becomes the created row's NAME: null for DIVISION, a text for ADDRESS, one space for the
  // codes and the phone. A width of 0 leaves the box size to the layout.
  Constant c =
      row(QString::fromLatin1(id), Type::Text, QString::fromUtf8(caption), QString(), name);
  c.group = Group::Organisation;
  c.windowOrder = order;
  c.width = width;
  return c;
}

std::vector<Constant> build() {
  // The push order is the order of a new database's rows. windowOrder takes each number from 1 to
  // 38 once, and initOrder each number from 1 to 21 once. ordered() uses std::sort, which is not
  // stable, so a repeated number would leave the relative order of those two unspecified.
  std::vector<Constant> t;
  {
    // BASEVER and BASESUBVER have no caption, group or member. They exist only so a new database's
    // rows carry "34" and "0".
    Constant version =
        row(QStringLiteral("BASEVER"), Type::Mark, QString(), QStringLiteral("34"), kBlank);
    Constant subversion =
        row(QStringLiteral("BASESUBVER"), Type::Mark, QString(), QStringLiteral("0"), kNull);
    // Left empty rather than "1": the initialisation runs only while this is not "1".
    Constant initialised =
        row(QStringLiteral("AVTISINIT"), Type::Mark, QString(), QString(), kNull);
    // AVTISINIT is the only Mark with a member, so its stored value reaches TBsp::IsInit at load.
    initialised.member = &TBsp::IsInit;
    t.insert(t.end(), {version, subversion, initialised});
  }
  t.push_back(person("MAINCHIEF", "Диспетчер (техник) :", false, 1, &TBsp::MainChief));
  // person() takes no initialisation order, so it is set through t.back() right after the push.
  // Only four people get one: MAINCHIEF, MAINRANK, AVTCHIEF and AVTRANK.
  t.back().initOrder = 19;
  t.push_back(person("MAINRANK", "Диспетчер (техник) :", true, 2, &TBsp::MainRank));
  t.back().initOrder = 20;
  t.push_back(person("AVTCHIEF", "Нач. автот.участка :", false, 3, &TBsp::AvtChief));
  t.back().initOrder = 5;
  t.push_back(person("AVTRANK", "Нач. автот.участка :", true, 4, &TBsp::AvtRank));
  t.back().initOrder = 8;
  t.push_back(dated("AVTSUMTIMEFROM", "Летнее время : c", 5, 10, &TBsp::SumTimeFrom));
  t.push_back(dated("AVTSUMTIMETO", "Летнее время : по", 6, 11, &TBsp::SumTimeTo));
  t.push_back(dated("AVTWINTIMEFROM", "Зимнее время : c", 7, 17, &TBsp::WinTimeFrom));
  t.push_back(dated("AVTWINTIMETO", "Зимнее время : по", 8, 18, &TBsp::WinTimeTo));
  {
    // A Real shown with a "%" unit and created as "5". With initOrder 16, the initialisation
    // writes "5" when the stored value is unset.
    Constant charge = row(QStringLiteral("AVTWINEXTCHARGE"), Type::Real,
                          QStringLiteral("Надбавка к летней норме списания ГСМ зимой :"),
                          QStringLiteral("5"), kNull);
    charge.group = Group::Rules;
    charge.windowOrder = 9;
    charge.initOrder = 16;
    charge.width = 6;
    charge.unit = QStringLiteral("%");
    charge.member = &TBsp::WinExtCharge;
    // Unlike the charge, the towing surcharge has no initOrder, so the initialisation leaves it
    // alone.
    Constant towing =
        row(QStringLiteral("AVTWINEXTBUKS"), Type::Integer,
            QStringLiteral("Надбавка линейной нормы при буксировке :"), QStringLiteral("0"), kNull);
    towing.group = Group::Rules;
    towing.windowOrder = 10;
    towing.width = 6;
    towing.unit = QStringLiteral("%");
    towing.member = &TBsp::WinExtBuks;
    t.insert(t.end(), {charge, towing});
  }
  t.push_back(key("AVTDRIVER", "Последний выбранный водитель", 7, &TBsp::Driver));
  t.push_back(key("AVTCAR", "Последнее выбранное транспортное средство", 4, &TBsp::Car));
  t.push_back(key("AVTAVK", "Последний выбранный тип транспорта", 1, &TBsp::Avk));
  t.push_back(key("AVTSUBDIV", "Последнее выбранное подразделение", 9, &TBsp::Subdiv));
  t.push_back(key("AVTCLIENT", "Последний выбранный клиент", 6, &TBsp::Client));
  t.push_back(key("AVTTIRE", "Последняя выбранная шина", 2, &TBsp::Tire));
  t.push_back(key("AVTAKB", "Последний выбранный аккумулятор", 3, &TBsp::Akb));
  {
    // The separator is created empty. Its initOrder of 21 makes it the last constant the
    // initialisation writes.
    Constant separator =
        row(QStringLiteral("AVTDVD"), Type::Separator,
            QStringLiteral("Символ-разделитель для конвертации данных  :"), QString(), kNull);
    separator.group = Group::Rules;
    separator.windowOrder = 11;
    separator.initOrder = 21;
    separator.width = 2;
    separator.member = &TBsp::Dvd;
    t.push_back(separator);
  }
  t.push_back(person("AVTZAM", "Зам. нач. участка :", false, 12, &TBsp::AvtZam));
  t.push_back(person("AVTZAMD", "Зам. нач. участка :", true, 13, &TBsp::AvtZamD));
  t.push_back(person("AVTNG", "Начальник гаража :", false, 14, &TBsp::AvtNg));
  t.push_back(person("AVTNGD", "Начальник гаража :", true, 15, &TBsp::AvtNgD));
  t.push_back(person("AVTTU", "Техник по учету :", false, 16, &TBsp::AvtTu));
  t.push_back(person("AVTTUD", "Техник по учету :", true, 17, &TBsp::AvtTuD));
  t.push_back(person("AVTMEX", "Механик :", false, 18, &TBsp::AvtMex));
  t.push_back(person("AVTMEXD", "Механик :", true, 19, &TBsp::AvtMexD));
  t.push_back(person("AVTSG", "Утверждающий :", false, 20, &TBsp::AvtSg));
  t.push_back(person("AVTSGD", "Утверждающий :", true, 21, &TBsp::AvtSgD));
  t.push_back(key("AVTFUEL", "Последний выбранный вид топлива", 0, &TBsp::Fuel));
  t.push_back(key("AVTGSMT", "Последний выбранный вид заправки", 0, &TBsp::GsmT));
  t.push_back(key("AVTOBJ", "Последний выбранный объект", 0, &TBsp::Obj));
  t.push_back(person("AVTACC", "Аккумуляторщик :", false, 22, &TBsp::AvtAcc));
  t.push_back(person("AVTACCD", "Аккумуляторщик :", true, 23, &TBsp::AvtAccD));
  t.push_back(check("CREATEUCH", "Создавать участок пути на весь пробег п/л", "1", 26,
                    &TBsp::CreateUch, false));
  t.push_back(
      check("FACTEQNORM", "Брать фактический расход из нормы", "0", 27, &TBsp::FactEqNorm, false));
  t.push_back(night("NIGHTTIMEFROMH", "Ночное время : c, ч", Type::Hours, "22", 28, 12));
  t.push_back(night("NIGHTTIMEFROMM", "Ночное время : c, мин", Type::Minutes, "0", 29, 13));
  t.push_back(night("NIGHTTIMETOH", "Ночное время : по, ч", Type::Hours, "6", 30, 14));
  t.push_back(night("NIGHTTIMETOM", "Ночное время : по, мин", Type::Minutes, "0", 31, 15));
  t.push_back(check("TAKEONLYTNKM", "Переносить с обратной стороны п/л только тоннокилометры", "0",
                    32, &TBsp::TakeOnlyTnkm, true));
  t.push_back(check("GSMFROMPL", "Формировать заправки по лицевой стороне п/л", "0", 33,
                    &TBsp::GsmFromPl, true));
  {
    // CLIENT has a member but no group. It is loaded into TBsp::ClientMode but never shown in the
    // window.
    Constant client =
        row(QStringLiteral("CLIENT"), Type::Integer, QStringLiteral("Вариант установки (CLIENT)"),
            QStringLiteral("0"), kBlank);
    client.member = &TBsp::ClientMode;
    Constant decimals =
        row(QStringLiteral("DECPL"), Type::Decimals,
            QStringLiteral("Количество знаков после запятой"), QStringLiteral("2"), kBlank);
    decimals.group = Group::Rules;
    decimals.windowOrder = 35;
    decimals.width = 2;
    decimals.member = &TBsp::DecPl;
    // DECPL is the only constant that sets missing. A missing, null or unconvertible DECPL
    // therefore loads as 2 decimals rather than 0.
    decimals.missing = QStringLiteral("2");
    t.insert(t.end(), {client, decimals});
  }
  t.push_back(check("AUTOWRITESUBDIV",
                    "Заполнять заправки с незаполненным подразделением при вводе новой заправки",
                    "1", 36, &TBsp::AutoWriteSubdiv, true));
  t.push_back(organisation("DIVISION", "Наименование подразделения", 24, kNull));
  t.push_back(
      organisation("ADDRESS", "Адрес подразделения", 25, QStringLiteral("Адрес организации")));
  t.push_back(organisation("OKPO", "ОКПО", 34, kBlank, 20));
  // A waybill names its issuer by the registration number and a phone to call.
  t.push_back(organisation("OGRN", "ОГРН", 37, kBlank, 19));
  // organisation() always makes a Text constant, so the type is switched afterwards to give OGRN
  // its own check.
  t.back().type = Type::Ogrn;
  t.push_back(organisation("ORGPHONE", "Телефон", 38, kBlank, 26));
  return t;
}

// order is a pointer to one of the two int fields. Constants with 0 there are dropped, and the
// rest are sorted ascending. window() keeps 38 constants this way and initialised() keeps 21.
std::vector<const Constant*> ordered(int Constant::*order) {
  std::vector<const Constant*> out;
  for (const Constant& c : all())
    if (c.*order > 0) out.push_back(&c);
  std::sort(out.begin(), out.end(),
            [order](const Constant* a, const Constant* b) { return a->*order < b->*order; });
  return out;
}

}  // namespace

const std::vector<Constant>& all() {
  // The table is built on the first call only. C++ initialises function-local statics once, even
  // when several threads call at the same time.
  static const std::vector<Constant> table = build();
  return table;
}

// The identifier must match exactly, case included, as a linear search over the table. nullptr
// means the table has no such constant.
const Constant* find(const QString& id) {
  for (const Constant& c : all())
    if (c.id == id) return &c;
  return nullptr;
}

std::vector<const Constant*> window() {
  return ordered(&Constant::windowOrder);
}

std::vector<const Constant*> initialised() {
  return ordered(&Constant::initOrder);
}

QString personLabel(const Constant& name) {
  QString label = name.caption;
  // The +1 also removes the space person() put before the header. A post caption, ending in
  // kPostHeader, comes back whole.
  if (label.endsWith(kNameHeader)) label.chop(kNameHeader.size() + 1);
  return label;
}

}  // namespace constants
